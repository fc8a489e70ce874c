// The main window on a lesson database in a temporary folder: start-up and shut-down, the Learn
// page's layout, drags, typing and shortcuts through the real widgets, the play timer and the
// sound check, with a sound builder and a player of the tests' own.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "LearnTestSupport.h"
#include "Version.h"
#include "core/AppState.h"
#include "core/CurrentRow.h"
#include "core/Score.h"
#include "core/Settings.h"
#include "platform/IniFile.h"
#include "core/SqlText.h"
#include "learn/SentenceLayout.h"
#include "platform/Cp1251.h"
#include "session/Session.h"
#include "tests/support/SoundPlayerFake.h"
#include "sound/LoadSoundThread.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/StatementTrace.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"
#include "ui/LearnPage.h"
#include "ui/TComentFrm.h"
#include "ui/TImagesFrm.h"
#include "ui/TTessarinMF.h"
#include "ui/WorkPlace.h"
#include "ui_TabSheet1.h"
#include "ui_TessarinMF.h"

using namespace lq;

namespace {

// Counts the key presses that reach a widget.
class KeyCounter final : public QObject {
public:
    // Read after each key click. Only KeyPress events are counted, so one QTest::keyClick adds
    // exactly one whether or not the widget acts on it.
    int presses = 0;

protected:
    // Returning false lets every key go on to the watched widget, so the counter only observes. A
    // key that the window's shortcut handling consumes before the widget never gets here, so
    // `presses` counts only the keys let through.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

// One run of the program on its own folder, database and settings file.
struct Run {
    // Points the settings lookup at this run's own temporary folder through a process-wide
    // variable, so with two Runs alive the one built last decides where settings are read and
    // written. An empty `ini` writes no settings file, and the program starts on its defaults. The
    // lesson database gets one module, which AddSentence fills.
    explicit Run(const std::string& ini = "") {
        qputenv("LINDQUEST_INI_DIR", QByteArray::fromStdString(dir.Path()));
        if (!ini.empty()) dir.Write("Tessarin.ini", ini);
        // Same file name that Start hands to the Session, so the sentences added here are the ones
        // the program reads.
        lessons = std::make_unique<test::LessonDb>(dir.File("QV_01.db"));
        lessons->AddModule();
    }
    // The window was built on `*session` and given `builder`'s session and `player`, so it goes
    // first, then the session. Both resets run before any member is destroyed, so the builder, the
    // players and the temporary folder outlive them.
    ~Run() {
        window.reset();
        session.reset();
    }

    // Closes the test's own handle on the lesson file first, so the session opens it alone. Tests
    // that add rows after this point go through `lessons->db` only if they reopen it, or through
    // their own Database.
    void Start() {
        lessons->db.Close();
        // Read here rather than in the constructor so a caller can aim the program at another
        // folder (the read-only child run) after construction but before Start.
        env.ProgramDir = programDir;
        SessionServices ss;
        ss.soundBuilder = &builder;
        // No pause at start-up, so the first sentence and its sound are ready when Start returns.
        ss.startupPauseMs = 0;
        session = std::make_unique<Session>(env, "QV_01.db", ss);
        MainWindowServices s;
        // `otherPlayer` set before Start replaces the fake for the whole run. The fake is then
        // never handed a sound, and PlayedNow always answers -2.
        s.player = otherPlayer ? otherPlayer : &player;
        // The window's notion of elapsed time is only what a test writes into `now`. Timer ticks
        // therefore play or wait exactly as the test steps the clock, never by wall time.
        s.monotonicMs = [this] { return now; };
        s.welcomeWindow = false;
        window = std::make_unique<TTessarinMF>(*session, s);
        window->show();
    }
    TTessarinMF& W() { return *window; }
    LearnPage& Learn() { return window->Learn(); }
    Ui::TabSheet1& F() { return window->Learn().Form(); }
    LearnState& State() { return *window->Context().state; }
    SentenceBoard& Board() { return window->Board(); }
    int Count(const std::string& sql) {
        CurrentRow r;
        // Preset so that a query which fails or yields no count row shows up as -1 in the
        // comparison rather than as a stale or zero value.
        r.CountResult = -1;
        window->Context().db->Query(sql, r);
        return r.CountResult;
    }
    CurrentRow Item(int id) {
        CurrentRow r;
        // Preset to -1 so a missing row is visible as `ididnt == -1` instead of looking like an
        // empty sentence.
        r.ididnt = -1;
        window->Context().db->Query(Sql("SELECT * FROM items2 WHERE ididnt=%i;", id), r);
        return r;
    }
    // Rebuilds the current sentence by dragging each word's tile into row 0, in sentence order.
    void SolveByDragging() {
        // Reversed so the loop visits the words in sentence order. Row 0 is then filled from the
        // left, one word after another.
        std::vector<std::string> words = CutWordsFromRight(Board().SentenceText);
        std::reverse(words.begin(), words.end());
        // x of the first slot in row 0. Each later tile is dropped `width + 12` further right. For
        // example, with tiles 40 and 50 pixels wide, the centres land at 34 and then 14 + 40 + 12
        // + 25 = 91.
        int left = 14;
        // Marks tiles already dragged, so a word that occurs twice takes a second tile instead of
        // dragging the same one again.
        std::vector<bool> used(static_cast<size_t>(Board().WordTileCount()));
        for (const std::string& word : words) {
            int index = -1;
            // The first unused tile with the word is taken, but a later one replaces it only if
            // that later one is still in the pool (Row -1). So a tile already sitting in a row is
            // used only when no pool tile carries the word.
            for (int i = 0; i < Board().WordTileCount(); ++i)
                if (!used[i] && Board().WordTiles[i].Text == word && (index < 0 || Board().WordTiles[i].Row == -1))
                    index = i;
            // Marked before the check. QVERIFY2 returns from this helper only, so a missing word
            // stops the solving here while the calling test goes on with the failure recorded.
            if (index >= 0) used[index] = true;
            QVERIFY2(index >= 0, word.c_str());
            // A copy, since the drag below moves the tile and changes the entry in WordTiles.
            const WordTile t = Board().WordTiles[index];
            const QPoint from(t.Left + t.Width / 2, t.Top + t.Height / 2);
            // Drops the tile's centre near the top of the board (y 6 plus half its height), inside
            // row 0.
            const QPoint to(left + t.Width / 2, 6 + t.Height / 2);
            test::SendDrag(F().WorkPlace, from, to);
            // The drop must have snapped the tile into row 0 wherever in the row it landed.
            QCOMPARE(Board().WordTiles[index].Row, 0);
            left += t.Width + 12;
        }
    }
    // Plays at the next timer tick and returns the sentence whose sound was handed to the player.
    int PlayedNow() {
        // Jumps far past any play delay plus sound duration, so the scheduler is due at this tick.
        now += 100000;
        const size_t before = player.Calls().size();
        // The tick handler is called directly instead of waiting for the window's timer. The test
        // decides exactly when a tick happens.
        window->Timer1Timer();
        // -2 means the player was handed nothing at this tick. TagOf never returns it, since it
        // gives -1 for an image too short to hold a tag.
        if (player.Calls().size() == before) return -2;
        player.Finish();
        // The image last given to the player carries, after its wave header, the id the
        // TaggingBuilder wrote. So the returned number is the sentence that was played.
        return test::TaggingBuilder::TagOf(player.Calls().back().image);
    }

