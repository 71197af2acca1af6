#include "hostlink/frmSocketTCP.h"

#include "hostlink/Conversation.h"
#include "hostlink/ModPilote.h"
#include "hostlink/ModTour.h"
#include "hostlink/frmComCnDDE.h"
#include "platform/AppError.h"
#include "platform/Cp1252.h"
#include "platform/MsgBox.h"
#include "platform/SocketWrite.h"
#include "platform/SystemInfo.h"
#include "platform/Yield.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/ModArret.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSignalBlocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace {
frmSocketTCP* g_carrier = nullptr;

// The text without its leading and trailing blanks; tabs and line ends stay.
QString sansBlancs(const QString& s)
{
    int a = 0, b = int(s.size());
    while (a < b && s.at(a) == u' ')
        ++a;
    while (b > a && s.at(b - 1) == u' ')
        --b;
    return s.mid(a, b - a);
}

QString sansBlancsDroite(const QString& s)
{
    int b = int(s.size());
    while (b > 0 && s.at(b - 1) == u' ')
        --b;
    return s.left(b);
}

// The lines written for every message are only built when the log goes
// somewhere (file log or trace window).
bool journalActif()
{
    return g_Journal != 0 || g_Trace_console != 0;
}

// True when the bytes, read as a message, carry their right checksum.
bool sommeValide(const QByteArray& bytes)
{
    const QString m = sansBlancs(cp1252::decode(bytes.left(255)));
    return m.size() >= 4 && !m.contains(QChar(0))
           && frmSocketTCP::fa_Somme_controle(m.left(m.size() - 4)) == m.right(4);
}

// Only the first 255 bytes of a message count.
constexpr qsizetype kMessageMax = 255;

// True when the client of a connection has left: it closed its side (all it
// sent is there to read) or reset the connection.
bool clientParti(const QTcpSocket& s)
{
    pollfd p{};
    p.fd = int(s.socketDescriptor());
    p.events = POLLRDHUP;
    return p.fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}
} // namespace

frmSocketTCP::frmSocketTCP(QWidget* parent) : QWidget(parent)
{
    g_carrier = this;
    setObjectName(QStringLiteral("frmSocketTCP"));
    setWindowTitle(QStringLiteral("GestionSocketTCP"));
    m_serveur = new QTcpServer(this);
    m_serveur->setMaxPendingConnections(1);
    connect(m_serveur, &QTcpServer::newConnection, this, &frmSocketTCP::onConnexion);
    m_minuterieReste = new QTimer(this);
    m_minuterieReste->setSingleShot(true);
    m_minuterieReste->setInterval(kSuiteMs);
    connect(m_minuterieReste, &QTimer::timeout, this, &frmSocketTCP::onResteEnAttente);
    TCP_Timer = new QTimer(this);
    TCP_Timer->setInterval(2000);
    connect(TCP_Timer, &QTimer::timeout, this, &frmSocketTCP::onTimer);
    m_fermetureEcoute = new QTimer(this);
    m_fermetureEcoute->setSingleShot(true);
    m_fermetureEcoute->setInterval(kFermetureEcouteMs);
    connect(m_fermetureEcoute, &QTimer::timeout, this, [this] {
        // A client that has left already lets the port listen on.
        if (m_client && !m_client->partie)
            fm_Fermer_ecoute(QStringLiteral("un client est déjà connecté"));
    });
}

frmSocketTCP::~frmSocketTCP()
{
    TCP_Timer->stop();
    if (m_client && m_client->socket) {
        m_client->socket->disconnect(this);
        m_client->socket->abort();
    }
    m_serveur->close();
    if (g_carrier == this)
        g_carrier = nullptr;
}

frmSocketTCP* frmSocketTCP::instance()
{
    return g_carrier;
}

int frmSocketTCP::etat() const
{
    if (m_client) {
        const QTcpSocket* s = m_client->socket;
        if (m_client->partie || !s || s->state() == QAbstractSocket::UnconnectedState
            || s->state() == QAbstractSocket::ClosingState)
            return sckClosing;
        return sckConnected;
    }
    return m_serveur->isListening() ? sckListening : sckClosed;
}

uint16_t frmSocketTCP::port() const
{
    return uint16_t(g_PortAttribue);
}

bool frmSocketTCP::Form_Load()
{
    try {
        if (g_Port_TCP < 1 || g_Port_TCP > 65535) {
            const QString refus = QStringLiteral("Port TCP refusé (de 1 à 65535) : ") + QString::number(g_Port_TCP);
            fa_App_Tracer(refus);
            throw AppError(6, refus);
        }
        g_PortAttribue = g_Port_TCP;
        g_UserName = qEnvironmentVariable("USERNAME", qEnvironmentVariable("USER"));
        g_SessionName = qEnvironmentVariable("SESSIONNAME");
        fa_App_Tracer(QStringLiteral("USERNAME : ") + g_UserName + QStringLiteral("    SESSIONNAME : ") + g_SessionName);
        if (!g_SessionName.isEmpty() && g_SessionName.contains(u'#')) {
            g_ProcessId = systeminfo::processId();
            // A session number that would put the port past the last one is
            // refused, not wrapped onto another port.
            const qint64 tse = 11100 + qint64(systeminfo::sessionNumber());
            if (tse > 65535)
                throw AppError(6, QStringLiteral("Dépassement de capacité"));
            g_PortAttribue = int32_t(tse);
            fa_App_Tracer(QStringLiteral("Système TSE : Numéro de port attribué : ") + QString::number(port())
                          + QStringLiteral("    ProcessId : ") + QString::number(g_ProcessId));
        }
        // The host runs on the same machine: loopback only.
        if (!m_serveur->listen(QHostAddress::LocalHost, port()))
            throw AppError(10048, m_serveur->errorString());
        TCP_Timer->start();
        x_FIFO_libre = true;
        x_FIFO.clear();
        m_actif = true;
        return true;
    } catch (const std::exception& e) {
        msgbox::showTrapped(QStringLiteral("Form_Load (frmSocketTCP)"), e, msgbox::Critical);
        return false;
    }
}

