#pragma once
// The user's own folders, as the XDG base-directory rules name them.
#include <string>

namespace lq {

// `$xdgVariable` when it names an absolute folder, else `underHome` inside the home folder ($HOME
// when absolute, else the password database's); "" when no home folder is known. Never ends in
// '/' (but for "/" itself).
std::string UserFolder(const char* xdgVariable, const char* underHome);

// `dir` without the '/' at its end (one or several; "/" stays).
std::string WithoutTrailingSlashes(std::string dir);

}  // namespace lq
