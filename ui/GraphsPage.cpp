/*
 * Draws the answer-history graph on the Graphs tab and lets the learner pan and zoom it.
 * GraphCanvas paints a bitmap owned by GraphsPage. Before each paint it emits PaintRequested,
 * which the page handles over a direct connection, so the bitmap is drawn again within that paint.
 * OnShow sets the view once, loads the history and schedules a repaint. Mouse presses store drag
 * anchors, and moves with the left button pan the view while moves with the right button zoom it.
 */
#include "ui/GraphsPage.h"

#include <QMouseEvent>
#include <QPainter>

#include "core/AppContext.h"
#include "core/AppState.h"
#include "platform/HiDpi.h"
#include "ui_TabSheet4.h"

namespace lq {

GraphCanvas::GraphCanvas(QWidget* parent) : QWidget(parent) {
    // paintEvent fills its whole rect itself, so Qt does not need to erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphCanvas::paintEvent(QPaintEvent*) {
    emit PaintRequested();
    QPainter p(this);
    // The fill covers any area of the canvas that the bitmap does not reach.
    p.fillRect(rect(), palette().window());
    if (bitmap_) p.drawImage(QPoint(0, 0), *bitmap_);
}

void GraphCanvas::mousePressEvent(QMouseEvent* event) { emit MousePressed(event->buttons(), event->position().toPoint()); }

void GraphCanvas::mouseMoveEvent(QMouseEvent* event) { emit MouseMoved(event->buttons(), event->position().toPoint()); }

GraphsPage::GraphsPage(QWidget* tabSheet, const AppContext& ctx)
    : ctx_(ctx), ui_(std::make_unique<Ui::TabSheet4>()),
      bitmap_(kGraphBitmapSize, kGraphBitmapSize, QImage::Format_RGB32) {
    // Made again at the canvas's device pixel ratio when painted (see PaintProgressGraph).
    ui_->setupUi(tabSheet);
    bitmap_.fill(Qt::white);
    ui_->GrphsView->SetBitmap(&bitmap_);
    // The direct connection runs PaintProgressGraph inside the emit in paintEvent, before the
    // bitmap is drawn to the screen.
    connect(ui_->GrphsView, &GraphCanvas::PaintRequested, this, &GraphsPage::PaintProgressGraph, Qt::DirectConnection);
    connect(ui_->GrphsView, &GraphCanvas::MousePressed, this, &GraphsPage::OnPress);
    connect(ui_->GrphsView, &GraphCanvas::MouseMoved, this, &GraphsPage::OnMove);
}

GraphsPage::~GraphsPage() = default;

GraphCanvas* GraphsPage::Canvas() const { return ui_->GrphsView; }

void GraphsPage::InitScales() {
    // The flag is set even without a db, so InitScales is not tried again on later shows.
    scalesSet_ = true;
    if (!ctx_.db) return;
    view_ = InitialGraphView(*ctx_.db, ctx_.state ? ctx_.state->AnswerHistoryCount : 0, kStoredGraphViewWidth);
}

void GraphsPage::OnShow() {
    if (!scalesSet_) InitScales();
    if (ctx_.db) {
        // A negative count is treated as 0 before it becomes a size_t. Afterwards the count is set
        // to the number of entries actually loaded.
        history_ = LoadAnswerHistory(*ctx_.db, ctx_.state ? static_cast<size_t>(std::max(ctx_.state->AnswerHistoryCount, 0)) : 0);
        if (ctx_.state) ctx_.state->AnswerHistoryCount = static_cast<int>(history_.size());
    }
    ui_->GrphsView->update();
}

void GraphsPage::PaintProgressGraph() {
    const GraphCanvas* c = ui_->GrphsView;
    // As sharp as the screen: the graph bitmap at the canvas's device pixel ratio.
    if (bitmap_.devicePixelRatio() != c->devicePixelRatioF())
        bitmap_ = DeviceImage(QSize(kGraphBitmapSize, kGraphBitmapSize), c->devicePixelRatioF());
    PaintGraph(bitmap_, BuildGraphItems(history_, view_, c->width(), c->height()), c->width(), c->height());
}

void GraphsPage::OnPress(Qt::MouseButtons buttons, QPoint pos) {
    if (buttons & Qt::LeftButton) leftDrag_ = pos;
    if (buttons & Qt::RightButton) rightDrag_ = pos;
}

void GraphsPage::OnMove(Qt::MouseButtons buttons, QPoint pos) {
    if (buttons & Qt::LeftButton) {
        // Each move applies only the step since the last point and then moves the anchor. Pressing
        // at (10,10) and moving to (15,10) and then (20,10) gives two pans of 5.
        view_.Pan(leftDrag_.x(), leftDrag_.y(), pos.x(), pos.y(), ui_->GrphsView->width());
        leftDrag_ = pos;
        ui_->GrphsView->update();
    }
    if (buttons & Qt::RightButton) {
        view_.Zoom(rightDrag_.x(), rightDrag_.y(), pos.x(), pos.y());
        rightDrag_ = pos;
        ui_->GrphsView->update();
    }
}

}  // namespace lq