// ---------------------------------------------------------------------------
// Socket events
// ---------------------------------------------------------------------------

void frmSocketTCP::onConnexion()
{
    // The carrier's own lines, whatever host's message runs meanwhile.
    const LignesDuPorteur porteur;
    while (QTcpSocket* s = m_serveur->nextPendingConnection()) {
        // The client served has left, and the carrier has not seen it yet
        // (a host that closes and connects again at once): it goes first.
        if (m_client && !m_client->partie && m_client->socket && clientParti(*m_client->socket))
            onFermeture(m_client);
        // Its leaving stops the program: nothing new is taken.
        if (m_arret || m_arretEnAttente || !m_actif) {
            fm_Refuser(s, QStringLiteral("arrêt de l'application en attente"));
            continue;
        }
        if (m_client && !m_client->partie) {
            // One client only: a connection that came with it is refused.
            fm_Refuser(s, QStringLiteral("un client est déjà connecté"));
            continue;
        }
        // A client that left while it waited for its turn (the program was
        // busy) gives that turn to a connection waiting behind it, which
        // closing the port would reset; alone, it is taken as always.
        if (clientParti(*s)) {
            const QSignalBlocker bloque(m_serveur);
            if (m_serveur->waitForNewConnection(0)) {
                fa_App_Tracer(QStringLiteral("Connexion TCP abandonnée : le client est parti avant d'être servi"));
                s->abort();
                yield::end(s);
                continue;
            }
        }
        // Shortly nothing listens: a second client cannot connect. Until
        // then, a connection the system took with this one (two hosts in one
        // instant) is refused by the carrier, never reset by the closing.
        m_fermetureEcoute->start();
        auto liaison = std::make_shared<Liaison>();
        liaison->socket = s;
        // Each client takes over the carrier's conversation and its record
        // as the last one left it.
        if (m_conversation == 0)
            m_conversation = tour::fa_Nouvelle_conversation();
        liaison->conversation = m_conversation;
        m_client = liaison;
        s->setParent(this);
        // What the program holds of a client's messages stays bounded: past
        // this, the client's own sending waits.
        s->setReadBufferSize(kLectureMax);
        // Replies go out at once, even two in a row (FULL_BUFFER, then OK).
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(s, &QTcpSocket::readyRead, this, &frmSocketTCP::fm_Traiter_entrees);
        const std::weak_ptr<Liaison> faible = liaison;
        connect(s, &QTcpSocket::bytesWritten, this, [this, faible] {
            // A client that had let its replies pile up has read them.
            auto l = faible.lock();
            if (l && l->enPause && l->socket && l->socket->bytesToWrite() <= kSortieMax) {
                l->enPause = false;
                fm_Traiter_entrees();
            }
        });
        connect(s, &QTcpSocket::disconnected, this, [this, faible] {
            if (auto l = faible.lock())
                onFermeture(l);
        });
        connect(s, &QTcpSocket::errorOccurred, this, [s](QAbstractSocket::SocketError err) {
            if (err == QAbstractSocket::RemoteHostClosedError)
                return;
            const QString t = QStringLiteral("Erreur socket: ") + QString::number(int(err)) + QStringLiteral(" : ")
                              + s->errorString();
            fa_Pil_Tracer_porteur(t);
            // The box waits for its answer outside the socket's own signal.
            QTimer::singleShot(0, qApp, [t] { msgbox::show(t, msgbox::OKOnly, QStringLiteral("TCP_Server_Error")); });
        });
        fa_App_Tracer(QString(84, u'-') + QStringLiteral("\r\nConnexion TCP établie\r\nPort distant            : ")
                      + QString::number(s->peerPort()) + QStringLiteral("    Socket Handle : ")
                      + QString::number(s->socketDescriptor()) + QStringLiteral("\r\nNuméro de port attribué : ")
                      + QString::number(port()) + QStringLiteral("    SessionName : ") + g_SessionName
                      + QStringLiteral("    ProcessId : ") + QString::number(g_ProcessId));
        if (s->bytesAvailable() > 0)
            fm_Planifier();
    }
}

