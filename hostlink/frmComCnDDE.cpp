#include "hostlink/frmComCnDDE.h"

#include "hostlink/Conversation.h"
#include "hostlink/ModPilote.h"
#include "hostlink/ModTour.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "platform/Yield.h"
#include "services/ModApplication.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/ModArret.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace {
frmComCnDDE* g_panneau = nullptr;

// Messages of the local socket: a 4-byte big-endian length and UTF-8 text.
// An order cannot be split beyond 32767 characters (3 bytes each at most in
// UTF-8, with its request word); a frame is never allowed to grow past this
// bound, whatever its header says.
constexpr quint32 kTailleMaxMessage = 128 * 1024;

[[noreturn]] void horsLimites()
{
    throw AppError(9, QStringLiteral("L'indice n'appartient pas à la sélection"));
}

// The state of one conversation, a child of its socket (it goes with it).
struct EtatLiaison : QObject {
    explicit EtatLiaison(QObject* parent) : QObject(parent) {}
    QByteArray tampon;
    bool initiee = false;
    bool enCours = false;
    bool planifie = false;
    int conversation = 0;      // its number in the turn of the messages
};

// True when a request runs one of an edition's orders.
bool requeteEdition(const QString& message)
{
    if (!message.startsWith(QLatin1String("EXECUTE ")))
        return false;
    const QString ordre = message.mid(9, std::max<qsizetype>(0, message.size() - 10));
    const qsizetype i = ordre.indexOf(u'(');
    return tour::fa_Ordre_edition(i < 0 ? ordre : ordre.left(i));
}

EtatLiaison* etatDe(QLocalSocket* s)
{
    return s ? static_cast<EtatLiaison*>(s->property("bv_etat").value<void*>()) : nullptr;
}
} // namespace

frmComCnDDE::frmComCnDDE(QWidget* parent) : QWidget(parent)
{
    g_panneau = this;
    setObjectName(QStringLiteral("frmComCnDDE"));
    setWindowTitle(QStringLiteral("Bloc de transfert DDE"));
    auto* grille = new QGridLayout(this);
    auto ligne = [this, grille](const QString& name, int row) {
        auto* l = new QLabel(name, this);
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(true);
        grille->addWidget(l, row, 0);
        grille->addWidget(e, row, 1, 1, 9);
        return e;
    };
    exec_ok = ligne(QStringLiteral("exec_ok"), 0);
    version = ligne(QStringLiteral("version"), 1);
    txtDocFinal = ligne(QStringLiteral("txtDocFinal"), 2);
    grille->addWidget(new QLabel(QStringLiteral("lbl_Bloc"), this), 3, 0);
    lbl_Bloc = new QLabel(this);
    lbl_Bloc->setObjectName(QStringLiteral("lbl_Bloc"));
    grille->addWidget(lbl_Bloc, 3, 1, 1, 9);
    for (int i = 0; i < 50; ++i) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("txt_enreg"));
        e->setProperty("LinkItem", QStringLiteral("enreg") + QString::number(i));
        e->setReadOnly(true);
        e->setToolTip(QStringLiteral("enreg") + QString::number(i));
        e->setMaximumWidth(90);
        grille->addWidget(e, 4 + i / 10, i % 10);
        txt_enreg[size_t(i)] = e;
    }
    List_enreg = new QListWidget(this);
    List_enreg->setObjectName(QStringLiteral("List_enreg"));
    List_enreg->setVisible(false);
    grille->addWidget(List_enreg, 9, 0, 1, 10);
    grille->setRowStretch(10, 1);
    version->setText(QString::number(kVersionMajeure) + u'.' + QString::number(kVersionMineure));
    // What is written into the controls themselves (a new empty model clears
    // txtDocFinal) goes into the record they show.
    connect(exec_ok, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_montre && !m_rafraichit)
            m_montre->exec_ok = t;
    });
    connect(txtDocFinal, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (m_montre && !m_rafraichit)
            m_montre->txtDocFinal = t;
    });
    for (int i = 0; i < 50; ++i)
        connect(txt_enreg[size_t(i)], &QLineEdit::textChanged, this, [this, i](const QString& t) {
            if (m_montre && !m_rafraichit)
                m_montre->txt_enreg[size_t(i)] = t;
        });
    fa_Montrer(tour::fa_Conversation(tour::fa_Conversation_montree()));
}

