/*
 * Checks prompting when no box can be shown: QtPrompter without an application, or with an
 * offscreen one, writes each message as "caption: text" to standard error, answers an Ok box Ok
 * and a Yes/No question No. StderrPrompter writes control characters out but keeps line breaks,
 * and AppPrompter hands out a replaceable global prompter that returns to a StderrPrompter when
 * set to nullptr.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <string>

#include "platform/Prompter.h"
#include "ui/QtPrompter.h"

namespace lq {
namespace {

// Answers every message Yes and counts the calls, so a test can see that AppPrompter routed the
// call to it.
class CountingPrompter final : public Prompter {
public:
    MsgResult Show(const QString&, const QString&, MsgIcon, MsgButtons) override {
        ++calls;
        return MsgResult::Yes;
    }
    int calls = 0;
};

// Shows one Ok warning and then one Yes/No question, the two shapes whose fallback answers differ.
void ShowBoth(Prompter& p, MsgResult& first, MsgResult& second) {
    first = p.Show(QString::fromUtf8("Возможно программа 'Lindquest' уже запущена."), QStringLiteral("Ooops..."),
                   MsgIcon::Warning, MsgButtons::Ok);
    second = p.Show(QStringLiteral("Delete the module?"), QStringLiteral("What"), MsgIcon::Question,
                    MsgButtons::YesNo);
}

// Both messages in the order shown, each as "caption: text" on a line of its own.
const std::string kExpectedLines =
    "Ooops...: Возможно программа 'Lindquest' уже запущена.\nWhat: Delete the module?\n";

TEST(QtPrompter, WithoutAnApplicationItWritesToStandardError) {
    // Precondition: no application exists yet, so QtPrompter must fall back.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(HaveDisplay());
    QtPrompter prompter;
    MsgResult first{}, second{};
    testing::internal::CaptureStderr();
    ShowBoth(prompter, first, second);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, MsgResult::Ok);
    EXPECT_EQ(second, MsgResult::No) << "a question nobody saw is answered no";
    EXPECT_EQ(err, kExpectedLines);
}

TEST(StderrPrompter, WritesOutControlCharactersButKeepsLineBreaks) {
    StderrPrompter prompter;
    testing::internal::CaptureStderr();
    prompter.Show(QString::fromUtf8("Cannot read \x1b]0;owned\x07урок.txt:\nno such file\r"), QStringLiteral("Import"),
                  MsgIcon::Error, MsgButtons::Ok);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Import: Cannot read \\x1b]0;owned\\x07урок.txt:\nno such file\\r\n");
}

TEST(QtPrompter, AnOffscreenApplicationHasNoDisplay) {
    // The offscreen platform gives an application without a display, where a modal box would never
    // be seen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "test_platform";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    EXPECT_FALSE(HaveDisplay());
    QtPrompter prompter;
    MsgResult first{}, second{};
    testing::internal::CaptureStderr();
    ShowBoth(prompter, first, second);  // must not block in an invisible modal box
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, MsgResult::Ok);
    EXPECT_EQ(second, MsgResult::No);
    EXPECT_EQ(err, kExpectedLines);
}

TEST(AppPrompter, IsReplaceableAndRestorable) {
    // With nothing set, AppPrompter falls back to a StderrPrompter.
    EXPECT_NE(dynamic_cast<StderrPrompter*>(&AppPrompter()), nullptr) << "nothing set: standard error";
    CountingPrompter counting;
    SetAppPrompter(&counting);
    EXPECT_EQ(&AppPrompter(), &counting);
    EXPECT_EQ(AppPrompter().Show(QStringLiteral("t"), QStringLiteral("c"), MsgIcon::Question, MsgButtons::YesNo),
              MsgResult::Yes);
    EXPECT_EQ(counting.calls, 1);
    // Passing nullptr restores that fallback.
    SetAppPrompter(nullptr);
    EXPECT_NE(dynamic_cast<StderrPrompter*>(&AppPrompter()), nullptr);
}

}  // namespace
}  // namespace lq
