/*
 * Gives demonstration playback short access to the graphics editor's latest document, current
 * tool, plug-in mode and tool panel. Each call first checks that GraphicsEditor, or
 * ToolPanelModule for the panel, is non-null, and otherwise does nothing or returns a neutral
 * value. CloseDocumentNow marks the document as opened by a script so that CloseQuery skips the
 * save-changes question. CloseDocument keeps that question and returns its outcome, which is true
 * when no document is open.
 */
#include "ZelEditorDemoLink.h"

#include "ZelGraphicsDocument.h"
#include "ZelGraphicsEditor.h"
#include "ZelGraphicsTool.h"
#include "ZelToolPanelModule.h"

namespace quill {

bool TZelEditorDemoLink::HasDocument() const {
  return GraphicsEditor != nullptr && GraphicsEditor->GetLastDocument() != nullptr;
}

bool TZelEditorDemoLink::DocumentOpenedByScript() const {
  return HasDocument() && GraphicsEditor->GetLastDocument()->OpenedByScript;
}

void TZelEditorDemoLink::CloseDocumentNow() {
  if (!HasDocument()) return;
  TZelDocument* document = GraphicsEditor->GetLastDocument();
  document->OpenedByScript = true;  // closes without the save-changes question
  document->CloseQuery();
}

bool TZelEditorDemoLink::PluginMode() const { return GraphicsEditor != nullptr && GraphicsEditor->PluginMode; }

QString TZelEditorDemoLink::SaveAndCloseExchangeDocument() {
  return GraphicsEditor != nullptr ? GraphicsEditor->CloseExchangeForDemo() : QString();
}

bool TZelEditorDemoLink::CloseDocument() {
  if (!HasDocument()) return true;
  return GraphicsEditor->GetLastDocument()->CloseQuery();
}

void TZelEditorDemoLink::OpenFile(const QString& fileName) {
  if (GraphicsEditor == nullptr) return;
  TZelDocument* document = nullptr;
  // OpenFile needs a document pointer to fill in; the result is not read here.
  GraphicsEditor->OpenFile(fileName, document, true);
}

void TZelEditorDemoLink::AbortStroke() {
  if (GraphicsEditor != nullptr && GraphicsEditor->CurrentTool != nullptr) GraphicsEditor->CurrentTool->AbortStroke();
}

void TZelEditorDemoLink::CancelPendingWork() {
  if (GraphicsEditor != nullptr && GraphicsEditor->CurrentTool != nullptr) {
    GraphicsEditor->CurrentTool->CancelPendingWork();
  }
}

void TZelEditorDemoLink::ShowToolsPanel() {
  if (ToolPanelModule != nullptr) ToolPanelModule->SetPanelVisible(true);
}

}  // namespace quill
