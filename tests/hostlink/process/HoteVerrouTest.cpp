// A lock that another station holds and never lets go (stopped by SIGSTOP,
// as by a debugger or a hung mount), against the real program: a host's
// save behind it is answered at the wait's limit with ERREUR and the file
// unchanged, and the station's other hosts are answered right after; a
// SIGTERM during the wait ends the program with the work kept; a start
// whose recovery list is held goes on without it.

#include "HoteSupport.h"
#include "rules/ClaCat.h"
#include "tests/common/VerrouTenu.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace hotetest;

namespace {

QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString verrouDe(const QString& chemin)
{
    const QFileInfo fi(chemin);
    return fi.absolutePath() + "/." + fi.fileName() + ".verrou";
}

QString dossierCopies(const Programme& prog)
{
    return prog.dossier("data") + "/Korvan Software/Brivalin/recuperation";
}

// Waits until the program saves `chemin` and waits for its lock: the save's
// temporary file is there, and the program sleeps between two tries of the
// lock, or in the lock call itself (its log may be held in a buffer until
// the end).
bool attendreLaSauvegarde(const Programme& prog, const QString& chemin)
{
    const QFileInfo fi(chemin);
    const QString temporaires = "." + fi.fileName() + ".*.tmp";
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < testsupport::kGarde) {
        QFile wchan(QStringLiteral("/proc/%1/wchan").arg(prog.p.processId()));
        const QByteArray ou = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray();
        if (!QDir(fi.absolutePath()).entryList({temporaires}, QDir::Files | QDir::Hidden).isEmpty()
            && (ou.contains("nanosleep") || ou.contains("setlk")))
            return true;
        QThread::msleep(2);
    }
    return false;
}

} // namespace

// A TCP host's ENDCAT waits behind the stopped holder: it is answered once
// the wait gives up, the host reads ERREUR, the catalogue and its backup are
// as they were, and the log names the lock. A local-socket host that asked
// during the wait, and a new local conversation, are answered right after.
TEST(HoteVerrou, ASaveBehindAStoppedHolderIsAnsweredErreurAndTheOtherHostsRightAfter)
{
    PROGRAMME_REQUIS();
    Programme prog;
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    const QString chemin = prog.dossier("catalogues") + "/Verrou.cbn";
    for (const char* titre : {"Premier", "Second"}) {
        ASSERT_TRUE(h.ordres({QStringLiteral("STARTCAT(Verrou,%1,1)").arg(titre), "ADDNODE(,CLIENT,Client,0)", "ENDCAT"}))
            << journal(prog).toStdString();
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QString()) << journal(prog).toStdString();
    }
    const QByteArray fichier = lire(chemin), sauvegarde = lire(ClaCat::BackupPath(chemin));
    ASSERT_FALSE(fichier.isEmpty());
    HoteDde d;
    ASSERT_TRUE(d.ouvrir(prog.cheminDde())) << journal(prog).toStdString();

    const QString verrou = verrouDe(chemin);
    testsupport::VerrouTenu tenant(QStringLiteral(BRIVALIN_AUTRE_POSTE), verrou);
    ASSERT_TRUE(tenant.tenu());
    ASSERT_TRUE(h.ordres({"STARTCAT(Verrou,Troisieme,1)", "ADDNODE(,CLIENT,Client,0)"}));
    h.s.write(HoteTcp::message("ENDCAT"));
    h.s.flush();
    // The save waits: the other host's request waits its turn behind it.
    ASSERT_TRUE(attendreLaSauvegarde(prog, chemin)) << journal(prog).toStdString();
    d.s.write(HoteDde::trame("REQUEST version"));
    d.s.flush();
    // Answered once the wait gives up (the holder stays stopped for a minute).
    EXPECT_EQ(cp1252::decode(h.reponse()).trimmed(), QStringLiteral("OK")) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
    EXPECT_EQ(d.reponse(30000), QStringLiteral("DATA 1.8")) << journal(prog).toStdString();
    HoteDde nouveau;
    EXPECT_TRUE(nouveau.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
    EXPECT_EQ(lire(chemin), fichier);
    EXPECT_EQ(lire(ClaCat::BackupPath(chemin)), sauvegarde);
    const QString j = journal(prog);
    EXPECT_TRUE(j.contains("Sauvegarde de " + chemin + " abandonnée : le verrou " + verrou
                           + " est tenu par un autre enregistrement"))
        << j.toStdString();
    EXPECT_TRUE(prog.enMarche());
    // The holder gone, the same catalogue is saved.
    tenant.liberer();
    ASSERT_TRUE(h.ordres({"STARTCAT(Verrou,Quatrieme,1)", "ADDNODE(,CLIENT,Client,0)", "ENDCAT"}));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QString()) << journal(prog).toStdString();
    // Built again, the catalogue keeps the lines of the build that failed:
    // its earlier log is archived, not replaced.
    const QString apres = journal(prog);
    EXPECT_TRUE(apres.contains("Sauvegarde de " + chemin + " abandonnée : le verrou " + verrou)) << apres.toStdString();
    const QStringList archives =
        QDir(prog.dossier("journaux")).entryList({"Verrou." + QString::number(prog.port) + ".*.log*"}, QDir::Files);
    EXPECT_EQ(archives.size(), 3) << apres.toStdString();
}

