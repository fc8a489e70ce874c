#include "ui/ScreenFit.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

#include "core/WindowFit.h"

namespace lq {
namespace {

const QScreen* ScreenOf(const QWidget& window, QPoint corner) {
    if (const QScreen* s = QGuiApplication::screenAt(corner)) return s;
    if (const QScreen* s = window.screen()) return s;
    return QGuiApplication::primaryScreen();
}

// `bar` > 0: the window shows its content in a scroll area (FitScrolledWindowToArea).
WindowGeometry FittedGeometry(const QWidget& window, const WindowGeometry& wanted, int bar = 0) {
    const QScreen* screen = ScreenOf(window, QPoint(wanted.Left, wanted.Top));
    if (!screen) return wanted;
    const QRect a = screen->availableGeometry();
    // The frame is known once the window has been shown; before, it counts as none.
    const QSize extra = window.frameGeometry().size() - window.geometry().size();
    QSize minimum = window.minimumSize();
    if (const QLayout* layout = window.layout()) minimum = minimum.expandedTo(layout->totalMinimumSize());
    const ScreenArea area{a.x(), a.y(), a.width(), a.height()};
    const WindowFrame frame{extra.width(), extra.height(), minimum.width(), minimum.height()};
    return bar > 0 ? FitScrolledWindowToArea(wanted, area, frame, bar) : FitWindowToArea(wanted, area, frame);
}

}  // namespace

void PlaceOnScreen(QWidget& window, const WindowGeometry& wanted) {
    const WindowGeometry shown = FittedGeometry(window, wanted);
    // Set even where the window reports it already: a window not yet shown reports 0,0, and the
    // window manager keeps only a position the window asked for (it places the others itself).
    window.move(shown.Left, shown.Top);
    window.resize(shown.Width, shown.Height);
}

void PlaceScrolledOnScreen(QWidget& window, QPoint corner, QSize content, int bar) {
    // The content's size when the area holds it (and no more); what the area allows otherwise,
    // down to the scroll area's own minimum.
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const WindowGeometry shown =
        FittedGeometry(window, {corner.x(), corner.y(), content.height(), content.width()}, std::max(bar, 1));
    const QSize size(shown.Width, shown.Height);
    window.setMaximumSize(size.expandedTo(content));
    if (size == content) window.setMinimumSize(content);
    if (window.pos() != QPoint(shown.Left, shown.Top) || !window.testAttribute(Qt::WA_Moved))
        window.move(shown.Left, shown.Top);
    window.resize(size);
}

void ScrollControlIntoSight(QScrollArea& area, const QWidget& control) {
    const QWidget* content = area.widget();
    if (!content || !content->isAncestorOf(&control)) return;
    constexpr int kMargin = 8;
    const QRect r(control.mapTo(content, QPoint(0, 0)), control.size());
    const QSize view = area.viewport()->size();
    // A point with margins either side: the centre with half the size where the control fits,
    // its edge alone where it does not.
    const bool wide = r.width() + 2 * kMargin > view.width(), tall = r.height() + 2 * kMargin > view.height();
    const int x = wide ? r.left() : r.center().x(), y = tall ? r.top() : r.center().y();
    area.ensureVisible(x, y, wide ? kMargin : r.width() / 2 + kMargin, tall ? kMargin : r.height() / 2 + kMargin);
}

void KeepOnScreen(QWidget& window) {
    const WindowGeometry shown = FittedGeometry(window, {window.x(), window.y(), window.height(), window.width()});
    if (window.pos() != QPoint(shown.Left, shown.Top)) window.move(shown.Left, shown.Top);
    if (window.size() != QSize(shown.Width, shown.Height)) window.resize(shown.Width, shown.Height);
}

}  // namespace lq
