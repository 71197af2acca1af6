#pragma once
// The scope of a test machine's library (loaded with LD_PRELOAD): the paths
// under the folder that an environment variable names, or every path when
// it is unset or empty.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace machine {

// The path `path` names, relative to the folder `dirfd`, made absolute
// (its links are not followed: the name is what the program asked for).
inline std::string absolu(int dirfd, const char* path)
{
    if (!path)
        return std::string();
    if (path[0] == '/')
        return path;
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return path;
    } else {
        const std::string lien = "/proc/self/fd/" + std::to_string(dirfd);
        const ssize_t n = readlink(lien.c_str(), base, sizeof base - 1);
        if (n <= 0)
            return path;
        base[n] = '\0';
    }
    return std::string(base) + "/" + path;
}

// True when `absolute` lies under the folder the variable `variable` names
// (or that variable is unset or empty).
inline bool dansLaPortee(const char* variable, const std::string& absolute)
{
    const char* dossier = std::getenv(variable);
    if (!dossier || !*dossier)
        return true;
    std::string d(dossier);
    while (d.size() > 1 && d.back() == '/')
        d.pop_back();
    auto sous = [&](const std::string& racine) {
        return racine == "/" || absolute == racine
               || (absolute.size() > racine.size() && absolute.compare(0, racine.size(), racine) == 0
                   && absolute[racine.size()] == '/');
    };
    if (sous(d))
        return true;
    char reel[PATH_MAX];
    return realpath(d.c_str(), reel) && sous(reel);
}

// True when the open file `fd` lies under that folder.
inline bool fdDansLaPortee(const char* variable, int fd)
{
    const char* dossier = std::getenv(variable);
    if (!dossier || !*dossier)
        return true;
    char cible[PATH_MAX];
    const std::string lien = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(lien.c_str(), cible, sizeof cible - 1);
    if (n <= 0)
        return false;
    cible[n] = '\0';
    return dansLaPortee(variable, cible);
}

} // namespace machine