    test::TempDir dir;
    // Initialised from `dir`, which is declared before it and so already built when this
    // initialiser runs.
    std::string programDir = dir.Path();  // where the program runs (its database is there)
    std::unique_ptr<test::LessonDb> lessons;
    test::TaggingBuilder builder;
    FakeSoundPlayer player;
    // Not owned. The test keeps the player alive and must destroy the window before it.
    SoundPlayer* otherPlayer = nullptr;  // set before Start to play through another player
    // Starts at a non-zero time. PlayedNow and the tests move it forward by hand.
    int64_t now = 1000;
    ProgramEnv env;
    std::unique_ptr<Session> session;
    std::unique_ptr<TTessarinMF> window;
};

}  // namespace

// QtTest runs these slots in the order they are declared, each on a fresh Run, under the single
// application object made by QTEST_MAIN.
class LearnWindowTest : public QObject {
    Q_OBJECT
private slots:
    void fileVersionIsTheProjectVersion();
    void startupOnAnEmptyDatabase();
    void startupBuildsTheFirstSoundHereAndTheNextOnTheThread();
    void playDelayIsShownWithoutChangingIt_data();
    void playDelayIsShownWithoutChangingIt();
    void inputAfterAboveTwelveIsKeptUntilTheSettingPageShows();
    void learnPageLaysOutTheFirstSentence();
    void dragsRebuildThreeSentencesThroughNext();
    void shortcutsActOnlyOnTheLearnPage();
    void aSentenceWithoutWordsIsSolvedWhenLaidOut();
    void showAnswerAsksForAnsweredSentences();
    void helpedAnswerStaysHelpedAcrossPageSwitches();
    void doubleClickCopiesTheTextAbove();
    void typedWordsGetEditsOverTheirTiles();
    void freeWordEditPlacesTheNextWord();
    void timerPlaysOnlyOnTheLearnPageWithSoundOn();
    void soundDeviceRestsWhileSoundIsOff();
    void soundCheckButtons();
    void shutDownWaitsForTheSoundThread();
    void aFailedWordCountIsToldAtATimerTickOnce();
    void otherWindowsHookIn();
    void closedSmallWindowsReleaseTheirButtons();
    void mainWindowKeepsItsLayoutSize();
    void typingStartsWithoutTabs();
    void theFirstTypingEditHasTheKeyboard();
    void sentenceReadsRunWithTheirValuesBound();
    void doubleClickLooksUpTheHoveredWordWithoutALibrary();
    void minimisingKeepsTheBoard();
    void closingTheMainWindowEndsTheProgram();
    void readOnlyProgramFolderIsToldOnceAndStoresNothing();
    void lockedDatabaseKeepsTheSentenceUntilTheStepIsStored();
    void pageSwitchWaitsOnceForALock();
    void pageSwitchWaitsOnceBehindTheSoundThread();
    void placedTilesWaitBrieflyForALock();
};

void LearnWindowTest::fileVersionIsTheProjectVersion() {
    uint32_t ms = 1, ls = 1;
    QVERIFY(GetFileVersion("lindquest", ms, ls));
    QCOMPARE(ms, uint32_t(LQ_VERSION_MAJOR) << 16 | LQ_VERSION_MINOR);
    QCOMPARE(ls, uint32_t(LQ_VERSION_PATCH) << 16 | LQ_VERSION_TWEAK);
    QCOMPARE(QString::fromStdString(FileVersionText()), QStringLiteral("%1.%2.%3.%4")
                                                            .arg(LQ_VERSION_MAJOR)
                                                            .arg(LQ_VERSION_MINOR)
                                                            .arg(LQ_VERSION_PATCH)
                                                            .arg(LQ_VERSION_TWEAK));
}

void LearnWindowTest::startupOnAnEmptyDatabase() {
    Run run;
    run.Start();
    TTessarinMF& w = run.W();
    // Gives a background sound build a chance to run. With no sentence in the database none must
    // have started.
    QTest::qWait(20);
    QVERIFY(run.builder.Builds().empty());
    // With no settings file the window opens at its default place, and PlayDelay is 2000 with the
    // first delay item chosen.
    QCOMPARE(w.pos(), QPoint(10, 10));
    QCOMPARE(run.F().ComboBox1->currentIndex(), 0);
    QCOMPARE(w.Context().settings->PlayDelay, 2000u);
    QCOMPARE(w.Form().Pages->currentWidget(), w.Form().TabSheet1);
    const QStringList captions{"Learn", "Edit", "List", "Graphs", "Setting", "Statistics", "About"};
    // The object names do not follow the tab order: Statistics is TabSheet7 and sits before About,
    // which is TabSheet6.
    const QStringList names{"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5", "TabSheet7", "TabSheet6"};
    QCOMPARE(w.Form().Pages->count(), 7);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(w.Form().Pages->tabText(i), captions[i]);
        QCOMPARE(w.Form().Pages->widget(i)->objectName(), names[i]);
    }
    QCOMPARE(run.Board().WordTileCount(), 0);
    QCOMPARE(run.F().ScoreLbl->text(), QString("0"));
    QCOMPARE(run.F().Score2Lbl->text(), QString("0000"));
    QVERIFY(!run.F().NextBtn->isEnabled());
    run.F().SoundLoopBtn->setChecked(true);
    QCOMPARE(run.PlayedNow(), -1);  // an all-zero buffer is handed over and refused
    // Closing writes the settings file with its defaults, even though none was there at start, and
    // closes the database.
    w.close();
    const std::string ini = test::TempDir::Read(run.dir.File("Tessarin.ini"));
    QVERIFY(ini.find("[Common]") != std::string::npos);
    QVERIFY(ini.find("PlayDelay=2000") != std::string::npos);
    QVERIFY(!w.Context().db->IsOpen());
}

void LearnWindowTest::startupBuildsTheFirstSoundHereAndTheNextOnTheThread() {
    Run run;
    test::AddSentence(*run.lessons, {"one two"});
    test::AddSentence(*run.lessons, {"three four"});
    run.Start();
    // Both the current and the following sentence are chosen during Start, so two different ids
    // exist right away with two sentences.
    const int current = run.State().CurrentItemId;
    const int next = run.State().NextItemId;
    QVERIFY(current > 0);
    QVERIFY(next > 0);
    QVERIFY(current != next);
    // QTRY polls until the background build of the following sentence has been recorded, up to
    // QtTest's default timeout.
    QTRY_COMPARE(run.builder.Builds().size(), size_t{2});
    const auto builds = run.builder.Builds();
    QCOMPARE(builds[0].itemId, current);
    // The current sentence's sound is built on the calling thread during Start. Only the following
    // one is built on another thread.
    QCOMPARE(builds[0].thread, std::this_thread::get_id());
    QCOMPARE(builds[1].itemId, next);
    QVERIFY(builds[1].thread != std::this_thread::get_id());
    // The duration comes from the tagging builder, 1000 ms plus the id. For id 1 that is 1001.
    QCOMPARE(run.W().Sound()->CurrentSoundDuration(), 1000.0f + current);
}

// Stored delay against the delay item shown. Values up to 2000 show item 0, 2001 to 3000 item 1,
// 4000 item 2, 5000 item 3, and 5001 or a wrapped -1 item 4. In every row the stored value itself
// is kept.
void LearnWindowTest::playDelayIsShownWithoutChangingIt_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("item");
    QTest::addColumn<uint>("delay");
    QTest::newRow("0") << "0" << 0 << 0u;
    QTest::newRow("2000") << "2000" << 0 << 2000u;
    QTest::newRow("2001") << "2001" << 1 << 2001u;
    QTest::newRow("2500") << "2500" << 1 << 2500u;
    QTest::newRow("3000") << "3000" << 1 << 3000u;
    QTest::newRow("4000") << "4000" << 2 << 4000u;
    QTest::newRow("5000") << "5000" << 3 << 5000u;
    QTest::newRow("5001") << "5001" << 4 << 5001u;
    // A stored -1 read into the unsigned 32-bit setting wraps to 4294967295. It is still kept as
    // read.
    QTest::newRow("-1") << "-1" << 4 << 4294967295u;
}

void LearnWindowTest::playDelayIsShownWithoutChangingIt() {
    QFETCH(QString, stored);
    QFETCH(int, item);
    QFETCH(uint, delay);
    // The padded key names ("Left     =33") must still be found. The position 33, 44 checked below
    // depends on that.
    Run run("[Common]\nPlayDelay=" + stored.toStdString() + "\nLeft     =33\nTop      =44\n");
    run.Start();
    QCOMPARE(run.F().ComboBox1->currentIndex(), item);
    QCOMPARE(run.W().Context().settings->PlayDelay, delay);
    QCOMPARE(run.W().pos(), QPoint(33, 44));
    // The learner's choice does change it.
    run.F().ComboBox1->setCurrentIndex(item == 4 ? 3 : 4);
    // Index 3 sets 5000 and index 4 sets 10000. The row already on item 4 moves to 3 so that the
    // choice is a change.
    QCOMPARE(run.W().Context().settings->PlayDelay, item == 4 ? 5000u : 10000u);
}

void LearnWindowTest::inputAfterAboveTwelveIsKeptUntilTheSettingPageShows() {
    // Run twice: loading 20 keeps it, and only showing the Setting page brings it down to 12. The
    // file saved on close holds whichever value the setting then has.
    for (const bool showSettingPage : {false, true}) {
        Run run("[Common]\nInputAfter=20\n");
        run.Start();
        QCOMPARE(run.W().Context().settings->InputAfter, 20);
        QCOMPARE(run.W().Context().settings->InputAfterFloat, 20.0f);
        if (showSettingPage) {
            run.W().Form().Pages->setCurrentWidget(run.W().Form().TabSheet5);
            QCOMPARE(run.W().Context().settings->InputAfter, 12);
        }
        run.W().close();
        IniFile ini(run.dir.File("Tessarin.ini"));
        QVERIFY(ini.Load());
        QCOMPARE(ini.GetString("Common", "InputAfter", "missing"), std::string(showSettingPage ? "12" : "20"));
    }
}

