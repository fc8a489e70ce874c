// Message boxes on a real X display: the test starts a private Xvfb server and answers each box
// through its buttons. Skipped when Xvfb or Qt's X11 platform is not available.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Prompter.h"
#include "ui/QtPrompter.h"

// The current environment, passed to posix_spawn so Xvfb sees the same PATH and variables as the
// test.
extern char** environ;

namespace lq {
namespace {

// Splits PATH on ':' and returns the first entry holding an executable file of that name, or an
// empty string; without PATH it searches "/usr/bin:/bin".
std::string FindInPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t pos = 0;
    // Using <= lets a trailing empty entry be tried: for "a:" the last candidate is "/program".
    while (pos <= dirs.size()) {
        size_t end = dirs.find(':', pos);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(pos, end - pos) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        // After the last entry pos becomes size + 1, which ends the loop.
        pos = end + 1;
    }
    return {};
}

class PrompterOnDisplay : public ::testing::Test {
protected:
    // Any failure only records skipWhy_ and returns; SetUp then skips each test in the suite
    // instead of failing it.
    static void SetUpTestSuite() {
        const std::string xvfb = FindInPath("Xvfb");
        if (xvfb.empty()) {
            skipWhy_ = "no Xvfb";
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            skipWhy_ = "no pipe";
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        // -displayfd makes Xvfb choose a free display itself and write its number to the given
        // descriptor; -nolisten tcp keeps it to local connections.
        std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "800x600x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child needs only the write end, which pipe() leaves open across exec; its copy of
        // the read end is closed.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        // Xvfb's standard error goes to /dev/null so its messages do not mix with the test output.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawn(&xvfbPid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end so that, if Xvfb exits without writing, read returns end
        // of file instead of waiting.
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            xvfbPid_ = -1;
            skipWhy_ = "Xvfb did not start";
            return;
        }
        // Xvfb writes the display number it took once it accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // Reads one character at a time until a newline, end of file, a read error or 10 s without
        // data; "1\n" gives "1", so DISPLAY becomes ":1".
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            skipWhy_ = "Xvfb gave no display";
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");  // offscreen only when Qt cannot use X11
        // Static because QApplication keeps referring to argc and argv for as long as it exists.
        static int argc = 1;
        static char name[] = "test_platform_display";
        static char* qtArgv[] = {name, nullptr};
        app_ = new QApplication(argc, qtArgv);
        // If the offscreen fallback was taken the application still exists, but every test is
        // skipped.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) skipWhy_ = "Qt has no X11 platform here";
    }

    // The application is deleted before its X server is stopped; waitpid then reaps Xvfb so no
    // zombie remains.
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
        if (xvfbPid_ > 0) {
            kill(xvfbPid_, SIGTERM);
            waitpid(xvfbPid_, nullptr, 0);
            xvfbPid_ = -1;
        }
    }

    // Skips here rather than in SetUpTestSuite so that every test reports why it was skipped.
    void SetUp() override {
        if (!skipWhy_.empty()) GTEST_SKIP() << skipWhy_;
    }

    // What the poller read off the first box it found; shown guards against a second capture.
    struct SeenBox {
        bool shown = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString caption, text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        Qt::TextFormat format = Qt::AutoText;
    };

    // Shows one message and presses `press` in the box once it is up.
    static MsgResult ShowAndPress(MsgIcon icon, MsgButtons buttons, QMessageBox::StandardButton press, SeenBox& seen,
                                  const QString& text = QString::fromUtf8("Возможно программа 'Lindquest' уже запущена.")) {
        QTimer poller;
        // Show blocks inside the box's own modal event loop, and timers still fire there, so this
        // lambda can inspect and press the box while it is open.
        QObject::connect(&poller, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Runs every 10 ms, but only the first box is recorded and clicked.
            if (!box || seen.shown) return;
            seen.shown = true;
            seen.icon = box->icon();
            seen.caption = box->windowTitle();
            seen.text = box->text();
            seen.format = box->textFormat();
            seen.buttons = box->standardButtons();
            if (QAbstractButton* def = box->defaultButton()) seen.defaultButton = box->standardButton(def);
            // If the box lacks the requested button nothing is clicked, and the guard timer closes
            // it after 10 s.
            if (QAbstractButton* b = box->button(press)) b->click();
        });
        poller.start(10);
        QTimer guard;  // a box nobody could answer must not hang the suite
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        });
        guard.start(10000);
        // Returns only after the box has been answered, by the poller's click or by the guard
        // closing it.
        return QtPrompter().Show(text, QStringLiteral("Ooops..."), icon, buttons);
    }

    static inline QApplication* app_ = nullptr;
    static inline pid_t xvfbPid_ = -1;
    static inline std::string skipWhy_;
};

