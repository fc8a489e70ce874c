// Every window of the program walked widget by widget (offscreen): each label shows its text as
// plain text, so that a lesson module's text that looks like HTML is shown letter for letter, and
// each control a learner operates has a name that says what it does for a screen reader.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <vector>

#include "LearnTestSupport.h"
#include "core/AppState.h"
#include "platform/Cp1251.h"
#include "session/Session.h"
#include "tests/support/SoundPlayerFake.h"
#include "tests/support/TempDir.h"
#include "ui/GraphsPage.h"
#include "ui/LearnPage.h"
#include "ui/RecorderWidgets.h"
#include "ui/TChooseModuleFrm.h"
#include "ui/TComentFrm.h"
#include "ui/TImagesFrm.h"
#include "ui/TProgressFrm.h"
#include "ui/TRecFrm.h"
#include "ui/TTessarinMF.h"
#include "ui/TWlcmScrnFrm.h"
#include "ui/WorkPlace.h"
#include "ui_ChooseModuleFrm.h"
#include "ui_TabSheet1.h"

using namespace lq;

namespace {

// The program on a lesson database of one sentence: the main window with the windows the entry
// attaches to it, the recorder, and the progress and welcome windows.
struct Program {
    explicit Program(const test::Sentence& sentence) {
        qputenv("LINDQUEST_INI_DIR", QByteArray::fromStdString(dir.Path()));
        {
            test::LessonDb lessons(dir.File("QV_01.db"));
            lessons.AddModule();
            test::AddSentence(lessons, sentence);
        }
        env.ProgramDir = dir.Path();
        SessionServices ss;
        ss.soundBuilder = &builder;
        ss.startupPauseMs = 0;
        session = std::make_unique<Session>(env, "QV_01.db", ss);
        MainWindowServices ms;
        ms.player = &player;
        ms.welcomeWindow = false;
        window = std::make_unique<TTessarinMF>(*session, ms);
        comments = std::make_unique<TComentFrm>(window->Context());
        pictures = std::make_unique<TImagesFrm>(window->Context());
        chooser = std::make_unique<TChooseModuleFrm>(window->Context());
        window->AttachCommentsWindow(*comments);
        window->AttachPicturesWindow(*pictures);
        window->AttachModuleChooser(*chooser);
        window->show();
    }
    ~Program() {
        chooser.reset();
        pictures.reset();
        comments.reset();
        window.reset();
        session.reset();
    }
    std::vector<QWidget*> Windows() {
        return {window.get(), comments.get(), pictures.get(), chooser.get(), &window->Recorder(),
                progress.Create(), &welcome};
    }

    test::TempDir dir;
    test::TaggingBuilder builder;
    FakeSoundPlayer player;
    ProgramEnv env;
    std::unique_ptr<Session> session;
    std::unique_ptr<TTessarinMF> window;
    std::unique_ptr<TComentFrm> comments;
    std::unique_ptr<TImagesFrm> pictures;
    std::unique_ptr<TChooseModuleFrm> chooser;
    ProgressWindow progress;
    TWlcmScrnFrm welcome;
};

QString Where(const QWidget* w) {
    return w->window()->objectName() + QLatin1Char('/') + w->objectName() + QLatin1String(" (") +
           QLatin1String(w->metaObject()->className()) + QLatin1Char(')');
}

// A control the learner operates: one that takes the keyboard, is clicked, or is one of the
// program's own drawn widgets that answer the mouse.
bool Operable(const QWidget* w) {
    if (w->objectName().startsWith(QLatin1String("qt_"))) return false;  // Qt's own parts of a widget
    if (qobject_cast<const QTabBar*>(w->parentWidget())) return false;    // the tab bar's scroll buttons
    if (qobject_cast<const QAbstractItemView*>(w->parentWidget())) return false;  // a view's corner button
    if (w->focusProxy()) return false;  // its proxy (a tab widget's bar) is walked
    return w->focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const WorkPlace*>(w) || qobject_cast<const GraphCanvas*>(w) ||
           qobject_cast<const WaveView*>(w) || qobject_cast<const KnobImage*>(w) ||
           qobject_cast<const SplitterBar*>(w);
}

// A caption that says what the control does: a word of three letters or more, or "OK"; not a
// glyph ("▶"), a letter ("R") or two ("SA").
bool SaysWhatItDoes(const QString& caption) {
    int letters = 0;
    for (const QChar c : caption) letters += c.isLetter() ? 1 : 0;
    return letters >= 3 || caption == QLatin1String("OK");
}

// The names a screen reader says for `w` (for a tab bar, those of its tabs). On Linux Qt gives a
// combo box its current item as its name; what it is for is then its description.
QStringList SpokenNames(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface) return {QString()};
    if (qobject_cast<const QComboBox*>(w)) return {iface->text(QAccessible::Description)};
    if (qobject_cast<const QTabBar*>(w)) {
        QStringList tabs;
        for (int i = 0; i < iface->childCount(); ++i) tabs << iface->child(i)->text(QAccessible::Name);
        return tabs;
    }
    return {iface->text(QAccessible::Name)};
}

