// ModArret: the end by a termination signal, and the program's last steps
// once its main loop has returned.

#include "shell/ModArret.h"

#include "document/ClaDoc.h"
#include "editor/frmDoc.h"
#include "hostlink/ModLiaisons.h"
#include "platform/SafeLock.h"
#include "platform/Yield.h"
#include "services/ModJournal.h"
#include "shell/ModRecuperation.h"
#include "shell/frmMain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_tube[2] = {-1, -1};
volatile std::sig_atomic_t g_signalRecu = 0;

QString nomSignal(int s)
{
    switch (s) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QStringLiteral("signal ") + QString::number(s);
    }
}

const int kSignaux[] = {SIGTERM, SIGINT, SIGHUP};

sigset_t signaux()
{
    sigset_t e;
    sigemptyset(&e);
    for (int s : kSignaux)
        sigaddset(&e, s);
    return e;
}

void surSignal(int s)
{
    const int erreur = errno;
    // From now on no host reads a reply: the order under way is cut.
    g_signalRecu = 1;
    // A save waiting for another's lock gives up at once.
    safesave::interruptLockWaits();
    const char c = char(s);
    // The pair does not block: a full one already holds a stop to run.
    [[maybe_unused]] auto n = ::write(g_tube[1], &c, 1);
    errno = erreur;
}

} // namespace

void fa_App_Bloquer_signaux()
{
    const sigset_t e = signaux();
    sigprocmask(SIG_BLOCK, &e, nullptr);
}

void fa_App_Armer_signaux()
{
    const sigset_t e = signaux();
    if (g_tube[0] < 0
        && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_tube) == 0) {
        auto* notifier = new QSocketNotifier(g_tube[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
            char c[16];
            const auto n = ::read(g_tube[0], c, sizeof c);
            // Every signal read ends the program the same way: the first counts.
            if (n > 0)
                fa_App_Arret_signal(int(static_cast<unsigned char>(c[0])));
        });
        for (int s : kSignaux) {
            // A signal the program was started to ignore (SIGHUP under
            // nohup) stays ignored.
            struct sigaction avant {};
            if (sigaction(s, nullptr, &avant) == 0 && avant.sa_handler == SIG_IGN)
                continue;
            struct sigaction sa {};
            sa.sa_handler = surSignal;
            sigemptyset(&sa.sa_mask);
            sa.sa_flags = SA_RESTART;
            sigaction(s, &sa, nullptr);
        }
    }
    // A signal that came meanwhile is delivered now, to the handler.
    sigprocmask(SIG_UNBLOCK, &e, nullptr);
}

bool fa_App_Signal_recu()
{
    return g_signalRecu != 0;
}

void fa_App_Arret_signal(int p_Signal)
{
    // From here the waits for a lock are the end's own (its recovery
    // copies): each keeps its limit, and no further signal cuts it.
    safesave::setEndRunning(true);
    // A second signal, or one that comes while the program ends anyway,
    // changes nothing.
    if (yield::programEnding())
        return;
    fa_App_Tracer_arret(QStringLiteral("Arrêt demandé (") + nomSignal(p_Signal) + QLatin1Char(')'));
    // The hosts first: none reads a reply of a message cut short.
    fa_Pil_Couper_liaisons();
    yield::endProgram();
}

void fa_App_Terminer(frmMain* p_Main)
{
    if (p_Main && !p_Main->fa_Main_Fermee()) {
        // Nobody may be there to answer a question: nothing is saved over a
        // document's own file; what was not saved goes into a recovery copy.
        const QDateTime moment = QDateTime::currentDateTime();
        for (frmDoc* d : frmDoc::fenetres()) {
            if (!d->x_Doc || !d->x_Doc->Modified() || d->x_Doc->Locked())
                continue;
            const QString ligne = QStringLiteral("Arrêt : modifications non enregistrées de ") + d->x_Doc->FileName
                                  + QStringLiteral(" (") + d->x_Doc->FilePath + QLatin1Char(')');
            fa_App_Tracer(ligne + fa_App_Garder_copie_recuperation(*d, moment));
            d->x_Doc->setLocked(true);
        }
        p_Main->close();
    }
    fa_Pil_Decharger_porteurs();
    yield::deletePending();
    safesave::setEndRunning(false);
}