void LearnWindowTest::learnPageLaysOutTheFirstSentence() {
    Run run("[Common]\nDoAddInpWr=0\n");
    // Two spaces between "quick" and "fox" still give three tiles, and the sentence text is
    // rebuilt with single spaces.
    test::AddSentence(*run.lessons, {"The quick  fox", 0, 0, 0, "0", "Before it", "After it"});
    run.Start();
    QVERIFY(run.Learn().LearnPageVisible());
    QCOMPARE(run.Board().WordTileCount(), 3);
    QCOMPARE(run.Board().SentenceText, std::string("The quick fox"));
    for (const WordTile& t : run.Board().WordTiles) {
        // Unplaced tiles are in the pool (Row -1) along the bottom of the board: 4 pixels above
        // its lower edge, each 8 pixels shorter than a row's pitch.
        QCOMPARE(t.Row, -1);
        QCOMPARE(t.Top, kBoardHeight - t.Height - 4);
        QCOMPARE(t.Height, run.Board().RowPitch - 8);
    }
    QVERIFY(run.F().Label1->isVisibleTo(run.F().Panel2));  // never answered: "N"
    QCOMPARE(run.F().BeforeText->text(), QString("Before it"));
    QCOMPARE(run.F().AfterText->text(), QString("After it"));
    QVERIFY(run.F().InpWrdED1->isHidden());
    QVERIFY(run.F().InpWrdED0->isHidden());  // "Input next word" is off
    // While hidden, the free word edit sits at y 40. Once shown, in freeWordEditPlacesTheNextWord,
    // it is at 4.
    QCOMPARE(run.F().InpWrdED0->y(), 40);
    QCOMPARE(run.F().WorkPlace->size(), QSize(kBoardWidth, kBoardHeight));
    // Other code looks these widgets up by object name, so each must exist under exactly this
    // name.
    for (const char* name : {"NextBtn", "ShowAns", "SoundLoopBtn", "ImagesViewBtn", "ComentViewBtn", "ComboBox1",
                             "BeforeText", "AfterText", "WorkPlace", "InpWrdED0", "InpWrdED1", "InpWrdED2", "InpWrdED3",
                             "AnswerCountLbl", "ScoreLbl", "Score2Lbl", "DaysLeftLbl", "Label1", "Panel1", "Panel2"})
        QVERIFY2(run.W().findChild<QWidget*>(name), name);
    // The board image: background and the tiles' free colour.
    const QImage& img = run.Learn().WorkBitmap();
    QCOMPARE(img.pixelColor(2, 2), QColor(0xF0, 0xF0, 0xC8));
    const WordTile& t = run.Board().WordTiles[0];
    // A pixel just inside the tile's lower-right corner must carry the free tiles' colour, not the
    // background's.
    QCOMPARE(img.pixelColor(t.Left + t.Width - 3, t.Top + t.Height - 4), QColor(0xBE, 0xBE, 0xBE));
    // Saves a picture of the window only when the variable names a file, for looking at the layout
    // by eye.
    if (qEnvironmentVariableIsSet("LQ_LEARN_SCREENSHOT"))
        run.W().grab().save(qEnvironmentVariable("LQ_LEARN_SCREENSHOT"));
}

void LearnWindowTest::dragsRebuildThreeSentencesThroughNext() {
    Run run;
    test::AddSentence(*run.lessons, {"one two", 0, 0, 1});
    test::AddSentence(*run.lessons, {"red fox runs", 0, 0, 2});
    test::AddSentence(*run.lessons, {"we can go", 0, 0, 3});
    test::AddSentence(*run.lessons, {"last one here", 0, 0, 4});
    run.Start();
    // Sound switched on, so PlayedNow reports the sentence played instead of -2.
    run.F().SoundLoopBtn->setChecked(true);
    QCOMPARE(run.PlayedNow(), run.State().CurrentItemId);
    for (int round = 0; round < 3; ++round) {
        const int answered = run.State().CurrentItemId;
        const int expectedNext = run.State().NextItemId;
        // Taken before the step, so exactly one history row per step can be checked.
        const int history = run.Count("SELECT count(*) FROM answcn;");
        run.SolveByDragging();
        QVERIFY(run.State().SentenceSolved);
        QVERIFY(run.F().NextBtn->isEnabled());
        QTest::mouseClick(run.F().NextBtn, Qt::LeftButton);
        const CurrentRow row = run.Item(answered);
        // A success on a never-answered sentence stores these values in its row: `irange` 1,
        // `igansw` 1, `iaansw` 1 and `irng_2` 10.
        QCOMPARE(row.irange, 1);
        QCOMPARE(row.igansw, 1);
        QCOMPARE(row.iaansw, 1);
        QCOMPARE(row.irng_2, 10);
        QCOMPARE(run.Count("SELECT count(*) FROM answcn;"), history + 1);
        QCOMPARE(run.State().RunAnswerCount, round + 1);
        QCOMPARE(run.F().AnswerCountLbl->text(), QString::number(round + 1));
        QCOMPARE(run.State().CurrentItemId, expectedNext);
        QVERIFY(!run.F().NextBtn->isEnabled());
        QVERIFY(!run.State().SentenceSolved);
        QCOMPARE(run.Board().SentenceText, run.Item(expectedNext).stract);
        QCOMPARE(run.PlayedNow(), expectedNext);
        CurrentRow scratch;
        const CommonSettings& settings = *run.W().Context().settings;
        // The score kept in the state must equal one computed afresh from the database, with the
        // same sentence count and InputAfter setting.
        QCOMPARE(run.State().Score, ComputeScore(*run.W().Context().db, scratch, run.State().ItemCount, settings.InputAfter));
        // Reset so a failed query cannot leave a stale row that passes the checks below.
        scratch.ididnt = -1;
        run.W().Context().db->Query("SELECT * FROM answcn ORDER BY ididnt DESC LIMIT 1;", scratch);
        // The stored score is compared against the state's score after both pass through the
        // stored number text. Rounding in that text therefore cannot fail the comparison.
        QCOMPARE(scratch.glrang, std::stof(StoredNumberText(run.State().Score)));
        // The history row records the number of sentences, four here.
        QCOMPARE(scratch.isentn, 4);
    }
    QVERIFY(run.State().Score > 0.0f);
    // The step's forecast is in its label; a double click on the score shows it, and back.
    QCOMPARE(run.F().DaysLeftLbl->text(), QStringLiteral("-1.00"));
    // The score label and the forecast label share one place: a double click on either hides it
    // and shows the other.
    QTest::mouseDClick(run.F().ScoreLbl, Qt::LeftButton);
    QVERIFY(run.F().ScoreLbl->isHidden());
    QVERIFY(!run.F().DaysLeftLbl->isHidden());
    QTest::mouseDClick(run.F().DaysLeftLbl, Qt::LeftButton);
    QVERIFY(!run.F().ScoreLbl->isHidden());
    QVERIFY(run.F().DaysLeftLbl->isHidden());
}

void LearnWindowTest::aSentenceWithoutWordsIsSolvedWhenLaidOut() {
    Run run;
    // Neither an empty sentence nor one of only blanks has words. Each is laid out with no tiles
    // and is solved at once, with Next enabled.
    const int empty = test::AddSentence(*run.lessons, {"", 0, 0, 1});
    const int blank = test::AddSentence(*run.lessons, {" \t ", 0, 0, 2});
    test::AddSentence(*run.lessons, {"one two", 0, 0, 3});
    run.Start();
    QCOMPARE(run.State().CurrentItemId, empty);
    QCOMPARE(run.Board().WordTileCount(), 0);
    QVERIFY(run.State().SentenceSolved);
    QVERIFY(run.F().NextBtn->isEnabled());
    // The step grades it as a success and lays out the next one, which has no words either.
    QTest::mouseClick(run.F().NextBtn, Qt::LeftButton);
    QCOMPARE(run.Item(empty).iaansw, 1);
    QCOMPARE(run.Item(empty).igansw, 1);
    QCOMPARE(run.State().CurrentItemId, blank);
    QVERIFY(run.State().SentenceSolved);
    QVERIFY(run.F().NextBtn->isEnabled());
    // With the answer shown it is a failure.
    run.State().AnswerShown = true;
    QTest::mouseClick(run.F().NextBtn, Qt::LeftButton);
    QCOMPARE(run.Item(blank).iaansw, 0);
    // Each step writes one history row, whether it graded a success or a failure.
    QCOMPARE(run.Count("SELECT count(*) FROM answcn;"), 2);
    // A sentence with words waits for its tiles.
    QVERIFY(run.Board().WordTileCount() > 0);
    QVERIFY(!run.State().SentenceSolved);
    QVERIFY(!run.F().NextBtn->isEnabled());
}

