// The start of a print station as its host meets it: the carriers listen
// before anything waits for a user, with or without a display and whatever
// the state of the log folder; the file log off leaves no file; the TCP
// port is the one configured, over the whole 16-bit range, and one outside
// it is refused by name. A station killed in a container starts again.

#include "HoteSupport.h"
#include "shell/lanceur_entree.h"

#include <QDirIterator>
#include <QMap>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

using namespace hotetest;

namespace {

// Every log file under the program's folders.
QStringList fichiersJournal(const Programme& prog)
{
    QStringList l;
    QDirIterator it(prog.dir.path(), {"*.log", "*.log(1)"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        l << it.next();
    return l;
}

// A log folder that cannot be made: its parent is a file.
QString dossierImpossible(const QString& racine)
{
    QFile f(racine + "/fichier");
    if (f.open(QIODevice::WriteOnly))
        f.write("x");
    return racine + "/fichier/journaux";
}

QString lire(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A free port above 32767.
quint16 portLibreHaut()
{
    static quint16 suivant = quint16(40000 + QRandomGenerator::global()->bounded(20000));
    for (int essai = 0; essai < 1000; ++essai) {
        const quint16 p = suivant++;
        if (suivant > 60000)
            suivant = 40000;
        QTcpServer s;
        if (s.listen(QHostAddress::LocalHost, p))
            return p;
    }
    return 0;
}

// The first process named `nom` among the descendants of process `racine`
// (0 when there is none).
qint64 descendant(qint64 racine, const QByteArray& nom)
{
    QMap<qint64, qint64> parents;
    QMap<qint64, QByteArray> noms;
    for (const QString& n : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = n.toLongLong(&ok);
        if (!ok)
            continue;
        QFile f("/proc/" + n + "/stat");
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold blanks and brackets.
        const QByteArray s = f.readAll();
        const qsizetype ouvre = s.indexOf('('), ferme = s.lastIndexOf(')');
        if (ouvre < 0 || ferme < ouvre)
            continue;
        noms[pid] = s.mid(ouvre + 1, ferme - ouvre - 1);
        parents[pid] = s.mid(ferme + 2).split(' ').value(1).toLongLong();
    }
    for (auto it = noms.begin(); it != noms.end(); ++it) {
        if (it.value() != nom)
            continue;
        for (qint64 p = parents.value(it.key()), n = 0; p > 1 && n < 64; p = parents.value(p), ++n)
            if (p == racine)
                return it.key();
    }
    return 0;
}

// Why a process cannot be started in a PID namespace of its own here, ""
// when it can.
QString sansConteneur()
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return QStringLiteral("unshare is not installed (util-linux)");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(unshare, {"--pid", "--fork", "--mount-proc", "true"});
    if (!p.waitForFinished(testsupport::kGarde) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "unshare --pid --fork --mount-proc is not permitted here: " + QString::fromLocal8Bit(p.readAll());
    return QString();
}

// The program's log once its start log is closed (the start log says which
// carriers listen, and on which port).
QString journalDeDemarrage(const Programme& prog)
{
    const QString chemin = prog.dossier("journaux") + "/Brivalin.log";
    testsupport::guetter([&] { return lire(chemin).contains("***** Fin du journal *****"); });
    return lire(chemin);
}

// What the host reads from both carriers of a running station: its version
// over TCP, and the local socket's acknowledgement.
void repond(Programme& prog)
{
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << (prog.enMarche() ? "the program is running" : "the program has ended")
                                        << "\n" << prog.p.readAll().toStdString() << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
    HoteDde d;
    ASSERT_TRUE(d.connecter(prog.cheminDde())) << journal(prog).toStdString();
    EXPECT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
}

} // namespace

// Under a real display, nothing of the start waits for a user before the
// host is answered: with the file log off there is no log-folder box at all,
// with it on the box comes once the carriers listen. (A box that came first
// would wait for ever; how fast the first reply comes is bench/delays.)
TEST(HoteDemarrage, AStationWithADisplayAnswersItsHostWithoutWaitingForAUserWhateverTheLogFolder)
{
    PROGRAMME_REQUIS();
    EcranVirtuel ecran;
    if (!ecran.present)
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    ASSERT_FALSE(ecran.affichage.isEmpty()) << "Xvfb did not start: " << ecran.erreur.toStdString();
    for (const char* journalFichier : {"0", "1"}) {
        SCOPED_TRACE(std::string("Journal=") + journalFichier);
        QElapsedTimer depuis;
        depuis.start();
        Programme prog(10, {}, [&](QSettings& s, QProcessEnvironment& env) {
            s.setValue("Configuration/Journal", journalFichier);
            s.setValue("Configuration/Racine_Journaux", dossierImpossible(s.fileName().section('/', 0, -4)));
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", ecran.affichage);
        });
        HoteTcp h;
        const bool connecte = h.connecter(prog.port);
        const QString version = connecte ? h.envoyer("GETVAR version") : QString();
        const qint64 ms = depuis.elapsed();
        EXPECT_TRUE(connecte) << "the port is not listening; "
                              << (prog.enMarche() ? "the program is running" : "the program has ended");
        EXPECT_EQ(version, QStringLiteral("1.8"));
        RecordProperty(std::string("ms_premiere_reponse_journal_") + journalFichier, int(ms));
        if (QLatin1String(journalFichier) == QLatin1String("0")) {
            EXPECT_TRUE(fichiersJournal(prog).isEmpty()) << fichiersJournal(prog).join(", ").toStdString();
        }
        EXPECT_TRUE(prog.enMarche());
    }
}

// Without a display a box is written out: with the file log off (nothing to
// write it into) it goes to the error output. A start with the file log off
// writes no log file, whether the log folder can be made or not, and puts no
// log-folder box.
TEST(HoteDemarrage, WithTheFileLogOffTheStartWritesNoLogAndPutsNoLogFolderBox)
{
    PROGRAMME_REQUIS();
    for (const bool impossible : {false, true}) {
        SCOPED_TRACE(impossible ? "log folder that cannot be made" : "log folder there");
        Programme prog(10, {}, [impossible](QSettings& s, QProcessEnvironment&) {
            s.setValue("Configuration/Journal", "0");
            if (impossible)
                s.setValue("Configuration/Racine_Journaux", dossierImpossible(s.fileName().section('/', 0, -4)));
        });
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port));
        ASSERT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
        // The host closes an edition: the log stays off for it too.
        EXPECT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Sans)", "NEWHEADER(F1)",
                              "SETFIELD(Numero,0,F1)", "ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), QStringLiteral("Sans"));
        EXPECT_TRUE(fichiersJournal(prog).isEmpty()) << fichiersJournal(prog).join(", ").toStdString();
        const QString sortie = QString::fromUtf8(prog.p.readAll());
        EXPECT_FALSE(sortie.contains("dossier des journaux")) << sortie.toStdString();
        EXPECT_FALSE(sortie.contains("Journal : ")) << sortie.toStdString();
    }
}

