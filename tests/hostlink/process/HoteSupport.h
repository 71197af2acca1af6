#pragma once
// The program started as a process for the host tests: private folders and
// settings, no display, and test hosts for both carriers (TCP on the
// loopback address, the local socket standing in for DDE). Also the logs the
// program wrote and the memory it holds.

#include "hostlink/frmSocketTCP.h"
#include "platform/Cp1252.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <functional>
#include <ostream>

namespace hotetest {

inline QString programme()
{
    return QCoreApplication::applicationDirPath() + "/../brivalin";
}

inline bool programmePresent()
{
    return QFileInfo(programme()).isExecutable();
}

// Skips a test when the program has not been built beside the tests.
#define PROGRAMME_REQUIS()                                                                                             \
    if (!::hotetest::programmePresent())                                                                               \
    GTEST_SKIP() << "program not built"

// A free port of the loopback for a program or a test host.
inline quint16 portLibre()
{
    return testsupport::portTcpLibre();
}

// The program with private folders and settings, a print station by default,
// with the file log on. `regler` may change the settings and the environment
// before the start; `lance` is the file started (the build's launcher).
class Programme
{
public:
    using Reglage = std::function<void(QSettings&, QProcessEnvironment&)>;

    explicit Programme(int poste = 10, const QStringList& args = {}, const Reglage& regler = {},
                       const QString& lance = programme())
        : dir(testsupport::tempRoot() + "/hote-XXXXXX")
    {
        port = portLibre();
        for (const char* d : {"modeles", "catalogues", "editions", "journaux", "config", "data", "machine"})
            QDir().mkpath(dir.path() + "/" + d);
        QFile::copy(QStringLiteral(BRIVALIN_FIXTURES) + "/Facture.dbn", dossier("modeles") + "/Facture.dbn");
        QProcessEnvironment env = testsupport::programEnvironment(dir.path());
        env.remove("SESSIONNAME");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        {
            QSettings s(dir.path() + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat);
            s.setValue("Configuration/Racine_Documents", dossier("modeles"));
            s.setValue("Configuration/Racine_Catalogues", dossier("catalogues"));
            s.setValue("Configuration/Racine_Editions", dossier("editions"));
            s.setValue("Configuration/Racine_Journaux", dossier("journaux"));
            s.setValue("Configuration/Port_TCP", QString::number(port));
            s.setValue("Configuration/DefPoste", QString::number(poste));
            s.setValue("Configuration/Journal", "1");
            s.setValue("Configuration/Version", "1.8");
            if (regler)
                regler(s, env);
        }
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(lance, args);
        testsupport::processusDemarre(p);
    }
    ~Programme() { testsupport::processusArrete(p); }
    QString dossier(const char* d) const { return dir.path() + "/" + d; }
    QString cheminDde() const { return dir.path() + "/run/brivalin/CnDDE"; }
    bool finiDans(int ms = testsupport::kGarde) { return testsupport::processusFini(p, ms); }
    bool enMarche() const { return p.state() == QProcess::Running; }
    // The resident memory of the program in KiB (0 when it cannot be read).
    qint64 memoireKo() const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(p.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("VmRSS:"))
                return l.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

    QTemporaryDir dir;
    quint16 port = 0;
    QProcess p;
};

// A TCP host: one message, its reply.
class HoteTcp
{
public:
    bool connecter(quint16 port, int ms = testsupport::kGarde)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(1000))
                return true;
            s.abort();
            QThread::msleep(100);
        }
        return false;
    }
    // The next reply (255 bytes), "" when none came in time.
    QByteArray reponse(int ms = testsupport::kGarde)
    {
        QElapsedTimer t;
        t.start();
        while (recu.size() < 255 && t.elapsed() < ms) {
            if (!s.waitForReadyRead(100) && s.state() != QAbstractSocket::ConnectedState)
                break;
            recu += s.readAll();
        }
        QByteArray r = recu.left(255);
        recu.remove(0, r.size());
        return r;
    }
    QByteArray brut(const QByteArray& m, int ms = testsupport::kGarde)
    {
        s.write(m);
        s.flush();
        return reponse(ms);
    }
    // A message with its checksum.
    static QByteArray message(const QString& m) { return cp1252::encode(m + frmSocketTCP::fa_Somme_controle(m)); }
    QString envoyer(const QString& m, int ms = testsupport::kGarde)
    {
        return cp1252::decode(brut(message(m), ms)).trimmed();
    }
    // Sends the messages in turn and expects "OK" to each; false at the first other reply.
    bool ordres(const QStringList& liste)
    {
        for (const QString& o : liste)
            if (envoyer(o) != QLatin1String("OK"))
                return false;
        return true;
    }
    QTcpSocket s;
    QByteArray recu;
};