void LearnWindowTest::shortcutsActOnlyOnTheLearnPage() {
    Run run("[Common]\nDoAddInpWr=1\n");
    test::AddSentence(*run.lessons, {"one two"});
    test::AddSentence(*run.lessons, {"three four"});
    test::AddSentence(*run.lessons, {"five six"});
    run.Start();
    // Key clicks only reach the edit while the window is active and the edit has focus.
    run.W().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&run.W()));
    QLineEdit* edit = run.F().InpWrdED0;
    QVERIFY(!edit->isHidden());
    KeyCounter reached;
    edit->installEventFilter(&reached);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // The count of steps taken in this run. Only a step increments it.
    auto steps = [&] { return run.State().RunAnswerCount; };

    QTest::keyClick(edit, Qt::Key_Return);  // not solved: nothing, but swallowed
    QCOMPARE(steps(), 0);
    QCOMPARE(reached.presses, 0);
    QTest::keyClick(edit, Qt::Key_Control);  // Next disabled: nothing, reaches the edit
    QCOMPARE(steps(), 0);
    QCOMPARE(reached.presses, 1);
    QTest::keyClick(edit, Qt::Key_Alt);  // nothing under the mouse: swallowed
    QCOMPARE(reached.presses, 1);

    run.SolveByDragging();
    edit->setFocus();
    // The keypad's Enter takes the step like Return, and the edit again never sees it: the press
    // count stays 1.
    QTest::keyClick(edit, Qt::Key_Enter);  // the keypad's Enter too
    QCOMPARE(steps(), 1);
    QCOMPARE(reached.presses, 1);

    run.SolveByDragging();
    edit->setFocus();
    // When Next is enabled, Control takes the step and still lets the key reach the edit, so both
    // counts rise by one.
    QTest::keyClick(edit, Qt::Key_Control);
    QCOMPARE(steps(), 2);
    QCOMPARE(reached.presses, 2);

    // Alt places the hovered tile after the answer.
    const WordTile t = run.Board().WordTiles[0];
    // A mouse move over a tile selects it. Alt acts on this selected tile.
    test::SendMove(run.F().WorkPlace, QPoint(t.Left + 5, t.Top + 5));
    QCOMPARE(run.Learn().Board().SelectedTile, 0);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Alt);
    QCOMPARE(run.Board().WordTiles[0].Row, 0);
    // Left 25 is the first slot of row 0, the same place a word placed by typing gets.
    QCOMPARE(run.Board().WordTiles[0].Left, 25);

    // Suspended: Enter goes through to the edit.
    run.SolveByDragging();
    // With shortcuts suspended, Return is neither a step nor swallowed: the edit receives it.
    run.State().ShortcutsSuspended = true;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(steps(), 2);
    QCOMPARE(reached.presses, 3);
    run.State().ShortcutsSuspended = false;

    // Another page: the keys are left alone.
    run.W().Form().Pages->setCurrentWidget(run.W().Form().TabSheet7);
    // The key check uses the Statistics page's table. Its Return must reach it and must not take a
    // step.
    QWidget* other = run.W().Form().TabSheet7->findChild<QTableView*>();
    QVERIFY(other);
    KeyCounter reachedOther;
    other->installEventFilter(&reachedOther);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QTest::keyClick(other, Qt::Key_Return);
    QCOMPARE(reachedOther.presses, 1);
    QCOMPARE(steps(), 2);
}

void LearnWindowTest::showAnswerAsksForAnsweredSentences() {
    // Declared before both Runs so it records every message either of them shows. `answers`
    // supplies one reply per message asked.
    test::RecordingPrompter prompter;
    Run run;
    // Never answered (both answer counts 0): Show answer reveals the sentence at once and asks
    // nothing.
    test::AddSentence(*run.lessons, {"new one", 0, 0});
    run.Start();
    QTest::mouseClick(run.F().ShowAns, Qt::LeftButton);
    QCOMPARE(run.F().BeforeText->text(), QString("new one"));
    QVERIFY(run.State().AnswerShown);
    QVERIFY(prompter.messages.empty());

    Run answered;
    // Answered before (`igansw` 3, `iaansw` 2): Show answer must ask first. The reply No leaves
    // the text above and the shown flag unchanged.
    test::AddSentence(*answered.lessons, {"old one", 3, 2, 0, "0", "before"});
    answered.Start();
    prompter.answers = {MsgResult::No};
    QTest::mouseClick(answered.F().ShowAns, Qt::LeftButton);
    QCOMPARE(answered.F().BeforeText->text(), QString("before"));
    QVERIFY(!answered.State().AnswerShown);
    QCOMPARE(prompter.messages.size(), size_t{1});
    QCOMPARE(prompter.messages[0].text, QString("Are you sure you want to show answer?"));
    QCOMPARE(prompter.messages[0].caption, QString("What"));
    QCOMPARE(prompter.messages[0].buttons, MsgButtons::YesNo);
    prompter.answers = {MsgResult::Yes};
    QTest::mouseClick(answered.F().ShowAns, Qt::LeftButton);
    QCOMPARE(answered.F().BeforeText->text(), QString("old one"));
    QVERIFY(answered.State().AnswerShown);
}

void LearnWindowTest::helpedAnswerStaysHelpedAcrossPageSwitches() {
    test::RecordingPrompter prompter;
    Run run;
    const int id = test::AddSentence(*run.lessons, {"one two", 3, 2});
    // A second sentence so that Next has somewhere to go after the step.
    test::AddSentence(*run.lessons, {"three four", 3, 2, 5});
    run.Start();
    QCOMPARE(run.State().CurrentItemId, id);
    // The sentence was answered before, and nothing is queued on the prompter. The question gets
    // no Yes, yet AnswerShown is checked true later.
    QTest::mouseClick(run.F().ShowAns, Qt::LeftButton);
    run.SolveByDragging();
    QTabWidget* pages = run.W().Form().Pages;
    pages->setCurrentWidget(run.W().Form().TabSheet7);
    QVERIFY(!run.Learn().LearnPageVisible());
    pages->setCurrentWidget(run.W().Form().TabSheet1);
    QVERIFY(run.Learn().LearnPageVisible());
    QVERIFY(run.State().AnswerShown);
    QVERIFY(run.F().NextBtn->isEnabled());  // solved before the switch
    QTest::mouseClick(run.F().NextBtn, Qt::LeftButton);
    const CurrentRow row = run.Item(id);
    // Only `iaansw`, left at 2, and the good-answer count, reset to 0, are checked after the
    // failure.
    QCOMPARE(row.iaansw, 2);  // a failure does not count an answer
    QCOMPARE(row.igansw, 0);
    QVERIFY(!run.State().AnswerShown);
}

void LearnWindowTest::doubleClickCopiesTheTextAbove() {
    Run run;
    // The text above is stored as single-byte text. The double click must put it on the clipboard
    // converted to the Unicode text compared below.
    test::AddSentence(*run.lessons, {"one", 0, 0, 0, "0", "\xcf\xf0\xe8\xe2\xe5\xf2"});
    run.Start();
    QTest::mouseDClick(run.F().BeforeText, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("Привет"));
}

void LearnWindowTest::typedWordsGetEditsOverTheirTiles() {
    Run run;
    // Answer counts of 12 together with the two marked words give these words typing edits instead
    // of free tiles.
    test::AddSentence(*run.lessons, {"The cat, sat", 12, 12});
    run.lessons->MarkWord("sat", 1);
    run.lessons->MarkWord("cat", 2);
    run.Start();
    SentenceBoard& b = run.Board();
    // Tiles 0 and 1 are the typed ones and get edits 1 and 2. Edit 3 and the free word edit stay
    // hidden.
    QCOMPARE(b.TypedWordTiles, (std::vector<int>{0, 1}));
    QLineEdit* ed1 = run.F().InpWrdED1;
    QLineEdit* ed2 = run.F().InpWrdED2;
    QVERIFY(!ed1->isHidden());
    QVERIFY(!ed2->isHidden());
    QVERIFY(run.F().InpWrdED3->isHidden());
    QVERIFY(run.F().InpWrdED0->isHidden());
    const QPoint origin = run.F().WorkPlace->pos();
    QCOMPARE(ed1->geometry(), QRect(origin + QPoint(b.WordTiles[0].Left, b.WordTiles[0].Top),
                                    QSize(b.WordTiles[0].Width, b.WordTiles[0].Height)));
    // A sentence with typed words is laid out with every tile already in row 0. Only the typing is
    // left to do.
    for (const WordTile& t : b.WordTiles) QCOMPARE(t.Row, 0);
    QVERIFY(!run.State().SentenceSolved);

    // A move over an edit hovers the tile below it.
    test::SendMove(ed2, QPoint(5, 5));
    QCOMPARE(run.Learn().Board().SelectedTile, 1);
    QCOMPARE(b.ActiveTypingEdit, 1);
    // Focus follows the hover only while the window is active. When it is not, the check lets that
    // part pass.
    QVERIFY(ed2->hasFocus() || !run.W().isActiveWindow());
    // Dragging through the edit moves its tile, and the edit goes with it.
    const QPoint tileBefore(b.WordTiles[1].Left, b.WordTiles[1].Top);
    test::SendMove(ed2, QPoint(15, 7), Qt::LeftButton);
    // A move of (10, 2) inside the edit with the button held moves the tile below it by the same
    // amount, and the edit follows.
    QCOMPARE(QPoint(b.WordTiles[1].Left, b.WordTiles[1].Top), tileBefore + QPoint(10, 2));
    QCOMPARE(ed2->pos(), origin + QPoint(b.WordTiles[1].Left, b.WordTiles[1].Top));
    test::SendMove(ed2, QPoint(15, 7));  // the drop snaps it back into its row
    QCOMPARE(b.WordTiles[1].Row, 0);
    QCOMPARE(ed2->pos(), origin + QPoint(b.WordTiles[1].Left, b.WordTiles[1].Top));

    // A wrong word leaves the sentence unsolved.
    QTest::keyClicks(ed1, "sit");
    QVERIFY(!run.State().SentenceSolved);
    ed1->clear();
    // Matching ignores letter case: "SAT" counts.
    QTest::keyClicks(ed1, "SAT");
    QTest::keyClicks(ed2, "cat");
    QVERIFY(run.State().SentenceSolved);
    QVERIFY(run.F().NextBtn->isEnabled());
}

