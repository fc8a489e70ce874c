/*
 * Thin widgets that show a given image and pass mouse, double-click and focus events on as signals
 * or small behaviour changes.
 */
#include "ui/WorkPlace.h"

#include <QMouseEvent>
#include <QPainter>

namespace lq {

WorkPlace::WorkPlace(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Qt does not erase the background before paintEvent; only the image is drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WorkPlace::paintEvent(QPaintEvent*) {
    // The check runs before painting, so a direct connection can swap image_ before it is drawn.
    if (image_ && !image_->isNull() && image_->devicePixelRatio() != devicePixelRatioF()) emit ResolutionChanged();
    QPainter p(this);
    if (image_) p.drawImage(0, 0, *image_);
}

void WorkPlace::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMoved(event->buttons(), event->modifiers(), event->position().toPoint());
}

void WorkPlace::mouseReleaseEvent(QMouseEvent* event) {
    emit MouseReleased(event->button(), event->position().toPoint());
}

void WorkPlace::mouseDoubleClickEvent(QMouseEvent*) { emit DoubleClicked(); }

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

TypingEdit::TypingEdit(QWidget* parent) : QLineEdit(parent) { setMouseTracking(true); }

void TypingEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // QLineEdit selects its text on some focus-ins; deselecting afterwards undoes that when
    // autoSelect is off.
    if (!autoSelect_) deselect();
}

}  // namespace lq