frmComCnDDE::~frmComCnDDE()
{
    if (m_serveur) {
        m_serveur->close();
        QLocalServer::removeServer(m_chemin);
        // Its conversations go now, while the panel that counts them is whole.
        delete m_serveur;
        m_serveur = nullptr;
    }
    if (g_panneau == this)
        g_panneau = nullptr;
}

frmComCnDDE* frmComCnDDE::instance()
{
    return g_panneau;
}

// ---------------------------------------------------------------------------
// Reply panel
// ---------------------------------------------------------------------------

void frmComCnDDE::fa_Montrer(Conversation& r)
{
    m_montre = &r;
    m_rafraichit = true;
    if (exec_ok->text() != r.exec_ok)
        exec_ok->setText(r.exec_ok);
    if (txtDocFinal->text() != r.txtDocFinal)
        txtDocFinal->setText(r.txtDocFinal);
    for (size_t i = 0; i < 50; ++i)
        if (txt_enreg[i]->text() != r.txt_enreg[i])
            txt_enreg[i]->setText(r.txt_enreg[i]);
    List_enreg->clear();
    List_enreg->addItems(r.List_enreg);
    m_rafraichit = false;
}

void frmComCnDDE::setExecOk(const QString& v)
{
    Conversation& r = tour::fa_Conversation();
    r.exec_ok = v;
    // Every order clears it: the control is touched only when it changes.
    if (&r == m_montre && exec_ok->text() != v)
        exec_ok->setText(v);
}
QString frmComCnDDE::execOk() const { return tour::fa_Conversation().exec_ok; }
void frmComCnDDE::setDocFinal(const QString& v)
{
    Conversation& r = tour::fa_Conversation();
    r.txtDocFinal = v;
    if (&r == m_montre)
        txtDocFinal->setText(v);
}
QString frmComCnDDE::docFinal() const { return tour::fa_Conversation().txtDocFinal; }
QString frmComCnDDE::versionText() const { return version->text(); }
QString frmComCnDDE::blocText() const { return lbl_Bloc->text(); }

void frmComCnDDE::setEnreg(int i, const QString& v)
{
    if (i < 0 || i > 49)
        horsLimites();
    Conversation& r = tour::fa_Conversation();
    r.txt_enreg[size_t(i)] = v;
    if (&r == m_montre)
        txt_enreg[size_t(i)]->setText(v);
}

QString frmComCnDDE::enreg(int i) const
{
    if (i < 0 || i > 49)
        horsLimites();
    return tour::fa_Conversation().txt_enreg[size_t(i)];
}

void frmComCnDDE::fa_Liste_Vider()
{
    Conversation& r = tour::fa_Conversation();
    r.List_enreg.clear();
    if (&r == m_montre)
        List_enreg->clear();
}

