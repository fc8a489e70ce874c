/*
 * Finds the user's own folders by the XDG rules: the variable when it is absolute, else a folder
 * under the home folder taken from $HOME or the password database.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace lq {

std::string WithoutTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string UserFolder(const char* xdgVariable, const char* underHome) {
    if (const char* xdg = std::getenv(xdgVariable); xdg && *xdg == '/') return WithoutTrailingSlashes(xdg);
    const char* home = std::getenv("HOME");
    std::string h = (home && *home == '/') ? home : "";
    if (h.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') h = pw->pw_dir;
    }
    if (h.empty()) return {};
    // Trimmed before and after joining: HOME=/home/u/ with ".cache" gives /home/u/.cache.
    return WithoutTrailingSlashes(WithoutTrailingSlashes(h) + "/" + underHome);
}

}  // namespace lq
