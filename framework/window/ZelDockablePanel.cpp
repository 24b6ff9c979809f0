/*
 * Builds a dock panel whose widget is a frame with a margin-only layout around a client widget, so
 * the border is the layout's margins and the client-width bounds are the client's; it also keeps
 * the docked size it had when last hidden.
 */
#include "ZelDockablePanel.h"

#include <QMainWindow>
#include <QVBoxLayout>

namespace quill {

TZelDockablePanel::TZelDockablePanel(QWidget* window) : QDockWidget(window) {
  auto* frame = new QWidget(this);
  border_ = new QVBoxLayout(frame);
  border_->setContentsMargins(0, 0, 0, 0);
  client_ = new QWidget(frame);
  border_->addWidget(client_);
  setWidget(frame);
}

// SetBorderSize sets all four margins equal, so the left one stands for the border.
int TZelDockablePanel::GetBorderSize() const { return border_->contentsMargins().left(); }

void TZelDockablePanel::SetBorderSize(int size) {
  border_->setContentsMargins(size, size, size, size);
}

int TZelDockablePanel::GetMinClientWidth() const { return client_->minimumWidth(); }

void TZelDockablePanel::SetMinClientWidth(int width) { client_->setMinimumWidth(width); }

int TZelDockablePanel::GetMaxClientWidth() const { return client_->maximumWidth(); }

void TZelDockablePanel::SetMaxClientWidth(int width) { client_->setMaximumWidth(width); }

void TZelDockablePanel::SetDockedWidth(int width) {
  auto* window = qobject_cast<QMainWindow*>(parentWidget());
  // Returns when the panel has no main window or no dock area there, so only a docked panel is
  // resized.
  if (window == nullptr || window->dockWidgetArea(this) == Qt::NoDockWidgetArea) return;
  window->resizeDocks({this}, {width}, Qt::Horizontal);
}

QSize TZelDockablePanel::GetShownDockedSize() const {
  // While hidden or floating, this is the copy that hideEvent kept, invalid until a first docked
  // hide.
  return isVisible() && !isFloating() ? size() : shownDockedSize_;
}

// Only a panel that showed is hidden: its size is the one it was laid out at, also
// when it hides because its window closes.
void TZelDockablePanel::hideEvent(QHideEvent* event) {
  QDockWidget::hideEvent(event);
  // A floating hide stores nothing, so it keeps the last docked size.
  if (!isFloating()) shownDockedSize_ = size();
}

}  // namespace quill
