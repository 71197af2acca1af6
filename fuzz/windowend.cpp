// libFuzzer target: every way a document window, a carrier or the program
// ends, taken while a routine that yields several times is under way. The
// input is text, "routine,door,turn[,prints]" (numbers, each taken modulo
// its count):
//  routine 0  the user prints a model's sheet copy (its frames' fill lets
//             events run after each frame)
//          1  the user zooms a model (the refresh lets events run)
//          2  a host's NEWPAGE fills and prints a direct print's series
//          3  the user closes a modified model: its closing question is open
//          4  the user opens a model (its reading lets events run)
//          5  a user's box is open while hosts make `prints` direct prints
//             (at most 40): every window they take away must be gone once
//             its own print has returned
//          6  a host's ADDVAR, run by its ENDCAT, raises its box on the TCP
//             carrier
//  door    0  the window's close box          1  File > Fermer
//          2  the main window closes          3  a host's STOPBRIVALIN
//          4  a host takes the window away    5  SIGTERM
//  turn       how many turns of the event loop the routine has let run
//             when the door opens (0 to 7)
// Each input is a program run of its own: a main window, the run inside the
// program's main loop, then the program's last steps. Nothing may be read
// once freed (the address checker), a host must see its connection closed
// rather than a reply out of step, and a door that ends the program must end
// the main loop.

#include "HostFuzzSupport.h"

#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "hostlink/Conversation.h"
#include "hostlink/ModLiaisons.h"
#include "hostlink/ModTour.h"
#include "hostlink/frmSocketTCP.h"
#include "platform/Yield.h"
#include "services/ModApplication.h"
#include "shell/ModArret.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kRoutines = 7;
constexpr int kPortes = 6;

[[noreturn]] void echec(const char* quoi)
{
    std::fprintf(stderr, "windowend: %s\n", quoi);
    std::abort();
}

QString modele()
{
    return g_Racine_Documents + QStringLiteral("/Facture.dbn");
}

// The door, opened on the window `w` (null: the last document window).
void ouvrirPorte(int porte, QPointer<frmDoc> w)
{
    if (!w && !frmDoc::fenetres().isEmpty())
        w = frmDoc::fenetres().constLast();
    frmMain* m = frmMain::instance();
    switch (porte) {
    case 0:
        if (w)
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
                sub->close();
        break;
    case 1:
        if (w && w->mnu_Fermer)
            w->mnu_Fermer->trigger();
        break;
    case 2:
        if (m)
            m->close();
        break;
    case 3:
        fa_Pil_Regler_arret({});
        fa_Pil_Executer_ordre(QStringLiteral("STOPBRIVALIN"));
        break;
    case 4:
        if (w)
            w->fa_Doc_Retirer();
        break;
    default:
        fa_App_Arret_signal(SIGTERM);
        break;
    }
}

// The doors still planned go with the input that planned them.
QPointer<QObject> s_contextePortes;

// Opens the door once the event loop has turned `tours` more times.
void porteApres(int tours, int porte, QPointer<frmDoc> w)
{
    QTimer::singleShot(0, s_contextePortes.data(), [tours, porte, w] {
        if (tours > 0)
            porteApres(tours - 1, porte, w);
        else
            ouvrirPorte(porte, w);
    });
}

// A loop of events that asks `fini` at each of its turns and returns once
// it says so, or once the program's end makes every loop return. `auDebut`
// runs just before the loop, once its turns are planned: what it plans
// comes after the first turn's question.
void tournerJusqua(const std::function<bool()>& fini, const std::function<void()>& auDebut = {})
{
    QEventLoop boucle;
    QTimer tour;
    tour.setInterval(0);
    QObject::connect(&tour, &QTimer::timeout, &boucle, [&] {
        if (fini())
            boucle.quit();
    });
    tour.start();
    if (auDebut)
        auDebut();
    boucle.exec();
}

// A box's own loop: it turns `toursMax` times (the door opens meanwhile),
// or until the program's end makes it return; the box is answered then.
void tournerBoite(int toursMax)
{
    int n = 0;
    tournerJusqua([&] { return ++n > toursMax; });
}

// The user's model, opened from the menus, with a copy on its first sheet.
frmDoc* ouvrirModele()
{
    frmDoc* w = hostfuzz::mainWindow()->fa_Main_Ouvrir_document(modele(), 0);
    if (w && w->x_Doc && w->x_Doc->Pages().Count() >= 1) {
        ColExemps& copies = w->x_Doc->Pages().Item(1)->Exemps();
        if (copies.Count() == 0)
            copies.Add(QString());
    }
    return w;
}