// A name borrowed from the group box the control sits in says nothing of the control itself.
bool IsAGroupTitle(const QWidget* w, const QString& name) {
    for (const QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (const auto* group = qobject_cast<const QGroupBox*>(up); group && group->title() == name) return true;
    return false;
}

}  // namespace

class WindowWalkTest : public QObject {
    Q_OBJECT

private slots:
    void everyLabelShowsPlainText();
    void everyControlHasASpokenName();
    void aSentenceThatLooksLikeHtmlIsShownAsItIs();
    void keyboardWalksThePages();
};

void WindowWalkTest::everyLabelShowsPlainText() {
    Program p({"one two"});
    int labels = 0;
    QStringList rich;
    for (QWidget* window : p.Windows()) {
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            ++labels;
            if (label->textFormat() != Qt::PlainText) rich << Where(label);
        }
    }
    QVERIFY2(rich.isEmpty(), qPrintable(rich.join(QLatin1String(", "))));
    QVERIFY(labels >= 20);
}

void WindowWalkTest::everyControlHasASpokenName() {
    Program p({"one two"});
    int controls = 0;
    QStringList unnamed;
    for (QWidget* window : p.Windows()) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!Operable(w)) continue;
            ++controls;
            for (const QString& name : SpokenNames(w))
                if (!SaysWhatItDoes(name) || IsAGroupTitle(w, name))
                    unnamed << Where(w) + QLatin1String(": \"") + name + QLatin1Char('"');
        }
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1String("\n"))));
    QVERIFY(controls >= 60);
    // What is drawn stays: the buttons keep their captions.
    Ui::TabSheet1& learn = p.window->Learn().Form();
    QCOMPARE(learn.SpeedButton3->text(), QStringLiteral("R"));
    QCOMPARE(learn.SoundLoopBtn->text(), QStringLiteral("♪"));
}

void WindowWalkTest::aSentenceThatLooksLikeHtmlIsShownAsItIs() {
    test::Sentence s{"one two"};
    s.strbef = "<b>x</b> and <i>y</i>";
    s.straft = "<img src=\"Data/none\">";
    Program p(s);
    p.window->Context().settings->ShowNxtSnt = 1;
    p.window->Learn().PrepareCurrentItem();
    Ui::TabSheet1& learn = p.window->Learn().Form();
    QCOMPARE(learn.BeforeText->text(), QStringLiteral("<b>x</b> and <i>y</i>"));
    QCOMPARE(learn.BeforeText->textFormat(), Qt::PlainText);
    QCOMPARE(learn.AfterText->text(), QStringLiteral("<img src=\"Data/none\">"));
    QCOMPARE(learn.AfterText->textFormat(), Qt::PlainText);
}

// Ctrl+Tab goes on to the next page from whatever control a page gives the keyboard (a grid
// does not take it for a move between its cells), and Tab goes on to the next control from the
// Edit page's text boxes (typing no tab into the sentence) and from the grids.
void WindowWalkTest::keyboardWalksThePages() {
    Program p({"one two"});
    QTabWidget* pages = p.window->findChild<QTabWidget*>(QStringLiteral("Pages"));
    p.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.window.get()));
    QStringList walked;
    for (int k = 0; k < pages->count(); ++k) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        walked << pages->tabText(pages->currentIndex());
        QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
    }
    QCOMPARE(walked, (QStringList{"Learn", "Edit", "List", "Graphs", "Setting", "Statistics", "About"}));
    QCOMPARE(pages->currentIndex(), 0);

    const std::pair<const char*, const char*> steps[] = {{"BeforeTxt", "LearnTxt"},  {"LearnTxt", "AfterTxt"},
                                                         {"AfterTxt", "ListBox1"},   {"ModulList", "SpeedButton6"},
                                                         {"WordsList", nullptr},     {"DrawGrid1", nullptr}};
    for (const auto& [from, to] : steps) {
        auto* w = p.window->findChild<QWidget*>(QLatin1String(from));
        QVERIFY2(w, from);
        QWidget* page = w;
        while (page && pages->indexOf(page) < 0) page = page->parentWidget();
        pages->setCurrentWidget(page);
        w->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY2(next && next != w, from);
        if (to) QCOMPARE(next->objectName(), QLatin1String(to));
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) QVERIFY2(!memo->toPlainText().contains(QLatin1Char('\t')), from);
    }
}

QTEST_MAIN(WindowWalkTest)
#include "WindowWalkTest.moc"