// A station whose lock calls fail in its catalogues folder (an NFS client
// whose lock manager does not answer, while other stations lock fine): a
// host's ENDCAT tries the lock again until the wait's limit, then reads
// ERREUR; the catalogue and its backup are as they were, and the log names
// the lock and the system's reason.
TEST(HoteVerrou, ASaveWhoseLockCallsFailIsAnsweredErreurAndChangesNothing)
{
    PROGRAMME_REQUIS();
    Programme prog(10, {}, [](QSettings& s, QProcessEnvironment& env) {
        QStringList precharges;
        if (env.contains("LD_PRELOAD"))
            precharges << env.value("LD_PRELOAD");
        precharges << QStringLiteral(BRIVALIN_VERROUS_NFS_LIB);
        env.insert("LD_PRELOAD", precharges.join(':'));
        env.insert("BRIVALIN_NFS", s.value("Configuration/Racine_Catalogues").toString());
        env.insert("BRIVALIN_SANS_VERROUS", "EIO");
        env.insert("LC_ALL", "fr_FR.UTF-8");
    });
    const QString chemin = prog.dossier("catalogues") + "/Verrou.cbn";
    {
        // Saved before by a station whose locks work.
        testsupport::MsgBoxRecorder boites;
        for (const char* titre : {"Premier", "Second"}) {
            ClaCat cat;
            cat.FilePath = chemin;
            cat.FileName = "Verrou";
            cat.setTitle(QString::fromLatin1(titre));
            ASSERT_GT(cat.Save(), 0);
        }
    }
    const QByteArray fichier = lire(chemin), sauvegarde = lire(ClaCat::BackupPath(chemin));
    ASSERT_FALSE(sauvegarde.isEmpty());
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_TRUE(h.ordres({"STARTCAT(Verrou,Troisieme,1)", "ADDNODE(,CLIENT,Client,0)"})) << journal(prog).toStdString();
    h.s.write(HoteTcp::message("ENDCAT"));
    h.s.flush();
    EXPECT_EQ(cp1252::decode(h.reponse(60000)).trimmed(), QStringLiteral("OK")) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
    EXPECT_EQ(lire(chemin), fichier);
    EXPECT_EQ(lire(ClaCat::BackupPath(chemin)), sauvegarde);
    const QString j = journal(prog);
    EXPECT_TRUE(j.contains("Sauvegarde de " + chemin + " abandonnée : le verrou " + verrouDe(chemin)
                           + " n'a pas pu être pris (Erreur d'entrée/sortie"))
        << j.toStdString();
    EXPECT_TRUE(prog.enMarche());
}

// A print server's stop saves the on-screen edition its host left; the save
// waits behind the stopped holder, and a SIGTERM comes: the wait ends at
// once (the log says the end cut it), the program ends with status 0, and
// the edition is kept as a recovery copy, named in the log.
TEST(HoteVerrou, ASignalDuringALockWaitEndsTheProgramWithTheWorkKept)
{
    PROGRAMME_REQUIS();
    Programme prog(20);
    const QString edition = prog.dossier("editions") + "/Facture_E1.ebn";
    const QString verrou = verrouDe(edition);
    testsupport::VerrouTenu tenant(QStringLiteral(BRIVALIN_AUTRE_POSTE), verrou);
    ASSERT_TRUE(tenant.tenu());
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,1)", "NEWHEADER(E1)", "SETFIELD(Numero,0,Num-E1)", "ENDPRINT"}));
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        h.s.disconnectFromHost();
    }
    ASSERT_TRUE(attendreLaSauvegarde(prog, edition)) << journal(prog).toStdString();
    ASSERT_EQ(::kill(pid_t(prog.p.processId()), SIGTERM), 0);
    ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.p.exitCode(), 0);
    const QString j = journal(prog);
    EXPECT_TRUE(j.contains("Arrêt demandé (SIGTERM)")) << j.toStdString();
    EXPECT_TRUE(j.contains("Sauvegarde de " + edition + " abandonnée : l'arrêt du programme a interrompu l'attente du verrou "
                           + verrou))
        << j.toStdString();
    EXPECT_FALSE(QFileInfo::exists(edition));
    const QStringList gardees = QDir(dossierCopies(prog)).entryList({"Facture_E1 *.ebn"}, QDir::Files);
    ASSERT_EQ(gardees.size(), 1) << j.toStdString();
    EXPECT_TRUE(j.contains(" gardées dans " + dossierCopies(prog) + "/" + gardees[0])) << j.toStdString();
    EXPECT_TRUE(testsupport::frameTexts(dossierCopies(prog) + "/" + gardees[0]).contains("Num-E1"));
}

