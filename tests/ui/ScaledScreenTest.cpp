// The windows on a scaled screen (QT_SCALE_FACTOR 2 unless the environment sets another; the
// offscreen screen of 800 x 600 pixels then holds 400 x 300 logical ones): the main window stands
// within the screen and every control of its pages can be brought into sight (the keyboard does
// it by itself), and the board, the graph and the waveforms are drawn at the screen's resolution.
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "tests/support/Sharpness.h"
#include "tests/ui/RunWindows.h"
#include "ui/GraphsPage.h"
#include "ui/LearnPage.h"
#include "ui/RecorderWidgets.h"
#include "ui_TabSheet1.h"
#include "ui_TessarinMF.h"

using namespace lq;

namespace {

const char* const kIni = "[Common]\nLeft     =10\nTop      =10\n";

// The main window shown and active; its pages' scroll area (null where it is not).
QScrollArea* ShowActive(test::RunWindows& w) {
    w.main->show();
    w.main->activateWindow();
    if (!QTest::qWaitForWindowActive(w.main.get())) return nullptr;
    return w.main->findChild<QScrollArea*>(QStringLiteral("PagesScroll"));
}

// The controls of `page` the Tab key stops at, the page made current first.
QList<QWidget*> TabStopsOf(Ui::TessarinMF& form, QWidget* page) {
    form.Pages->setCurrentWidget(page);
    QCoreApplication::processEvents();
    QList<QWidget*> stops;
    for (QWidget* c : page->findChildren<QWidget*>())
        if (c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus)) stops.append(c);
    return stops;
}

}  // namespace

class ScaledScreenTest : public QObject {
    Q_OBJECT
private slots:
    void windowsStandWithinTheScreen();
    void everyControlCanBeReached();
    void aLargeControlShowsItsBeginning();
    void picturesAtTheScreensResolution();
};

void ScaledScreenTest::windowsStandWithinTheScreen() {
    QVERIFY(QGuiApplication::primaryScreen()->devicePixelRatio() > 1.0);
    test::RunWindows w(kIni);
    w.ShowAll();
    QCoreApplication::processEvents();
    for (QWidget* x : w.All()) QVERIFY2(test::OnScreen(*x), qPrintable(test::Describe("window", *x)));
    // Smaller than the pages, which keep their size inside the scroll area; no larger than they
    // need with one scroll bar.
    auto* scroll = w.main->findChild<QScrollArea*>(QStringLiteral("PagesScroll"));
    QVERIFY(scroll);
    QCOMPARE(scroll->widget()->size(), QSize(594, 584));
    QVERIFY(w.main->width() < 594 || w.main->height() < 584);
    const int bar = w.main->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QVERIFY(w.main->maximumWidth() <= 594 + bar && w.main->maximumHeight() <= 584 + bar);
}

void ScaledScreenTest::everyControlCanBeReached() {
    test::RunWindows w(kIni);
    QScrollArea* scroll = ShowActive(w);
    QVERIFY(scroll);
    Ui::TessarinMF& form = w.main->Form();
    int reached = 0;
    for (QWidget* tab : {form.TabSheet5, form.TabSheet1, form.TabSheet2, form.TabSheet7}) {
        for (QWidget* c : TabStopsOf(form, tab)) {
            if (c->width() >= scroll->viewport()->width() || c->height() >= scroll->viewport()->height()) continue;
            // Scrolled away first, then focused: the scroll area brings it into sight.
            scroll->verticalScrollBar()->setValue(c->y() < 200 ? scroll->verticalScrollBar()->maximum() : 0);
            scroll->horizontalScrollBar()->setValue(c->x() < 200 ? scroll->horizontalScrollBar()->maximum() : 0);
            if (w.main->focusWidget() == c) form.Pages->setFocus();
            c->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const QRect shown(c->mapTo(scroll->viewport(), QPoint(0, 0)), c->size());
            QVERIFY2(scroll->viewport()->rect().contains(shown),
                     qPrintable(QStringLiteral("%1 (focus %6) at %2,%3 in a viewport of %4x%5")
                                    .arg(c->objectName())
                                    .arg(shown.x())
                                    .arg(shown.y())
                                    .arg(scroll->viewport()->width())
                                    .arg(scroll->viewport()->height())
                                    .arg(c->hasFocus())));
            ++reached;
        }
    }
    QVERIFY(reached > 20);
    // The score, which takes no focus, can be scrolled to.
    form.Pages->setCurrentWidget(form.TabSheet1);
    QCoreApplication::processEvents();
    QLabel* score = w.main->Learn().Form().ScoreLbl;
    scroll->ensureWidgetVisible(score, 0, 0);
    const QRect shown(score->mapTo(scroll->viewport(), QPoint(0, 0)), score->size());
    QVERIFY(scroll->viewport()->rect().intersects(shown));
}

