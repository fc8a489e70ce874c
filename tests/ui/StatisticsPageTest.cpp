/*
 * Tests the word statistics page and the Learn page's score labels with gtest on one shared
 * QApplication. The page fixture points the app context at a fresh test database, fills its word
 * statistics table row by row and builds the page lazily in a sized, shown tab. The page tests
 * then check the page through its widgets, its model's cells and the rows read back from the
 * database. They cover sorting, search, marking by mouse and keys, rebuilding with a progress
 * window, and writes that the database refuses. The score label tests drive three labels on a
 * small panel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>
#include <chrono>

#include "core/AppContext.h"
#include "core/AppState.h"
#include "core/CurrentRow.h"
#include "core/Progress.h"
#include "core/SqlText.h"
#include "tests/core/CoreTestDb.h"
#include "tests/support/AppFixture.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/StatementTrace.h"
#include "tests/ui/RowKeysSupport.h"
#include "ui/ScoreLabels.h"
#include "ui/StatisticsPage.h"
#include "ui/TProgressFrm.h"

namespace lq {
namespace {

using test::CoreTestDb;

// One application for the whole run, never destroyed: Qt's input devices must not outlive it
// in the exit handlers.
QApplication& App() {
    // QApplication keeps references to argc and argv, so both are static and live as long as the
    // application.
    static int argc = 1;
    static char name[] = "test_statistics";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// ctx and state come from AppFixture. Each test gets a new database and tab, and the page is built
// only when a test first asks for it.
class StatisticsPageTest : public ::testing::Test, protected test::AppFixture {
protected:
    // Points the page's context at the test database and its current row, so every read and write
    // the page makes lands in t.db.
    StatisticsPageTest() {
        ctx.db = &t.db;
        ctx.row = &t.row;
    }

    // Recounts the table after each insert because the grid takes its row count from
    // state.WordStatCount. A stale count gives rows that name no word (see
    // DoubleClickOnAnEmptyTableChangesNothing).
    void AddWord(const char* word, int icount, int ianswr, int istate) {
        t.Exec(Sql("INSERT INTO wrdstt (icount, ianswr, istate, twordd) values(%i, %i, %i, '%q');", icount, ianswr,
                   istate, word));
        state.WordStatCount = t.Count("SELECT count(*) FROM wrdstt;");
    }
    // Values chosen so each order differs. By word: apple, banana, cherry, o*brien. By icount:
    // cherry 1, o*brien 2, banana 3, apple 5. By ianswr: apple 0, banana 1, o*brien 2, cherry 7.
    void Words() {
        AddWord("banana", 3, 1, 0);
        AddWord("apple", 5, 0, 1);
        AddWord("cherry", 1, 7, 0);
        AddWord("o*brien", 2, 2, 0);
    }
    // Lazy, so a test can fill the table before the page first reads it. The tab is sized before
    // the page is built and shown so that the grid is visible and can paint.
    StatisticsPage& Page() {
        if (!page) {
            tab.resize(584, 552);
            page = std::make_unique<StatisticsPage>(&tab, ctx);
            tab.show();
        }
        return *page;
    }
    // A missing name marks the test failed but still returns null to the caller.
    template <class W>
    W* Find(const char* name) {
        W* w = tab.findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Cell(int row, int column) {
        return Page().Model()->data(Page().Model()->index(row, column)).toString();
    }
    // ForgetRow first, so every cell is read from the database rather than from a row the model
    // kept from an earlier read.
    QStringList Column(int column) {
        QStringList out;
        Page().Model()->ForgetRow();
        for (int r = 0; r < Page().Model()->rowCount(); ++r) out << Cell(r, column);
        return out;
    }
    // -1 when the grid has no current index.
    int CurrentRow() { return Page().WordsList()->currentIndex().row(); }
    int IstateOf(const char* word) {
        lq::CurrentRow r;
        t.db.Query(Sql("SELECT * FROM wrdstt WHERE twordd='%q';", word), r);
        return r.istate;
    }

    // The comma expression runs App() during member initialisation. Members initialise in
    // declaration order, so the application exists before tab, the first widget, is built.
    bool appReady_ = (App(), true);  // before any widget
    CoreTestDb t;
    QWidget tab;
    // Declared after tab, so the page is destroyed first.
    std::unique_ptr<StatisticsPage> page;
};

TEST_F(StatisticsPageTest, LayoutHasTheStoredWidgets) {
    Page();
    EXPECT_EQ(tab.objectName(), "TabSheet7");
    EXPECT_EQ(Find<QGroupBox>("GroupBox5")->title(), "Statistics");
    EXPECT_EQ(Find<QLabel>("Label9")->text(), "Sentences:");
    EXPECT_EQ(Find<QLabel>("Label8")->text(), "Words found:");
    EXPECT_EQ(Find<QLabel>("Label7")->font().pixelSize(), 16);
    EXPECT_EQ(Find<QToolButton>("SpeedButton1")->text(), "Get Words Statistics");
    EXPECT_EQ(Find<QToolButton>("By123")->text(), "123");
    EXPECT_EQ(Find<QToolButton>("ByABC")->text(), "ABC");
    EXPECT_EQ(Find<QToolButton>("ByINP")->text(), "Inp");
    EXPECT_TRUE(Find<QToolButton>("ByABC")->isChecked());
    EXPECT_TRUE(Find<QLineEdit>("Edit2")->isEnabled());
    QTableView* grid = Find<QTableView>("WordsList");
    // Column order: row number, icount, word, istate, ianswr, as GridSortsThreeWays shows.
    const int widths[] = {40, 40, 130, 40, 40};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(grid->columnWidth(c), widths[c]) << c;
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 18);
    // isVisibleTo checks that the header is hidden within the grid, whatever the window's state.
    EXPECT_FALSE(grid->horizontalHeader()->isVisibleTo(grid));
    EXPECT_EQ(grid->font().pixelSize(), 11);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(StatisticsPageTest, ShowingThePageShowsTheCounts) {
    Words();
    state.ItemCount = 17;
    // Label7 shows WordStatCount (4 rows) and Label10 shows ItemCount.
    Page().OnShow();
    EXPECT_EQ(Find<QLabel>("Label7")->text(), "4");
    EXPECT_EQ(Find<QLabel>("Label10")->text(), "17");
    EXPECT_EQ(Page().Model()->rowCount(), 4);
}

TEST_F(StatisticsPageTest, GridSortsThreeWays) {
    Words();
    Page().OnShow();
    EXPECT_EQ(Column(2), (QStringList{"apple", "banana", "cherry", "o*brien"}));
    // Column 0 is the position in the current order, not a stored value.
    EXPECT_EQ(Column(0), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(1), (QStringList{"5", "3", "1", "2"}));
    EXPECT_EQ(Column(3), (QStringList{"1", "0", "0", "0"}));
    EXPECT_EQ(Column(4), (QStringList{"0", "1", "7", "2"}));

    // By123 sorts by icount ascending. The search edit is enabled only in the ABC order.
    Find<QToolButton>("By123")->click();
    EXPECT_EQ(Page().Model()->Order(), WordOrder::ByCount);
    EXPECT_EQ(Column(2), (QStringList{"cherry", "o*brien", "banana", "apple"}));
    EXPECT_FALSE(Find<QLineEdit>("Edit2")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("ByABC")->isChecked());

    // ByINP sorts by ianswr ascending: 0, 1, 2, 7.
    Find<QToolButton>("ByINP")->click();
    EXPECT_EQ(Column(2), (QStringList{"apple", "banana", "o*brien", "cherry"}));
    EXPECT_FALSE(Find<QLineEdit>("Edit2")->isEnabled());

    Find<QToolButton>("ByABC")->click();
    EXPECT_EQ(Column(2), (QStringList{"apple", "banana", "cherry", "o*brien"}));
    EXPECT_TRUE(Find<QLineEdit>("Edit2")->isEnabled());
}

TEST_F(StatisticsPageTest, EachPaintingReadsTheRowsAfresh) {
    Words();
    Page().OnShow();
    (void)Page().WordsList()->grab();
    EXPECT_EQ(Cell(0, 4), "0");
    // Changed behind the model's back, so only a fresh read can show 9.
    t.Exec("UPDATE wrdstt SET ianswr=9 WHERE twordd='apple';");  // as the sound thread would
    (void)Page().WordsList()->grab();                             // a painting forgets the row read
    EXPECT_EQ(Cell(0, 4), "9");
}

// The current row is the number of words less than the lower-cased text, kept at or below the last
// row. "ch": apple and banana are less, so row 2.
TEST_F(StatisticsPageTest, SearchFindsTheFirstWordNotBeforeTheText) {
    Words();
    Page().OnShow();
    QLineEdit* edit = Find<QLineEdit>("Edit2");
    edit->setText("B");
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(Page().SelectedGridRow(), 1);
    edit->setText("ch");
    EXPECT_EQ(CurrentRow(), 2);
    edit->setText("o'b");  // apostrophes are stored as '*'
    // "o'b" is greater than cherry and less than "o*brien", because the apostrophe sorts before
    // '*'. The count is 3.
    EXPECT_EQ(CurrentRow(), 3);
    edit->setText("zzz");  // after every word: the last row
    // Four words are less than "zzz"; that count is held at the last row, 3.
    EXPECT_EQ(CurrentRow(), 3);
    edit->setText("a");
    EXPECT_EQ(CurrentRow(), 0);
}

// The grid's row reads and the search run prepared with their values bound.
TEST_F(StatisticsPageTest, RowsAndSearchRunWithTheirValuesBound) {
    Words();
    Page().OnShow();
    const test::StatementTrace trace(t.db);
    // Reading the column fetches each row by its offset. The last one is LIMIT 3,1.
    Column(0);
    // Lower-cased to o'b. The expanded form shows it as a quoted value bound into the count, not
    // as SQL text.
    Find<QLineEdit>("Edit2")->setText("O'B");
    const test::StatementTrace::Statement expected[] = {
        {"SELECT * FROM wrdstt ORDER BY twordd ASC, ididnt ASC LIMIT ?,1;",
         "SELECT * FROM wrdstt ORDER BY twordd ASC, ididnt ASC LIMIT 3,1;"},
        {"SELECT count(*) FROM wrdstt WHERE twordd<? ORDER BY twordd ASC;",
         "SELECT count(*) FROM wrdstt WHERE twordd<'o''b' ORDER BY twordd ASC;"},
    };
    const auto& ran = trace.Statements();
    for (const auto& e : expected) EXPECT_NE(std::find(ran.begin(), ran.end(), e), ran.end()) << e.expanded;
}

TEST_F(StatisticsPageTest, SearchTextIsOnlyLowerCased) {
    Words();
    AddWord("2nd", 1, 0, 0);  // as an older version's data may hold it
    Page().OnShow();
    QLineEdit* edit = Find<QLineEdit>("Edit2");
    edit->setText("c");
    ASSERT_EQ(CurrentRow(), 3);  // 2nd, apple, banana, cherry
    // Digits and end punctuation are part of the text: "9z" sorts before every letter.
    edit->setText("9z");
    // "2nd" is less than "9z", and every letter word is greater, so the count is 1.
    EXPECT_EQ(CurrentRow(), 1);
    edit->setText("2");
    // "2" is a prefix of "2nd", so nothing is less: row 0.
    EXPECT_EQ(CurrentRow(), 0);
    edit->setText("Banana.");
    EXPECT_EQ(CurrentRow(), 3);  // after "banana"
    edit->setText("(b");
    EXPECT_EQ(CurrentRow(), 0);  // "(" sorts before the digits
}

TEST_F(StatisticsPageTest, SearchTextCannotRunStatements) {
    Words();
    Page().OnShow();
    QLineEdit* edit = Find<QLineEdit>("Edit2");
    // The text is only a compared value, so the DELETE never runs.
    edit->setText("x'; DELETE FROM wrdstt; --");
    EXPECT_EQ(t.Count("SELECT count(*) FROM wrdstt;"), 4);
    EXPECT_EQ(CurrentRow(), 3);  // "x*" sorts after every word
    edit->setText("c'); DROP TABLE wrdstt; --");
    EXPECT_EQ(t.Count("SELECT count(*) FROM wrdstt;"), 4);
}

TEST_F(StatisticsPageTest, DoubleClickTogglesTheMark) {
    // apple starts at 5, so the toggles trace 5 to 1 to 0 to 1.
    AddWord("apple", 5, 0, 5);
    AddWord("banana", 3, 1, 0);
    Page().OnShow();
    QTableView* grid = Page().WordsList();
    const QPoint where = grid->visualRect(Page().Model()->index(0, 2)).center();
    auto doubleClick = [&] {
        // As the platform delivers it: press, release, then the double click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, where);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, where);
    };
    doubleClick();
    EXPECT_EQ(IstateOf("apple"), 1);
    doubleClick();
    EXPECT_EQ(IstateOf("apple"), 0);
    doubleClick();
    EXPECT_EQ(IstateOf("apple"), 1);
    EXPECT_EQ(IstateOf("banana"), 0);
    // Forgets the kept row so that the cell shows the updated istate.
    Page().Model()->ForgetRow();
    EXPECT_EQ(Cell(0, 3), "1");
}

// Return, Enter and Space on the current row do what the double click does; a held key acts
// once, and a single click never does, even where a click activates items.
TEST_F(StatisticsPageTest, KeysToggleTheMarkAndASingleClickDoesNot) {
    AddWord("apple", 5, 0, 5);
    AddWord("banana", 3, 1, 0);
    Page().OnShow();
    QTableView* grid = Page().WordsList();
    grid->setFocus();
    // Row 1 in word order is banana, whose istate starts at 0.
    grid->setCurrentIndex(Page().Model()->index(1, 0));
    int mark = 0;
    for (const test::RowKey& key : test::kRowKeys) {
        test::PressRowKey(grid, key);
        // Each key flips the expected mark: 1, 0, 1 over Return, Enter and Space. The repeated
        // press must leave it.
        mark = 1 - mark;
        EXPECT_EQ(IstateOf("banana"), mark) << key.name;
        test::PressRowKey(grid, key, true);
        EXPECT_EQ(IstateOf("banana"), mark) << key.name << " held";
    }
    // The click is shown to reach activation, yet it only selects row 0 and leaves apple's 5
    // unchanged.
    EXPECT_EQ(test::ClickOnceActivating(grid, Page().Model()->index(0, 2)), 1);
    EXPECT_EQ(Page().SelectedGridRow(), 0);
    EXPECT_EQ(IstateOf("apple"), 5);
}

TEST_F(StatisticsPageTest, DoubleClickOnAnEmptyTableChangesNothing) {
    Page().OnShow();
    EXPECT_EQ(Page().Model()->rowCount(), 0);
    // Toggling with no rows must neither fail nor insert anything.
    Page().ToggleMark();
    // A stale count: the grid shows a row that names no word.
    state.WordStatCount = 3;
    Page().OnShow();
    EXPECT_EQ(Cell(2, 2), "");
    Page().ToggleMark();
    // The toggle on the empty row wrote nothing to the table.
    EXPECT_EQ(t.Count("SELECT count(*) FROM wrdstt;"), 0);
}

TEST_F(StatisticsPageTest, RebuildButtonCountsTheWordsAndGoesToAlphabeticalOrder) {
    test::ItemSpec s;
    // Counted lower-cased: dogs twice, like once.
    s.stract = "Dogs like dogs.";
    t.AddItem(s);
    state.ItemCount = 1;
    Page().OnShow();
    Find<QToolButton>("By123")->click();
    Find<QToolButton>("SpeedButton1")->click();
    EXPECT_EQ(state.WordStatCount, 2);
    EXPECT_EQ(Find<QLabel>("Label7")->text(), "2");
    EXPECT_TRUE(Find<QToolButton>("ByABC")->isChecked());
    EXPECT_EQ(Page().Model()->Order(), WordOrder::ByWord);
    // The rebuild switches to ABC order but leaves the edit disabled from By123.
    EXPECT_FALSE(Find<QLineEdit>("Edit2")->isEnabled());  // left as it was
    EXPECT_EQ(Column(2), (QStringList{"dogs", "like"}));
    EXPECT_EQ(Column(1), (QStringList{"2", "1"}));
}

// The rebuild reports every sentence to the progress window, which paints about 30 times a
// second and ends as it always has: hidden, with the last sentence's report in its labels and bar.
TEST_F(StatisticsPageTest, RebuildButtonShowsProgressAtAboutThirtyPaintingsASecond) {
    constexpr int kSentences = 3000;
    // One transaction, so the 3000 inserts commit once.
    t.Exec("BEGIN;");
    test::ItemSpec s;
    for (int i = 0; i < kSentences; ++i) {
        std::string word = "zq";
        // Appends i%700 in base-26 letters, least significant first. Each of the 700 values gives
        // a different word, because the last letter added is never 'a' ("zq" alone for 0). With
        // sentence, number and here that makes the 703 words expected below.
        for (int k = i % 700; k > 0; k /= 26) word += static_cast<char>('a' + k % 26);
        s.stract = "Sentence number " + word + " here.";
        t.AddItem(s);
    }
    t.Exec("COMMIT;");
    state.ItemCount = kSentences;
    Page().OnShow();
    ProgressWindow progress;
    // Installs the progress window for the rebuild for as long as useProgress lives.
    ScopedAppProgress useProgress(&progress);
    TProgressFrm* w = progress.Create();
    struct PaintCounter final : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // Counts paint events only; returning false lets each one through.
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    w->installEventFilter(&counter);

    const auto start = std::chrono::steady_clock::now();
    Find<QToolButton>("SpeedButton1")->click();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(state.WordStatCount, 703);
    // One paint per 33 ms is about 30 a second. The 4 allows a few paints beyond that rate.
    EXPECT_LE(counter.paints, ms.count() / 33 + 4) << ms.count() << " ms";
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->PaintPending());
    EXPECT_EQ(w->findChild<QLabel*>("Label1")->text(), "Words statistic");
    EXPECT_EQ(w->findChild<QLabel*>("Label2")->text(),
              QString::fromLatin1(ProgressPercentText(kSentences - 1, kSentences).c_str()));
    EXPECT_EQ(w->findChild<QProgressBar*>("PB")->maximum(), kSentences);
    EXPECT_EQ(w->findChild<QProgressBar*>("PB")->value(), kSentences - 1);
}

// A word statistics table that refuses every change: the double click and the rebuild say so
// with the engine's message, and the table stays as it was.
TEST_F(StatisticsPageTest, FailedWritesAreToldAndChangeNothing) {
    test::ItemSpec s;
    s.stract = "Dogs like dogs.";
    t.AddItem(s);
    state.ItemCount = 1;
    AddWord("apple", 5, 0, 1);
    // Every UPDATE on wrdstt now aborts with the text 'refused', which the messages below must
    // carry.
    t.Exec("CREATE TRIGGER refuse BEFORE UPDATE ON wrdstt BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The page's messages are read back from prompter.messages.
    test::RecordingPrompter prompter;
    Page().OnShow();
    QTableView* grid = Page().WordsList();
    const QPoint where = grid->visualRect(Page().Model()->index(0, 2)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, where);
    // apple keeps its mark of 1 after the refused toggle.
    EXPECT_EQ(IstateOf("apple"), 1);
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_TRUE(prompter.messages[0].text.contains("mark")) << prompter.messages[0].text.toStdString();
    EXPECT_TRUE(prompter.messages[0].text.contains("refused"));

    Find<QToolButton>("SpeedButton1")->click();
    ASSERT_EQ(prompter.messages.size(), 2u);
    EXPECT_TRUE(prompter.messages[1].text.contains("statistics")) << prompter.messages[1].text.toStdString();
    EXPECT_TRUE(prompter.messages[1].text.contains("refused"));
    EXPECT_EQ(state.WordStatCount, 1);
    EXPECT_EQ(Column(2), (QStringList{"apple"}));
    // icount 5 is apple's inserted value, not one the rebuild would count.
    EXPECT_EQ(t.Count("SELECT count(*) FROM wrdstt WHERE icount=5;"), 1) << "the old counts are kept";
}

// ---- The Learn page's score labels ------------------------------------------------------------

class ScoreLabelsTest : public ::testing::Test {
protected:
    // All three labels share one tooltip, so the tests can see which tooltips Show replaces.
    // daysLeft starts hidden, with the score view shown.
    ScoreLabelsTest() {
        for (QLabel* l : {&score, &score2, &daysLeft}) {
            l->setParent(&panel);
            l->setToolTip("Your score :)");
        }
        score.setText("99");
        score2.setText("98765");
        daysLeft.setText("99");
        daysLeft.hide();
        panel.show();
    }
    // Same initialisation trick as the page fixture: the application exists before panel.
    bool appReady_ = (App(), true);
    QWidget panel;
    QLabel score, score2, daysLeft;
};

TEST_F(ScoreLabelsTest, TextsAndHintsAfterAStep) {
    ScoreLabels labels(&score, &score2, &daysLeft);
    labels.Show(MakeScoreLabelTexts(57.99996f, -12.345f));
    // 57.99996 rounds to 58.0000, so the fraction carries into the whole part and score2 gets four
    // zeros.
    EXPECT_EQ(score.text(), "58");
    EXPECT_EQ(score2.text(), "0000");
    // -12.345 is shown with two decimals, both as score's tooltip and as daysLeft's text.
    EXPECT_EQ(score.toolTip(), "-12.35");
    EXPECT_EQ(daysLeft.text(), "-12.35");
    EXPECT_EQ(daysLeft.toolTip(), "58.0000");
    EXPECT_EQ(score2.toolTip(), "Your score :)");
}

TEST_F(ScoreLabelsTest, FirstShowingWritesOnlyTheScore) {
    ScoreLabels labels(&score, &score2, &daysLeft);
    // Splits 95.1234 into whole part 95 and four fraction digits, leaving daysLeft's text and
    // tooltip untouched.
    labels.ShowScore(95.1234f);
    EXPECT_EQ(score.text(), "95");
    EXPECT_EQ(score2.text(), "1234");
    EXPECT_EQ(daysLeft.text(), "99");
    EXPECT_EQ(daysLeft.toolTip(), "Your score :)");
    labels.ShowScore(0.0f);
    EXPECT_EQ(score.text(), "0");
    EXPECT_EQ(score2.text(), "0000");
}

TEST_F(ScoreLabelsTest, DoubleClickSwitchesViewsAndBack) {
    ScoreLabels labels(&score, &score2, &daysLeft);
    // A double click on whichever view is shown swaps which labels are hidden.
    QTest::mouseDClick(&score, Qt::LeftButton);
    EXPECT_TRUE(score.isHidden());
    EXPECT_TRUE(score2.isHidden());
    EXPECT_FALSE(daysLeft.isHidden());
    QTest::mouseDClick(&daysLeft, Qt::LeftButton);
    EXPECT_FALSE(score.isHidden());
    EXPECT_FALSE(score2.isHidden());
    EXPECT_TRUE(daysLeft.isHidden());
    panel.hide();  // the view switches also while the page is not shown
    labels.Toggle();
    EXPECT_TRUE(score.isHidden());
    EXPECT_FALSE(daysLeft.isHidden());
}

}  // namespace
}  // namespace lq
