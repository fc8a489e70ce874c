// Fuzz target of the settings file (a hand-edited Tessarin.ini): loaded from a file, the options
// of section "Common" read, written back and read again, and a key set and read back. Checked:
// the file's bytes are the text; every option is within what the program takes; writing the
// options read and reading them again gives them again, and a second write changes no byte; a key
// written reads back as written (one line, blanks and one pair of quotes around it dropped) with
// a value cut to its buffer, and writing it leaves every other option as it was.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Settings.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "tests/fuzz/FuzzSupport.h"

using lq::fuzz::Require;

namespace {

struct Options {
    lq::CommonSettings s;
    int left = 0, top = 0;
    lq::WindowGeometry ims, cmn, rcd;
};

void Read(const lq::IniFile& ini, Options& o) {
    lq::ReadCommonSettings(ini, o.s, 1000, o.left, o.top);
    o.ims = lq::ReadWindowGeometry(ini, "Ims");
    o.cmn = lq::ReadWindowGeometry(ini, "Cmn");
    o.rcd = lq::ReadWindowGeometry(ini, "Rcd");
}

bool Same(const lq::WindowGeometry& a, const lq::WindowGeometry& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Height == b.Height && a.Width == b.Width;
}

bool Same(const Options& a, const Options& b) {
    return a.s.PlayDelay == b.s.PlayDelay && a.s.FirstSPos == b.s.FirstSPos && a.s.Translater == b.s.Translater &&
           a.s.DoInpWords == b.s.DoInpWords && a.s.InputAfter == b.s.InputAfter &&
           a.s.AddTimeSnd.load() == b.s.AddTimeSnd.load() && a.s.ShowNxtSnt == b.s.ShowNxtSnt &&
           a.s.DoAddInpWr == b.s.DoAddInpWr && a.left == b.left && a.top == b.top && Same(a.ims, b.ims) &&
           Same(a.cmn, b.cmn) && Same(a.rcd, b.rcd);
}

void Write(lq::IniFile& ini, const Options& o) {
    lq::WindowsToSave w;
    w.MainLeft = o.left;
    w.MainTop = o.top;
    w.Pictures = o.ims;
    w.Comments = o.cmn;
    w.Recorder = o.rcd;
    lq::WriteCommonSettings(ini, o.s, w);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The value a key written as `value` reads back as: its line ends as blanks, trimmed, and one
// pair of quotes around it dropped.
std::string ReadBack(std::string_view value) {
    std::string line(value);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    std::string_view v = Trim(line);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// A name that reads back as itself: one line, something but blanks, and as a key no "=" and not
// the start of a comment or a section header.
bool UsableName(std::string_view name, bool key) {
    if (name.find_first_of("\r\n") != std::string_view::npos) return false;
    const std::string_view t = Trim(name);
    if (!key) return true;
    return !t.empty() && t.find('=') == std::string_view::npos && t.front() != ';' && t.front() != '[';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = lq::fuzz::Bytes(data, size);
    lq::IniFile ini(lq::fuzz::WriteFile("Tessarin.ini", bytes));
    Require(ini.Load() && ini.Text() == bytes, "the file not loaded as it is");

    Options first;
    Read(ini, first);
    Require(first.s.InputAfter >= 1 && first.s.InputAfter <= lq::kMaxInputAfter, "InputAfter outside 1..1000");
    const float add = first.s.AddTimeSnd.load();
    Require(add >= 0.0f && add <= 3.0f, "AddTimeSnd outside 0..3");
    Require(first.s.Translater >= 0 && first.s.Translater <= 2 && (first.s.FirstSPos == 0 || first.s.FirstSPos == 1),
            "Translater or FirstSPos outside its choices");
    Require(std::isfinite(first.s.ScheduleExponent) && first.s.InputAfterFloat == static_cast<float>(first.s.InputAfter),
            "derived values that are no numbers");

    // What is read is written back as it reads again (AddTimeSnd to a tenth of a second), and a
    // second write changes nothing.
    Write(ini, first);
    Options second;
    Read(ini, second);
    const float rounded = second.s.AddTimeSnd.load();
    Require(std::fabs(rounded - add) <= 0.05f + 1e-6f, "AddTimeSnd written back far from it");
    second.s.AddTimeSnd = add;
    Require(Same(first, second), "options written back read otherwise");
    second.s.AddTimeSnd = rounded;
    Write(ini, second);
    const std::string written = ini.Text();
    Options third;
    Read(ini, third);
    Require(Same(second, third), "options written twice read otherwise");
    Write(ini, third);
    Require(ini.Text() == written, "writing the same options again changed the file");

    // A key of the input's own: the section from its first bytes, the key and value from the rest.
    const size_t cut = size / 3;
    const std::string section(bytes.substr(0, std::min<size_t>(cut, 12)));
    const std::string key(bytes.substr(cut, std::min<size_t>(cut, 12)));
    const std::string value(bytes.substr(2 * cut));
    if (UsableName(section, false) && UsableName(key, true)) {
        Options before;
        Read(ini, before);
        ini.SetString(section, key, value);
        const std::string expected = ReadBack(value);
        Require(ini.GetString(section, key, "default", expected.size() + 1) == expected, "a key written reads otherwise");
        Require(ini.GetString(section, key, "default", 4) == expected.substr(0, 3), "a value not cut to its buffer");
        if (lq::Cp1251Lower(Trim(section)) != "common") {
            Options after;
            Read(ini, after);
            Require(Same(before, after), "a key of another section changed the options");
        }
    }
    return 0;
}