// Port_TCP is a port over its whole range: one above 32767 is listened on
// (and named in the start log), one outside 1 to 65535 is refused with a log
// line naming it, the program going on without TCP.
TEST(HoteDemarrage, PortTcpIsTheConfiguredPortOrRefusedByName)
{
    PROGRAMME_REQUIS();
    const quint16 haut = portLibreHaut();
    ASSERT_GT(haut, 32767);
    {
        Programme prog(10, {}, [haut](QSettings& s, QProcessEnvironment&) {
            s.setValue("Configuration/Port_TCP", QString::number(haut));
        });
        HoteTcp h;
        ASSERT_TRUE(h.connecter(haut)) << "port " << haut << "\n" << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
        const QString log = journalDeDemarrage(prog);
        EXPECT_TRUE(log.contains("] Liaison TCP à l'écoute : 127.0.0.1:" + QString::number(haut) + "\r\n"))
            << log.toStdString();
    }
    for (const char* refuse : {"70000", "0", "-5"}) {
        SCOPED_TRACE(refuse);
        Programme prog(10, {}, [refuse](QSettings& s, QProcessEnvironment&) {
            s.setValue("Configuration/Port_TCP", refuse);
        });
        // The local-socket host is served all the same.
        HoteDde d;
        ASSERT_TRUE(d.connecter(prog.cheminDde())) << journal(prog).toStdString();
        EXPECT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
        const QString log = journalDeDemarrage(prog);
        EXPECT_TRUE(log.contains(QStringLiteral("] Port TCP refusé (de 1 à 65535) : ") + refuse + "\r\n"))
            << log.toStdString();
        EXPECT_FALSE(log.contains("Liaison TCP à l'écoute")) << log.toStdString();
        EXPECT_TRUE(prog.enMarche());
    }
}