// With the xcb platform on a running Xvfb, HaveDisplay must report a display.
TEST_F(PrompterOnDisplay, HasADisplay) { EXPECT_TRUE(HaveDisplay()); }

TEST_F(PrompterOnDisplay, AWarningBoxWithOk) {
    SeenBox seen;
    EXPECT_EQ(ShowAndPress(MsgIcon::Warning, MsgButtons::Ok, QMessageBox::Ok, seen), MsgResult::Ok);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.caption, QStringLiteral("Ooops..."));
    EXPECT_EQ(seen.text, QString::fromUtf8("Возможно программа 'Lindquest' уже запущена."));
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST_F(PrompterOnDisplay, IconsByKind) {
    // The prompter's own icon kinds and the QMessageBox icon each must produce; Error maps to
    // Critical.
    const std::pair<MsgIcon, QMessageBox::Icon> kinds[] = {{MsgIcon::Information, QMessageBox::Information},
                                                           {MsgIcon::Error, QMessageBox::Critical},
                                                           {MsgIcon::Question, QMessageBox::Question},
                                                           {MsgIcon::None, QMessageBox::NoIcon}};
    for (const auto& [ours, qt] : kinds) {
        SeenBox seen;
        EXPECT_EQ(ShowAndPress(ours, MsgButtons::Ok, QMessageBox::Ok, seen), MsgResult::Ok);
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.icon, qt);
    }
}

TEST_F(PrompterOnDisplay, AQuestionAnsweredYesOrNo) {
    SeenBox yes;
    EXPECT_EQ(ShowAndPress(MsgIcon::Question, MsgButtons::YesNo, QMessageBox::Yes, yes), MsgResult::Yes);
    EXPECT_EQ(yes.buttons, QMessageBox::Yes | QMessageBox::No);
    // For a Yes/No question, Yes is the button Enter would press.
    EXPECT_EQ(yes.defaultButton, QMessageBox::Yes);
    SeenBox no;
    EXPECT_EQ(ShowAndPress(MsgIcon::Question, MsgButtons::YesNo, QMessageBox::No, no), MsgResult::No);
    EXPECT_TRUE(no.shown);
}

TEST_F(PrompterOnDisplay, TextThatLooksLikeHtmlIsShownAsItIs) {
    const QString question = QStringLiteral("Are you sure to del module '<b>x</b> and <i>y</i>'?");
    SeenBox seen;
    EXPECT_EQ(ShowAndPress(MsgIcon::Question, MsgButtons::YesNo, QMessageBox::No, seen, question), MsgResult::No);
    // Tags in the text must not be rendered: the box is set to plain text and holds the string
    // unchanged.
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, question);
}

TEST_F(PrompterOnDisplay, AnotherThreadNeverOpensABox) {
    // Starts at Yes so the check below shows Show really returned No.
    MsgResult result = MsgResult::Yes;
    testing::internal::CaptureStderr();
    std::thread worker([&] {
        // Called off the GUI thread, Show opens no box: it writes "caption: text" to standard
        // error and answers the question No.
        result = QtPrompter().Show(QStringLiteral("from a worker"), QStringLiteral("What"), MsgIcon::Question,
                                   MsgButtons::YesNo);
    });
    worker.join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "What: from a worker\n");
    EXPECT_EQ(result, MsgResult::No);
}

}  // namespace
}  // namespace lq
