// A folder without hard links and without the renames that never replace a
// file or swap two names (a FUSE cloud-drive mount, a VirtualBox shared
// folder), for the tests: loaded with LD_PRELOAD, it makes link() and
// linkat() fail with EPERM, renameat2() with any flag fail with EINVAL, and
// an unnamed file (O_TMPFILE, which only a link could name) fail with
// EOPNOTSUPP, as those file systems do, for the paths under the folder that
// BRIVALIN_SANS_LIENS names (every path when it is unset or empty).

#include "Portee.h"

#include <cstdarg>
#include <dlfcn.h>

namespace {

constexpr const char* kVariable = "BRIVALIN_SANS_LIENS";

template <typename F>
F reel(const char* nom)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nom));
}

bool refuse(int dir1, const char* p1, int dir2, const char* p2)
{
    return machine::dansLaPortee(kVariable, machine::absolu(dir1, p1))
           || machine::dansLaPortee(kVariable, machine::absolu(dir2, p2));
}

} // namespace

extern "C" int link(const char* de, const char* vers)
{
    if (refuse(AT_FDCWD, de, AT_FDCWD, vers)) {
        errno = EPERM;
        return -1;
    }
    static const auto f = reel<int (*)(const char*, const char*)>("link");
    return f(de, vers);
}

extern "C" int linkat(int dir1, const char* de, int dir2, const char* vers, int drapeaux)
{
    if (refuse(dir1, de, dir2, vers)) {
        errno = EPERM;
        return -1;
    }
    static const auto f = reel<int (*)(int, const char*, int, const char*, int)>("linkat");
    return f(dir1, de, dir2, vers, drapeaux);
}

extern "C" int renameat2(int dir1, const char* de, int dir2, const char* vers, unsigned int drapeaux)
{
    if (drapeaux != 0 && refuse(dir1, de, dir2, vers)) {
        errno = EINVAL;
        return -1;
    }
    static const auto f = reel<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return f(dir1, de, dir2, vers, drapeaux);
}

namespace {

// An open of `flags` in scope that asks for an unnamed file: refused.
bool refuseSansNom(int dir, const char* chemin, int drapeaux)
{
    return (drapeaux & O_TMPFILE) == O_TMPFILE && machine::dansLaPortee(kVariable, machine::absolu(dir, chemin));
}

template <typename F>
int ouvrir(const char* nom, int dir, const char* chemin, int drapeaux, mode_t mode, bool avecDossier)
{
    if (refuseSansNom(dir, chemin, drapeaux)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (avecDossier) {
        return reinterpret_cast<int (*)(int, const char*, int, ...)>(dlsym(RTLD_NEXT, nom))(dir, chemin, drapeaux,
                                                                                           mode);
    }
    return reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, nom))(chemin, drapeaux, mode);
}

mode_t modeDe(int drapeaux, va_list ap)
{
    return (drapeaux & O_CREAT) || (drapeaux & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(ap, int)) : 0;
}

} // namespace

extern "C" int open(const char* chemin, int drapeaux, ...)
{
    va_list ap;
    va_start(ap, drapeaux);
    const mode_t mode = modeDe(drapeaux, ap);
    va_end(ap);
    return ouvrir<void>("open", AT_FDCWD, chemin, drapeaux, mode, false);
}

extern "C" int open64(const char* chemin, int drapeaux, ...)
{
    va_list ap;
    va_start(ap, drapeaux);
    const mode_t mode = modeDe(drapeaux, ap);
    va_end(ap);
    return ouvrir<void>("open64", AT_FDCWD, chemin, drapeaux, mode, false);
}

extern "C" int openat(int dir, const char* chemin, int drapeaux, ...)
{
    va_list ap;
    va_start(ap, drapeaux);
    const mode_t mode = modeDe(drapeaux, ap);
    va_end(ap);
    return ouvrir<void>("openat", dir, chemin, drapeaux, mode, true);
}

extern "C" int openat64(int dir, const char* chemin, int drapeaux, ...)
{
    va_list ap;
    va_start(ap, drapeaux);
    const mode_t mode = modeDe(drapeaux, ap);
    va_end(ap);
    return ouvrir<void>("openat64", dir, chemin, drapeaux, mode, true);
}
