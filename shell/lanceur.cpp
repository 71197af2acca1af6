// The program's first instant. The program proper loads some seventy shared
// libraries before any of its code runs (tens of milliseconds, far more on a
// busy machine), and a termination signal in that time would kill it before
// its handler exists. This small program, linked statically so that it has
// nothing to load, blocks SIGTERM, SIGINT and SIGHUP and replaces itself with
// the program proper in the same process: the blocked signals are kept across
// the replacement, and the program unblocks them once its handler is armed,
// so a signal sent at any moment of the start after this program's first
// instructions ends it cleanly. A signal whoever started it ignores (SIGHUP
// under nohup) stays ignored across the replacement too.
//
// The program proper is `programme/brivalin` beside this program
// (platform/ProgramLocation.h): a file named as this one, so that the process
// is named `brivalin` all along (ps, pgrep -x, killall). It is looked for
// beside the file the system started, beside the one argv[0] names, then in
// the folder the build put it in (BRIVALIN_DOSSIER_PROGRAMME): a launcher
// started through a hard link, copied alone elsewhere, or run without /proc
// still finds it. Its messages are in French; it ends with status 127 when
// the program cannot be started.
#include "platform/ProgramLocation.h"
#include "shell/lanceur_entree.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef BRIVALIN_DOSSIER_PROGRAMME
#define BRIVALIN_DOSSIER_PROGRAMME ""
#endif

// On x86-64 Linux the signals are blocked by the program's very first
// instructions, its entry point (linked with -e brivalin_entree), before the
// C library sets itself up: that set-up touches pages of the program and
// may wait for a processor on a busy machine, and a signal meanwhile would
// kill the start. The entry point asks the system to block SIGHUP, SIGINT
// and SIGTERM (rt_sigprocmask, mask 0x4003), then goes on to the C library's
// own entry, registers and stack as the system left them but for those the
// system call uses (rax, rcx, r11, rsi, rdi, r10 and rdx, which the system
// leaves at 0 in a static program). Elsewhere main blocks them first thing.
#if defined(BRIVALIN_ENTREE_BLOQUANTE) && !defined(BRIVALIN_ENTREE_PROPRE)
#error "linked with -e brivalin_entree, which this compiler does not build (shell/lanceur_entree.h)"
#endif
#if defined(BRIVALIN_ENTREE_PROPRE) && defined(BRIVALIN_ENTREE_BLOQUANTE)
asm(R"(
        .text
        .globl  brivalin_entree
        .type   brivalin_entree, @function
brivalin_entree:
        mov     $14, %eax
        xor     %edi, %edi
        lea     brivalin_masque(%rip), %rsi
        xor     %edx, %edx
        mov     $8, %r10d
        syscall
        jmp     _start
        .size   brivalin_entree, . - brivalin_entree
        .section .rodata
        .balign 8
brivalin_masque:
        .quad   0x4003
        .text
)");
#endif

namespace {

// The system's errors that starting a program meets, in French (a static
// program has no translations of its own).
const char* texteErreur(int erreur)
{
    switch (erreur) {
    case ENOENT: return "fichier introuvable";
    case EACCES: return "permission refusée";
    case EPERM: return "opération non permise";
    case ENOEXEC: return "ce n'est pas un programme de ce système";
    case ENOTDIR: return "un élément du chemin n'est pas un dossier";
    case ENAMETOOLONG: return "chemin trop long";
    case ELOOP: return "trop de liens symboliques";
    case ENOMEM: return "mémoire insuffisante";
    case E2BIG: return "liste d'arguments trop longue";
    case ETXTBSY: return "fichier du programme en cours d'écriture";
    case EIO: return "erreur d'entrée-sortie";
    case EISDIR: return "c'est un dossier";
    case ELIBBAD: return "bibliothèque du programme endommagée";
    case EMFILE:
    case ENFILE: return "trop de fichiers ouverts";
    default: return nullptr;
    }
}

void direErreur(const std::string& chemin, int erreur)
{
    if (const char* t = texteErreur(erreur))
        std::fprintf(stderr, "Brivalin : impossible de lancer %s : %s\n", chemin.c_str(), t);
    else
        std::fprintf(stderr, "Brivalin : impossible de lancer %s : erreur système n° %d\n", chemin.c_str(), erreur);
}

// The absolute path of a file, its symbolic links followed; "" when it
// cannot be had.
std::string cheminReel(const std::string& fichier)
{
    if (fichier.empty())
        return std::string();
    char reel[PATH_MAX];
    return realpath(fichier.c_str(), reel) ? std::string(reel) : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    // Blocked already by the entry point where there is one: again, at no cost.
    sigset_t fin;
    sigemptyset(&fin);
    sigaddset(&fin, SIGTERM);
    sigaddset(&fin, SIGINT);
    sigaddset(&fin, SIGHUP);
    sigprocmask(SIG_BLOCK, &fin, nullptr);
    (void)argc;

    const char* path = std::getenv("PATH");
    const std::string argv0 = argv[0] ? argv[0] : "";
    const std::string lance = programlocation::lookUp(argv0, path ? path : "", [](const std::string& f) {
        return access(f.c_str(), X_OK) == 0;
    });
    const std::vector<std::string> lieux = programlocation::candidates(
        cheminReel("/proc/self/exe"), cheminReel(lance), BRIVALIN_DOSSIER_PROGRAMME);
    for (const std::string& programme : lieux) {
        struct stat etat {};
        if (stat(programme.c_str(), &etat) != 0 && (errno == ENOENT || errno == ENOTDIR))
            continue;
        // Found: a program that is there but cannot start is said, not
        // replaced by another one further on.
        execv(programme.c_str(), argv);
        direErreur(programme, errno);
        return 127;
    }
    std::fprintf(stderr, "Brivalin : programme introuvable ; cherché :");
    for (size_t i = 0; i < lieux.size(); ++i)
        std::fprintf(stderr, "%s %s", i ? "," : "", lieux[i].c_str());
    std::fprintf(stderr, "\n");
    return 127;
}