// A termination signal while a host's ENDCAT waits for the lock another
// holds, on each carrier: the wait is cut, and the order gets no reply (no
// "OK" over TCP, no "ACK" over the local socket) though the save did not
// happen: the host reads the end of its connection, the catalogue is as it
// was, and the program ends with status 0.
TEST(HoteVerrou, TheOrderASignalCutsGetsNoReply)
{
    PROGRAMME_REQUIS();
    for (const bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "TCP" : "socket local");
        Programme prog;
        const QString chemin = prog.dossier("catalogues") + "/Coupe.cbn";
        testsupport::VerrouTenu tenant(QStringLiteral(BRIVALIN_AUTRE_POSTE), verrouDe(chemin));
        ASSERT_TRUE(tenant.tenu());
        const QStringList debut{"STARTCAT(Coupe,Titre,1)", "ADDNODE(,CLIENT,Client,0)"};
        HoteTcp h;
        HoteDde d;
        if (tcp) {
            ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
            ASSERT_TRUE(h.ordres(debut)) << journal(prog).toStdString();
            h.s.write(HoteTcp::message("ENDCAT"));
            h.s.flush();
        } else {
            ASSERT_TRUE(d.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
            ASSERT_TRUE(d.executer(debut)) << journal(prog).toStdString();
            d.s.write(HoteDde::trame("EXECUTE [ENDCAT]"));
            d.s.flush();
        }
        ASSERT_TRUE(attendreLaSauvegarde(prog, chemin)) << journal(prog).toStdString();
        ASSERT_EQ(::kill(pid_t(prog.p.processId()), SIGTERM), 0);
        if (tcp) {
            EXPECT_EQ(h.reponse(60000), QByteArray()) << journal(prog).toStdString();
        } else {
            EXPECT_EQ(d.reponse(60000), QString()) << journal(prog).toStdString();
        }
        ASSERT_TRUE(prog.finiDans(60000)) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(prog.p.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(chemin));
        // Nothing more comes: the connection is closed.
        if (tcp) {
            h.s.waitForReadyRead(1000);
            EXPECT_EQ(h.s.readAll(), QByteArray());
            EXPECT_NE(h.s.state(), QAbstractSocket::ConnectedState);
        } else {
            d.s.waitForReadyRead(1000);
            EXPECT_EQ(d.s.readAll(), QByteArray());
            EXPECT_NE(d.s.state(), QLocalSocket::ConnectedState);
        }
        const QString j = journal(prog);
        EXPECT_TRUE(j.contains("Arrêt demandé (SIGTERM)")) << j.toStdString();
        EXPECT_TRUE(j.contains("l'arrêt du programme a interrompu l'attente du verrou")) << j.toStdString();
    }
}

// A start whose recovery list another holds (a start stopped while it reads
// it) does not wait for it: it logs that the list is left to the next start,
// and its hosts are answered. The list stays, for that start.
TEST(HoteVerrou, AStartWhoseRecoveryListIsHeldGoesOnWithoutIt)
{
    PROGRAMME_REQUIS();
    const QByteArray ligne = "Facture 2026-12-01 10-00-00.dbn\n";
    QString liste;
    std::unique_ptr<testsupport::VerrouTenu> tenant;
    // The list, in the data folder the program will have, held before it
    // starts.
    Programme prog(10, {}, [&](QSettings&, QProcessEnvironment& env) {
        const QString copies = env.value("XDG_DATA_HOME") + "/Korvan Software/Brivalin/recuperation";
        QDir().mkpath(copies);
        liste = copies + "/.a-signaler";
        QFile f(liste);
        if (f.open(QIODevice::WriteOnly))
            f.write(ligne);
        f.close();
        tenant = std::make_unique<testsupport::VerrouTenu>(QStringLiteral(BRIVALIN_AUTRE_POSTE), liste);
    });
    ASSERT_TRUE(tenant && tenant->tenu());
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8")) << journal(prog).toStdString();
    const QString j = journal(prog);
    EXPECT_TRUE(j.contains("Liste des copies de récupération " + liste + " laissée au prochain démarrage")) << j.toStdString();
    EXPECT_EQ(lire(liste), ligne);
}
