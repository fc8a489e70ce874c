// The Setting page's module management on the offscreen platform: "Add" through the chooser
// window and the real import, the module list's marks, the delete question and a deletion the
// database refuses.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "core/AppContext.h"
#include "core/AppState.h"
#include "core/CurrentRow.h"
#include "core/Settings.h"
#include "modules/ModuleFolder.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/AppFixture.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/ui/RowKeysSupport.h"
#include "ui/ModuleListModel.h"
#include "ui/ModulePanel.h"
#include "ui/QtPrompter.h"
#include "ui/SettingPage.h"
#include "ui/TChooseModuleFrm.h"
#include "ui/TProgressFrm.h"
#include "ui_ChooseModuleFrm.h"

namespace lq {
namespace {

// Looks a child up by object name under the widget; a missing child ends the run with qFatal, so a
// renamed widget stops the test at once instead of leading to a null pointer.
template <typename T>
T* Find(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c) qFatal("no child %s", name);
    return c;
}

// Collects the chooser's list lines in display order, so a check compares the whole listing,
// status lines included.
QStringList Lines(TChooseModuleFrm& dialog) {
    QStringList lines;
    QListWidget* list = dialog.Form().ListBox1;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
}

// A program folder with its database, the Setting page on a sheet and its module panel.
struct PageFixture : test::AppFixture {
    // The program folder and its database go into the environment and context before the page is
    // built, because the page and panel read them. The panel takes the page by reference, so the
    // page comes first. Its restart service only counts calls, so a test reads `restarts` to see
    // whether an import or deletion asked for a restart.
    PageFixture() {
        env.ProgramDir = folder.Dir();
        ctx.db = &folder.Db();
        sheet.resize(584, 552);
        page = std::make_unique<SettingPage>(&sheet, ctx);
        ModuleManagerServices s;
        s.restart = [this] { ++restarts; };
        panel = std::make_unique<ModulePanel>(*page, ctx, std::move(s));
    }
    // Deletes the panel before the page it was built on, and both before the sheet, progress
    // window and folder that they use.
    ~PageFixture() {
        panel.reset();
        page.reset();
    }
    QAbstractButton* Button(const char* name) { return Find<QAbstractButton>(&sheet, name); }
    QTableView* View() { return page->ModuleList(); }
    // Display text of one grid cell; an index outside the model gives an invalid variant and so an
    // empty string.
    QString Cell(int r, int c) { return View()->model()->index(r, c).data().toString(); }
    QStringList Column(int c) {
        QStringList col;
        for (int r = 0; r < View()->model()->rowCount(); ++r) col << Cell(r, c);
        return col;
    }
    // Runs a query and keeps the first column of the last row returned. It gives -1 when no row
    // comes back or the value is NULL; for example, `count(*)` over an empty table gives 0, not
    // -1.
    long long Scalar(const std::string& sql) {
        long long n = -1;
        folder.Db().Query(sql, [&n](int, char** v, char**) { n = v[0] ? std::atoll(v[0]) : -1; });
        return n;
    }
    // A statement that fails makes the check fail, with the SQL text as its message.
    void Exec(const std::string& sql) { QVERIFY2(folder.Db().Exec(sql).ok(), sql.c_str()); }
    // Runs `inDialog` on the chooser once "Add" has shown it modally.
    void AddThrough(std::function<void(TChooseModuleFrm&)> inDialog) {
        // Set only inside the timer callback; stays false if "Add" never opened the chooser as a
        // modal window.
        bool ran = false;
        // `click()` below blocks inside the chooser's modal loop. A zero-delay timer queued first
        // runs inside that loop, when `activeModalWidget()` is already the chooser.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TChooseModuleFrm*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            ran = true;
            inDialog(*dialog);
            // Closes a chooser the callback left open, so the modal loop ends and `click()`
            // returns instead of waiting forever.
            if (dialog->isVisible()) dialog->reject();
        });
        Button("AddItemsBtn")->click();
        QVERIFY(ran);
    }
    // Aims at column 1, the module name.
    void DoubleClick(int r) {
        const QRect rect = View()->visualRect(View()->model()->index(r, 1));
        // A double-click is a press and a release, then the double-click event.
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(View()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Temporary program folder holding the Data files and the database used by the page, the panel
    // and the checks.
    test::ProgramFolder folder;
    QWidget sheet;
    // Takes the place of the message boxes: `messages` records each message that is told, and
    // `answers` gives the replies to questions.
    test::RecordingPrompter prompter;
    ProgressWindow progress;
    // Declared after `progress`, so it is destroyed before the window it refers to.
    ScopedAppProgress useProgress{&progress};
    std::unique_ptr<SettingPage> page;
    std::unique_ptr<ModulePanel> panel;
    // Number of restarts the panel has asked for.
    int restarts = 0;
};

}  // namespace

