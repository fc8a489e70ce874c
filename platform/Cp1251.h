#pragma once
// Code page 1251 is the program's text encoding: every text in the core and in the
// database is a std::string of cp1251 bytes. QString appears only at widget edges,
// and these functions are the one place where the two meet.
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace lq {

// cp1251 bytes -> Unicode. Every byte maps to a character (0x98, undefined in cp1251, maps to U+FFFD).
QString FromCp1251(std::string_view bytes);

// Unicode -> cp1251 bytes; a character cp1251 cannot hold becomes `replacement`.
std::string ToCp1251(const QString& text, char replacement = '?');

// Lower-casing by the code page (A-Z, the Cyrillic capitals, and the other cp1251 letter pairs).
unsigned char Cp1251ToLower(unsigned char c);
std::string Cp1251Lower(std::string_view text);
void Cp1251LowerInPlace(char* text, size_t bytes);

// True when `bytes` holds a byte of 0x80 or above (anything but plain ASCII).
bool HasNonAscii(std::string_view bytes);

// True when `bytes` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// A name (of a file or a module) in the program's encoding. A name that is valid UTF-8, holds a
// non-ASCII character and has only characters cp1251 holds is converted: the file system's and
// the command line's names are UTF-8, and so are the module names earlier versions stored. Any
// other name is cp1251 already and comes back as it is (a cp1251 Cyrillic word is never valid
// UTF-8: its letters are all bytes 0xC0 and up).
std::string NameToCp1251(std::string_view name);

// A name in either encoding as a widget shows it: a valid UTF-8 name with a non-ASCII character
// as UTF-8 (an earlier version's stored name, a file's name, or one cp1251 cannot hold), any
// other as cp1251.
QString FromName(std::string_view name);

// UTF-8 bytes -> Unicode, a byte order mark at the start kept as the character U+FEFF it is
// (QString::fromUtf8 drops it).
QString FromUtf8(std::string_view bytes);

// cp1251 bytes -> UTF-8 bytes (the file system's spelling of a cp1251 name).
std::string Cp1251ToUtf8(std::string_view bytes);

// How the bytes of a text file are read:
// - Utf16: they start with a UTF-16 byte order mark (FF FE or FE FF);
// - NotText: a quarter or more of them are control codes other than tab, line ends, vertical tab
//   and form feed (UTF-16 without its mark, or no text at all);
// - Utf8: after a UTF-8 byte order mark (dropped) they are valid UTF-8 and there was a mark or a
//   non-ASCII character; or they are not valid UTF-8, but whole UTF-8 multi-byte characters
//   outnumber the bytes that belong to none (a UTF-8 file with a stray byte: in cp1251 text such
//   characters are rare, as a capital letter would have to be followed by "ё", "»" or the like);
// - Cp1251: anything else.
enum class TextEncoding { Cp1251, Utf8, Utf16, NotText };
TextEncoding DetectTextEncoding(std::string_view fileBytes);

// What converting a text file changed: at byte `at` of the converted text, either "?" stands for
// `original`, a UTF-8 character that cp1251 lacks, or (`kept`) the byte `original` of a file read
// as UTF-8 belonged to no UTF-8 character and was kept as the cp1251 character it is.
struct TextChange {
    size_t at = 0;
    std::string original;
    bool kept = false;
};

// The contents of a text file as cp1251: a file that DetectTextEncoding reads as UTF-8 is
// converted, any other is taken as cp1251 already. A leading UTF-8 byte order mark is dropped
// either way. Each change is added to `changes` when given.
std::string TextFileToCp1251(std::string_view fileBytes, std::vector<TextChange>* changes = nullptr);

}  // namespace lq