// A box of the user's own, open while `pendant` runs inside it: its loop
// turns until `fini` says so (or the program ends).
void boiteOuverte(QObject* contexte, const std::function<void()>& pendant, const std::function<bool()>& fini)
{
    msgbox::Handler avant = msgbox::setHandler([&](const msgbox::Request&) {
        tournerJusqua([&] { return fini() || yield::programEnding(); },
                      [&] { QTimer::singleShot(0, contexte, pendant); });
        return msgbox::Reply{msgbox::OK, {}};
    });
    msgbox::show(QStringLiteral("La boîte de l'utilisateur"));
    msgbox::setHandler(std::move(avant));
}

// A host's direct print to PDF of the model, its first header's field set;
// the print's window.
QPointer<frmDoc> commencerImpression()
{
    for (const char* o : {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(F1)", "SETFIELD(Nom,0,Dupont)"})
        fa_Pil_Executer_ordre(QString::fromLatin1(o));
    return tour::fa_Conversation().v_frmDoc;
}

// Routine 5: the host's direct prints while the user's box is open; each
// window a print took away is gone once control is back in the box's loop.
void impressionsSousBoite(int impressions)
{
    int faites = 0;
    std::vector<QPointer<frmDoc>> fenetres;
    // What is still planned when the box has closed goes with this.
    QObject contexte;
    std::function<void()> suivante = [&] {
        if (yield::programEnding())
            return;
        int vivantes = 0;
        for (const QPointer<frmDoc>& f : fenetres)
            vivantes += f ? 1 : 0;
        // The window of the print under way, and the last one whose
        // deletion Qt runs at this very turn.
        if (vivantes > 2)
            echec("windows taken away by the host's prints are kept while the user's box is open");
        if (faites >= impressions)
            return;
        ++faites;
        fenetres.push_back(commencerImpression());
        fa_Pil_Executer_ordre(QStringLiteral("ENDPRINT"));
        QTimer::singleShot(0, &contexte, suivante);
    };
    boiteOuverte(&contexte, [&] { suivante(); },
                 [&] { return faites >= impressions && fenetres.size() >= size_t(impressions); });
    // The box has closed: the last print's window goes with the next turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Routine 6: the TCP carrier, a host that starts a catalogue then sends an
// ADDVAR whose length is no number: its box opens, and the door opens inside.
struct HoteTcp {
    QPointer<frmSocketTCP> porteur;
    QTcpSocket client;
    QByteArray recu;
};

quint16 portLibre()
{
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

QByteArray message(const QString& m)
{
    return (m + frmSocketTCP::fa_Somme_controle(m)).toLatin1() + "\r\n";
}

void boiteHote(HoteTcp& h, int porte, int tours)
{
    g_Port_TCP = portLibre();
    auto* tcp = new frmSocketTCP;
    h.porteur = tcp;
    if (g_Port_TCP == 0 || !tcp->Form_Load())
        return;
    hostfuzz::mainWindow()->fa_Main_Ajouter_porteur(tcp);
    h.client.connectToHost(QHostAddress::LocalHost, quint16(g_Port_TCP));
    if (!h.client.waitForConnected(10000))
        return;
    QObject::connect(&h.client, &QTcpSocket::readyRead, &h.client, [&h] { h.recu += h.client.readAll(); });
    bool boite = false;
    msgbox::Handler avant = msgbox::setHandler([&](const msgbox::Request& r) {
        if (!r.title.startsWith(QStringLiteral("Fonction : fm_Commande_AddVar")))
            return msgbox::Reply{};
        boite = true;
        porteApres(tours, porte, nullptr);
        tournerBoite(tours + 20);
        return msgbox::Reply{msgbox::OK, {}};
    });
    // ADDVAR waits in the queue (answered at once); ENDCAT runs it.
    h.client.write(message(QStringLiteral("STARTCAT(Boite,t,1)")));
    h.client.write(message(QStringLiteral("ADDNODE(,CLIENT,Client,0)")));
    h.client.write(message(QStringLiteral("ADDVAR(CLIENT,NOM,Nom,Nom,T,abc,,1)")));
    h.client.write(message(QStringLiteral("ENDCAT")));
    h.client.flush();
    // The carrier answers from the event loop; the box opens inside it.
    int tours2 = 0;
    const QDeadlineTimer garde(30000);
    tournerJusqua([&] {
        return (boite && ++tours2 > 50) || yield::programEnding()
               || h.client.state() != QAbstractSocket::ConnectedState || garde.hasExpired();
    });
    msgbox::setHandler(std::move(avant));
}

// One run: the routine under way, the door inside one of its yields.
void lancer(int routine, int porte, int tours, int impressions, HoteTcp& hote)
{
    switch (routine) {
    case 0: {
        QPointer<frmDoc> w = ouvrirModele();
        if (!w)
            return;
        porteApres(tours, porte, w);
        w->fa_Doc_Remplir_cadres_exemplaire(1, 1);
        break;
    }
    case 1: {
        QPointer<frmDoc> w = ouvrirModele();
        if (!w)
            return;
        porteApres(tours, porte, w);
        w->fa_Doc_Zoomer_document(w->x_ZoomCode == QLatin1String("50") ? QStringLiteral("75") : QStringLiteral("50"));
        break;
    }
    case 2: {
        porteApres(tours, porte, commencerImpression());
        fa_Pil_Executer_ordre(QStringLiteral("NEWPAGE"));
        fa_Pil_Executer_ordre(QStringLiteral("ENDPRINT"));
        break;
    }
    case 3: {
        QPointer<frmDoc> w = ouvrirModele();
        if (!w || !w->x_Doc)
            return;
        w->x_Doc->NeedUpdate(true);
        // The question is the user's box: the door opens while it is open,
        // then the user answers "Non".
        msgbox::Handler avant = msgbox::setHandler([&](const msgbox::Request&) {
            porteApres(tours, porte, w);
            tournerBoite(tours + 5);
            return msgbox::Reply{msgbox::No, {}};
        });
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->close();
        msgbox::setHandler(std::move(avant));
        break;
    }
    case 4:
        porteApres(tours, porte, nullptr);
        hostfuzz::mainWindow()->fa_Main_Ouvrir_document(modele(), 0);
        break;
    case 5:
        impressionsSousBoite(impressions);
        break;
    default:
        boiteHote(hote, porte, tours);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    hostfuzz::start("windowend_fuzz", 100);   // a designer's station
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList champs = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(std::min<size_t>(size, 64)))
                                   .split(QLatin1Char(','));
    const auto nombre = [&](int i, int n) {
        bool ok = false;
        const int v = champs.value(i).trimmed().toInt(&ok);
        return ok ? ((v % n) + n) % n : 0;
    };
    const int routine = nombre(0, kRoutines);
    const int porte = nombre(1, kPortes);
    const int tours = nombre(2, 8);
    const int impressions = nombre(3, 41);

    hostfuzz::beginInput();
    if (!frmComCnDDE::instance())
        new frmComCnDDE();
    if (!hostfuzz::mainWindow()) {
        hostfuzz::mainWindow() = new frmMain();
        hostfuzz::mainWindow()->resize(1000, 800);
        hostfuzz::mainWindow()->show();
    }
    HoteTcp hote;
    QObject contextePortes;
    s_contextePortes = &contextePortes;
    bool fin = false;
    {
        const yield::MainLoop boucle;
        QTimer::singleShot(0, qApp, [&] {
            lancer(routine, porte, tours, impressions, hote);
            // A run that did not end the program ends its loop here.
            if (!yield::programEnding())
                QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
        fin = yield::programEnding();
        // The program's last steps: what is still open closes.
        if (fin)
            fa_App_Terminer(hostfuzz::mainWindow());
    }
    // The host of routine 6: after a signal it never reads the reply of its
    // ENDCAT (only those of STARTCAT, ADDNODE and ADDVAR), and a program that
    // ended closed its connection.
    if (routine == 6 && hote.client.state() != QAbstractSocket::UnconnectedState)
        hote.client.waitForReadyRead(100);
    if (routine == 6 && fin) {
        hote.recu += hote.client.readAll();
        // A signal cuts the order short; a stop that closes the windows
        // first lets it end and answer.
        if (porte == 5 && hote.recu.size() > 3 * 255)
            echec("a host read a reply after a signal had begun to end the program");
        if (hote.client.state() == QAbstractSocket::ConnectedState && !hote.client.waitForDisconnected(10000))
            echec("the host's connection stayed open after the program's end");
    }
    if (routine == 6)
        yield::end(hote.porteur.data());
    if (fin) {
        // A program that ended has ended its main window: the next run has
        // one of its own.
        yield::end(hostfuzz::mainWindow());
        hostfuzz::mainWindow() = nullptr;
    }
    if (hostfuzz::mainWindow())
        hostfuzz::endInput();
    yield::deletePending();
    fa_Pil_Regler_arret([] {});
    return 0;
}