void frmSocketTCP::onFermeture(const std::shared_ptr<Liaison>& liaison)
{
    if (liaison->partie)
        return;
    // Its client's leaving, and the stop it asks for, are the carrier's lines,
    // whatever host's message runs meanwhile (another host's STARTPRINT).
    const LignesDuPorteur porteur;
    liaison->partie = true;
    if (m_client == liaison)
        m_minuterieReste->stop();
    // What the client sent and the program did not handle goes with it.
    const qint64 laisses = qint64(liaison->messages.size());
    liaison->messages.clear();
    liaison->reste.clear();
    liaison->resteTaille = 0;
    if (laisses > 0)
        fa_App_Tracer(QStringLiteral("Client parti : ") + QString::number(laisses)
                      + QStringLiteral(" message(s) non traité(s) abandonné(s)"));
    // So do the orders it queued and never started: a run of the queue
    // under way (started by the client's own trigger) goes on to its end.
    if (m_client == liaison && x_FIFO_libre && !x_FIFO.empty()) {
        fa_App_Tracer(QStringLiteral("Client parti : ") + QString::number(x_FIFO.size())
                      + QStringLiteral(" commande(s) en file abandonnée(s)"));
        x_FIFO.clear();
    }
    // What it left (an open edition, its printer choice) is taken back
    // between two messages; the record stays for the next client.
    const int conversation = liaison->conversation;
    tour::fa_Fin_conversation(conversation, [conversation] { fa_Pil_Reprendre_conversation(conversation); }, true);
    if (QTcpSocket* s = liaison->socket) {
        s->disconnect(this);
        // A message handled from one of this socket's signals may still be
        // under way: the socket goes once no message is being handled.
        if (m_enCours)
            m_aSupprimer.push_back(s);
        else
            yield::end(s);
    }
    liaison->socket = nullptr;
    // The stop waits for another host's edition under way to end; the
    // automatic stop is the leaving host's only when its own print armed it.
    // The program's own end (a signal cuts the connection) needs none: the
    // client did not leave.
    if (yield::programEnding() || m_coupe)
        return;
    if (g_DefPoste == 20) {
        fa_App_Tracer(QStringLiteral("Arret Automatique de l'application en mode serveur impression"));
        m_arret = true;
        fa_Pil_Arreter_application(conversation);
    } else if (g_ArretAuto && tour::fa_Conversation(conversation).arretDepart) {
        fa_App_Tracer(QStringLiteral("Arret Automatique de l'application"));
        m_arret = true;
        fa_Pil_Arreter_application(conversation);
    }
}

void frmSocketTCP::fa_Couper()
{
    if (!m_actif && !m_client)
        return;
    m_coupe = true;
    m_arret = true;
    m_actif = false;
    TCP_Timer->stop();
    m_minuterieReste->stop();
    m_fermetureEcoute->stop();
    m_serveur->close();
    if (m_client && m_client->socket && !m_client->partie) {
        fa_Pil_Tracer_porteur(QStringLiteral("Liaison TCP fermée : arrêt du programme"));
        // Its client reads the end of the connection, never a reply of a
        // message cut short.
        m_client->socket->abort();
    }
    if (m_client && !m_client->partie)
        onFermeture(m_client);
}

qint64 frmSocketTCP::fa_Abandonner_edition(int conversation, qint64* enFile)
{
    if (enFile)
        *enFile = 0;
    if (conversation == 0 || conversation != m_conversation)
        return 0;
    // The orders that fill the edition, up to its end (its ENDPRINT, or the
    // STARTPRINT of another), were sent for it; the host's other orders
    // (its catalogue's, its copy mode's) stay in their place. A header
    // also ends the copy mode: it stays there too, to end it where the host
    // sent it, and is dropped when it comes up.
    const auto mot = [](const QString& c) { return c.left(c.indexOf(u'(')).trimmed(); };
    const auto fin = std::find_if(x_FIFO.begin(), x_FIFO.end(), [&mot](const QString& c) {
        const QString m = mot(c);
        return m == QLatin1String("ENDPRINT") || m == QLatin1String("STARTPRINT");
    });
    const qint64 gardes = qint64(std::count_if(x_FIFO.begin(), fin, [&mot](const QString& c) {
        return tour::fa_Ordre_remplissage(mot(c)) && tour::fa_Ordre_fin_exemplaires(mot(c));
    }));
    const auto reste = std::remove_if(x_FIFO.begin(), fin, [&mot](const QString& c) {
        return tour::fa_Ordre_remplissage(mot(c)) && !tour::fa_Ordre_fin_exemplaires(mot(c));
    });
    const qint64 n = qint64(std::distance(reste, fin));
    x_FIFO.erase(reste, fin);
    if (enFile)
        *enFile = gardes;
    return n + gardes;
}

QString frmSocketTCP::fa_Nom_spool_en_file(int conversation) const
{
    if (conversation == 0 || conversation != m_conversation)
        return {};
    const auto mot = [](const QString& c) { return c.left(c.indexOf(u'(')).trimmed(); };
    QString nom;
    for (const QString& c : x_FIFO) {
        const QString m = mot(c);
        if (m == QLatin1String("ENDPRINT") || m == QLatin1String("STARTPRINT"))
            break;
        if (m != QLatin1String("SETSPOOLNAME"))
            continue;
        // Its parameter, split as the order's run splits it.
        const qsizetype ouvre = c.indexOf(u'(');
        if (ouvre < 0)
            continue;
        QString liste = c.mid(ouvre + 1);
        if (liste.endsWith(u')'))
            liste.chop(1);
        const QStringList params = std::exchange(g_Params, {});
        const int16_t nb = std::exchange(g_NbParams, int16_t(-1));
        ::fm_Extraire_parametres(liste);
        const QString p = g_NbParams >= 0 && !g_Params.isEmpty() ? g_Params.at(0) : QString();
        g_Params = params;
        g_NbParams = nb;
        nom = p;
    }
    return nom;
}