void LearnWindowTest::freeWordEditPlacesTheNextWord() {
    Run run("[Common]\nDoAddInpWr=1\n");
    test::AddSentence(*run.lessons, {"The cat sat"});
    run.Start();
    QLineEdit* ed0 = run.F().InpWrdED0;
    QVERIFY(!ed0->isHidden());
    // Shown, the free word edit sits at y 4, over row 0.
    QCOMPARE(ed0->y(), 4);
    QTest::keyClicks(ed0, "cat");
    QCOMPARE(ed0->text(), QString("cat"));  // not the first word: nothing placed
    ed0->clear();
    // Accepted regardless of case. The edit is cleared and the tile "The" goes to the first slot
    // of row 0.
    QTest::keyClicks(ed0, "THE");
    QCOMPARE(ed0->text(), QString());
    const WordTile* the = nullptr;
    for (const WordTile& t : run.Board().WordTiles)
        if (t.Text == "The") the = &t;
    QVERIFY(the);
    QCOMPARE(the->Row, 0);
    QCOMPARE(the->Left, 25);
    QCOMPARE(the->Top, 4);
    QTest::keyClicks(ed0, "cat");
    // A lone space typed between words neither places anything nor stops the next word.
    QTest::keyClicks(ed0, " ");
    QTest::keyClicks(ed0, "sat");
    QVERIFY(run.State().SentenceSolved);
    // "Input next word in sentence" on the Setting page switches the edit off and on.
    auto* inputNextWord = run.W().Form().TabSheet5->findChild<QCheckBox*>(QStringLiteral("DoAddIptWrCB"));
    QVERIFY(inputNextWord);
    // Checked first so the following uncheck is a change even though the settings already had the
    // option on.
    inputNextWord->setChecked(true);
    inputNextWord->setChecked(false);
    QVERIFY(ed0->isHidden());
    QVERIFY(!ed0->isEnabled());
    inputNextWord->setChecked(true);
    QVERIFY(!ed0->isHidden());
    QVERIFY(ed0->isEnabled());
}

void LearnWindowTest::timerPlaysOnlyOnTheLearnPageWithSoundOn() {
    Run run;
    test::AddSentence(*run.lessons, {"one two"});
    run.Start();
    const int current = run.State().CurrentItemId;
    // Sound is off at start, so a due tick hands nothing to the player.
    QCOMPARE(run.PlayedNow(), -2);  // sound off at start
    run.F().SoundLoopBtn->click();
    QCOMPARE(run.PlayedNow(), current);
    // On another page, a due tick plays nothing. Back on Learn it plays again.
    run.W().Form().Pages->setCurrentWidget(run.W().Form().TabSheet7);
    QCOMPARE(run.PlayedNow(), -2);
    run.W().Form().Pages->setCurrentWidget(run.W().Form().TabSheet1);
    QCOMPARE(run.PlayedNow(), current);
    // Within delay + duration nothing more; a reset plays at the next tick.
    run.now += 200;
    const size_t calls = run.player.Calls().size();
    run.W().Timer1Timer();
    QCOMPARE(run.player.Calls().size(), calls);
    // After a reset, the scheduler plays at the next tick with no time having passed. It plays
    // without stopping what went before.
    run.W().Scheduler().Reset();
    run.W().Timer1Timer();
    QCOMPARE(run.player.Calls().size(), calls + 1);
    QCOMPARE(run.player.Calls().back().mode, PlayMode::NoStop);
}

// The program's player over a fake device: no device before the first play, none once sound is
// off and the sentence has ended, whatever the timer does meanwhile; switching sound on again
// opens one at the next tick.
void LearnWindowTest::soundDeviceRestsWhileSoundIsOff() {
    Run run;
    test::AddSentence(*run.lessons, {"one two"});
    FakeSoundOutput::Counts device;
    // The real player over a fake output whose counts are kept in `device`, so the test can see
    // every open and close.
    SdlSoundPlayer player(std::make_unique<FakeSoundOutput>(device), std::chrono::milliseconds(20));
    run.otherPlayer = &player;
    run.Start();
    // Sound is off, so three ticks must not open the device.
    for (int i = 0; i < 3; ++i) run.W().Timer1Timer();
    QCOMPARE(device.opens.load(), 0);
    run.F().SoundLoopBtn->click();
    run.W().Timer1Timer();
    QCOMPARE(device.opens.load(), 1);
    QVERIFY(player.DeviceOpen());
    run.F().SoundLoopBtn->click();  // off while the sentence plays: it plays to its end
    QVERIFY(player.DeviceOpen());
    // Lets the fake output finish the queued sound. QTRY then waits for the player to close the
    // device.
    device.Drain();
    QTRY_VERIFY(!player.DeviceOpen());
    for (int i = 0; i < 3; ++i) {
        // Each tick is far past any delay, so only the sound switch can be what keeps the device
        // closed.
        run.now += 100000;
        run.W().Timer1Timer();
    }
    QCOMPARE(device.opens.load(), 1);
    QCOMPARE(device.closes.load(), 1);
    run.F().SoundLoopBtn->click();
    run.now += 100000;
    run.W().Timer1Timer();
    QCOMPARE(device.opens.load(), 2);
    QVERIFY(player.DeviceOpen());
    run.window.reset();  // the window goes before the player it was given
}

void LearnWindowTest::soundCheckButtons() {
    Run run;
    test::AddSentence(*run.lessons, {"one two"});
    test::AddSentence(*run.lessons, {"three four"});
    run.Start();
    QTRY_COMPARE(run.builder.Builds().size(), size_t{2});
    // The program writes the check results into this box. The "old" line must not survive the
    // first check, which replaces the text.
    QPlainTextEdit memo;
    memo.appendPlainText("old");
    run.W().SpeedButton5Click(&memo);
    // One status line per sound buffer. Both buffers are filled once the two builds are done.
    QCOMPARE(memo.toPlainText(), QString("Handle 1 - OK\nHandle 2 - OK"));
    memo.clear();
    run.W().SpeedButton2Click(&memo);
    QCOMPARE(test::TaggingBuilder::TagOf(run.player.Calls().back().image), run.State().CurrentItemId);
    // Each press of the play button adds a block naming the buffer and the builder's return value,
    // 5. Two blocks end in a newline, so the split gives 6 parts.
    run.W().SpeedButton2Click(&memo);
    QCOMPARE(memo.toPlainText().split('\n').size(), 6);
    QCOMPARE(memo.toPlainText(), QString("Sound 1\nMakeSound: 5\n\nSound 1\nMakeSound: 5\n"));
    const int stops = run.player.StopCount();
    // This button stops the player once and then plays the following sentence's sound, from buffer
    // 2.
    run.W().SpeedButton4Click(&memo);
    QCOMPARE(run.player.StopCount(), stops + 1);
    QCOMPARE(test::TaggingBuilder::TagOf(run.player.Calls().back().image), run.State().NextItemId);
    QVERIFY(memo.toPlainText().endsWith("Sound 2\nMakeSound: 5\n"));
}

void LearnWindowTest::shutDownWaitsForTheSoundThread() {
    Run run;
    test::AddSentence(*run.lessons, {"one two"});
    test::AddSentence(*run.lessons, {"three four"});
    run.lessons->MarkWord("two", 1);
    run.Start();
    QTRY_COMPARE(run.builder.Builds().size(), size_t{2});
    // Slows every later build to 300 ms, so the window is closed while one is still running.
    run.builder.delayMs = 300;
    TLoadSound* sound = run.W().Sound();
    sound->QueueAnsweredWord("two");
    // Builds the following sentence's sound again into the pending buffer, on the sound thread,
    // after the answered word was queued.
    sound->MakeSound(sound->Buffers().PendingSlot(), run.State().NextItemId);
    // Started counts builds begun. Three means the third one is under way but not yet recorded.
    QTRY_COMPARE(run.builder.Started(), 3);  // the build is running
    run.W().close();
    // The third build must be recorded as soon as close returns, so closing waited for it.
    QCOMPARE(run.builder.Builds().size(), size_t{3});  // and ended before the window closed
    QVERIFY(!run.W().Context().db->IsOpen());
    // A separate connection, opened after the window closed the program's own.
    test::LessonDb check(run.dir.File("QV_01.db"));
    QCOMPARE(check.Count("SELECT count(*) FROM wrdstt WHERE twordd='two' AND ianswr=1;"), 1);
}