// A DDE host over the local socket.
class HoteDde
{
public:
    bool connecter(const QString& chemin, int ms = testsupport::kGarde)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            s.connectToServer(chemin);
            if (s.waitForConnected(1000))
                return true;
            s.abort();
            QThread::msleep(100);
        }
        return false;
    }
    // Connects and begins the conversation (INITIATE).
    bool ouvrir(const QString& chemin)
    {
        return connecter(chemin) && requete(QStringLiteral("INITIATE CnDDE")) == QLatin1String("ACK");
    }
    // Runs the orders in turn; false at the first one not acknowledged.
    bool executer(const QStringList& ordres, int ms = testsupport::kGarde)
    {
        for (const QString& o : ordres)
            if (requete("EXECUTE [" + o + "]", ms) != QLatin1String("ACK"))
                return false;
        return true;
    }
    static QByteArray trame(const QString& text)
    {
        const QByteArray data = text.toUtf8();
        char n[4];
        qToBigEndian<quint32>(quint32(data.size()), n);
        return QByteArray(n, 4) + data;
    }
    QString requete(const QString& text, int ms = testsupport::kGarde)
    {
        s.write(trame(text));
        s.flush();
        return reponse(ms);
    }
    // The next reply, "" when none came in time.
    QString reponse(int ms = testsupport::kGarde)
    {
        QByteArray recu;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (recu.size() >= 4 && quint32(recu.size()) >= 4 + qFromBigEndian<quint32>(recu.constData()))
                break;
            if (!s.waitForReadyRead(200) && s.state() != QLocalSocket::ConnectedState)
                break;
            recu += s.readAll();
        }
        return recu.size() >= 4 ? QString::fromUtf8(recu.mid(4)) : QString();
    }
    QLocalSocket s;
};

