// A full disk for the tests that run the program as a process, put in front
// of the C library with LD_PRELOAD: the files of one folder are on a disk
// with no room left (or only a few bytes).
//   BRIVALIN_DISQUE_PLEIN=<folder>      the full folder (its files, not those
//                                       of its sub-folders' own mounts: the
//                                       path of the open file tells)
//   BRIVALIN_DISQUE_PLEIN_OCTETS=<n>    the bytes that still fit there, shared
//                                       by all its files (0 when not given)
//   BRIVALIN_DISQUE_PLEIN_FERMETURE=1   the writes go through, but forcing a
//                                       file to the disk and closing it fail,
//                                       as a network file system tells a full
//                                       disk only then
// A write that no longer fits writes what still fits, then fails with
// ENOSPC; every other file is written as usual.

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

template <typename F>
F suivante(const char* nom)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, nom));
}

const char* dossier()
{
    static const char* d = std::getenv("BRIVALIN_DISQUE_PLEIN");
    return d && *d ? d : nullptr;
}

bool aLaFermeture()
{
    static const bool f = [] {
        const char* v = std::getenv("BRIVALIN_DISQUE_PLEIN_FERMETURE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return f;
}

std::atomic<long long>& place()
{
    static std::atomic<long long> p = [] {
        const char* v = std::getenv("BRIVALIN_DISQUE_PLEIN_OCTETS");
        return v ? std::atoll(v) : 0LL;
    }();
    return p;
}

// True when the descriptor is a regular file of the full folder.
bool dansLeDossier(int fd)
{
    const char* d = dossier();
    if (!d || fd < 0)
        return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    char lien[64];
    char chemin[PATH_MAX];
    snprintf(lien, sizeof lien, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(lien, chemin, sizeof chemin - 1);
    if (n <= 0)
        return false;
    chemin[n] = 0;
    const size_t l = std::strlen(d);
    return std::strncmp(chemin, d, l) == 0 && (chemin[l] == '/' || (l > 0 && d[l - 1] == '/'));
}

// The bytes of a write of `n` that still fit; -1 (errno ENOSPC) when none.
ssize_t quiTient(size_t n)
{
    long long reste = place().load();
    while (true) {
        if (reste <= 0) {
            errno = ENOSPC;
            return -1;
        }
        const long long pris = (long long)n < reste ? (long long)n : reste;
        if (place().compare_exchange_weak(reste, reste - pris))
            return ssize_t(pris);
    }
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n)
{
    static auto vraie = suivante<ssize_t (*)(int, const void*, size_t)>("write");
    if (n > 0 && !aLaFermeture() && dansLeDossier(fd)) {
        const ssize_t k = quiTient(n);
        if (k < 0)
            return -1;
        return vraie(fd, buf, size_t(k));
    }
    return vraie(fd, buf, n);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t pos)
{
    static auto vraie = suivante<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (n > 0 && !aLaFermeture() && dansLeDossier(fd)) {
        const ssize_t k = quiTient(n);
        if (k < 0)
            return -1;
        return vraie(fd, buf, size_t(k), pos);
    }
    return vraie(fd, buf, n, pos);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t pos)
{
    return pwrite64(fd, buf, n, off64_t(pos));
}

ssize_t writev(int fd, const struct iovec* v, int count)
{
    static auto vraie = suivante<ssize_t (*)(int, const struct iovec*, int)>("writev");
    if (!aLaFermeture() && dansLeDossier(fd)) {
        // Written piece by piece, so that the room left is counted.
        ssize_t total = 0;
        for (int i = 0; i < count; ++i) {
            const ssize_t k = write(fd, v[i].iov_base, v[i].iov_len);
            if (k < 0)
                return total > 0 ? total : -1;
            total += k;
            if (size_t(k) < v[i].iov_len)
                break;
        }
        return total;
    }
    return vraie(fd, v, count);
}

int fsync(int fd)
{
    static auto vraie = suivante<int (*)(int)>("fsync");
    if (aLaFermeture() && dansLeDossier(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return vraie(fd);
}

int fdatasync(int fd)
{
    static auto vraie = suivante<int (*)(int)>("fdatasync");
    if (aLaFermeture() && dansLeDossier(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return vraie(fd);
}

int close(int fd)
{
    static auto vraie = suivante<int (*)(int)>("close");
    const bool plein = aLaFermeture() && dansLeDossier(fd);
    const int r = vraie(fd);
    if (plein && r == 0) {
        errno = ENOSPC;
        return -1;
    }
    return r;
}

} // extern "C"