void LearnWindowTest::aFailedWordCountIsToldAtATimerTickOnce() {
    Run run;
    test::AddSentence(*run.lessons, {"one two"});
    test::AddSentence(*run.lessons, {"three four"});
    run.lessons->MarkWord("two", 1);
    // The trigger makes every change to a word's answer count fail with the text "disk refused",
    // so the sound thread's store fails.
    QVERIFY(run.lessons->db
                .Exec("CREATE TRIGGER refuse BEFORE UPDATE OF ianswr ON wrdstt BEGIN SELECT RAISE(ABORT, 'disk "
                      "refused'); END;")
                .ok());
    test::RecordingPrompter prompter;
    run.Start();
    QTRY_COMPARE(run.builder.Builds().size(), size_t{2});
    TLoadSound* sound = run.W().Sound();
    sound->QueueAnsweredWord("two");
    // Queued twice, yet the failure must be told only once.
    sound->QueueAnsweredWord("two");
    sound->MakeSound(sound->Buffers().PendingSlot(), run.State().NextItemId);
    // Calls the tick handler on each poll until a message appears, for up to 5 s. The failure is
    // reported at a tick, not on the sound thread.
    QTRY_VERIFY_WITH_TIMEOUT((run.W().Timer1Timer(), !prompter.messages.empty()), 5000);
    QCOMPARE(prompter.messages.size(), size_t{1});
    QVERIFY2(prompter.messages[0].text.contains("not being saved"), qPrintable(prompter.messages[0].text));
    QVERIFY(prompter.messages[0].text.contains("disk refused"));
    sound->QueueAnsweredWord("two");
    sound->MakeSound(sound->Buffers().PendingSlot(), run.State().NextItemId);
    // A second failing store, given time to happen. The tick after it must add no message.
    QTest::qWait(100);
    run.W().Timer1Timer();
    run.W().close();
    QCOMPARE(prompter.messages.size(), size_t{1});
}

void LearnWindowTest::otherWindowsHookIn() {
    Run run;
    test::AddSentence(*run.lessons, {"one two"});
    // The comment text holds two parts separated by "||". The comments window shows them as two
    // lines.
    run.lessons->db.Exec("UPDATE items2 SET strtrn='first||second';");
    run.Start();
    TImagesFrm pictures(run.W().Context());
    TComentFrm comments(run.W().Context());
    run.W().AttachPicturesWindow(pictures);
    run.W().AttachCommentsWindow(comments);
    // Laid out again after attaching, so the new comments window is filled from the current
    // sentence.
    run.Learn().PrepareCurrentItem();
    QCOMPARE(comments.Editor()->toPlainText(), QString("first\nsecond"));
    run.F().ComentViewBtn->click();
    QVERIFY(comments.isVisible());
    run.F().ImagesViewBtn->click();
    QVERIFY(pictures.isVisible());
    // The pictures button toggles: a second click hides the window again.
    run.F().ImagesViewBtn->click();
    QVERIFY(!pictures.isVisible());
    // The Setting page's sound-check buttons reach the main window.
    run.W().Form().Pages->setCurrentWidget(run.W().Form().TabSheet5);
    auto* variables = run.W().Form().TabSheet5->findChild<QToolButton*>("SpeedButton5");
    auto* memo = run.W().Form().TabSheet5->findChild<QPlainTextEdit*>("Memo1");
    QVERIFY(variables && memo);
    QVERIFY(variables->isEnabled());
    variables->click();
    QCOMPARE(memo->toPlainText(), QString("Handle 1 - OK\nHandle 2 - OK"));
    run.W().close();
    const std::string ini = test::TempDir::Read(run.dir.File("Tessarin.ini"));
    // Closing saves the small windows' places and sizes to the settings file.
    QVERIFY(ini.find("ImsLeft") != std::string::npos);
    QVERIFY(ini.find("CmnWidth") != std::string::npos);
}

void LearnWindowTest::closedSmallWindowsReleaseTheirButtons() {
    Run run;
    test::AddSentence(*run.lessons, {"one two"});
    run.Start();
    // Parented to the main window this time, unlike in otherWindowsHookIn.
    TImagesFrm pictures(run.W().Context(), &run.W());
    TComentFrm comments(run.W().Context(), &run.W());
    run.W().AttachPicturesWindow(pictures);
    run.W().AttachCommentsWindow(comments);
    const std::pair<QToolButton*, QWidget*> toggles[] = {{run.F().ImagesViewBtn, &pictures},
                                                         {run.F().ComentViewBtn, &comments}};
    for (const auto& [button, window] : toggles) {
        button->click();
        QVERIFY(window->isVisible());
        QVERIFY(button->isChecked());
        // Closed by the window manager (Alt+F4 where it allows it): the button comes up with it.
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(!button->isChecked());
        // So one click shows the window again, and the next hides it.
        button->click();
        QVERIFY(window->isVisible());
        button->click();
        QVERIFY(!window->isVisible());
        QVERIFY(!button->isChecked());
    }
    // Shown and hidden with the main window: no button changes.
    run.F().ImagesViewBtn->click();
    // Hiding and showing the main window takes the small window with it but leaves its button
    // checked.
    run.W().hide();
    run.W().show();
    QVERIFY(run.F().ImagesViewBtn->isChecked());
}

void LearnWindowTest::mainWindowKeepsItsLayoutSize() {
    Run run;
    test::AddSentence(*run.lessons, {"one two"});
    run.Start();
    TTessarinMF& w = run.W();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The window is fixed at its laid-out size: minimum, maximum and current size are all equal,
    // with no maximise button, so a resize changes nothing.
    const QSize laidOut(594, 584);
    QCOMPARE(w.size(), laidOut);
    QCOMPARE(w.minimumSize(), laidOut);
    QCOMPARE(w.maximumSize(), laidOut);
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    w.resize(400, 300);
    QCOMPARE(w.size(), laidOut);
    // Every shown control of every page lies within the window.
    QTabWidget* pages = w.Form().Pages;
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        // Lets the newly shown page lay out before its children's places are read.
        QCoreApplication::processEvents();
        for (QWidget* c : pages->widget(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Hidden controls are skipped, and only direct children of each page are checked.
            if (c->isHidden()) continue;
            const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
            QVERIFY2(w.rect().contains(r), qPrintable(c->objectName()));
        }
    }
}

void LearnWindowTest::typingStartsWithoutTabs() {
    Run run("[Common]\nDoAddInpWr=1\n");
    test::AddSentence(*run.lessons, {"The cat sat"});
    test::AddSentence(*run.lessons, {"The dog ran"});
    run.Start();
    QVERIFY(QTest::qWaitForWindowActive(&run.W()));
    QLineEdit* ed0 = run.F().InpWrdED0;
    // With the free word edit on, the keyboard is already in it at start, with no Tab needed.
    QCOMPARE(QApplication::focusWidget(), ed0);
    // The learner types the sentence where the keyboard is and presses Enter.
    const int first = run.State().CurrentItemId;
    // The whole sentence is typed, spaces included, into the widget that has focus. That solves it
    // word by word.
    QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(run.Board().SentenceText));
    QVERIFY(run.State().SentenceSolved);
    // Return takes the step, and focus stays in the free word edit for the next sentence.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(run.F().AnswerCountLbl->text(), QString("1"));
    QVERIFY(run.State().CurrentItemId != first);
    QCOMPARE(QApplication::focusWidget(), ed0);
    // Back from another page, where the keyboard was elsewhere.
    QWidget* edit = run.W().Form().TabSheet2->findChild<QPlainTextEdit*>("BeforeTxt");
    QVERIFY(edit);
    run.W().Form().Pages->setCurrentWidget(run.W().Form().TabSheet2);
    edit->setFocus();
    QCOMPARE(QApplication::focusWidget(), edit);
    // Coming back to Learn takes the keyboard from the Edit page's text box to the free word edit.
    run.W().Form().Pages->setCurrentWidget(run.W().Form().TabSheet1);
    QCOMPARE(QApplication::focusWidget(), ed0);
}

void LearnWindowTest::theFirstTypingEditHasTheKeyboard() {
    Run run;
    test::AddSentence(*run.lessons, {"The cat, sat", 12, 12});
    run.lessons->MarkWord("sat", 1);
    run.lessons->MarkWord("cat", 2);
    run.Start();
    QVERIFY(QTest::qWaitForWindowActive(&run.W()));
    QVERIFY(!run.F().InpWrdED1->isHidden());
    // With typing edits shown, the first of them has the keyboard at start.
    QCOMPARE(QApplication::focusWidget(), run.F().InpWrdED1);
    QTest::keyClicks(QApplication::focusWidget(), "sat");
    QCOMPARE(run.F().InpWrdED1->text(), QString("sat"));
}

