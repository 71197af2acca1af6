// The program's first instant. The program proper loads some seventy shared
// libraries before any of its code runs (tens of milliseconds, far more on a
// busy machine), and a termination signal in that time would kill it before
// its handler exists. This small program, linked statically so that it has
// nothing to load, blocks SIGTERM, SIGINT and SIGHUP and replaces itself with
// the program proper (`brivalin-programme`, beside it, which takes back the
// name `brivalin`) in the same process:
// the blocked signals are kept across the replacement, and the program
// unblocks them once its handler is armed, so a signal sent at any moment of
// the start ends it cleanly. A signal whoever started it ignores (SIGHUP under
// nohup) stays ignored across the replacement too.
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    sigset_t fin;
    sigemptyset(&fin);
    sigaddset(&fin, SIGTERM);
    sigaddset(&fin, SIGINT);
    sigaddset(&fin, SIGHUP);
    sigprocmask(SIG_BLOCK, &fin, nullptr);

    static const char nom[] = "brivalin-programme";
    char chemin[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", chemin, sizeof chemin - 1);
    if (n <= 0) {
        std::fprintf(stderr, "Brivalin : emplacement du programme introuvable : %s\n", std::strerror(errno));
        return 127;
    }
    chemin[n] = '\0';
    char* barre = std::strrchr(chemin, '/');
    const size_t dossier = barre ? size_t(barre - chemin) + 1 : 0;
    if (dossier + sizeof nom > sizeof chemin) {
        std::fprintf(stderr, "Brivalin : chemin du programme trop long : %s\n", chemin);
        return 127;
    }
    std::memcpy(chemin + dossier, nom, sizeof nom);
    (void)argc;
    execv(chemin, argv);
    std::fprintf(stderr, "Brivalin : impossible de lancer %s : %s\n", chemin, std::strerror(errno));
    return 127;
}
