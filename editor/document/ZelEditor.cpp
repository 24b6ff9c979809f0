/*
 * Builds the main form's file menu, edit menu and standard toolbar, keeps the open documents and
 * the recent-file list, and routes open, save, close, undo and redo through them. Documents are
 * owned by documents_, and the last one is the current document that the title, the undo history
 * and the enabled controls all read. SetCurrentDocument makes a document current by rotating it to
 * the back. Opening first asks the current document to close, then loads a new document, puts its
 * view into the main form's client area and records the file in RecentFiles. A document's
 * CloseQuery asks about unsaved changes, tells its observers and has the editor free it.
 * Demonstration playback can run undo and redo by name and locate their toolbar buttons.
 */
#include "ZelEditor.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <new>

#include "MainForm.h"
#include "ZelDemonstrationModule.h"
#include "ZelFileDialogs.h"
#include "ZelLocalizer.h"
#include "ZelProperties.h"
#include "ZelSDFReader.h"
#include "ZelSDFWriter.h"
#include "ZelStringIds.h"

namespace quill {

// Returned by TProgram::Run as the process exit code; SetPluginMode sets it to -1, and nothing
// else here changes it from 0.
int ExitCode = 0;

}  // namespace quill

namespace {

// String ids of the texts shown here.
constexpr int32_t kCloseText = 13;
constexpr int32_t kSaveAsText = 16;
constexpr int32_t kEditText = 24;
constexpr int32_t kUndoText = 25;
constexpr int32_t kRedoText = 26;
constexpr int32_t kUntitledText = 74;
constexpr int32_t kSaveChangesText = 94;
constexpr int32_t kStandardToolbarText = 162;
constexpr int32_t kOverwriteText = 164;
constexpr int32_t kUndoAllText = 168;
constexpr int32_t kRedoAllText = 169;
constexpr int32_t kOpenErrorText = 1030;
constexpr int32_t kSaveErrorText = 1034;

// Used for the Open and Save As items, whose captions end in three dots.
QString Ellipsis(int32_t id) { return GetLocalizedString(id) + QStringLiteral("..."); }

// The extension of Name from its last "." after the last folder separator, the dot
// included, lower-cased; empty without one.
QString LowerExtension(const QString& name) {
  // Only '/' counts as a folder separator. For example, "/home/a.b/photo" has its dot at 7 before
  // the separator at 9 and gives an empty string, while "photo.JPG" gives ".jpg".
  const qsizetype separator = name.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot < separator) return QString();
  return name.mid(dot).toLower();
}

// Name without the extension LowerExtension finds.
QString WithoutExtension(const QString& name) {
  const qsizetype separator = name.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Uses the same rule, so "dir.v2/photo" stays whole and "photo.tar.gz" becomes "photo.tar".
  if (dot < 0 || dot < separator) return name;
  return name.left(dot);
}