void LearnWindowTest::sentenceReadsRunWithTheirValuesBound() {
    Run run;
    test::AddSentence(*run.lessons, {"one two"});
    run.Start();
    {
        // The trace must end before closing the window closes the connection.
        const test::StatementTrace trace(*run.W().Context().db);
        run.Learn().PrepareCurrentItem();
        const std::string id = std::to_string(run.State().CurrentItemId);
        // The read must run as the statement with a placeholder, with the current id bound. Its
        // text with the id filled in is given as the second form to match.
        QVERIFY(trace.Ran({"SELECT * FROM items2 WHERE ididnt=?;", "SELECT * FROM items2 WHERE ididnt=" + id + ";"}));
    }
    run.W().close();
}

void LearnWindowTest::doubleClickLooksUpTheHoveredWordWithoutALibrary() {
    // Translater 2 selects the dictionary library, which is absent, so a double click falls back
    // to copying the word.
    Run run("[Common]\nTranslater=2\n");  // the dictionary library, which is not there
    test::AddSentence(*run.lessons, {"don't, stop"});
    run.Start();
    QGuiApplication::clipboard()->clear();
    QTest::mouseDClick(run.F().WorkPlace, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // A double click on bare board, with nothing hovered, leaves the cleared clipboard empty.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());  // nothing selected: nothing at all
    const WordTile t = run.Board().WordTiles[0];
    test::SendMove(run.F().WorkPlace, QPoint(t.Left + 5, t.Top + 5));
    QCOMPARE(run.Learn().Board().SelectedTile, 0);
    QTest::mouseDClick(run.F().WorkPlace, Qt::LeftButton, Qt::NoModifier, QPoint(t.Left + 5, t.Top + 5));
    // A double click on the hovered tile copies that tile's text exactly as shown on it.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(t.Text));
    // A new layout forgets the hovered tile.
    run.Learn().PrepareCurrentItem();
    // Laying out again clears the hover, so a later double click cannot copy a word from the old
    // sentence.
    QCOMPARE(run.Learn().Board().SelectedTile, -1);
}

void LearnWindowTest::minimisingKeepsTheBoard() {
    Run run;
    test::AddSentence(*run.lessons, {"one two three four five six"});
    run.Start();
    std::vector<int> lefts;
    // Tile positions before minimising. Restoring must not lay the board out again.
    for (const WordTile& t : run.Board().WordTiles) lefts.push_back(t.Left);
    run.W().showMinimized();
    QTest::qWait(20);
    run.W().showNormal();
    QTest::qWait(20);
    QVERIFY(run.Learn().LearnPageVisible());
    std::vector<int> after;
    for (const WordTile& t : run.Board().WordTiles) after.push_back(t.Left);
    QCOMPARE(after, lefts);
}

void LearnWindowTest::closingTheMainWindowEndsTheProgram() {
    Run run;
    test::AddSentence(*run.lessons, {"one two"});
    run.Start();
    TImagesFrm pictures(run.W().Context());
    run.W().AttachPicturesWindow(pictures);
    pictures.show();
    // Closed at the first turn of the event loop, while the pictures window is still open.
    QTimer::singleShot(0, &run.W(), [&run] { run.W().close(); });
    // If closing does not end the loop within 5 s, it is ended with 7, so a hang fails the
    // comparison instead of blocking the run.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(7); });
    // 0 means closing the main window ended the event loop even with the pictures window open.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!run.W().Context().db->IsOpen());
}

namespace {

// Everything the learner's steps store, as text.
std::string StoredState(const Database& db) {
    // Every column of every row of the three tables, NULL written out and fields separated by "|".
    // Comparing two of these strings compares all stored state at once.
    std::string out;
    for (const char* sql : {"SELECT * FROM items2 ORDER BY ididnt;", "SELECT * FROM answcn;", "SELECT * FROM wrdstt;"})
        db.Query(sql, [&](int n, char** values, char**) {
            for (int i = 0; i < n; ++i) out += std::string(values[i] ? values[i] : "NULL") + "|";
            out += "\n";
        });
    return out;
}

// Solves the sentence on the board and presses Next: the learner sees the pre-selected sentence.
void AnswerOne(Run& run) {
    // Taken before the step. The step must show the following sentence that was already chosen,
    // not pick a new one.
    const int expectedNext = run.State().NextItemId;
    run.SolveByDragging();
    QVERIFY(run.F().NextBtn->isEnabled());
    QTest::mouseClick(run.F().NextBtn, Qt::LeftButton);
    QCOMPARE(run.State().CurrentItemId, expectedNext);
    QCOMPARE(run.Board().SentenceText, run.Item(expectedNext).stract);
    QVERIFY(!run.F().NextBtn->isEnabled());
}

}  // namespace

// The program installed for all users: its folder and database cannot be written by the learner.
// The run on that folder is a fresh process of this test program (as uid 65534 when the tests
// run as root, since permission bits do not stop root); it finds the folder in this variable.
constexpr const char* kReadOnlyFolderVariable = "LQ_TEST_READ_ONLY_PROGRAM_DIR";

void LearnWindowTest::readOnlyProgramFolderIsToldOnceAndStoresNothing() {
    // Set only in the child run started below. Then this test plays the program on the read-only
    // folder instead of setting that folder up.
    const QByteArray childFolder = qgetenv(kReadOnlyFolderVariable);
    if (!childFolder.isEmpty()) {
        // The child: the program on the read-only folder says so once, lets the learner go on and
        // stores nothing.
        Run run;
        // Only the program folder moves to the read-only one. The Run's own temporary folder still
        // takes the settings file, so settings stay writable.
        run.programDir = childFolder.toStdString();
        Database db;
        // Read before Start and closed again, so the program opens the file alone.
        QVERIFY(db.Open(run.programDir + "/QV_01.db").ok());
        const std::string before = StoredState(db);
        db.Close();
        test::RecordingPrompter prompter;
        run.Start();
        QCOMPARE(prompter.messages.size(), size_t(1));
        QVERIFY(prompter.messages[0].text.contains(QStringLiteral("will not be saved")));
        for (int round = 0; round < 3; ++round) {
            AnswerOne(run);
            // AnswerOne's checks return only from AnswerOne, so a failure there must end the test
            // here.
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(run.State().RunAnswerCount, 3);
        QCOMPARE(prompter.messages.size(), size_t(1));
        QCOMPARE(StoredState(*run.W().Context().db), before);
        run.W().close();
        return;
    }

    Run run;
    for (const char* text : {"one two", "red fox runs", "we can go"}) test::AddSentence(*run.lessons, {text});
    // Closed so the file on disk is complete before its bytes are read.
    run.lessons->db.Close();
    const std::string path = run.dir.File("QV_01.db");
    // Raw bytes of the database, compared later to prove the child wrote nothing at all.
    const std::string bytes = test::TempDir::Read(path);
    std::string before;
    {
        Database db;
        QVERIFY(db.Open(path).ok());
        before = StoredState(db);
    }
    namespace fs = std::filesystem;
    // The database is readable by all and writable by none. The folder is readable and enterable
    // but not writable, so no new file can be made in it.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(run.dir.Path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Runs this same test program with only this test function, as an unprivileged user where that
    // is needed. The variable tells it where the folder is.
    const test::UnprivilegedRun child = test::RunUnprivilegedProgram(
        {run.dir.Path()}, {"/proc/self/exe", "readOnlyProgramFolderIsToldOnceAndStoresNothing"},
        {{kReadOnlyFolderVariable, run.dir.Path()}});
    // Owner rights on the folder come back right after the child, before any check can return. The
    // temporary folder can then be removed whatever happens below.
    fs::permissions(run.dir.Path(), fs::perms::owner_all, fs::perm_options::add);
    if (child.outcome == test::UnprivilegedRun::Unavailable) QSKIP(child.why.c_str());
    QVERIFY2(child.outcome == test::UnprivilegedRun::Passed, child.why.c_str());
    // The file must be byte for byte as it was before the child ran.
    QVERIFY(test::TempDir::Read(path) == bytes);

    // Started again where it can write, the program finds the history as it was and stores.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    test::RecordingPrompter prompter;
    run.Start();
    QVERIFY(prompter.messages.empty());
    QCOMPARE(StoredState(*run.W().Context().db), before);
    AnswerOne(run);
    QCOMPARE(run.Count("SELECT count(*) FROM answcn;"), 1);
    QVERIFY(prompter.messages.empty());
}

// Another program holds the lock: a step waits once, stores nothing and changes nothing on
// screen (board, sound, following sentence, score); the learner is told each time and answers
// again. When the lock goes, the same answer is stored and the learner goes on.
void LearnWindowTest::lockedDatabaseKeepsTheSentenceUntilTheStepIsStored() {
    // Run once with each kind of lock. Either one must keep the program's step from storing.
    for (const char* lock : {"BEGIN IMMEDIATE;", "BEGIN EXCLUSIVE;"}) {
        Run run;
        for (const char* text : {"one two", "red fox runs", "we can go"}) test::AddSentence(*run.lessons, {text});
        test::RecordingPrompter prompter;
        run.Start();
        // Opened after Start, so it is the program that waits for this connection's lock, not the
        // other way round.
        Database other;
        QVERIFY(other.Open(run.dir.File("QV_01.db")).ok());
        const std::string before = StoredState(other);
        const int current = run.State().CurrentItemId, next = run.State().NextItemId;
        const QString score = run.F().ScoreLbl->text() + run.F().Score2Lbl->text();
        run.F().SoundLoopBtn->setChecked(true);
        QCOMPARE(run.PlayedNow(), current);
        QVERIFY(other.Exec(lock).ok());
        constexpr int kWaitMs = 300;
        // A short busy wait, so a step blocked by the lock returns quickly enough to be timed.
        run.W().Context().db->SetBusyTimeout(kWaitMs);
        run.SolveByDragging();
        const std::string sentence = run.Board().SentenceText;
        const QString answers = run.F().AnswerCountLbl->text();
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer timer;
            timer.start();
            QTest::mouseClick(run.F().NextBtn, Qt::LeftButton);
            // Each press waits for the lock at most once. Three waits' worth of time is the limit.
            QVERIFY2(timer.elapsed() < 3 * kWaitMs, "one busy wait per step");
            QCOMPARE(run.State().CurrentItemId, current);
            QCOMPARE(run.State().NextItemId, next);
            QCOMPARE(run.Board().SentenceText, sentence);
            QCOMPARE(run.Board().WordTiles[0].Row, 0);  // the tiles stay where the learner put them
            QVERIFY(run.F().NextBtn->isEnabled());
            QVERIFY(run.State().SentenceSolved);
            // The same sentence is still the one played, so the sound moved on neither.
            QCOMPARE(run.PlayedNow(), current);
            QCOMPARE(run.F().ScoreLbl->text() + run.F().Score2Lbl->text(), score);
            QCOMPARE(run.F().AnswerCountLbl->text(), answers);
            QCOMPARE(prompter.messages.size(), size_t(round + 1));
            QVERIFY2(prompter.messages.back().text.contains(QStringLiteral("press Next again")),
                     qPrintable(prompter.messages.back().text));
        }
        // The lock is released without writing, and the stored state must equal the snapshot taken
        // before the blocked steps.
        QVERIFY(other.Exec("ROLLBACK;").ok());
        QCOMPARE(StoredState(other), before);

        // The lock is gone: the same answer is stored, and nothing more is said.
        QTest::mouseClick(run.F().NextBtn, Qt::LeftButton);
        QCOMPARE(run.State().CurrentItemId, next);
        QCOMPARE(run.Board().SentenceText, run.Item(next).stract);
        QCOMPARE(run.PlayedNow(), next);
        QCOMPARE(run.Item(current).iaansw, 1);
        // A single history row: the refused presses left nothing behind.
        QCOMPARE(run.Count("SELECT count(*) FROM answcn;"), 1);
        QCOMPARE(prompter.messages.size(), size_t(2));
        AnswerOne(run);
        QCOMPARE(run.Count("SELECT count(*) FROM answcn;"), 2);
    }
}

// Another program holds the file for longer than a busy timeout: showing a page waits at most
// once, however many statements the page runs, and then shows what it could read.
void LearnWindowTest::pageSwitchWaitsOnceForALock() {
    Run run;
    // Twelve sentences of twelve words give the pages enough rows that each runs many statements.
    for (int i = 0; i < 12; ++i)
        test::AddSentence(*run.lessons, {"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu"});
    run.Start();
    const std::string sentence = run.Board().SentenceText;
    Database other;
    QVERIFY(other.Open(run.dir.File("QV_01.db")).ok());
    QVERIFY(other.Exec("BEGIN EXCLUSIVE;").ok());
    constexpr int kWaitMs = 300;
    run.W().Context().db->SetBusyTimeout(kWaitMs);
    QTabWidget* pages = run.W().Form().Pages;
    for (QWidget* page : {run.W().Form().TabSheet2, run.W().Form().TabSheet3, run.W().Form().TabSheet7,
                          run.W().Form().TabSheet1}) {
        QElapsedTimer timer;
        timer.start();
        pages->setCurrentWidget(page);
        // Painted at once, grids included, so the page's reads happen inside the timed span.
        page->repaint();
        for (QAbstractScrollArea* grid : page->findChildren<QAbstractScrollArea*>()) grid->viewport()->repaint();
        // Each of these pages runs more than ten statements; one wait each would take seconds.
        QVERIFY2(timer.elapsed() < 5 * kWaitMs, qPrintable(page->objectName() + QStringLiteral(": %1 ms").arg(timer.elapsed())));
    }
    // Going through the pages under the lock must not change the sentence on the board.
    QCOMPARE(run.Board().SentenceText, sentence);
    QVERIFY(other.Exec("ROLLBACK;").ok());
}

// Another program takes the lock the moment a step with typed words is stored: the sound thread
// then waits for it while it holds the shared connection, and a page shown meanwhile waits behind
// it. That time counts against the page's one wait, and the typed words' counts wait once, briefly,
// all together, and are stored once the lock is gone.
void LearnWindowTest::pageSwitchWaitsOnceBehindTheSoundThread() {
    Run run;
    for (const char* text : {"one two", "red fox runs", "we can go", "see the sea"}) test::AddSentence(*run.lessons, {text});
    for (const char* word : {"one", "two", "red", "fox", "runs"}) run.lessons->MarkWord(word, 1);
    run.Start();
    QTRY_COMPARE(run.builder.Builds().size(), size_t{2});
    // Longer busy wait here, so one wait behind the sound thread can be told apart from several.
    constexpr int kWaitMs = 400;
    run.W().Context().db->SetBusyTimeout(kWaitMs);
    Database other;
    QVERIFY(other.Open(run.dir.File("QV_01.db")).ok());
    std::atomic<bool> locked{false};
    // Runs on the building thread. The exchange makes only the first build take the lock.
    run.builder.onBuild = [&](int) {
        if (!locked.exchange(true)) other.Exec("BEGIN EXCLUSIVE;");
    };
    TLoadSound* sound = run.W().Sound();
    // Words queued for counting. The sound thread stores their counts after the next step.
    for (const char* word : {"one", "two", "red", "fox", "runs"}) sound->QueueAnsweredWord(word);
    run.SolveByDragging();
    QTest::mouseClick(run.F().NextBtn, Qt::LeftButton);
    // Waits until the building thread has taken the lock, after the step was stored.
    QTRY_VERIFY(locked.load());
    QTest::qWait(30);  // the thread is counting the words now, waiting for the lock
    QElapsedTimer timer;
    timer.start();
    run.W().Form().Pages->setCurrentWidget(run.W().Form().TabSheet2);
    run.W().Form().TabSheet2->repaint();
    // A page shown now may wait once, up to 400 ms, plus a margin of half that again.
    QVERIFY2(timer.elapsed() < kWaitMs + kWaitMs / 2, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    QVERIFY(other.Exec("ROLLBACK;").ok());
    // Cleared while `other` and `locked`, which the function captures by reference, still exist.
    // They are declared after `run` and so are destroyed before its builder.
    run.builder.onBuild = nullptr;

    // The counts were kept: the next step's drain stores each once.
    run.W().Form().Pages->setCurrentWidget(run.W().Form().TabSheet1);
    run.SolveByDragging();
    QTest::mouseClick(run.F().NextBtn, Qt::LeftButton);
    // QTRY waits for the sound thread to store the five kept counts after the next step.
    QTRY_COMPARE(run.Count("SELECT count(*) FROM wrdstt WHERE ianswr=1;"), 5);
}

// Each placed tile reads its sentence again; while another program holds the file the board goes
// on at once with the sentence it laid out, rather than waiting a busy timeout for every tile.
void LearnWindowTest::placedTilesWaitBrieflyForALock() {
    Run run;
    test::AddSentence(*run.lessons, {"alpha beta gamma delta epsilon zeta"});
    run.Start();
    Database other;
    QVERIFY(other.Open(run.dir.File("QV_01.db")).ok());
    QVERIFY(other.Exec("BEGIN EXCLUSIVE;").ok());
    // A long busy wait. Solving with the lock held must take less than one such wait for all six
    // tiles together.
    constexpr int kWaitMs = 1500;
    run.W().Context().db->SetBusyTimeout(kWaitMs);
    QElapsedTimer timer;
    timer.start();
    run.SolveByDragging();
    // Had each placed tile waited out the timeout, six tiles would take about 9 s.
    QVERIFY2(timer.elapsed() < kWaitMs, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(run.State().SentenceSolved);
    QVERIFY(run.F().NextBtn->isEnabled());
    QVERIFY(other.Exec("ROLLBACK;").ok());
}

// Creates the application object and runs the slots in declared order. The generated moc file is
// included below because the test class is declared in this source file.
QTEST_MAIN(LearnWindowTest)
#include "LearnWindowTest.moc"