class ModulePanelTest : public QObject {
    Q_OBJECT

private slots:
    void addToggleAndDelete() {
        PageFixture f;
        // "Beta" and "alpha" can be added. "gamma" cannot. "added" is in `sounds` already (next
        // line), so the normal listing shows neither of these two.
        f.folder.AddFixtureModule("Beta");
        f.folder.AddFixtureModule("alpha");
        f.folder.AddFixtureModule("gamma", "pos");  // not addable: no index
        f.folder.AddFixtureModule("added");
        // The first sound row, which the checks below refer to as ididnt 1.
        f.Exec("INSERT INTO sounds (isigns, icodes, sfname) values(1, 10001, 'added.mp3');");
        // A sentence, a word statistic and an answer that belong to "added" or to no module. The
        // checks after the deletion use them to show that only Beta's rows go.
        f.Exec("INSERT INTO items2 (isound, stract) values(1, 'kept');");
        f.Exec("INSERT INTO wrdstt (icount, ianswr, istate, twordd) values(1, 1, 1, 'cat');");
        f.Exec("INSERT INTO answcn (glrang, isentn, dtdate, glansn) values('1.0', 1, '2024-01-01 00:00:00', '0');");
        f.sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.sheet));
        // Fills the grid from `sounds`; only the module already in the database is shown.
        f.page->OnShow();
        QCOMPARE(f.Column(1), QStringList{QStringLiteral("added")});

        // "Add" lists only the addable modules, sorted ignoring case; OK takes the clicked one.
        f.AddThrough([](TChooseModuleFrm& d) {
            QCOMPARE(d.objectName(), QStringLiteral("ChooseModuleFrm"));
            QCOMPARE(d.windowTitle(), QStringLiteral("Choose module for adding"));
            QVERIFY(d.isModal());
            // "alpha" comes before "Beta" because case is ignored. A plain byte order would put
            // "B" (0x42) ahead of "a" (0x61).
            QCOMPARE(Lines(d), (QStringList{QStringLiteral("alpha.txt"), QStringLiteral("Beta.txt")}));
            QVERIFY(d.Form().BitBtn1->isEnabled());
            QCOMPARE(d.Form().ListBox1->currentRow(), 0);
            QCOMPARE(d.Form().FileName->text(), QStringLiteral("alpha.txt"));
            QListWidget* list = d.Form().ListBox1;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
            QCOMPARE(d.Form().FileName->text(), QStringLiteral("Beta.txt"));
            d.Form().BitBtn1->click();
        });
        // A successful import asks for one restart and tells nothing.
        QCOMPARE(f.restarts, 1);
        QVERIFY(f.prompter.messages.empty());
        QVERIFY(f.progress.Window() && !f.progress.Window()->isVisible());
        // Beta becomes sound 2, and its fixture sentences are stored with isound 2.
        QCOMPARE(f.Scalar("SELECT count(*) FROM items2 WHERE isound=2;"), 3LL);
        // Column 0 holds the id, column 1 the name and column 2 the mark; "+" stands for isigns 1.
        QCOMPARE(f.Column(0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(f.Column(1), (QStringList{QStringLiteral("added"), QStringLiteral("Beta")}));
        QCOMPARE(f.Column(2), (QStringList{QStringLiteral("+"), QStringLiteral("+")}));

        // A double-click flips the mark in the database and the grid shows it.
        f.DoubleClick(1);
        // The first double-click clears the mark (isigns 0, cell " ") and keeps row 1 current; the
        // second sets it again.
        QCOMPARE(f.Scalar("SELECT isigns FROM sounds WHERE ididnt=2;"), 0LL);
        QCOMPARE(f.Cell(1, 2), QStringLiteral(" "));
        QCOMPARE(f.View()->currentIndex().row(), 1);
        f.DoubleClick(1);
        QCOMPARE(f.Scalar("SELECT isigns FROM sounds WHERE ididnt=2;"), 1LL);
        QCOMPARE(f.Cell(1, 2), QStringLiteral("+"));

        // SpeedButton7 clears every module's mark and SpeedButton6 sets them all. The sums 0 and
        // then 2 cover both rows.
        f.Button("SpeedButton7")->click();
        QCOMPARE(f.Scalar("SELECT sum(isigns) FROM sounds;"), 0LL);
        QCOMPARE(f.Column(2), (QStringList{QStringLiteral(" "), QStringLiteral(" ")}));
        f.Button("SpeedButton6")->click();
        QCOMPARE(f.Scalar("SELECT sum(isigns) FROM sounds;"), 2LL);
        QCOMPARE(f.Column(2), (QStringList{QStringLiteral("+"), QStringLiteral("+")}));

        // Delete: asked by name; No keeps it, Yes removes the module and its sentences only.
        f.View()->setCurrentIndex(f.View()->model()->index(1, 0));
        // The one queued No is used by the first question. The second click finds the queue empty,
        // and the deletion goes ahead, as the restart count and row counts show.
        f.prompter.answers = {MsgResult::No};
        f.Button("DelModuleBtn")->click();
        QCOMPARE(f.prompter.messages.back().text, QStringLiteral("Are you sure to del module 'Beta'?"));
        QCOMPARE(f.Scalar("SELECT count(*) FROM sounds;"), 2LL);
        QCOMPARE(f.restarts, 1);
        f.Button("DelModuleBtn")->click();
        QCOMPARE(f.restarts, 2);
        // Only Beta's sound row and its sentences are removed. The kept sentence, the word
        // statistic and the answer remain.
        QCOMPARE(f.Scalar("SELECT count(*) FROM sounds WHERE ididnt=2;"), 0LL);
        QCOMPARE(f.Scalar("SELECT count(*) FROM items2 WHERE isound=2;"), 0LL);
        QCOMPARE(f.Scalar("SELECT count(*) FROM items2;"), 1LL);
        QCOMPARE(f.Scalar("SELECT count(*) FROM wrdstt;"), 1LL);
        QCOMPARE(f.Scalar("SELECT count(*) FROM answcn;"), 1LL);
        QCOMPARE(f.Column(1), QStringList{QStringLiteral("added")});

        // A deletion the database refuses changes nothing and does not restart.
        f.Exec("CREATE TRIGGER t BEFORE DELETE ON items2 BEGIN SELECT RAISE(ABORT,'kept by a trigger'); END;");
        f.View()->setCurrentIndex(f.View()->model()->index(0, 0));
        f.prompter.messages.clear();
        f.Button("DelModuleBtn")->click();
        // Two messages: the question, then the failure with the engine's text. The sound row is
        // still there as well, so the module is neither removed nor restarted.
        QCOMPARE(f.prompter.messages.size(), size_t{2});
        QVERIFY(f.prompter.messages[1].text.contains(QStringLiteral("kept by a trigger")));
        QCOMPARE(f.restarts, 2);
        QCOMPARE(f.Scalar("SELECT count(*) FROM sounds;"), 1LL);
        QCOMPARE(f.Scalar("SELECT count(*) FROM items2;"), 1LL);
        QCOMPARE(f.Column(1), QStringList{QStringLiteral("added")});
    }

    void chooserFullListingAndCancel() {
        PageFixture f;
        f.folder.AddFixtureModule("one");
        // "two" gets a file of a different kind, and "three" is already in `sounds`. The full
        // listing below reports both through their status lines.
        f.folder.AddFixtureModule("two", "mp3");
        f.Exec("INSERT INTO sounds (isigns, icodes, sfname) values(1, 10001, 'three.mp3');");
        f.folder.AddFixtureModule("three");
        // Kept to show afterwards that neither listing nor Cancel leaves the working directory
        // changed.
        const std::filesystem::path cwd = std::filesystem::current_path();
        f.AddThrough([](TChooseModuleFrm& d) {
            QCOMPARE(Lines(d), QStringList{QStringLiteral("one.txt")});
            d.Form().BitBtn4->click();  // "Test2"
            // The full listing puts a status line under each file and does not offer OK, not even
            // on row 2 ("three.txt").
            QCOMPARE(Lines(d), (QStringList{QStringLiteral("one.txt"), QString::fromUtf8(kModuleCanBeAdded),
                                            QStringLiteral("three.txt"), QString::fromUtf8(kModuleAlreadyAdded),
                                            QStringLiteral("two.txt"), QString::fromUtf8(kModuleFilesMissing)}));
            QVERIFY(!d.Form().BitBtn1->isEnabled());
            d.Form().ListBox1->setCurrentRow(2);
            QVERIFY(!d.Form().BitBtn1->isEnabled());
            d.Form().BitBtn2->click();  // Cancel
        });
        QCOMPARE(f.restarts, 0);
        QCOMPARE(f.Scalar("SELECT count(*) FROM items2;"), 0LL);
        QCOMPARE(std::filesystem::current_path(), cwd);
        // Shown again: the normal listing with its first line chosen.
        f.AddThrough([](TChooseModuleFrm& d) {
            QCOMPARE(Lines(d), QStringList{QStringLiteral("one.txt")});
            QVERIFY(d.Form().BitBtn1->isEnabled());
            QCOMPARE(d.FileName(), std::string("one.txt"));
        });
        QCOMPARE(f.restarts, 0);
    }

    // A module named with Cyrillic letters (UTF-8 in Data/): listed, imported, shown and asked
    // about by its letters, stored in cp1251, and its first sentence heard with its picture.
    void cyrillicModuleThroughTheChooser() {
        PageFixture f;
        f.folder.AddFixtureModule("урок2");
        // Takes ididnt 1, so the imported module becomes ididnt 2.
        f.Exec("INSERT INTO sounds (isigns, icodes, sfname) values(1, 10001, 'урок5.mp3');");  // an older database's
        f.sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.sheet));
        f.AddThrough([](TChooseModuleFrm& d) {
            QCOMPARE(Lines(d), QStringList{QStringLiteral("урок2.txt")});
            QCOMPARE(d.Form().FileName->text(), QStringLiteral("урок2.txt"));
            d.Form().BitBtn1->click();
        });
        QCOMPARE(f.restarts, 1);
        QVERIFY(f.prompter.messages.empty());
        std::string stored;
        f.folder.Db().Query("SELECT sfname FROM sounds WHERE ididnt=2;",
                            [&stored](int, char** v, char**) { stored = v[0] ? v[0] : ""; });
        // The stored file name is the cp1251 form of the name, not its UTF-8 bytes.
        QCOMPARE(stored, test::Cp("урок2.mp3"));
        QCOMPARE(f.Column(1), (QStringList{QStringLiteral("урок5"), QStringLiteral("урок2")}));
        // Once the older row is gone, the first sentence played belongs to the imported module.
        f.Exec("DELETE FROM sounds WHERE ididnt=1;");
        const test::FirstSentence first = test::PlayFirstSentence(f.folder);
        QVERIFY(first.waveBytes > 10000);
        QCOMPARE(first.pictures, 1);

        // The module is in the database now, so the normal listing is empty and only the full
        // listing names it, as already added.
        f.AddThrough([](TChooseModuleFrm& d) {
            QVERIFY(Lines(d).isEmpty());
            d.Form().BitBtn4->click();  // "Test2"
            QCOMPARE(Lines(d), (QStringList{QStringLiteral("урок2.txt"), QString::fromUtf8(kModuleAlreadyAdded)}));
        });
        // Refreshes the grid after the row deletion above, so row 0 is the imported module.
        f.page->OnShow();
        f.View()->setCurrentIndex(f.View()->model()->index(0, 0));
        f.prompter.answers = {MsgResult::No};
        f.Button("DelModuleBtn")->click();
        QCOMPARE(f.prompter.messages.back().text, QStringLiteral("Are you sure to del module 'урок2'?"));
    }

    // Return, Enter and Space on the current line mark or unmark its module as a double click
    // does; a held key acts once, and a single click never does, even where a click activates.
    void keysMarkAModuleAndASingleClickDoesNot() {
        PageFixture f;
        f.Exec("INSERT INTO sounds (isigns, icodes, sfname) values(1, 10001, 'one.mp3');");
        f.Exec("INSERT INTO sounds (isigns, icodes, sfname) values(1, 10002, 'two.mp3');");
        f.sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.sheet));
        f.page->OnShow();
        f.View()->setFocus();
        f.View()->setCurrentIndex(f.View()->model()->index(1, 0));
        // Starts at 1 to match the inserted isigns. Each key press flips it; the held, repeated
        // press that follows must leave it unchanged.
        long long mark = 1;
        for (const test::RowKey& key : test::kRowKeys) {
            test::PressRowKey(f.View(), key);
            mark = 1 - mark;
            QVERIFY2(f.Scalar("SELECT isigns FROM sounds WHERE ididnt=2;") == mark, key.name);
            QCOMPARE(f.Cell(1, 2), mark ? QStringLiteral("+") : QStringLiteral(" "));
            QCOMPARE(f.View()->currentIndex().row(), 1);
            test::PressRowKey(f.View(), key, true);
            QVERIFY2(f.Scalar("SELECT isigns FROM sounds WHERE ididnt=2;") == mark, key.name);
        }
        // A single click on row 0 makes it current but leaves its mark (ididnt 1) at 1.
        QCOMPARE(test::ClickOnceActivating(f.View(), f.View()->model()->index(0, 1)), 1);
        QCOMPARE(f.View()->currentIndex().row(), 0);
        QCOMPARE(f.Scalar("SELECT isigns FROM sounds WHERE ididnt=1;"), 1LL);
    }

    // A module named like HTML, an <img> whose source is a named pipe (a tab stands for the blank,
    // "%2F" for the slash a file name cannot hold): listed, chosen with the keyboard, imported,
    // shown and asked about letter for letter, and nothing opens the pipe.
    void aNameThatLooksLikeHtmlIsShownAsItIs() {
        PageFixture f;
        const std::string name = "<img\tsrc=\"Data%2Fz\">";
        const QString shown = QString::fromStdString(name);
        f.folder.AddFixtureModule(name);
        // The named pipe lies where the `<img>` source points. Opening a FIFO for reading waits
        // for a writer, so any attempt to load it as a picture would hang or show up in `watch`.
        QCOMPARE(mkfifo(f.folder.DataFile("z").c_str(), 0600), 0);
        const test::PipeWatch watch({f.folder.DataFile("z")});
        // The relative source resolves against the program folder while this object lives. Its
        // destructor restores the earlier directory, even when a check returns early.
        struct InFolder {  // where the <img> points, for this test only
            explicit InFolder(const std::string& dir) { QDir::setCurrent(QString::fromStdString(dir)); }
            ~InFolder() { QDir::setCurrent(before); }
            const QString before = QDir::currentPath();
        } inFolder(f.folder.Dir());
        f.sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.sheet));
        f.AddThrough([&](TChooseModuleFrm& d) {
            QCOMPARE(Lines(d), QStringList{shown + QStringLiteral(".txt")});
            QCOMPARE(d.Form().FileName->text(), shown + QStringLiteral(".txt"));
            // Plain text, so the label shows the name as it is and never reads it as markup.
            QCOMPARE(d.Form().FileName->textFormat(), Qt::PlainText);
            QTest::keyClick(d.Form().ListBox1, Qt::Key_Return);  // the list's Return is OK's
        });
        QCOMPARE(f.restarts, 1);
        QCOMPARE(f.Column(1), QStringList{shown});

        f.View()->setCurrentIndex(f.View()->model()->index(0, 0));
        f.prompter.answers = {MsgResult::No};
        f.Button("DelModuleBtn")->click();
        const QString question = QStringLiteral("Are you sure to del module '%1'?").arg(shown);
        QCOMPARE(f.prompter.messages.back().text, question);
        QCOMPARE(f.Scalar("SELECT count(*) FROM sounds;"), 1LL);
        // The box that asks it on a display shows the question as it is.
        const std::unique_ptr<QMessageBox> box =
            MakeMessageBox(question, f.prompter.messages.back().caption, MsgIcon::Question, MsgButtons::YesNo);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), question);
        for (const QLabel* l : box->findChildren<QLabel*>()) QCOMPARE(l->textFormat(), Qt::PlainText);
        box->hide();
        QVERIFY2(watch.Opened() == 0, "a label opened the named pipe");
    }

    void emptyFolderKeepsTheLastName() {
        PageFixture f;
        f.folder.AddFixtureModule("one");
        // A chooser built directly, so it can be shown twice around a database change.
        TChooseModuleFrm dialog(f.ctx);
        dialog.show();
        QCOMPARE(dialog.FileName(), std::string("one.txt"));
        dialog.hide();
        // "ONE.mp3" counts as "one" being added already, so the second showing lists nothing. The
        // name chosen last is still reported, and OK is disabled.
        f.Exec("INSERT INTO sounds (isigns, icodes, sfname) values(1, 10001, 'ONE.mp3');");
        dialog.show();
        QVERIFY(Lines(dialog).isEmpty());
        QVERIFY(!dialog.Form().BitBtn1->isEnabled());
        QCOMPARE(dialog.FileName(), std::string("one.txt"));
        QCOMPARE(dialog.size(), QSize(310, 316));
        dialog.hide();
    }

    // The chooser tells a module list it cannot read as the module list on the Setting page does.
    void unreadableModuleListIsToldAsEverywhere() {
        PageFixture f;
        f.folder.AddFixtureModule("one");
        // Without `sounds`, reading the module list fails. The chooser tells this once, with the
        // same caption and prefix as the Setting page, followed by the engine's error.
        f.Exec("DROP TABLE sounds;");
        TChooseModuleFrm dialog(f.ctx);
        dialog.show();
        QVERIFY(Lines(dialog).isEmpty());
        QCOMPARE(f.prompter.messages.size(), size_t{1});
        QCOMPARE(f.prompter.messages[0].caption, QStringLiteral("Lindquest"));
        const QString text = f.prompter.messages[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("The module list could not be read:\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("no such table")), qPrintable(text));
        dialog.hide();
    }
};

}  // namespace lq

// Builds the application and runs each private slot as a test. The moc include supplies the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(lq::ModulePanelTest)
#include "ModulePanelTest.moc"