void frmSocketTCP::fa_Arret_en_attente()
{
    if (!m_actif || m_arretEnAttente)
        return;
    m_arretEnAttente = true;
    // No new client's orders go into a program that is stopping: a client
    // that connects meanwhile is refused by the system at once.
    m_fermetureEcoute->stop();
    if (m_serveur->isListening()) {
        fm_Fermer_ecoute(QStringLiteral("arrêt de l'application en attente"));
        fa_App_Tracer(QStringLiteral("Ecoute TCP suspendue : arrêt de l'application en attente"));
    }
}

void frmSocketTCP::fa_Reprendre_apres_arret()
{
    // Whichever host's order armed the stop, the carrier's client waited
    // behind it: it is served again.
    if (!m_actif)
        return;
    m_arretEnAttente = false;
    m_arret = false;
    m_arretApresReponse = false;
    m_ecouteApresArret = !m_serveur->isListening();
    fa_App_Tracer(QStringLiteral("Arrêt annulé : la liaison TCP reprend"));
    // A client still there is read again; one that has left makes the
    // carrier listen again at the next tick.
    fm_Planifier();
}

void frmSocketTCP::onTimer()
{
    const LignesDuPorteur porteur;
    // A stop under way (waiting for another host's edition, or for its
    // closing question's answer) takes no new client.
    if (!m_actif || m_arret || m_arretEnAttente || m_serveur->isListening())
        return;
    if (m_client && !m_client->partie && m_client->socket
        && m_client->socket->state() == QAbstractSocket::ConnectedState)
        return;
    // The client has left (or its socket failed): listen again.
    if (m_client && !m_client->partie)
        onFermeture(m_client);
    m_client.reset();
    if (!m_serveur->listen(QHostAddress::LocalHost, port()))
        fa_App_Tracer(QStringLiteral("Erreur socket: écoute impossible : ") + m_serveur->errorString());
    else if (std::exchange(m_ecouteApresArret, false))
        fa_App_Tracer(QStringLiteral("Ecoute TCP reprise après l'arrêt annulé, port ") + QString::number(port()));
}

void frmSocketTCP::fm_Fermer_ecoute(const QString& raison)
{
    // The connections the system has taken and the carrier not yet are
    // refused one by one, then the port closes: closing it with them in the
    // system's queue would reset them after their host saw them accepted.
    {
        const QSignalBlocker bloque(m_serveur);
        while (m_serveur->isListening() && m_serveur->waitForNewConnection(0))
            while (QTcpSocket* s = m_serveur->nextPendingConnection())
                fm_Refuser(s, raison);
        while (QTcpSocket* s = m_serveur->nextPendingConnection())
            fm_Refuser(s, raison);
    }
    m_serveur->close();
}

void frmSocketTCP::fm_Refuser(QTcpSocket* s, const QString& raison)
{
    fa_Pil_Tracer_porteur(QStringLiteral("Connexion TCP refusée : ") + raison + QStringLiteral(" (port distant ")
                          + QString::number(s->peerPort()) + u')');
    // The host reads the end of the connection before any reply: its side
    // is closed at once, and what it sends meanwhile is read and dropped, so
    // that the socket closes without resetting what it sent. The socket goes
    // once the host has closed its side, or after kRefusMaxMs.
    s->setParent(this);
    if (s->socketDescriptor() >= 0)
        ::shutdown(int(s->socketDescriptor()), SHUT_WR);
    QPointer<QTcpSocket> garde(s);
    const auto fin = [this, garde] {
        if (!garde)
            return;
        garde->disconnect(this);
        garde->abort();
        yield::end(garde.data());
    };
    connect(s, &QTcpSocket::readyRead, this, [garde] {
        if (garde)
            garde->readAll();
    });
    connect(s, &QTcpSocket::disconnected, this, fin);
    connect(s, &QTcpSocket::errorOccurred, this, fin);
    QTimer::singleShot(kRefusMaxMs, s, fin);
    s->readAll();
    if (s->state() != QAbstractSocket::ConnectedState)
        fin();
}

void frmSocketTCP::fm_Planifier()
{
    if (m_planifie)
        return;
    m_planifie = true;
    QTimer::singleShot(0, this, [this] {
        m_planifie = false;
        fm_Traiter_entrees();
    });
}

bool frmSocketTCP::fm_Sortie_pleine(const Liaison& liaison)
{
    return liaison.socket && liaison.socket->bytesToWrite() > kSortieMax;
}

void frmSocketTCP::fm_Traiter_entrees()
{
    // One message at a time, and one a turn: a host's next message is taken
    // up from the event loop, after the conversations that wait for theirs.
    if (m_enCours || m_arret)
        return;
    // The carrier stays whole while its message runs, whatever ends it
    // meanwhile (the main window's close, the end of the program).
    const yield::Hold garde(this);
    m_enCours = true;
    bool suite = false;
    while (!garde.ended() && !m_arret) {
        const std::shared_ptr<Liaison> l = m_client;
        if (!l || l->partie || !l->socket)
            break;
        // A client that does not read its replies is not read either,
        // until it reads them (bytesWritten).
        if (fm_Sortie_pleine(*l)) {
            l->enPause = true;
            break;
        }
        if (l->messages.empty() && !fm_Lire(*l))
            break;
        if (l->messages.empty())
            continue;
        // Another conversation's message under way or its turn, or its open
        // edition when this message runs edition orders: the message waits,
        // unread, and the turn calls the carrier back.
        const bool edition = fm_Message_edition(l->messages.front());
        if (!tour::fa_Peut_traiter(l->conversation, edition)) {
            tour::fa_Attendre(l->conversation, edition, this, [this] { fm_Traiter_entrees(); });
            break;
        }
        const QByteArray message = std::move(l->messages.front());
        l->messages.pop_front();
        fm_Traiter_message(l, message);
        suite = !garde.ended() && !l->partie
                && (!l->messages.empty() || (l->socket && l->socket->bytesAvailable() > 0));
        break;
    }
    m_enCours = false;
    for (const QPointer<QTcpSocket>& s : std::exchange(m_aSupprimer, {}))
        yield::end(s.data());
    if (suite)
        fm_Planifier();
}