void frmComCnDDE::fa_Liste_Ajouter(const QString& text)
{
    // Sorted insertion, after the items that compare equal, in the order of
    // the user's language regardless of case ("école" before "Facture").
    // Built once, and again should the language change.
    static QCollator ordre = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    if (ordre.locale() != QLocale()) {
        ordre.setLocale(QLocale());
        ordre.setCaseSensitivity(Qt::CaseInsensitive);
    }
    Conversation& r = tour::fa_Conversation();
    int lo = 0, hi = int(r.List_enreg.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (ordre.compare(r.List_enreg.at(mid), text) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    r.List_enreg.insert(lo, text);
    if (&r == m_montre)
        List_enreg->insertItem(lo, text);
}

int frmComCnDDE::fa_Liste_Nombre() const
{
    return int(tour::fa_Conversation().List_enreg.size());
}

QString frmComCnDDE::fa_Liste_Item(int position) const
{
    return tour::fa_Conversation().List_enreg.value(position);
}

std::optional<QString> frmComCnDDE::fa_Valeur_item(const QString& name) const
{
    if (name == QLatin1String("exec_ok"))
        return execOk();
    if (name == QLatin1String("version"))
        return versionText();
    if (name == QLatin1String("txtDocFinal"))
        return docFinal();
    if (name == QLatin1String("lbl_Bloc"))
        return blocText();
    if (name.startsWith(QLatin1String("enreg"))) {
        const QString n = name.mid(5);
        bool ok = false;
        const int i = n.toInt(&ok);
        // Written without leading zeros, as the slots' item names are.
        if (ok && i >= 0 && i <= 49 && n == QString::number(i))
            return enreg(i);
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Orders
// ---------------------------------------------------------------------------

void frmComCnDDE::fm_Extraire_parametres(const QString& list)
{
    ::fm_Extraire_parametres(list);
}

void frmComCnDDE::fm_Extraire_commande_DDE(const QString& orderText)
{
    g_NbParams = -1;
    // Positions are 16-bit: a longer order cannot be split.
    if (orderText.size() > 32767)
        throw AppError(6, QStringLiteral("Dépassement de capacité"));
    const QString ordre = orderText.mid(1, orderText.size() - 2);
    // The order's run is logged in its job's log, as a TCP host's is: after
    // the order, but before it for one that closes that log. The request of
    // an order that opens its job's log is logged once that log is open.
    const bool clot = fa_Pil_Ordre_clot_journal(ordre);
    const auto tracerTraitement = [&ordre, &orderText] {
        if (!g_Journal && !g_Trace_console)
            return;
        if (fa_Pil_Ordre_ouvre_journal(ordre))
            fa_Pil_Tracer_ordre(ordre, fm_Ligne_reception(orderText));
        fa_Pil_Tracer_ordre(ordre, QStringLiteral("Traitement DDE : ") + ordre);
    };
    if (clot)
        tracerTraitement();
    fa_Pil_Executer_ordre(ordre);
    if (!clot)
        tracerTraitement();
}

QString frmComCnDDE::fm_Ligne_reception(const QString& orderText)
{
    return QStringLiteral("Réception DDE : EXECUTE ") + QString(orderText).replace(QChar(0), QStringLiteral("\\0"));
}

bool frmComCnDDE::fa_Executer(const QString& orderText)
{
    try {
        if (x_Occupe) {
            if (x_NbOrdresRecus > 2000000000) {
                fa_App_Tracer(QStringLiteral("Dépassement capacité ordres DDE"));
                msgbox::show(QStringLiteral("Dépassement capacité ordres DDE"), msgbox::Critical,
                             QStringLiteral("Erreur DDE"));
            }
            if (x_NbOrdresRecus == std::numeric_limits<int32_t>::max())
                throw AppError(6, QStringLiteral("Dépassement de capacité"));
            ++x_NbOrdresRecus;
            x_Ordres.insert(QString::number(x_NbOrdresRecus), orderText);
            fa_App_Tracer(QStringLiteral("Tampon instruction ") + QString::number(x_NbOrdresRecus));
            return true;
        }
        x_Occupe = true;
        setExecOk(QString());
        fm_Extraire_commande_DDE(orderText);
        while (x_NbOrdresTraites < x_NbOrdresRecus) {
            if (yield::programEnding() || fa_App_Signal_recu()) {
                // The program ends: what its hosts queued is not run.
                fa_App_Tracer(QStringLiteral("Arrêt du programme : ")
                              + QString::number(x_NbOrdresRecus - x_NbOrdresTraites)
                              + QStringLiteral(" instruction(s) abandonnée(s)"));
                x_Ordres.clear();
                x_NbOrdresTraites = x_NbOrdresRecus;
                break;
            }
            setExecOk(QString());
            ++x_NbOrdresTraites;
            fa_App_Tracer(QStringLiteral("Traitement instruction ") + QString::number(x_NbOrdresTraites));
            const QString ordre = x_Ordres.take(QString::number(x_NbOrdresTraites));
            fm_Extraire_commande_DDE(ordre);
        }
        x_Occupe = false;
        return true;
    } catch (const std::exception&) {
        x_Occupe = false;
        fa_App_Tracer(QStringLiteral("Erreur DDE execute"));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Local socket carrying the conversation
// ---------------------------------------------------------------------------

void frmComCnDDE::fa_Couper()
{
    if (!m_serveur)
        return;
    m_serveur->close();
    // Every conversation reads the end of its connection, never a reply of
    // a request cut short.
    for (QLocalSocket* s : m_serveur->findChildren<QLocalSocket*>()) {
        if (s->state() != QLocalSocket::UnconnectedState) {
            fa_Pil_Tracer_porteur(QStringLiteral("Liaison DDE fermée : arrêt du programme"));
            s->abort();
        }
    }
}

QString frmComCnDDE::fa_Chemin_serveur()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return runtime + QStringLiteral("/brivalin/CnDDE");
}

bool frmComCnDDE::fa_Ecouter(const QString& pathIn)
{
    const QString path = pathIn.isEmpty() ? fa_Chemin_serveur() : pathIn;
    const QString dossier = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dossier)) {
        fa_App_Tracer(QStringLiteral("Erreur DDE : dossier impossible à créer ") + dossier);
        return false;
    }
    // The folder is the user's own: nobody else may reach the socket.
    QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        // A socket left by an earlier run that ended abruptly is removed;
        // one that answers belongs to a running program and stays.
        QLocalSocket essai;
        essai.connectToServer(path);
        if (essai.waitForConnected(200)) {
            fa_App_Tracer(QStringLiteral("Erreur DDE : le serveur ") + path + QStringLiteral(" est déjà utilisé"));
            return false;
        }
    }
    QLocalServer::removeServer(path);
    delete m_serveur;
    m_serveur = new QLocalServer(this);
    m_serveur->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_serveur->listen(path)) {
        fa_App_Tracer(QStringLiteral("Erreur DDE : ") + m_serveur->errorString());
        delete m_serveur;
        m_serveur = nullptr;
        return false;
    }
    m_chemin = path;
    connect(m_serveur, &QLocalServer::newConnection, this, &frmComCnDDE::onNouvelleConnexion);
    return true;
}

void frmComCnDDE::onNouvelleConnexion()
{
    while (QLocalSocket* s = m_serveur->nextPendingConnection()) {
        if (m_nbConversations >= kConversationsMax) {
            // What the program holds for its conversations stays bounded.
            fa_Pil_Tracer_porteur(QStringLiteral("Liaison DDE refusée : déjà ") + QString::number(m_nbConversations)
                                  + QStringLiteral(" conversations"));
            s->abort();
            yield::end(s);
            continue;
        }
        ++m_nbConversations;
        connect(s, &QObject::destroyed, this, [this] { --m_nbConversations; });
        auto* etat = new EtatLiaison(s);
        etat->conversation = tour::fa_Nouvelle_conversation();
        s->setProperty("bv_etat", QVariant::fromValue<void*>(etat));
        s->setReadBufferSize(kLectureMax);
        const QPointer<QLocalSocket> garde(s);
        connect(s, &QLocalSocket::readyRead, this, [this, garde] { planifier(garde); });
        connect(s, &QLocalSocket::bytesWritten, this, [this, garde] {
            if (garde && garde->bytesToWrite() <= kSortieMax)
                planifier(garde);
        });
        connect(s, &QLocalSocket::disconnected, this, [s] {
            auto* e = etatDe(s);
            if (e && e->initiee)
                fa_Pil_Tracer_porteur(QStringLiteral("Liaison DDE fermée"));
            if (e) {
                e->initiee = false;
                // What the conversation left (an open edition, its printer
                // choice) is taken back between two messages.
                const int c = e->conversation;
                e->conversation = 0;
                if (c != 0)
                    tour::fa_Fin_conversation(c, [c] { fa_Pil_Reprendre_conversation(c); });
            }
            // Once its request under way, if any, has returned.
            yield::end(s);
        });
        if (s->bytesAvailable() > 0)
            planifier(garde);
    }
}

void frmComCnDDE::planifier(const QPointer<QLocalSocket>& s)
{
    EtatLiaison* e = etatDe(s);
    if (!e || e->planifie)
        return;
    e->planifie = true;
    // Requests are handled from a call of their own, never inside the
    // socket's signal: the socket may then go at any time. The call goes
    // with the socket when it is deleted first.
    QTimer::singleShot(0, s.data(), [this, s] {
        if (EtatLiaison* e = etatDe(s))
            e->planifie = false;
        onDonnees(s);
    });
}

void frmComCnDDE::onDonnees(const QPointer<QLocalSocket>& s)
{
    // The conversation's socket (and the carrier) stay whole while its
    // request runs, whatever ends them meanwhile.
    const yield::Hold garde(s.data());
    EtatLiaison* e = etatDe(s);
    // One message of a conversation at a time: a message arriving while the
    // previous one runs waits in the socket until it has been answered. And
    // one a turn: the conversation's next message is taken up from the event
    // loop, after the conversations that wait for theirs.
    if (!e || e->enCours)
        return;
    e->enCours = true;
    bool suite = false;
    while (s && s->state() == QLocalSocket::ConnectedState) {
        // A conversation whose replies are not read is not read either.
        if (s->bytesToWrite() > kSortieMax)
            break;
        if (e->tampon.size() < 4) {
            e->tampon += s->read(4 - e->tampon.size());
            if (e->tampon.size() < 4)
                break;
        }
        const quint32 n = qFromBigEndian<quint32>(e->tampon.constData());
        if (n > kTailleMaxMessage) {
            fa_Pil_Tracer_porteur(QStringLiteral("Erreur DDE (") + QString::number(4) + QStringLiteral(")"));
            e->tampon.clear();
            s->abort();
            break;
        }
        if (quint32(e->tampon.size()) < 4 + n) {
            e->tampon += s->read(qint64(4 + n) - e->tampon.size());
            if (quint32(e->tampon.size()) < 4 + n)
                break;
        }
        const QString message = QString::fromUtf8(e->tampon.constData() + 4, int(n));
        // Another conversation's message under way or its turn, or its open
        // edition for an edition order: the request waits, whole, for its turn.
        const bool edition = requeteEdition(message);
        if (!tour::fa_Peut_traiter(e->conversation, edition)) {
            tour::fa_Attendre(e->conversation, edition, s.data(), [this, s] { onDonnees(s); });
            break;
        }
        e->tampon.clear();
        e->tampon.squeeze();
        {
            const tour::Message tourDuMessage(e->conversation);
            // Nobody watches a print-server station: no order waits on a box.
            const msgbox::Unattended sansTemoin(g_DefPoste == 20);
            traiterMessage(s, message);
        }
        suite = s && s->bytesAvailable() > 0;
        break;
    }
    if (s) {
        e->enCours = false;
        if (suite)
            planifier(s);
    }
}

void frmComCnDDE::envoyer(QLocalSocket* s, const QString& text)
{
    // Nothing is written once the other side has left, nor once a
    // termination signal has cut the request under way: its host reads the
    // end of its connection instead.
    if (!s || s->state() != QLocalSocket::ConnectedState)
        return;
    if (fa_App_Signal_recu()) {
        fa_App_Tracer(QStringLiteral("Réponse non envoyée, arrêt du programme : ") + text);
        return;
    }
    const QByteArray data = text.toUtf8();
    char entete[4];
    qToBigEndian<quint32>(quint32(data.size()), entete);
    s->write(entete, 4);
    s->write(data);
    s->flush();
}

void frmComCnDDE::traiterMessage(QLocalSocket* s, const QString& message)
{
    // Any message disarms the automatic stop, whatever path brought it.
    g_ArretAuto = false;
    auto* e = etatDe(s);
    auto erreur = [](int n) { fa_Pil_Tracer_porteur(QStringLiteral("Erreur DDE (") + QString::number(n) + u')'); };
    if (message.startsWith(QLatin1String("INITIATE "))) {
        if (message.mid(9) != QLatin1String("CnDDE")) {
            erreur(1);
            envoyer(s, QStringLiteral("NAK"));
            return;
        }
        e->initiee = true;
        fa_Pil_Tracer_porteur(QStringLiteral("Liaison DDE Ouverte"));
        envoyer(s, QStringLiteral("ACK"));
        return;
    }
    if (!e->initiee) {
        erreur(2);
        envoyer(s, QStringLiteral("NAK"));
        return;
    }
    if (message.startsWith(QLatin1String("EXECUTE "))) {
        // What the host asked, in its order's job's log.
        const QString texte = message.mid(8);
        const QString ordre = texte.mid(1, texte.size() - 2);
        const TravailDuMessage travail(ordre);
        if (g_Journal || g_Trace_console) {
            if (!fa_Pil_Ordre_ouvre_journal(ordre))
                fa_Pil_Tracer_ordre(ordre, fm_Ligne_reception(texte));
        }
        QPointer<QLocalSocket> garde(s);
        const bool accepte = fa_Executer(message.mid(8));
        if (garde)
            envoyer(s, accepte ? QStringLiteral("ACK") : QStringLiteral("NAK"));
        return;
    }
    if (message.startsWith(QLatin1String("REQUEST "))) {
        const auto v = fa_Valeur_item(message.mid(8));
        envoyer(s, v ? QStringLiteral("DATA ") + *v : QStringLiteral("NAK"));
        return;
    }
    if (message == QLatin1String("TERMINATE")) {
        e->initiee = false;
        fa_Pil_Tracer_porteur(QStringLiteral("Liaison DDE fermée"));
        envoyer(s, QStringLiteral("ACK"));
        return;
    }
    erreur(3);
    envoyer(s, QStringLiteral("NAK"));
}
