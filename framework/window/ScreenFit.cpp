#include "ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace quill {

QRect AvailableScreenArea(const QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

void FitToScreen(QWidget& window) {
  // A maximised or full-screen window takes the screen's area as the screen gives it;
  // moving or resizing it here would make it a normal window again.
  if (window.isMaximized() || window.isFullScreen()) return;
  const QRect area = AvailableScreenArea(window);
  if (area.isEmpty()) return;
  // The frame that the window manager adds (none before the first show).
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  const QSize decoration(frame.width() - client.width(), frame.height() - client.height());
  const QSize room = (area.size() - decoration).expandedTo(QSize(1, 1));

  const QSize minimum = window.minimumSize();
  if (minimum.width() > room.width() || minimum.height() > room.height()) {
    window.setMinimumSize(minimum.boundedTo(room));
  }
  if (client.width() > room.width() || client.height() > room.height()) {
    window.resize(client.size().boundedTo(room));
  }
  QRect placed = window.frameGeometry();
  placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width() + 1)));
  placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height() + 1)));
  if (placed.topLeft() != frame.topLeft()) window.move(placed.topLeft());
}

TScreenFit::TScreenFit(QObject* parent) : QObject(parent) {}

namespace {

// Set on a window fitted before its frame was known.
constexpr char kAwaitingFrame[] = "quillScreenFitAwaitingFrame";

bool HasFrame(const QWidget& window) { return window.frameGeometry() != window.geometry(); }

}  // namespace

bool TScreenFit::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type kind = event->type();
  if ((kind != QEvent::Show && kind != QEvent::Move && kind != QEvent::Resize) || !watched->isWidgetType()) {
    return false;
  }
  auto* widget = static_cast<QWidget*>(watched);
  const Qt::WindowType type = widget->windowType();
  if (!widget->isWindow() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return false;
  if (kind == QEvent::Show) {
    FitToScreen(*widget);
    // A window manager frames a window only once it is mapped, after this: the window
    // is fitted again when the frame arrives (it moves the window, or resizes it).
    widget->setProperty(kAwaitingFrame, !HasFrame(*widget));
  } else if (widget->property(kAwaitingFrame).toBool() && HasFrame(*widget)) {
    widget->setProperty(kAwaitingFrame, false);
    FitToScreen(*widget);
  }
  return false;
}

}  // namespace quill