// The file Path names, as the file system tells files apart: while it exists, its
// canonical path (links, "." and ".." resolved; names compared with their case, as
// the file system compares them); otherwise its clean absolute path.
QString FileIdentity(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  // canonicalFilePath is empty for a file that does not exist, which selects the fallback;
  // cleanPath folds "a/./b/../c" into "a/c".
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

// ---- TZelDocumentFormats ----

bool TZelDocumentFormats::Save(TZelDocument* document, const QString& fileName, int32_t formatId) {
  // Saves through the four-argument overload and drops the failure details.
  TZelSaveFailure failure;
  return Save(document, fileName, formatId, failure);
}

// ---- TZelDocument ----

TZelDocument::TZelDocument(TZelEditor* editor) : quill::TZelComponent(nullptr), editor_(editor) {}

TZelDocument::~TZelDocument() {
  DestroyComponents();
  view_ = nullptr;
}

// The view is created on the first call and reused after that; if CreateView returns null, the
// next call tries again.
QWidget* TZelDocument::GetView() {
  if (view_ == nullptr) view_ = CreateView();
  return view_;
}

// Null is ignored and an observer already in the list is not added twice, so each observer is told
// once per event.
void TZelDocument::AddObserver(IZelDocumentObserver* observer) {
  if (observer == nullptr) return;
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

// Removes every entry of Observer; one that is not in the list changes nothing.
void TZelDocument::RemoveObserver(IZelDocumentObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// formatId goes in as the current FormatId and may come back as the format the file was read in.
// On failure, FileName and FormatId keep their old values. Changed runs before MarkSaved, so
// observers see the loaded content, and the freshly loaded document then counts as saved.
bool TZelDocument::Load(const QString& fileName) {
  int32_t formatId = FormatId;
  if (!editor_->GetFormats().Load(this, fileName, formatId)) return false;
  FormatId = formatId;
  FileName = fileName;
  Changed();
  MarkSaved();
  return true;
}

// On failure the document's name, format and saved state stay as they were, and Failure holds the
// reason. On success UpdateTitle shows the new file name.
bool TZelDocument::SaveAs(const QString& fileName, int32_t formatId, TZelSaveFailure& failure) {
  if (!editor_->GetFormats().Save(this, fileName, formatId, failure)) return false;
  MarkSaved();
  FileName = fileName;
  FormatId = formatId;
  editor_->UpdateTitle();
  return true;
}

bool TZelDocument::SaveAs(const QString& fileName, int32_t formatId) {
  TZelSaveFailure failure;
  return SaveAs(fileName, formatId, failure);
}

// An untitled document, one with an empty FileName, returns false here; only QuerySaveDocument can
// give it a name.
bool TZelDocument::Save() {
  if (FileName.isEmpty()) return false;
  return SaveAs(FileName, FormatId);
}

// BeforeClose runs even when the close is then refused. A document opened by a script, or one
// without unsaved changes, closes without a question. Yes opens the save dialog and closes only if
// the save worked, No closes without saving, and any other answer keeps the document open.
bool TZelDocument::CloseQuery() {
  BeforeClose();
  bool result = OpenedByScript || IsSaved();
  if (!result) {
    const int answer = editor_->AskSaveChanges(GetDisplayName());
    if (answer == quill::IDYES) {
      result = editor_->QuerySaveDocument(this);
    } else {
      result = answer == quill::IDNO;
    }
  }
  if (result) {
    NotifyClosing();
    // editor_ is copied to a local because RemoveDocument frees this document; no member may be
    // read after that call.
    TZelEditor* editor = editor_;
    editor->RemoveDocument(this);  // frees this document
    editor->UpdateTitle();
  }
  return result;
}

// Observers are told newest first, since the copy is walked backwards.
void TZelDocument::Changed() {
  // A copy: an observer may leave the list while it is told.
  const std::vector<IZelDocumentObserver*> observers = observers_;
  for (auto it = observers.rbegin(); it != observers.rend(); ++it) (*it)->DocumentChanged(this);
}

void TZelDocument::NotifyClosing() {
  const std::vector<IZelDocumentObserver*> observers = observers_;
  for (auto it = observers.rbegin(); it != observers.rend(); ++it) (*it)->DocumentClosing(this);
}

// For example, "/a/b/photo.png" shows as "photo.png".
QString TZelDocument::GetDisplayName() const {
  if (FileName.isEmpty()) return GetLocalizedString(kUntitledText);
  return QFileInfo(FileName).fileName();
}

// Unlike GetView, this never creates the view.
bool TZelDocument::TryGetView(QWidget*& view) const {
  view = view_;
  return view_ != nullptr;
}

void TZelDocument::AddCommandState(std::unique_ptr<TZelCommandState> state) {
  history_.Add(std::move(state));
}

// ---- TZelEditor ----

const QUuid TZelEditor::kSettingsGuid("{C0F4C248-34D7-4014-8116-24BEE9AB5C30}");

TZelEditor::TZelEditor(quill::TZelComponent* owner)
    : TZelModuleWithControls(owner), Arguments(QCoreApplication::arguments()) {
  // MainForm must exist before any menu item or toolbar below is added to it; from then on, a
  // change of the application's title redraws this editor's caption.
  ZelApplication->CreateForm(MainForm);
  ZelApplication->OnTitleChange = [this](TZelApplication*) { UpdateTitle(); };
  TMainForm& form = *MainForm;

  OpenMenuItem = form.AddMenuItem(Ellipsis(quill::kOpenText), quill::scCtrl | 'O', form.FileMenuSeparator,
                                  form.FileMenuItem, quill::kOpenImage, [this] { OpenClick(); });
  SaveMenuItem = form.AddMenuItem(GetLocalizedString(quill::kSaveText), 0, form.FileMenuSeparator,
                                  form.FileMenuItem, quill::kSaveImage, [this] { SaveClick(); });
  // The plain Save item stays hidden. Ctrl+S belongs to Save As, and both items run SaveClick,
  // which always shows the save dialog.
  SaveMenuItem->setVisible(false);
  SaveAsMenuItem = form.AddMenuItem(Ellipsis(kSaveAsText), quill::scCtrl | 'S', form.FileMenuSeparator,
                                    form.FileMenuItem, quill::kSaveImage, [this] { SaveClick(); });
  CloseMenuItem = form.AddMenuItem(GetLocalizedString(kCloseText), 0, form.FileMenuSeparator,
                                   form.FileMenuItem, -1, [this] { CloseClick(); });
  // Recent-file items go between FileMenuSeparator and this separator, which sits before Exit;
  // GetRecentFileItems finds them by this pair.
  RecentFilesMenuSeparator = form.AddSeparator(form.FileMenuItem, form.ExitMenuItem);

  StandardToolbar = form.AddToolbar(GetLocalizedString(kStandardToolbarText));
  form.AddToolbarButton(StandardToolbar, &form.GetImageList(), nullptr,
                        GetLocalizedString(quill::kOpenText), quill::kOpenImage, [this] { OpenClick(); },
                        OpenToolButton);
  form.AddToolbarButton(StandardToolbar, &form.GetImageList(), nullptr,
                        GetLocalizedString(kSaveAsText), quill::kSaveImage, [this] { SaveClick(); },
                        SaveToolButton);

  // The Edit submenu is inserted in front of the View menu.
  EditMenuItem = form.AddSubmenu(GetLocalizedString(kEditText), nullptr,
                                 form.ViewMenuItem->menuAction());
  UndoMenuItem = form.AddMenuItem(GetLocalizedString(kUndoText), quill::scCtrl | 'Z', nullptr,
                                  EditMenuItem, quill::kUndoImage, [this] { UndoClick(); });
  UndoAllMenuItem = form.AddMenuItem(GetLocalizedString(kUndoAllText), 0, nullptr, EditMenuItem,
                                     -1, [this] { UndoAllClick(); });
  RedoMenuItem = form.AddMenuItem(GetLocalizedString(kRedoText), quill::scCtrl | 'Y', nullptr,
                                  EditMenuItem, quill::kRedoImage, [this] { RedoClick(); });
  RedoAllMenuItem = form.AddMenuItem(GetLocalizedString(kRedoAllText), 0, nullptr, EditMenuItem,
                                     -1, [this] { RedoAllClick(); });

  // SetPluginMode hides this separator together with the Open and Save buttons.
  EditToolbarSeparator = form.AddSeparator(StandardToolbar, nullptr);
  form.AddToolbarButton(StandardToolbar, &form.GetImageList(), nullptr,
                        GetLocalizedString(kUndoText), quill::kUndoImage, [this] { UndoClick(); },
                        UndoToolButton);
  form.AddToolbarButton(StandardToolbar, &form.GetImageList(), nullptr,
                        GetLocalizedString(kRedoText), quill::kRedoImage, [this] { RedoClick(); },
                        RedoToolButton);

  // Closing the main window asks each document in turn and can be refused.
  form.OnCloseQuery = [this](bool& canClose) { CloseQuery(canClose); };
  UpdateTitle();
}

// Both callbacks are cleared so that neither calls back into this editor once it is gone; clearing
// documents_ frees every document.
TZelEditor::~TZelEditor() {
  if (ZelApplication != nullptr) ZelApplication->OnTitleChange = nullptr;
  if (MainForm != nullptr) MainForm->OnCloseQuery = nullptr;
  RecentFiles.clear();
  documents_.clear();
}

// Sets again every text the constructor set, from the current strings; a text added to the
// constructor needs a line here too.
void TZelEditor::Localize() {
  OpenMenuItem->setText(Ellipsis(quill::kOpenText));
  SaveMenuItem->setText(GetLocalizedString(quill::kSaveText));
  SaveAsMenuItem->setText(Ellipsis(kSaveAsText));
  CloseMenuItem->setText(GetLocalizedString(kCloseText));
  StandardToolbar->setWindowTitle(GetLocalizedString(kStandardToolbarText));
  OpenToolButton->setToolTip(GetLocalizedString(quill::kOpenText));
  SaveToolButton->setToolTip(GetLocalizedString(kSaveAsText));
  EditMenuItem->setTitle(GetLocalizedString(kEditText));
  UndoMenuItem->setText(GetLocalizedString(kUndoText));
  UndoAllMenuItem->setText(GetLocalizedString(kUndoAllText));
  RedoMenuItem->setText(GetLocalizedString(kRedoText));
  RedoAllMenuItem->setText(GetLocalizedString(kRedoAllText));
  UndoToolButton->setToolTip(GetLocalizedString(kUndoText));
  RedoToolButton->setToolTip(GetLocalizedString(kRedoText));
}

// The settings are read as the GUID node 1 holding node 1, whose integer 0 is the count and whose
// strings 1 to count are the paths, newest first. Paths are added from the oldest down, so each
// one lands in front of the next. With a count of 3, paths 3, 2 and 1 are added in that order and
// the list ends as 1, 2, 3. Empty or unreadable paths are skipped.
void TZelEditor::LoadState(TZelSDFReader& reader) {
  if (!reader.EnterGuidNode(1, kSettingsGuid)) return;
  if (reader.EnterNode(1)) {
    int32_t count = 0;
    reader.ReadInteger(0, count);
    // Only the MaxRecentFiles newest can stay; a corrupt count must not drive the loop.
    count = std::clamp(count, 0, MaxRecentFiles);
    for (int32_t i = count; i >= 1; --i) {
      QString path;
      if (reader.ReadWideString(i, path) && !path.isEmpty()) AddRecentFile(path);
    }
    reader.LeaveNode();
  }
  // Pairs with EnterGuidNode; it is reached only when that node was entered.
  reader.LeaveNode();
}

// Writes the same layout that LoadState reads: the count, then the paths keyed from 1, newest
// first.
void TZelEditor::SaveState(TZelSDFWriter& writer) {
  writer.BeginGuidNode(1, kSettingsGuid);
  writer.BeginIntNode(1, static_cast<int32_t>(RecentFiles.size()));
  for (int i = 0; i < RecentFiles.size(); ++i) writer.WriteWideString(i + 1, RecentFiles[i]);
  writer.EndNode();
  writer.EndNode();
}

void TZelEditor::Started() { OpenFileArgument(Arguments); }

void TZelEditor::OpenFileArgument(const QStringList& arguments) {
  // arguments[0] is the program itself, and only the first argument after it is used; a missing
  // file or a folder is skipped without a message.
  if (arguments.size() < 2) return;
  const QFileInfo file(arguments[1]);
  if (!file.exists() || file.isDir()) return;
  // A name relative to the folder the program started in: the recent-file list and
  // folder browsing need the full path.
  TZelDocument* document = nullptr;
  OpenFile(file.absoluteFilePath(), document, true);
}

void TZelEditor::UpdateControls() {
  TZelDocument* document = GetLastDocument();
  const bool open = document != nullptr;
  // Save is enabled only while the current document has unsaved changes; undo and redo follow the
  // current document's history.
  SaveMenuItem->setEnabled(open && !document->IsSaved());
  SaveAsMenuItem->setEnabled(open);
  SaveToolButton->setEnabled(open);
  CloseMenuItem->setEnabled(open);
  const bool canUndo = CanUndo();
  UndoMenuItem->setEnabled(canUndo);
  UndoAllMenuItem->setEnabled(canUndo);
  UndoToolButton->setEnabled(canUndo);
  const bool canRedo = CanRedo();
  RedoMenuItem->setEnabled(canRedo);
  RedoAllMenuItem->setEnabled(canRedo);
  RedoToolButton->setEnabled(canRedo);
}

TZelDocument* TZelEditor::GetDocument(int index) const {
  // An index out of range gives null.
  if (index < 0 || index >= GetDocumentCount()) return nullptr;
  return documents_[static_cast<size_t>(index)].get();
}

TZelDocument* TZelEditor::GetLastDocument() const {
  return documents_.empty() ? nullptr : documents_.back().get();
}

void TZelEditor::SetCurrentDocument(TZelDocument* document) {
  const auto it = std::find_if(documents_.begin(), documents_.end(),
                               [document](const auto& item) { return item.get() == document; });
  if (it == documents_.end()) return;
  // The document moves to the back and the others keep their order, so making A current in A, B, C
  // gives B, C, A.
  std::rotate(it, it + 1, documents_.end());
  UpdateTitle();
}

void TZelEditor::UpdateTitle() {
  if (MainForm == nullptr) return;
  QString caption = ZelApplication->GetTitle();
  if (TZelDocument* document = GetLastDocument()) {
    // With the title "Quillmere", the caption reads "Quillmere - photo.png", or just "Quillmere"
    // with no document open.
    caption += QStringLiteral(" - ") + document->GetDisplayName();
  }
  MainForm->setWindowTitle(caption);
}

void TZelEditor::RemoveDocument(TZelDocument* document) {
  const auto it = std::find_if(documents_.begin(), documents_.end(),
                               [document](const auto& item) { return item.get() == document; });
  // A document that is not in the list is ignored; the document itself is freed when removed goes
  // out of scope at the end of the function.
  if (it == documents_.end()) return;
  // Out of the list first: while it dies, it is no longer the current document.
  std::unique_ptr<TZelDocument> removed = std::move(*it);
  documents_.erase(it);
}

TZelCommandHistoryList* TZelEditor::GetHistory() {
  TZelDocument* document = GetLastDocument();
  // Null when no document is open; CanUndo, CanRedo, Undo and Redo check for that.
  return document != nullptr ? &document->GetHistory() : nullptr;
}

bool TZelEditor::CreateView(TZelDocument* document, QWidget*& view) {
  view = nullptr;
  if (document == nullptr) return false;
  view = document->GetView();
  // False when there is no document or it yields no view; the view is then neither parented nor
  // shown.
  if (view == nullptr) return false;
  if (MainForm != nullptr) {
    view->setParent(MainForm->ClientArea);
    MainForm->ClientArea->layout()->addWidget(view);
    // The view takes its size now, so that fitting the image to it can follow at once.
    MainForm->ClientArea->layout()->activate();
  }
  view->show();
  return true;
}

bool TZelEditor::OpenDialog() {
  TZelOpenDialog dialog(nullptr, GetFormats());
  const bool chosen = dialog.Execute();
  // Pending events run once the dialog has closed and before the file is loaded.
  QCoreApplication::processEvents();
  if (!chosen) return false;
  TZelDocument* document = nullptr;
  if (!OpenFile(dialog.GetFileName(), document, true)) return false;
  // The photo is painted before the dialog is freed: freeing it has the toolkit write
  // the dialog's own settings to disk, which the user need not wait for.
  if (QWidget* view = document->GetView()) view->repaint();
  return true;
}

bool TZelEditor::QuerySaveDocument(TZelDocument* document) {
  if (document == nullptr) return false;
  TZelDocumentFormats& table = GetFormats();
  const TZelFileFormatArray formats = table.GetFormats();
  TZelSaveDialog dialog(nullptr, table);
  dialog.SetFileName(WithoutExtension(document->FileName));
  // Filter indexes count from 1, so the format at position 0 of the table is filter 1.
  dialog.SetFilterIndex(IndexOfFileFormat(formats, document->FormatId) + 1);
  const bool chosen = dialog.Execute();
  QCoreApplication::processEvents();
  if (!chosen) return false;

  const int index = dialog.GetFilterIndex();
  // An index the dialog reports outside the table cancels the save.
  if (index < 1 || index > static_cast<int>(formats.size())) return false;
  const TZelFileFormatInfo& format = formats[static_cast<size_t>(index - 1)];
  QString name = dialog.GetFileName();
  const QString extension = format.DefaultExt.toLower();
  // A plain comparison with the chosen filter's extension: another format's
  // extension stays in the name ("photo.jpeg" with JPEG becomes "photo.jpeg.jpg").
  if (LowerExtension(name) != extension) name += extension;

  const QFileInfo target(name);
  // An existing file needs a Yes before it is overwritten. A folder of that name gets no question
  // here.
  if (target.exists() && !target.isDir() && AskOverwrite(name) != quill::IDYES) return false;
  TZelSaveFailure failure;
  if (document->SaveAs(name, format.Id, failure)) return true;
  // A failure must not pass for the silence of a save that worked.
  if (!failure.Cancelled) {
    QString text = FormatText(GetLocalizedString(kSaveErrorText), name);
    if (!failure.Reason.isEmpty()) text += QLatin1Char('\n') + failure.Reason;
    ZelApplication->MessageBox(text, MB_ICONERROR);
  }
  return false;
}

int TZelEditor::AskSaveChanges(const QString& name) {
  return ZelApplication->MessageBox(FormatText(GetLocalizedString(kSaveChangesText), name),
                                    quill::MB_YESNOCANCEL | quill::MB_ICONWARNING);
}

int TZelEditor::AskOverwrite(const QString& name) {
  return ZelApplication->MessageBox(FormatText(GetLocalizedString(kOverwriteText), name),
                                    MB_YESNO | quill::MB_ICONWARNING);
}

void TZelEditor::CloseQuery(bool& canClose) {
  for (int i = GetDocumentCount() - 1; i >= 0; --i) {
    // A document that closes leaves the list; the index stays valid going down.
    if (i >= GetDocumentCount()) continue;
    // The scan goes from the newest document down and stops at the first refusal, leaving canClose
    // false; documents already closed stay closed. With no documents, canClose keeps the value it
    // came with.
    canClose = GetDocument(i)->CloseQuery();
    if (!canClose) return;
  }
}

void TZelEditor::ExecuteCommand(TZelDemoPlayback* /*sender*/, const QString& name, bool& handled,
                                const TZelProperties* /*params*/) {
  // Only the exact names UNDO and REDO are handled; any other name sets handled to false.
  handled = true;
  if (name == QLatin1String("UNDO")) {
    UndoClick();
  } else if (name == QLatin1String("REDO")) {
    RedoClick();
  } else {
    handled = false;
  }
}

void TZelEditor::GetTargetPoint(TZelDemoPlayback* /*sender*/, const TZelProperties* params,
                                bool& found, quill::TPoint& point) {
  found = false;
  // The first parameter must be a string, and it is upper-cased, so "undo" and "Undo" both find
  // the Undo button; found comes from ToolbarItemCentre.
  if (params == nullptr || params->GetCount() == 0) return;
  quill::TZelVariant value;
  params->GetVariant(0, value);
  const std::string* text = std::get_if<std::string>(&value);
  if (text == nullptr) return;
  const QString name = QString::fromStdString(*text).toUpper();
  if (name == QLatin1String("UNDO")) {
    found = quill::ToolbarItemCentre(UndoToolButton, point);
  } else if (name == QLatin1String("REDO")) {
    found = quill::ToolbarItemCentre(RedoToolButton, point);
  }
}

// UndoClick and RedoClick record their steps through Recorder.
void TZelEditor::RecordingStarted(quill::TZelRecorder* recorder) { Recorder = recorder; }

void TZelEditor::RecordingStarted(TZelDemoPlayback* sender) {
  playerRecorder_ = quill::MakePlayerRecorder(*sender);
  RecordingStarted(playerRecorder_.get());
}

void TZelEditor::RecordingStopped(TZelDemoPlayback* /*sender*/) {
  // The parameterless RecordingStopped runs while the recorder made in RecordingStarted still
  // exists; only then is that recorder freed.
  RecordingStopped();
  playerRecorder_.reset();
}

void TZelEditor::AfterOpen(TZelDocument* document) { AddRecentFile(document->FileName); }

void TZelEditor::SetPluginMode(bool value) {
  // Once PluginMode is true, later calls return at once. The Open and Save buttons and the Edit
  // separator are hidden, and ExitCode becomes -1.
  if (PluginMode) return;
  OpenToolButton->setVisible(false);
  SaveToolButton->setVisible(false);
  EditToolbarSeparator->setVisible(false);
  PluginMode = value;
  quill::ExitCode = -1;
}

bool TZelEditor::OpenFile(const QString& fileName, TZelDocument*& document, bool addToRecent) {
  document = nullptr;
  if (TZelDocument* current = GetLastDocument()) {
    // A refused close leaves the current document open and loads nothing. Once the current
    // document has closed, a load that then fails leaves the editor with no document.
    if (!current->CloseQuery()) return false;
  }
  std::unique_ptr<TZelDocument> created = CreateDocument();
  QWidget* view = nullptr;
  // A picture that needs more memory than there is does not open, like any other file
  // that does not load.
  bool opened = false;
  try {
    opened = created->Load(fileName) && CreateView(created.get(), view);
  } catch (const std::bad_alloc&) {
    opened = false;
  }
  if (opened) {
    document = created.get();
    // The document is listed only after both loading and its view have worked, then made current
    // before Opened runs.
    documents_.push_back(std::move(created));
    SetCurrentDocument(document);
    document->Opened();
    if (addToRecent) AfterOpen(document);
    return true;
  }
  // The failed document is freed before the error message is shown.
  created.reset();
  ZelApplication->MessageBox(FormatText(GetLocalizedString(kOpenErrorText), fileName),
                             MB_ICONERROR);
  return false;
}

bool TZelEditor::CanUndo() {
  TZelCommandHistoryList* history = GetHistory();
  return history != nullptr && history->CanUndo();
}

bool TZelEditor::CanRedo() {
  TZelCommandHistoryList* history = GetHistory();
  return history != nullptr && history->CanRedo();
}

void TZelEditor::Undo() {
  if (TZelCommandHistoryList* history = GetHistory()) history->Undo();
}

void TZelEditor::Redo() {
  if (TZelCommandHistoryList* history = GetHistory()) history->Redo();
}

void TZelEditor::OpenClick() {
  if (!PluginMode) OpenDialog();
}

void TZelEditor::CloseClick() {
  if (TZelDocument* document = GetLastDocument()) document->CloseQuery();
}

void TZelEditor::SaveClick() {
  if (PluginMode) return;
  if (TZelDocument* document = GetLastDocument()) QuerySaveDocument(document);
}

void TZelEditor::UndoClick() {
  if (CanUndo()) Undo();
  // The step is recorded even when there was nothing to undo.
  quill::RecordCommand(Recorder, QStringLiteral("Undo"), QStringLiteral("Undo"),
                       QStringLiteral("Undo"));
}

void TZelEditor::UndoAllClick() {
  if (!CanUndo()) return;
  while (CanUndo()) {
    // A step that could not be undone leaves the history where it was: stop there.
    const int cursor = GetHistory()->GetCursor();
    Undo();
    if (GetHistory()->GetCursor() == cursor) return;
  }
}

void TZelEditor::RedoClick() {
  if (CanRedo()) Redo();
  quill::RecordCommand(Recorder, QStringLiteral("Redo"), QStringLiteral("Redo"),
                       QStringLiteral("Redo"));
}

void TZelEditor::RedoAllClick() {
  while (CanRedo()) {
    // A step that could not be redone leaves the history where it was: stop there.
    const int cursor = GetHistory()->GetCursor();
    Redo();
    if (GetHistory()->GetCursor() == cursor) return;
  }
}

void TZelEditor::AddRecentFile(const QString& path) {
  // Entries are compared by FileIdentity, so a link and its target count as one file.
  const QString file = FileIdentity(path);
  qsizetype at = -1;
  for (qsizetype i = 0; i < RecentFiles.size() && at < 0; ++i) {
    if (FileIdentity(RecentFiles[i]) == file) at = i;
  }
  if (at >= 0) {
    // An entry already in the list takes the new spelling and moves to the front. A new path goes
    // in front, and once the list has more than MaxRecentFiles entries the oldest one is dropped.
    RecentFiles[at] = path;
    RecentFiles.move(at, 0);
  } else {
    RecentFiles.insert(0, path);
    if (RecentFiles.size() > MaxRecentFiles) RecentFiles.removeLast();
  }
  UpdateRecentFileItems();
}

std::vector<QAction*> TZelEditor::GetRecentFileItems() const {
  std::vector<QAction*> items;
  if (MainForm == nullptr) return items;
  const QList<QAction*> actions = MainForm->FileMenuItem->actions();
  const qsizetype first = actions.indexOf(MainForm->FileMenuSeparator);
  const qsizetype last = actions.indexOf(RecentFilesMenuSeparator);
  // Empty when either separator is missing or they are out of order.
  if (first < 0 || last < first) return items;
  for (qsizetype i = first + 1; i < last; ++i) items.push_back(actions[i]);
  return items;
}

void TZelEditor::UpdateRecentFileItems() {
  if (MainForm == nullptr) return;
  TMainForm& form = *MainForm;
  std::vector<QAction*> items = GetRecentFileItems();
  // Items are only ever added, never removed: the menu grows until it has one item per recent
  // file, each new item going in front.
  while (static_cast<qsizetype>(items.size()) < RecentFiles.size()) {
    // The click handler is made before its item exists, so it reads the item through this shared
    // holder, which is filled once AddMenuItem returns.
    auto holder = std::make_shared<QAction*>(nullptr);
    QAction* before = items.empty() ? RecentFilesMenuSeparator : items.front();
    QAction* item = form.AddMenuItem(QString(), 0, before, form.FileMenuItem, -1, [this, holder] {
      // The name itself, not the caption, which doubles every "&" of it.
      TZelDocument* document = nullptr;
      OpenFile((*holder)->data().toString(), document, true);
    });
    *holder = item;
    items.insert(items.begin(), item);
  }
  for (size_t i = 0; i < items.size() && static_cast<qsizetype>(i) < RecentFiles.size(); ++i) {
    const QString& path = RecentFiles[static_cast<qsizetype>(i)];
    // The prefix "&1 " makes 1 the accelerator of the newest entry, and the full path is kept in
    // the item's data for the click handler.
    items[i]->setText(QLatin1Char('&') + QString::number(i + 1) + QLatin1Char(' ') + quill::MenuCaptionText(path));
    items[i]->setData(path);
  }
}