// A virtual display of the test's own: Xvfb chooses a free display number
// and writes it on its output. `present` is false when Xvfb or one of the
// `outils` is not installed; `affichage` is ":n" once the display is up,
// `erreur` what Xvfb wrote when it did not come up. Where the tools are
// installed, a display that does not come up fails the test that needs it
// (it is not skipped).
class EcranVirtuel
{
public:
    explicit EcranVirtuel(const QString& ecran = QStringLiteral("1024x768x24"), const QStringList& outils = {})
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        for (const QString& o : outils)
            if (QStandardPaths::findExecutable(o).isEmpty())
                return;
        present = true;
        // A loaded machine may let a start fail: tried three times.
        for (int essai = 0; essai < 3 && affichage.isEmpty(); ++essai) {
            arreter();
            x.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", ecran});
            QByteArray sortie;
            QElapsedTimer t;
            t.start();
            while (!sortie.contains('\n') && t.elapsed() < testsupport::kGarde && x.state() != QProcess::NotRunning) {
                x.waitForReadyRead(200);
                sortie += x.readAllStandardOutput();
            }
            bool ok = false;
            const int numero = sortie.trimmed().toInt(&ok);
            if (ok)
                affichage = ":" + QString::number(numero);
            else
                erreur = QString::fromLocal8Bit(sortie + x.readAllStandardError());
        }
    }
    ~EcranVirtuel() { arreter(); }
    void arreter() { testsupport::processusArrete(x); }
    EcranVirtuel(const EcranVirtuel&) = delete;
    EcranVirtuel& operator=(const EcranVirtuel&) = delete;

    // A tool run on this display (xdotool, xprop, xwininfo); its output.
    QString outilX(const QString& programme, const QStringList& args, int ms = testsupport::kGarde) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("WAYLAND_DISPLAY");
        env.remove("XAUTHORITY");
        env.insert("DISPLAY", affichage);
        p.setProcessEnvironment(env);
        p.start(programme, args);
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished(5000);
        }
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The window the window manager names active (_NET_ACTIVE_WINDOW), as
    // xdotool writes ids (decimal); "0" when none, "" without a window manager.
    QString fenetreActive() const
    {
        const QString t = outilX("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
        if (!t.contains('#'))
            return QString();
        bool ok = false;
        const qulonglong id = t.section('#', 1).section(',', 0, 0).trimmed().toULongLong(&ok, 16);
        return ok ? QString::number(id) : QStringLiteral("0");
    }
    // True when window `id` has the keyboard: shown, active for the window
    // manager (when one runs) and holding the X input focus.
    bool aLeClavier(const QString& id) const
    {
        if (!outilX("xwininfo", {"-id", id}).contains("IsViewable"))
            return false;
        const QString active = fenetreActive();
        if (!active.isEmpty() && active != id)
            return false;
        return outilX("xdotool", {"getwindowfocus"}) == id;
    }
    // Brings window `id` forward (asked again now and then: a request made
    // while another window comes up may be overtaken by it) and waits until
    // it has the keyboard, in two looks in a row. A key sent before goes to
    // the window that had the keyboard, or to none: the window manager's
    // Alt+F4 closes another window, or nothing. Without `activer`, the
    // window must come forward by itself (what the program does is checked).
    // False when it has not within `ms` (a guard: a loaded machine is slow).
    bool attendreClavier(const QString& id, int ms = testsupport::kGarde, bool activer = true) const
    {
        QElapsedTimer t;
        t.start();
        qint64 demande = -1;
        int fois = 0;
        while (t.elapsed() < ms) {
            if (aLeClavier(id)) {
                if (++fois >= 2)
                    return true;
            } else {
                fois = 0;
                if (activer && (demande < 0 || t.elapsed() - demande > 2000)) {
                    // Without a window manager the input focus is set directly.
                    outilX("xdotool", {fenetreActive().isEmpty() ? "windowfocus" : "windowactivate", id});
                    demande = t.elapsed();
                }
            }
            QThread::msleep(100);
        }
        return false;
    }
    // Keys pressed (xdotool key names, one chord each) in window `id` once it
    // has the keyboard; false when it did not get it.
    bool touchesDans(const QString& id, const QStringList& touches) const
    {
        if (!attendreClavier(id))
            return false;
        for (const QString& k : touches)
            outilX("xdotool", {"key", k});
        return true;
    }

    // The windows of process `pid` shown now, its menus included.
    QStringList fenetresDe(qint64 pid) const
    {
        return outilX("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid)})
            .split('\n', Qt::SkipEmptyParts);
    }
    // The windows of process `pid` shown now, each with its title, for
    // failure messages: "id « title »" a line.
    QString fenetresNommees(qint64 pid) const
    {
        QString t;
        for (const QString& id : fenetresDe(pid))
            t += id + " « " + outilX("xdotool", {"getwindowname", id}) + " »\n";
        return t;
    }
    // Waits until a window of process `pid` other than those of `deja` is
    // shown (a menu, a box); its id, "" when none comes within `ms`.
    QString attendreNouvelle(qint64 pid, const QStringList& deja, int ms = testsupport::kGarde) const
    {
        QElapsedTimer t;
        t.start();
        do {
            for (const QString& id : fenetresDe(pid))
                if (!deja.contains(id))
                    return id;
            QThread::msleep(100);
        } while (t.elapsed() < ms);
        return QString();
    }
    // Waits until window `id` is no longer shown (closed or hidden).
    bool attendreCachee(const QString& id, int ms = testsupport::kGarde) const
    {
        QElapsedTimer t;
        t.start();
        do {
            if (!outilX("xwininfo", {"-id", id}).contains("IsViewable"))
                return true;
            QThread::msleep(100);
        } while (t.elapsed() < ms);
        return false;
    }
    // A key that opens a menu or a box of process `pid` (the keyboard where
    // it must be already); the new window's id once it is shown, "" when
    // none comes.
    QString ouvrirPar(qint64 pid, const QString& touche, int ms = testsupport::kGarde) const
    {
        const QStringList deja = fenetresDe(pid);
        outilX("xdotool", {"key", touche});
        return attendreNouvelle(pid, deja, ms);
    }
    // A key that closes the menu or box `id` (a menu's entry, Échap); true
    // once it is gone.
    bool fermerPar(const QString& id, const QString& touche, int ms = testsupport::kGarde) const
    {
        outilX("xdotool", {"key", touche});
        return attendreCachee(id, ms);
    }

    bool present = false;
    QString affichage;
    QString erreur;
    QProcess x;
};

// Every log file the program wrote (start-up log, catalogue and edition
// logs, archived ones), and its settings, for failure messages and checks.
inline QString journal(const Programme& prog)
{
    QString t;
    const QDir d(prog.dossier("journaux"));
    for (const QString& n : d.entryList({"*.log*"}, QDir::Files, QDir::Time | QDir::Reversed)) {
        QFile f(d.filePath(n));
        if (f.open(QIODevice::ReadOnly))
            t += "== " + n + "\n" + QString::fromUtf8(f.readAll());
    }
    if (t.isEmpty())
        t = QStringLiteral("(pas de journal)");
    QFile c(prog.dir.path() + "/config/Korvan Software/Brivalin.ini");
    if (c.open(QIODevice::ReadOnly))
        t += QString::fromUtf8(c.readAll());
    return t;
}

// Waits until the log holds a text (the program writes its log as it goes).
inline bool attendreJournal(const Programme& prog, const QString& texte, int ms = testsupport::kGarde)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (journal(prog).contains(texte))
            return true;
        QThread::msleep(5);
    }
    return false;
}

} // namespace hotetest