// A station in a container (a PID namespace of its own, where it has PID 2
// under the container's first process) killed outright, as an out-of-memory
// killer or `docker kill` does, starts again with the same runtime folder and
// answers its host on both carriers, though the dead instance had the process
// number the new one gets. While it runs, another start of the same user in
// another container ends at once, and the station goes on answering.
TEST(HoteDemarrage, AStationKilledInAContainerStartsAgainAndAnswers)
{
    PROGRAMME_REQUIS();
    if (const QString raison = sansConteneur(); !raison.isEmpty())
        GTEST_SKIP() << raison.toStdString();
    const QStringList conteneur = {"--pid", "--fork", "--mount-proc", "--kill-child=SIGKILL", "/bin/sh", "-c",
                                   "\"$0\" & wait", programme()};
    Programme prog(10, conteneur, {}, QStandardPaths::findExecutable(QStringLiteral("unshare")));
    for (int fois = 1; fois <= 3; ++fois) {
        SCOPED_TRACE("start " + std::to_string(fois));
        repond(prog);
        const qint64 pid = descendant(prog.p.processId(), "brivalin");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
        ASSERT_TRUE(prog.finiDans());
        prog.p.start(prog.p.program(), prog.p.arguments());
        ASSERT_TRUE(prog.p.waitForStarted(testsupport::kGarde));
    }
    repond(prog);
    QProcess autre;
    autre.setProcessEnvironment(prog.p.processEnvironment());
    autre.start(prog.p.program(), prog.p.arguments());
    ASSERT_TRUE(autre.waitForFinished(testsupport::kGarde)) << "a second instance must end by itself";
    EXPECT_EQ(autre.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(autre.exitCode(), 0);
    repond(prog);
    // Its end, as a service manager asks for it.
    const qint64 pid = descendant(prog.p.processId(), "brivalin");
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(prog.finiDans());
}

// Where the launcher has an entry point of its own (its header says where),
// the system starts it there, before the C library: the link named that
// entry, and names none where the launcher has none.
TEST(HoteDemarrage, TheLauncherStartsAtItsOwnEntryWhereItHasOne)
{
    PROGRAMME_REQUIS();
#ifndef BRIVALIN_ENTREE_PROPRE
    GTEST_SKIP() << "the launcher has no entry point of its own on this system";
#else
    const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
    if (nm.isEmpty())
        GTEST_SKIP() << "nm is not installed (binutils)";
    QFile f(programme());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray entete = f.read(64);
    ASSERT_EQ(entete.left(4), QByteArray("\x7f" "ELF"));
    ASSERT_EQ(entete.at(4), 2) << "a 64-bit ELF file";
    quint64 entree = 0;
    std::memcpy(&entree, entete.constData() + 24, sizeof entree);
    QProcess p;
    p.start(nm, {programme()});
    ASSERT_TRUE(p.waitForFinished(testsupport::kGarde));
    quint64 adresse = 0;
    for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
        if (l.endsWith(" brivalin_entree"))
            adresse = l.split(' ').value(0).toULongLong(nullptr, 16);
    ASSERT_NE(adresse, 0u) << "no brivalin_entree in the launcher";
    EXPECT_EQ(entree, adresse);
#endif
}
