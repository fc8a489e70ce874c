/*
 * Checks that each area's logging category carries its expected name, that Qt filter rules switch
 * the areas one by one, that a failed sound playback warns under the platform area, and that
 * EscapeControls and InstallLogEscaping write control characters out. The LogCategories fixture
 * installs Record as Qt's message handler, so every message logged during a case lands in g_logged
 * for the case to inspect. TearDown puts back the handler that was there before and empties the
 * filter rules, so neither leaks into the next case.
 */
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Log.h"
#include "core/Log.h"
#include "learn/Log.h"
#include "modules/Log.h"
#include "pages/Log.h"
#include "platform/Log.h"
#include "platform/SoundPlayer.h"
#include "recorder/Log.h"
#include "session/Log.h"
#include "sound/Log.h"
#include "ui/Log.h"

namespace lq {
namespace {

// One captured message: its Qt level, its category name and its text as a UTF-8 std::string, so
// cases can compare with plain string literals.
struct Logged {
    QtMsgType type;
    std::string category;
    std::string text;
};
// Shared by Record and every case; SetUp empties it, and loops that log several rounds clear it
// again between rounds.
std::vector<Logged> g_logged;

void Record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Messages logged without a category have a null context.category, which is stored as an empty
    // string rather than dereferenced.
    g_logged.push_back({type, context.category ? context.category : "", text.toStdString()});
}

// Catches what is logged meanwhile; the rules set by a case are dropped at the end.
class LogCategories : public ::testing::Test {
protected:
    void SetUp() override {
        g_logged.clear();
        // qInstallMessageHandler returns the handler it replaces; it is kept so TearDown can
        // reinstate exactly that one.
        previous_ = qInstallMessageHandler(Record);
    }
    void TearDown() override {
        qInstallMessageHandler(previous_);
        // An empty rule string removes the rules a case set, so the next case starts with every
        // level enabled.
        QLoggingCategory::setFilterRules(QString());
    }

private:
    QtMessageHandler previous_ = nullptr;
};

// A mono 16-bit WAVE image of `samples` silent samples at 11025 Hz.
std::vector<uint8_t> SilentWave(uint32_t samples) {
    std::vector<uint8_t> w;
    // Appends exactly four characters of a chunk tag, without the terminating NUL.
    const auto text = [&w](const char* t) { w.insert(w.end(), t, t + 4); };
    const auto number = [&w](uint32_t v, int bytes) {
        // Writes v little-endian, lowest byte first: 11025 (0x2B11) with four bytes gives 0x11,
        // 0x2B, 0x00, 0x00.
        for (int i = 0; i < bytes; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    text("RIFF");
    // The RIFF size counts everything after this field: the remaining 36 header bytes plus the
    // data, so 100 samples give 36 + 200 = 236.
    number(36 + samples * 2, 4);
    text("WAVE");
    text("fmt ");
    // Length of the fmt chunk body that follows: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
    number(16, 4);
    number(1, 2);          // PCM
    number(1, 2);          // mono
    number(11025, 4);
    number(11025 * 2, 4);  // bytes a second
    // Block alignment: one channel of two bytes per frame.
    number(2, 2);
    number(16, 2);
    text("data");
    number(samples * 2, 4);
    // Zero-valued 16-bit samples, two bytes each.
    w.resize(w.size() + samples * 2, 0);
    return w;
}

using CategoryFunction = const QLoggingCategory& (*)();
struct Area {
    CategoryFunction category;
    const char* name;
};
// Pairs each area's category function with the name it must report; the cases below walk all of
// them.
const Area kAreas[] = {
    {lcPlatform, "lq.platform"}, {lcCore, "lq.core"},       {lcLearn, "lq.learn"},
    {lcPages, "lq.pages"},       {lcSound, "lq.sound"},     {lcModules, "lq.modules"},
    {lcRecorder, "lq.recorder"}, {lcSession, "lq.session"}, {lcUi, "lq.ui"},
    {lcApp, "lq.app"},
};

TEST_F(LogCategories, EachAreaIsTurnedOnAndOffByItsOwnRule) {
    for (const Area& area : kAreas) {
        SCOPED_TRACE(area.name);
        EXPECT_STREQ(area.category().categoryName(), area.name);
        // Every level is on until a rule says otherwise.
        EXPECT_TRUE(area.category().isDebugEnabled());
        EXPECT_TRUE(area.category().isWarningEnabled());
    }
    for (const Area& on : kAreas) {
        SCOPED_TRACE(on.name);
        // In Qt's filter rules a later line takes precedence, so the general debug=false is
        // overridden for the one area named on the second line.
        QLoggingCategory::setFilterRules(QStringLiteral("lq.*.debug=false\n%1.debug=true").arg(QLatin1String(on.name)));
        g_logged.clear();
        for (const Area& area : kAreas) qCDebug(area.category, "line of %s", area.name);
        // Every area logged one debug line, but only the area switched back on may have reached
        // the handler.
        ASSERT_EQ(g_logged.size(), 1u);
        EXPECT_EQ(g_logged[0].category, on.name);
        EXPECT_EQ(g_logged[0].text, std::string("line of ") + on.name);
    }
}

TEST_F(LogCategories, TheSoundOutputsWarningGoesUnderThePlatformArea) {
    // The player cannot open audio through a driver that does not exist, so Play fails and has to
    // warn.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const std::vector<uint8_t> wave = SilentWave(100);
    {
        // The inner braces end the player's lifetime before the log is inspected, so anything it
        // logs on destruction is counted as well.
        SdlSoundPlayer player;
        EXPECT_FALSE(player.Play(wave.data(), wave.size()));
    }
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0].type, QtWarningMsg);
    EXPECT_EQ(g_logged[0].category, "lq.platform");
    // rfind with position 0 tests only whether the text starts with the prefix.
    EXPECT_EQ(g_logged[0].text.rfind("Sound: cannot play (", 0), 0u) << g_logged[0].text;

    // Turning off the warning level of lq.platform alone must silence that same failure.
    QLoggingCategory::setFilterRules(QStringLiteral("lq.platform.warning=false"));
    g_logged.clear();
    {
        SdlSoundPlayer player;
        EXPECT_FALSE(player.Play(wave.data(), wave.size()));
    }
    // Sets a driver name other than the failing one so later tests in this process do not inherit
    // it.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(g_logged.empty());
}

TEST(EscapeControls, WritesOutControlCharactersAndKeepsText) {
    struct Case {
        const char* text;  // UTF-8
        const char* escaped;
        const char* linesKept;
    };
    // escaped is the result with the default line-break handling; linesKept is the result with
    // LineBreaks::Keep, which keeps \n but still writes \r out. Tabs and non-ASCII letters stay as
    // they are. The UTF-8 pair c2 9b is the C1 control U+009B and becomes \x9b, while c2 a0
    // (no-break space) is kept. The literal is split after \x9b so that the hex escape cannot
    // swallow the following "1".
    const Case cases[] = {
        {"plain.txt", "plain.txt", "plain.txt"},
        {"Урок 1\tчасть.txt", "Урок 1\tчасть.txt", "Урок 1\tчасть.txt"},
        {"\x1b]0;owned\x07x.txt", "\\x1b]0;owned\\x07x.txt", "\\x1b]0;owned\\x07x.txt"},
        {"red\x1b[31mЖ", "red\\x1b[31mЖ", "red\\x1b[31mЖ"},
        {"two\nlines\r", "two\\nlines\\r", "two\nlines\\r"},
        {"del\x7f nul", "del\\x7f nul", "del\\x7f nul"},
        {"csi\xc2\x9b" "1m \xc2\xa0nbsp", "csi\\x9b" "1m \xc2\xa0nbsp", "csi\\x9b" "1m \xc2\xa0nbsp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EscapeControls(QString::fromUtf8(c.text)).toStdString(), c.escaped);
        EXPECT_EQ(EscapeControls(QString::fromUtf8(c.text), LineBreaks::Keep).toStdString(), c.linesKept);
    }
    // NUL is built as a QChar because a C string would end at it.
    EXPECT_EQ(EscapeControls(QString(QChar(0))).toStdString(), "\\x00");
}

// Every message, in every area and Qt's own, reaches the handler installed before with its
// control characters written out: a module's file name cannot steer the terminal.
TEST_F(LogCategories, EveryLineHasItsControlCharactersWrittenOut) {
    // InstallLogEscaping returns the handler it wraps, which here must be the fixture's Record.
    const QtMessageHandler recorder = InstallLogEscaping();
    EXPECT_EQ(recorder, &Record);
    const std::string name = "Data/\x1b]0;owned\x07урок.ims";
    for (const Area& area : kAreas) qCDebug(area.category, "picture %d of %s not shown: %s", 2, name.c_str(), "bad");
    qWarning("Qt: %s", name.c_str());
    // Reinstalls Record directly so the escaping wrapper is gone before the assertions run.
    qInstallMessageHandler(recorder);
    // One line per area plus Qt's own uncategorised qWarning.
    ASSERT_EQ(g_logged.size(), std::size(kAreas) + 1);
    for (const Logged& l : g_logged) {
        SCOPED_TRACE(l.category);
        EXPECT_NE(l.text.find("Data/\\x1b]0;owned\\x07урок.ims"), std::string::npos) << l.text;
        // No raw escape byte may survive anywhere in the line.
        EXPECT_EQ(l.text.find('\x1b'), std::string::npos);
    }
}

}  // namespace
}  // namespace lq