bool frmSocketTCP::fm_Lire(Liaison& liaison)
{
    QTcpSocket* s = liaison.socket;
    if (!s || s->bytesAvailable() <= 0)
        return false;
    const QByteArray data = s->read(std::min(kLectureMax, s->bytesAvailable()));
    liaison.lus += data.size();
    // Each read in the log, with the bytes read since the connection: where
    // a message came in pieces, the log shows where each one ended.
    if (journalActif())
        fa_Pil_Tracer_porteur(QStringLiteral("Lecture TCP : ") + QString::number(data.size())
                              + QStringLiteral(" octet(s) (") + QString::number(liaison.lus)
                              + QStringLiteral(" depuis la connexion)"));
    fm_Decouper(liaison, data);
    return !liaison.messages.empty() || s->bytesAvailable() > 0;
}

void frmSocketTCP::fm_Decouper(Liaison& liaison, const QByteArray& data)
{
    // Each LF ends a message (CR LF too); a blank line is no message. Of a
    // message only its first 255 bytes are kept, however long it is.
    qsizetype from = 0;
    while (from < data.size()) {
        // Once a message has ended, blanks and line ends before the next
        // one are no message: a CR LF or the padding of the message sent
        // after it, on their own, get no reply.
        if (liaison.resteTaille == 0 && liaison.entreMessages) {
            while (from < data.size() && (data.at(from) == ' ' || data.at(from) == '\r' || data.at(from) == '\n')) {
                if (data.at(from) == '\n')
                    liaison.lignes = true;
                ++from;
            }
            if (from == data.size())
                break;
        }
        const qsizetype at = data.indexOf('\n', from);
        const qsizetype fin = at < 0 ? data.size() : at;
        if (liaison.reste.size() < kMessageMax)
            liaison.reste.append(data.mid(from, std::min(fin - from, kMessageMax - liaison.reste.size())));
        liaison.resteTaille += fin - from;
        if (at < 0)
            break;
        liaison.lignes = true;
        liaison.entreMessages = true;
        QByteArray message = std::exchange(liaison.reste, {});
        // A line longer than what is kept is a message, blank or not.
        const bool coupe = std::exchange(liaison.resteTaille, 0) > message.size();
        if (!coupe && message.endsWith('\r'))
            message.chop(1);
        if (coupe || !message.trimmed().isEmpty())
            liaison.messages.push_back(message);
        from = at + 1;
    }
    // Until the client has sent an LF, what follows the last LF is a whole
    // message when its checksum holds (a host that waits for each reply may
    // leave out the LF). A client that sends LF is held to it: a checksum
    // that happens to hold where a piece ends does not cut its message.
    // Otherwise the rest is awaited: its LF, or a second without anything more.
    if (liaison.resteTaille == 0) {
        m_minuterieReste->stop();
    } else if (!liaison.lignes && liaison.resteTaille <= kMessageMax && sommeValide(liaison.reste)) {
        liaison.messages.push_back(std::exchange(liaison.reste, {}));
        liaison.resteTaille = 0;
        liaison.entreMessages = true;
        m_minuterieReste->stop();
    } else {
        m_minuterieReste->start();
    }
}

bool frmSocketTCP::fm_Message_edition(const QByteArray& bytes) const
{
    QString m = sansBlancs(cp1252::decode(bytes.left(255)));
    if (m.size() < 4)
        return false;
    m.chop(4);
    if (m.startsWith(QLatin1String("GETVAR")) || m.startsWith(QLatin1String("SETVAR")))
        return false;
    const auto mot = [](const QString& ordre) {
        const qsizetype i = ordre.indexOf(u'(');
        return i < 0 ? ordre : ordre.left(i);
    };
    const int n = nbCommandesEnAttente();
    const bool lance = fa_Declencheur(m) || (g_LimiteBuffer > 0 && n > 0.9 * g_LimiteBuffer);
    if (!lance)
        return false;
    if (tour::fa_Ordre_edition(mot(m)))
        return true;
    for (const QString& c : x_FIFO)
        if (tour::fa_Ordre_edition(mot(c)))
            return true;
    return false;
}

void frmSocketTCP::onResteEnAttente()
{
    const std::shared_ptr<Liaison> l = m_client;
    if (!l || l->partie || l->resteTaille == 0 || m_arret || !l->socket)
        return;
    // Bytes that came and were not read yet (the program was busy) are no
    // pause of the host: they are read first.
    if (socketwrite::unreadBytes(*l->socket) > 0) {
        m_minuterieReste->start();
        fm_Planifier();
        return;
    }
    // A second without anything more: the message is what came.
    l->messages.push_back(std::exchange(l->reste, {}));
    l->resteTaille = 0;
    l->entreMessages = true;
    fm_Planifier();
}

