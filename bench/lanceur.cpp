// The window at the start during which a termination signal still kills the
// program as it kills any program (before the launcher, build/brivalin, has
// blocked the signals): the launcher is started (posix_spawn returns once
// the system has loaded it), SIGTERM is sent after a delay, and the end is
// read: killed by the signal, or ended cleanly (status 0) by the program's
// handler. For each delay, how many starts of N (argument 1, 20 by default)
// the signal killed; the window is the longest delay that still killed one.
// Also, without a signal, the time from the load until /proc shows the
// signals blocked.
// Measured on the machine as it is, with the launcher given a processor at
// once (nice -20, as on an idle machine; when the bench may raise a
// priority), then with as many busy threads again as it has processors
// ("under load"; the argument "seul" leaves that out).

#include "bench/BenchHotes.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using horloge = std::chrono::steady_clock;

// One start: true when the signal sent `delaiUs` microseconds after the
// launcher was loaded killed it; false when the program ended cleanly.
// -1: the start failed or ended otherwise.
// The priority the launcher starts with (a nice value): 0 as anyone starts
// it; -20 gives it a processor at once, as on an idle machine (needs the
// right to raise a priority).
int s_priorite = 0;

// Starts the launcher at s_priorite: the pid, 0 when it did not start.
pid_t lancer(const QByteArray& programme, char* const* env)
{
    pid_t pid = 0;
    char* const args[] = {const_cast<char*>(programme.constData()), nullptr};
    if (s_priorite != 0 && ::setpriority(PRIO_PROCESS, 0, s_priorite) != 0)
        return 0;
    const int r = posix_spawn(&pid, programme.constData(), nullptr, nullptr, args, env);
    if (s_priorite != 0)
        ::setpriority(PRIO_PROCESS, 0, 0);
    return r == 0 ? pid : 0;
}

int essai(const QByteArray& programme, char* const* env, int delaiUs)
{
    const pid_t pid = lancer(programme, env);
    if (pid <= 0)
        return -1;
    const auto t0 = horloge::now();
    while (horloge::now() - t0 < std::chrono::microseconds(delaiUs)) {
    }
    ::kill(pid, SIGTERM);
    int statut = 0;
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(statut) && WTERMSIG(statut) == SIGTERM)
        return 1;
    if (WIFEXITED(statut) && WEXITSTATUS(statut) == 0)
        return 0;
    return -1;
}

// Whether SIGTERM is blocked in a process, from its /proc/<pid>/status.
bool termBloque(pid_t pid)
{
    char chemin[64];
    std::snprintf(chemin, sizeof chemin, "/proc/%d/status", int(pid));
    FILE* f = std::fopen(chemin, "r");
    if (!f)
        return false;
    char ligne[256];
    bool bloque = false;
    while (std::fgets(ligne, sizeof ligne, f))
        if (std::strncmp(ligne, "SigBlk:", 7) == 0) {
            bloque = (std::strtoull(ligne + 7, nullptr, 16) >> (SIGTERM - 1)) & 1;
            break;
        }
    std::fclose(f);
    return bloque;
}

// One start watched without a signal: the microseconds from the load until
// the launcher has blocked the signals (read as often as the system lets);
// then the program is ended by SIGTERM. -1 when not seen.
double delaiBlocage(const QByteArray& programme, char* const* env)
{
    const pid_t pid = lancer(programme, env);
    if (pid <= 0)
        return -1;
    const auto t0 = horloge::now();
    double us = -1;
    while (horloge::now() - t0 < std::chrono::seconds(10))
        if (termBloque(pid)) {
            us = std::chrono::duration<double, std::micro>(horloge::now() - t0).count();
            break;
        }
    ::kill(pid, SIGTERM);
    int statut = 0;
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
    return us;
}

void mesurer(const char* titre, const QByteArray& programme, char* const* env, int n)
{
    std::printf("%s\n", titre);
    std::vector<double> blocages;
    for (int i = 0; i < n; ++i)
        if (const double us = delaiBlocage(programme, env); us >= 0)
            blocages.push_back(us);
    std::sort(blocages.begin(), blocages.end());
    if (!blocages.empty())
        std::printf("  signals blocked after the load (%zu starts): min %.0f us, median %.0f us, max %.0f us\n",
                    blocages.size(), blocages.front(), blocages[blocages.size() / 2], blocages.back());
    int fenetre = -1;
    for (const int d : {0, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000}) {
        int tues = 0, propres = 0, autres = 0;
        for (int i = 0; i < n; ++i) {
            const int r = essai(programme, env, d);
            (r == 1 ? tues : r == 0 ? propres : autres)++;
        }
        if (tues > 0)
            fenetre = d;
        std::printf("  signal %6d us after the load : killed %3d, ended cleanly %3d, other %d (of %d)\n", d, tues,
                    propres, autres, n);
    }
    if (fenetre < 0)
        std::printf("  window: no start killed\n");
    else
        std::printf("  window: a start was still killed by a signal sent %d us after the load\n", fenetre);
}

} // namespace

int main(int argc, char** argv)
{
    banc::Processus processus(argc, argv, false);
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const bool seul = argc > 2 && std::strcmp(argv[2], "seul") == 0;
    const QString programme = QCoreApplication::applicationDirPath() + "/../brivalin";
    if (!QFile::exists(programme)) {
        std::printf("program not found: %s\n", qPrintable(programme));
        return 1;
    }
    QTemporaryDir racine;
    banc::preparerStation(racine.path(), banc::portLibre(), "10", false);
    std::vector<QByteArray> variables;
    for (const QString& v : banc::environnementProgramme(racine.path()).toStringList())
        variables.push_back(v.toLocal8Bit());
    std::vector<char*> env;
    for (QByteArray& v : variables)
        env.push_back(v.data());
    env.push_back(nullptr);
    const QByteArray chemin = QFile::encodeName(programme);

    mesurer("machine as it is", chemin, env.data(), n);
    if (::setpriority(PRIO_PROCESS, 0, -20) != 0) {
        std::printf("launcher given a processor at once (nice -20): not measured (no right to raise a priority)\n");
    } else {
        ::setpriority(PRIO_PROCESS, 0, 0);
        s_priorite = -20;
        mesurer("launcher given a processor at once (nice -20), as on an idle machine", chemin, env.data(), n);
        s_priorite = 0;
    }
    if (seul)
        return 0;
    std::atomic<bool> fin{false};
    std::vector<std::thread> charge;
    const unsigned processeurs = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < processeurs; ++i)
        charge.emplace_back([&fin] {
            volatile unsigned long x = 0;
            while (!fin.load(std::memory_order_relaxed))
                x = x + 1;
        });
    mesurer(qPrintable(QStringLiteral("under load (%1 busy threads more)").arg(processeurs)), chemin, env.data(), n);
    fin = true;
    for (std::thread& t : charge)
        t.join();
    return 0;
}
