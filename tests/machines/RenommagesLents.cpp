// A folder whose renames take their time, as on a network folder whose
// server answers each one a while later, for the tests: loaded with
// LD_PRELOAD, it makes rename(), renameat() and renameat2() wait 50 ms
// before they happen, for the paths under the folder that
// BRIVALIN_RENOMMAGES_LENTS names (every path when it is unset or empty).

#include "Portee.h"

#include <ctime>
#include <dlfcn.h>

namespace {

constexpr const char* kVariable = "BRIVALIN_RENOMMAGES_LENTS";

template <typename F>
F reel(const char* nom)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nom));
}

void attendre(int dir1, const char* p1, int dir2, const char* p2)
{
    if (!machine::dansLaPortee(kVariable, machine::absolu(dir1, p1))
        && !machine::dansLaPortee(kVariable, machine::absolu(dir2, p2)))
        return;
    timespec t{0, 50 * 1000 * 1000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

} // namespace

extern "C" int rename(const char* de, const char* vers)
{
    const int err = errno;
    attendre(AT_FDCWD, de, AT_FDCWD, vers);
    errno = err;
    static const auto f = reel<int (*)(const char*, const char*)>("rename");
    return f(de, vers);
}

extern "C" int renameat(int dir1, const char* de, int dir2, const char* vers)
{
    const int err = errno;
    attendre(dir1, de, dir2, vers);
    errno = err;
    static const auto f = reel<int (*)(int, const char*, int, const char*)>("renameat");
    return f(dir1, de, dir2, vers);
}

extern "C" int renameat2(int dir1, const char* de, int dir2, const char* vers, unsigned int drapeaux)
{
    const int err = errno;
    attendre(dir1, de, dir2, vers);
    errno = err;
    static const auto f = reel<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return f(dir1, de, dir2, vers, drapeaux);
}
