// Fuzz target of a module's sentence or translation file as the import reads it: the encoding
// test, the conversion to code page 1251, the split into lines with the list of changed lines,
// and the report of those changes. Checked: a refused file has a reason and exactly the refused
// encodings; every line is trimmed, without line ends or NUL bytes; lines are counted as their
// line ends say; a changed line is listed once, in order, within the text, with what it lost
// (whole UTF-8 characters cp1251 lacks, each once) and what it kept (bytes of no UTF-8 character,
// each once); a valid UTF-8 file converts as Qt converts it; a text without changes round-trips
// through Unicode; the report names every changed line up to ten and counts the rest.
#include <QLoggingCategory>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "modules/ImportModule.h"
#include "modules/ModuleFiles.h"
#include "platform/Cp1251.h"
#include "tests/fuzz/FuzzSupport.h"

using lq::fuzz::Require;

namespace {

// The line count the line ends give: CR LF, LF and a lone CR each end one; a last line without
// one counts when anything follows the last line end.
size_t CountLines(std::string_view text) {
    size_t lines = 0, start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        ++lines;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines + (start < text.size() ? 1 : 0);
}

bool Contains(const QString& text, const QString& part) { return text.contains(part); }

// UTF-8 bytes as Qt reads them, a leading U+FEFF kept.
QString Decode(std::string_view utf8) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

QList<uint> Characters(const std::string& utf8) { return Decode(utf8).toUcs4(); }

void CheckChanges(const lq::ModuleText& text) {
    size_t previous = 0;
    for (const lq::LineChanges& c : text.changes) {
        Require(c.line > previous && c.line <= text.lines.size(), "a changed line out of order or beyond the text");
        previous = c.line;
        Require(!c.lost.empty() || !c.kept.empty(), "a changed line without a change");
        // What was lost: whole UTF-8 characters, none of them in cp1251, each once.
        Require(lq::IsValidUtf8(c.lost), "a lost character that is no UTF-8");
        const QList<uint> lostChars = Characters(c.lost);
        for (qsizetype i = 0; i < lostChars.size(); ++i) {
            const QString one = QStringView(QChar::fromUcs4(lostChars[i])).toString();
            Require(lq::ToCp1251(one, '\0') == std::string(1, '\0'), "a lost character that cp1251 holds");
            Require(std::count(lostChars.begin(), lostChars.end(), lostChars[i]) == 1, "a lost character listed twice");
        }
        // What was kept: bytes above ASCII (ASCII is always a UTF-8 character), each once.
        for (char k : c.kept) {
            Require(static_cast<unsigned char>(k) >= 0x80, "a kept byte in ASCII");
            Require(std::count(c.kept.begin(), c.kept.end(), k) == 1, "a kept byte listed twice");
        }
    }
}

void CheckReport(const lq::ModuleText& text) {
    const QString report = lq::ChangedTextsText({{"Data/f.txt", &text}});
    if (text.changes.empty()) {
        Require(report.isEmpty(), "a report without changes");
        return;
    }
    const qsizetype shown = std::min<qsizetype>(10, static_cast<qsizetype>(text.changes.size()));
    Require(report.count(QLatin1Char('\n')) == shown + (text.changes.size() > 10 ? 1 : 0),
            "a report of another number of lines");
    for (qsizetype i = 0; i < shown; ++i) {
        const lq::LineChanges& c = text.changes[static_cast<size_t>(i)];
        Require(Contains(report, QStringLiteral("\nData/f.txt, line %1: ").arg(c.line)), "a changed line not reported");
        for (const uint u : Characters(c.lost)) {
            const QString code =
                QStringLiteral("(U+%1)").arg(QString::number(u, 16).toUpper().rightJustified(4, QLatin1Char('0')));
            Require(Contains(report, code), "a lost character not reported");
        }
        for (const char k : c.kept) {
            const QString hex = QString::number(static_cast<unsigned char>(k), 16).toUpper();
            Require(Contains(report, hex), "a kept byte not reported");
        }
    }
    if (text.changes.size() > 10)
        Require(Contains(report, QStringLiteral("... and %1 more lines").arg(text.changes.size() - 10)),
                "the lines beyond ten not counted");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QLoggingCategory::setFilterRules(QStringLiteral("lq.*=false"));  // the report's lines go to the log too
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = lq::fuzz::Bytes(data, size);
    const lq::TextEncoding encoding = lq::DetectTextEncoding(bytes);
    const std::string reason = lq::NotModuleTextReason(bytes);
    const bool refused = encoding == lq::TextEncoding::Utf16 || encoding == lq::TextEncoding::NotText;
    Require(reason.empty() != refused, "a refusal without a reason, or a reason without a refusal");
    if (refused) return 0;

    const lq::ModuleText text = lq::ReadModuleText(bytes);
    std::string withoutNul(bytes);
    std::replace(withoutNul.begin(), withoutNul.end(), '\0', ' ');
    const std::string converted = lq::TextFileToCp1251(withoutNul);
    Require(text.lines.size() == CountLines(converted), "another number of lines than line ends");
    for (const std::string& line : text.lines) {
        Require(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos, "a line end or NUL in a line");
        Require(line.empty() || (static_cast<unsigned char>(line.front()) > 32 &&
                                 static_cast<unsigned char>(line.back()) > 32),
                "a line not trimmed");
        const std::string stored = lq::StoredSentenceText(line);
        Require(stored.find('\'') == std::string::npos && stored.size() <= 3 * line.size(), "a stored text with \"'\"");
    }
    CheckChanges(text);
    CheckReport(text);

    const bool mark = bytes.substr(0, 3) == "\xEF\xBB\xBF";
    const std::string_view body = mark ? bytes.substr(3) : bytes;
    if (encoding == lq::TextEncoding::Utf8 && lq::IsValidUtf8(body)) {
        // A valid UTF-8 file: converted as Qt converts it, nothing kept.
        const QString unicode = Decode(std::string_view(withoutNul).substr(mark ? 3 : 0));
        Require(converted == lq::ToCp1251(unicode), "a UTF-8 file converted otherwise than by Qt");
        for (const lq::LineChanges& c : text.changes) Require(c.kept.empty(), "a byte kept from valid UTF-8");
    } else if (encoding == lq::TextEncoding::Cp1251) {
        Require(converted == std::string_view(withoutNul).substr(mark ? 3 : 0), "a code page 1251 file changed");
        Require(text.changes.empty(), "a code page 1251 file with changes");
    }
    if (text.changes.empty()) {
        // Nothing changed: every line is the same bytes through Unicode, but for the one byte
        // cp1251 does not assign.
        for (const std::string& line : text.lines) {
            if (line.find('\x98') != std::string::npos) continue;
            Require(lq::ToCp1251(lq::FromCp1251(line)) == line, "a line that does not survive Unicode");
        }
    }

    // The bytes as a module's name (a downloaded module's file name is outside bytes too).
    const std::string name = lq::NameToCp1251(bytes);
    if (name != bytes) Require(lq::Cp1251ToUtf8(name) == bytes, "a name converted to something else");
    const std::optional<lq::ModuleNames> names = lq::ModuleNames::FromTextName(std::string(bytes));
    if (names) {
        Require(names->text == bytes && names->sound.size() == size && names->index.size() == size &&
                    names->translation.size() == size && names->text.find_first_of("/\\") == std::string::npos,
                "module names of another length or with a folder");
    }
    return 0;
}