void ScaledScreenTest::aLargeControlShowsItsBeginning() {
    // A list or a graph larger than the view, focused from the top of its page: its top left
    // corner stays in sight (with the page's tabs above it), not its far end.
    test::RunWindows w(kIni);
    QScrollArea* scroll = ShowActive(w);
    QVERIFY(scroll);
    Ui::TessarinMF& form = w.main->Form();
    int large = 0;
    for (QWidget* tab : {form.TabSheet3, form.TabSheet4, form.TabSheet5, form.TabSheet7}) {
        for (QWidget* c : TabStopsOf(form, tab)) {
            if (c->width() < scroll->viewport()->width() && c->height() < scroll->viewport()->height()) continue;
            form.Pages->setFocus();
            scroll->verticalScrollBar()->setValue(0);
            scroll->horizontalScrollBar()->setValue(0);
            const QPoint before = c->mapTo(scroll->viewport(), QPoint(0, 0));
            if (!scroll->viewport()->rect().contains(before)) continue;
            c->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            QCOMPARE(c->mapTo(scroll->viewport(), QPoint(0, 0)), before);
            QVERIFY(form.Pages->tabBar()->mapTo(scroll->viewport(), QPoint(0, 0)).y() >= 0);
            ++large;
        }
    }
    // At ratio 2 the List page's grid and the graph are larger than the view (fewer at 1.5).
    if (QGuiApplication::primaryScreen()->devicePixelRatio() >= 2.0) QVERIFY(large >= 2);
}

void ScaledScreenTest::picturesAtTheScreensResolution() {
    test::RunWindows w(kIni);
    w.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.main.get()));
    const qreal ratio = w.main->devicePixelRatioF();
    QVERIFY(ratio > 1.0);
    // The board.
    const QImage& board = w.main->Learn().WorkBitmap();
    QCOMPARE(board.devicePixelRatio(), ratio);
    QCOMPARE(board.width(), static_cast<int>(std::ceil(582 * ratio - 1e-9)));
    // The graph: its labels drawn finer than a scaled-up picture (at ratio 2).
    Ui::TessarinMF& form = w.main->Form();
    form.Pages->setCurrentWidget(form.TabSheet4);
    QCoreApplication::processEvents();
    auto* canvas = w.main->findChild<GraphCanvas*>(QStringLiteral("GrphsView"));
    QVERIFY(canvas);
    const QImage graph = canvas->grab().toImage();
    QCOMPARE(graph.devicePixelRatio(), ratio);
    if (ratio == 2.0) QVERIFY(test::MixedBlocks(graph, QRect(0, 0, 120, graph.height())) > 50);
    // The recorder's views.
    w.Recorder().show();
    QCoreApplication::processEvents();
    auto* orig = w.Recorder().findChild<WaveView*>(QStringLiteral("OrigView"));
    QVERIFY(orig);
    orig->repaint();
    QCOMPARE(orig->Picture().devicePixelRatio(), ratio);
    QCOMPARE(orig->Picture().width(), static_cast<int>(std::ceil(orig->width() * ratio - 1e-9)));
    // The analysis view (shown in debug mode only).
    if (!w.Recorder().AnalysisPicture().isNull()) QCOMPARE(w.Recorder().AnalysisPicture().devicePixelRatio(), ratio);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    ScaledScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScaledScreenTest.moc"