void frmSocketTCP::fm_Traiter_message(const std::shared_ptr<Liaison>& liaison, const QByteArray& bytes)
{
    // The first 255 characters count; their padding with blanks to 255 is
    // left out, as Traitement_buffer trims them anyway.
    const QString text = cp1252::decode(bytes.size() > 255 ? bytes.left(255) : bytes);
    const std::shared_ptr<Liaison> avant = std::exchange(m_courante, liaison);
    {
        const tour::Message tourDuMessage(liaison->conversation);
        // Its lines (its arrival, its reply) go to its order's job's log.
        QString ordreDuMessage = sansBlancs(text);
        if (ordreDuMessage.size() < 4 || ordreDuMessage.startsWith(QLatin1String("GETVAR"))
            || ordreDuMessage.startsWith(QLatin1String("SETVAR")) || !sommeValide(bytes))
            ordreDuMessage.clear();
        else
            ordreDuMessage.chop(4);
        const TravailDuMessage travail(ordreDuMessage);
        // In the message's turn, so that the line goes to its host's log:
        // its order's job's log. An order that opens its job's log
        // (STARTPRINT, STARTCAT) has its lines written once it has run.
        if (journalActif()) {
            const QString ligne = QStringLiteral("Réception : ")
                                  + sansBlancsDroite(text).replace(QChar(0), QStringLiteral("\\0"))
                                  + QStringLiteral(" (") + QString::number(bytes.size()) + QStringLiteral(" car.)");
            QString ordre = sansBlancs(text);
            ordre.chop(4);
            if (fa_Pil_Ordre_ouvre_journal(ordre)) {
                m_ordreOuvrant = ordre;
                m_lignesOuvrant = {ligne};
            } else {
                fa_Pil_Tracer_ordre(ordre, ligne);
            }
        }
        // Nobody watches a print-server station: no order waits on a box.
        const msgbox::Unattended sansTemoin(g_DefPoste == 20);
        Traitement_buffer(text);
        // Its order did not run (a checksum error, the program's end).
        fm_Tracer_lignes_ouvrant();
    }
    m_courante = avant;
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

QString frmSocketTCP::fa_Somme_controle(const QString& text)
{
    uint32_t somme = 0;
    for (QChar c : text) {
        const int b = cp1252::fromUnicode(c);
        somme += uint32_t(b < 0 ? '?' : b);
    }
    // Four upper-case hexadecimal digits at least (more past FFFF).
    static constexpr char16_t kChiffres[] = u"0123456789ABCDEF";
    QString hex;
    for (uint32_t v = somme; v != 0 || hex.size() < 4; v >>= 4)
        hex.prepend(QChar(kChiffres[v & 0xF]));
    return hex;
}

QString frmSocketTCP::fa_Reponse(const QString& text)
{
    if (g_ReponseCRLF)
        return text.left(253).leftJustified(253, u' ') + QStringLiteral("\r\n");
    return text.left(255).leftJustified(255, u' ');
}

namespace {
// The bytes of the 255-character reply of a text (fa_Reponse), built once.
QByteArray octetsReponse(const QString& text)
{
    const qsizetype corps = g_ReponseCRLF ? 253 : 255;
    QByteArray b(255, ' ');
    char* p = b.data();
    const qsizetype n = std::min(corps, text.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int c = cp1252::fromUnicode(text.at(i));
        p[i] = char(c < 0 ? '?' : c);
    }
    if (g_ReponseCRLF) {
        p[253] = '\r';
        p[254] = '\n';
    }
    return b;
}
} // namespace

bool frmSocketTCP::fa_Declencheur(const QString& order)
{
    return order.startsWith(QLatin1String("START")) || order.startsWith(QLatin1String("END"))
           || order.contains(QLatin1String("STOPBRIVALIN")) || order.contains(QLatin1String("CAT"))
           || order.contains(QLatin1String("VARLIST")) || order.contains(QLatin1String("DOC"));
}

bool frmSocketTCP::Check_CRC(const QString& message)
{
    const QString client = message.right(4).rightJustified(4, u' ');
    const QString attendu = fa_Somme_controle(message.left(std::max<qsizetype>(0, message.size() - 4)));
    if (client == attendu)
        return true;
    fa_App_Tracer(QStringLiteral("Erreur CRC : le CRC du client (") + client
                  + QStringLiteral(") est différent du CRC calculé (") + attendu + u')');
    return false;
}

void frmSocketTCP::Traitement_buffer(const QString& messageIn)
{
    // Any message disarms the automatic stop, whatever path brought it.
    g_ArretAuto = false;
    try {
        QString reponse;
        QString message = sansBlancs(messageIn);
        QString prefixe = message.left(6);
        x_Chaine_entree = message;
        if (message.contains(QChar(0))) {
            // A NUL never reaches a command.
            fa_App_Tracer(QStringLiteral("ANOMALIE caractère nul dans le message"));
            prefixe = QStringLiteral("CRCERR");
        } else if (!Check_CRC(message) || message.size() < 4) {
            prefixe = QStringLiteral("CRCERR");
        }
        message = message.size() >= 4 ? message.left(message.size() - 4) : QString();
        if (prefixe == QLatin1String("GETVAR")) {
            reponse = GetValue(sansBlancs(message.mid(6)));
        } else if (prefixe == QLatin1String("SETVAR")) {
            const QString nom = sansBlancs(message.mid(6));
            const int egal = int(nom.indexOf(u'='));
            Affectation(nom, egal >= 0 ? sansBlancs(nom.mid(egal + 1)) : QString());
            reponse = QStringLiteral("OK");
        } else if (prefixe == QLatin1String("CRCERR")) {
            reponse = QStringLiteral("CRC_ERROR");
            fa_App_Tracer(QStringLiteral("Erreur CRC sur message : ") + QString(message).replace(QChar(0), QStringLiteral("\\0")));
        } else {
            if (auto* p = frmComCnDDE::instance())
                p->setExecOk(QString());
            reponse = QStringLiteral("OK");
            const int n = nbCommandesEnAttente();
            if (g_LimiteBuffer > 0 && n > 0.9 * g_LimiteBuffer) {
                fa_App_Tracer(QStringLiteral("Taille Fifo   : ") + QString::number(n) + QStringLiteral(" (Buffer : ")
                              + QString::number(g_LimiteBuffer) + u')');
                Send_Data_Client(QStringLiteral("FULL_BUFFER"));
                fa_App_Tracer(QStringLiteral("FULL_BUFFER"));
                RempliFIFO(message);
                Traitement_FIFO();
            } else {
                RempliFIFO(message);
                if (fa_Declencheur(message))
                    Traitement_FIFO();
            }
            if (m_arret)
                return;
            // The program ends with this message (the main window closed
            // while it ran): a host will get no other reply, so one that
            // failed (an edition whose window was closed) says so here.
            if (yield::programEnding())
                if (auto* p = frmComCnDDE::instance(); p && p->execOk() == QLatin1String("ERREUR"))
                    reponse = QStringLiteral("ERREUR");
        }
        Send_Data_Client(reponse, false);
        if (std::exchange(m_arretApresReponse, false)) {
            // The host has its spool name: the program ends.
            m_arret = true;
            fa_Pil_Arreter_application();
        }
    } catch (const std::exception& e) {
        msgbox::showTrapped(QStringLiteral("Traitement_buffer"), e, msgbox::Critical);
        // Every message gets its reply, a failed one too: an empty one.
        if (!m_arret)
            Send_Data_Client(QString(), false);
    }
}

int frmSocketTCP::slotIndex(const QString& name) const
{
    // The index is everything between "txt_enreg(" and the first ")": one
    // or two digits, blanks around allowed. A longer number is not cut to
    // its first two digits: it names no slot.
    const qsizetype fin = name.indexOf(u')', 10);
    const QString chiffres = (fin < 0 ? name.mid(10) : name.mid(10, fin - 10)).trimmed();
    const bool chiffresSeuls = !chiffres.isEmpty()
                               && std::all_of(chiffres.begin(), chiffres.end(),
                                              [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!chiffresSeuls)
        throw AppError(13, QStringLiteral("Type incompatible"));
    if (chiffres.size() > 2)
        throw AppError(9, QStringLiteral("L'indice n'appartient pas à la sélection"));
    const int i = chiffres.toInt();
    if (i < 0 || i > 49)
        throw AppError(9, QStringLiteral("L'indice n'appartient pas à la sélection"));
    return i;
}

QString frmSocketTCP::GetValue(const QString& name)
{
    frmComCnDDE* p = frmComCnDDE::instance();
    if (!p)
        return QString();
    if (name == QLatin1String("exec_ok"))
        return p->execOk();
    if (name == QLatin1String("version"))
        return p->versionText();
    if (name == QLatin1String("lbl_Bloc"))
        return p->blocText();
    if (name == QLatin1String("DocFinal")) {
        const QString v = p->docFinal();
        // The stop belongs to the host whose written direct print armed it.
        if (tour::fa_Conversation().arretDocFinal) {
            if (g_Journal)
                fa_App_Tracer(QStringLiteral("DocFinal. Arret suite impression directe "));
            // The reply goes first: the host reads the name it asked for.
            m_arretApresReponse = true;
        }
        return v;
    }
    if (name.startsWith(QLatin1String("txt_enreg("))) {
        try {
            return p->enreg(slotIndex(name));
        } catch (const std::exception& e) {
            msgbox::showTrapped(QStringLiteral("GetValue (") + name + u')', e, msgbox::Critical);
            return QString();
        }
    }
    return QString();
}

void frmSocketTCP::Affectation(const QString& name, const QString& value)
{
    if (!name.startsWith(QLatin1String("txt_enreg")))
        return;
    if (frmComCnDDE* p = frmComCnDDE::instance())
        p->setEnreg(slotIndex(name), value);
    else
        slotIndex(name);
}

void frmSocketTCP::RempliFIFO(const QString& command)
{
    try {
        if (journalActif()) {
            const QString ligne = QStringLiteral("Ajout FIFO : nb elmts: ") + QString::number(x_FIFO.size()) + u' '
                                  + command;
            if (!m_lignesOuvrant.isEmpty() && command == m_ordreOuvrant)
                m_lignesOuvrant << ligne;
            else
                fa_Pil_Tracer_ordre(command, ligne);
        }
        // No yield here: the carrier lets events run between messages, and
        // the commands of a run yield as they go.
        x_FIFO.push_back(command);
    } catch (const std::exception& e) {
        msgbox::showTrapped(QStringLiteral("RempliFIFO (") + command + u')', e, msgbox::Critical);
    }
}

void frmSocketTCP::Traitement_FIFO()
{
    if (!x_FIFO_libre)
        return;   // the run under way goes on until the queue is empty
    x_FIFO_libre = false;
    // Each command leaves the queue before it runs, so it runs once even
    // when it fails; the run goes on with the next one, unless the program
    // is ending (its host's connection is closed: nothing more runs for it).
    while (!x_FIFO.empty()) {
        if ((m_arret && yield::programEnding()) || fa_App_Signal_recu()) {
            fa_App_Tracer(QStringLiteral("Arrêt du programme : ") + QString::number(x_FIFO.size())
                          + QStringLiteral(" commande(s) en file abandonnée(s)"));
            x_FIFO.clear();
            break;
        }
        const int k = int(x_FIFO.size());
        const QString commande = x_FIFO.front();
        x_FIFO.pop_front();
        // The line of a command's run goes to its job's log: after the
        // command, but before it for one that closes that log.
        const auto tracerTraitement = [this, k, &commande] {
            if (journalActif())
                fa_Pil_Tracer_ordre(commande, QStringLiteral("Traitement FIFO : (") + QString::number(k)
                                                  + QStringLiteral(") nb elmts : ") + QString::number(x_FIFO.size() + 1)
                                                  + u' ' + commande);
        };
        const bool clot = fa_Pil_Ordre_clot_journal(commande);
        if (clot)
            tracerTraitement();
        try {
            fm_Extraire_commande_socket(commande);
        } catch (const std::exception& e) {
            msgbox::showTrapped(QStringLiteral("Traitement_FIFO"), e, msgbox::Critical);
        }
        // Its log is open now: the lines of its message go there.
        if (!m_lignesOuvrant.isEmpty() && commande == m_ordreOuvrant)
            fm_Tracer_lignes_ouvrant();
        if (!clot)
            tracerTraitement();
    }
    x_FIFO_libre = true;
}

void frmSocketTCP::fm_Tracer_lignes_ouvrant()
{
    const QString ordre = std::exchange(m_ordreOuvrant, {});
    for (const QString& ligne : std::exchange(m_lignesOuvrant, {}))
        fa_Pil_Tracer_ordre(ordre, ligne);
}

void frmSocketTCP::fm_Extraire_commande_socket(const QString& command)
{
    g_NbParams = -1;
    try {
        fa_Pil_Executer_ordre(command);
    } catch (const std::exception& e) {
        msgbox::showTrapped(QStringLiteral("fm_Extraire_commande_socket (") + command + u')', e, msgbox::Critical);
    }
}

void frmSocketTCP::Send_Data_Client(const QString& text, bool ceder)
{
    // The program ends (a termination signal cut the message under way):
    // its host has the end of its connection instead.
    if ((m_arret && yield::programEnding()) || fa_App_Signal_recu()) {
        fa_App_Tracer(QStringLiteral("Réponse non envoyée, arrêt du programme : ") + sansBlancs(text));
        return;
    }
    // The reply as text only for the log lines.
    const auto reponse = [&text] { return fa_Reponse(text); };
    // The reply goes to the connection of the message it answers, and to
    // no other: once that client has left, it is only logged.
    const std::shared_ptr<Liaison> l = m_courante ? m_courante : m_client;
    QTcpSocket* s = (l && !l->partie) ? l->socket.data() : nullptr;
    const bool connecte = s && s->state() == QAbstractSocket::ConnectedState;
    auto details = [&] {
        const QString handle = QString::number(s ? s->socketDescriptor() : -1);
        return QStringLiteral("\r\nNuméro de port attribué : ") + QString::number(port())
               + QStringLiteral("    SessionName : ") + g_SessionName + QStringLiteral("    ProcessId : ")
               + QString::number(g_ProcessId) + QStringLiteral("\r\nEtat du socket : ") + QString::number(etat())
               + QStringLiteral(" (handle=") + handle + QStringLiteral(")\r\nChaine entrée  : ") + x_Chaine_entree
               + QStringLiteral("\r\nChaine retour  : ") + reponse();
    };
    if (journalActif())
        fa_App_Tracer(QStringLiteral("Envoi réponse (Socket handle=") + QString::number(s ? s->socketDescriptor() : -1)
                      + QStringLiteral(" état=") + QString::number(connecte ? int(sckConnected) : etat())
                      + QStringLiteral(") : ") + sansBlancs(reponse().trimmed()));
    if (connecte) {
        if (!socketwrite::writeNow(*s, octetsReponse(text))) {
            fa_App_Tracer(QStringLiteral("Défaillance TCP_Server.SendData Client : ") + details()
                          + QStringLiteral("\r\nException      : ") + QString::number(int(s->error())) + u' '
                          + s->errorString());
        } else if (journalActif()) {
            fa_App_Tracer(QStringLiteral("Message envoyé."));
        }
    } else {
        fa_App_Tracer(QStringLiteral("Défaillance TCP_Server.SendData Client : socket non connecté ") + details());
    }
    // The reply that ends a message does not yield: the carrier lets events
    // run between messages (fm_Traiter_entrees).
    if (ceder)
        yield::processEvents();
}
