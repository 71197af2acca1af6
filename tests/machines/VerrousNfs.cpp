// An NFS home's locks, for the tests: loaded with LD_PRELOAD, it makes
// flock() behave as on an NFS mount, where it is carried to the server as a
// lock of the whole file (fcntl's kind, so that it and fcntl's locks see
// each other) and a write lock needs a file open for writing: flock(LOCK_EX)
// on a file open for reading only fails with EBADF, and LOCK_SH on one open
// for writing only likewise. For the files under the folder that
// BRIVALIN_NFS names (every file when it is unset or empty).
//
// With BRIVALIN_SANS_VERROUS set, a station whose lock calls all fail there
// (an NFS client whose lock manager does not answer, while the other
// stations lock fine; a mount that keeps no locks at all): every lock of
// fcntl and flock fails, with ENOLCK for "1" or "ENOLCK", EIO for "EIO",
// EDEADLK for "EDEADLK".

#include "Portee.h"

#include <cstdarg>
#include <dlfcn.h>
#include <sys/file.h>

namespace {

constexpr const char* kVariable = "BRIVALIN_NFS";

// The errno of a failing lock call, 0 when the lock calls work.
int sansVerrous()
{
    const char* v = std::getenv("BRIVALIN_SANS_VERROUS");
    if (!v)
        return 0;
    if (std::strcmp(v, "1") == 0 || std::strcmp(v, "ENOLCK") == 0)
        return ENOLCK;
    if (std::strcmp(v, "EIO") == 0)
        return EIO;
    if (std::strcmp(v, "EDEADLK") == 0)
        return EDEADLK;
    return 0;
}

bool estUnVerrou(int cmd)
{
    switch (cmd) {
    case F_SETLK:
    case F_SETLKW:
    case F_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
    case F_OFD_GETLK:
        return true;
    default:
        return false;
    }
}

using Fcntl = int (*)(int, int, ...);

int appel(const char* nom, int fd, int cmd, void* arg)
{
    static const auto fcntl32 = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl"));
    static const auto fcntl64 = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, "fcntl64"));
    const Fcntl f = std::strcmp(nom, "fcntl64") == 0 && fcntl64 ? fcntl64 : fcntl32;
    return f(fd, cmd, arg);
}

int fcntlDe(const char* nom, int fd, int cmd, void* arg)
{
    if (const int erreur = sansVerrous(); erreur != 0 && estUnVerrou(cmd) && machine::fdDansLaPortee(kVariable, fd)) {
        errno = erreur;
        return -1;
    }
    return appel(nom, fd, cmd, arg);
}

} // namespace

extern "C" int fcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return fcntlDe("fcntl", fd, cmd, arg);
}

extern "C" int fcntl64(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return fcntlDe("fcntl64", fd, cmd, arg);
}

extern "C" int flock(int fd, int op)
{
    if (!machine::fdDansLaPortee(kVariable, fd)) {
        static const auto f = reinterpret_cast<int (*)(int, int)>(dlsym(RTLD_NEXT, "flock"));
        return f(fd, op);
    }
    if (const int erreur = sansVerrous(); erreur != 0) {
        errno = erreur;
        return -1;
    }
    const int mode = appel("fcntl", fd, F_GETFL, nullptr);
    if (mode < 0)
        return -1;
    const int acces = mode & O_ACCMODE;
    const int genre = op & (LOCK_SH | LOCK_EX | LOCK_UN);
    if ((genre == LOCK_EX && acces == O_RDONLY) || (genre == LOCK_SH && acces == O_WRONLY)) {
        errno = EBADF;
        return -1;
    }
    struct flock lk {};
    lk.l_type = genre == LOCK_UN ? F_UNLCK : genre == LOCK_EX ? F_WRLCK : F_RDLCK;
    lk.l_whence = SEEK_SET;
    const int r = appel("fcntl", fd, (op & LOCK_NB) || genre == LOCK_UN ? F_OFD_SETLK : F_OFD_SETLKW, &lk);
    if (r != 0 && (errno == EAGAIN || errno == EACCES))
        errno = EWOULDBLOCK;
    return r;
}
