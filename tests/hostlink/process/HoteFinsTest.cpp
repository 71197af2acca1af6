// The ends of the real program that come while work is under way: a
// termination signal during a print server's own stop keeps every edition,
// several instances of one user ended at once each keep their own recovery
// copies, and the signals are handled from the first instant of the start
// (a signal the program was started to ignore stays ignored).

#include "HoteSupport.h"
#include "tests/common/VerrouTenu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMap>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace hotetest;

namespace {

QString dossierCopies(const QString& data)
{
    return data + "/Korvan Software/Brivalin/recuperation";
}

// The mask of a line of /proc/<pid>/status ("SigBlk", "SigCgt", "SigIgn").
quint64 masque(qint64 pid, const QByteArray& nom)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(nom + ':'))
            return l.mid(nom.size() + 1).trimmed().toULongLong(nullptr, 16);
    return 0;
}

bool dans(quint64 m, int signal)
{
    return (m >> (signal - 1)) & 1;
}

// An on-screen edition of the invoice whose client number is `numero`.
QStringList editionEcran(const QString& entete, const QString& numero)
{
    return {"STARTPRINT(Facture,,x,1)", "NEWHEADER(" + entete + ")", "SETFIELD(Numero,0," + numero + ")", "ENDPRINT"};
}

// The host's STOPBRIVALIN: it reads OK, and the program ends, with status 0.
// False when the program still runs.
bool arreteParSonHote(HoteTcp& h, Programme& prog)
{
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    const bool fini = prog.finiDans();
    EXPECT_TRUE(fini) << journal(prog).toStdString();
    if (fini) {
        EXPECT_EQ(prog.p.exitCode(), 0);
    }
    return fini;
}

} // namespace

// A print server holds thirty on-screen editions when its host leaves: its
// stop saves them one by one. A SIGTERM between two of those saves ends the
// program (status 0), and every edition is kept: saved in the editions
// folder, or, those the stop had not saved yet, as recovery copies, each
// named in the log. None is logged lost.
TEST(HoteFins, ASignalDuringAPrintServersStopKeepsEveryEdition)
{
    PROGRAMME_REQUIS();
    constexpr int kEditions = 30;
    Programme prog(20);
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        for (int i = 1; i <= kEditions; ++i)
            ASSERT_TRUE(h.ordres(editionEcran(QStringLiteral("E%1").arg(i), QStringLiteral("Num-E%1").arg(i))))
                << i << journal(prog).toStdString();
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        h.s.disconnectFromHost();
    }
    // The stop has saved its first edition: the signal comes before the next.
    const QDir editions(prog.dossier("editions"));
    QElapsedTimer t;
    t.start();
    while (editions.entryList({"*.ebn"}, QDir::Files).isEmpty() && prog.enMarche() && t.elapsed() < testsupport::kGarde)
        QThread::usleep(500);
    ASSERT_FALSE(editions.entryList({"*.ebn"}, QDir::Files).isEmpty()) << journal(prog).toStdString();
    ASSERT_EQ(::kill(pid_t(prog.p.processId()), SIGTERM), 0);
    ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.p.exitCode(), 0);
    const QString j = journal(prog);
    EXPECT_FALSE(j.contains("perdue")) << j.toStdString();

    const QString copies = dossierCopies(prog.dossier("data"));
    const QStringList gardees = QDir(copies).entryList({"*.ebn"}, QDir::Files);
    const QStringList sauvees = editions.entryList({"*.ebn"}, QDir::Files);
    // The signal came during the stop's saves: some editions were left to it.
    EXPECT_LT(sauvees.size(), kEditions) << j.toStdString();
    for (int i = 1; i <= kEditions; ++i) {
        SCOPED_TRACE(i);
        const QString nom = QStringLiteral("Facture_E%1").arg(i);
        const QString numero = QStringLiteral("Num-E%1").arg(i);
        QStringList ou;
        if (sauvees.contains(nom + ".ebn"))
            ou << editions.filePath(nom + ".ebn");
        for (const QString& g : gardees)
            if (g.startsWith(nom + " "))
                ou << copies + "/" + g;
        ASSERT_EQ(ou.size(), 1) << ou.join(", ").toStdString() << "\n" << j.toStdString();
        EXPECT_TRUE(testsupport::frameTexts(ou[0]).contains(numero)) << testsupport::frameTexts(ou[0]).toStdString();
        if (ou[0].startsWith(copies)) {
            EXPECT_TRUE(j.contains(" gardées dans " + ou[0])) << j.toStdString();
        }
    }
}

// A print server is stopped by SIGTERM while its TCP host has an edition
// open: the log tells a signal's end, with the edition cut short in its own
// log, not a window the user closed (nor a print job given up for its
// closed window), nor a stop its host asked for.
TEST(HoteFins, ASignalsEndIsLoggedAsWhatItIs)
{
    PROGRAMME_REQUIS();
    Programme prog(20);
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    // INITVARLIST runs the queue: the edition is open, its first header loaded.
    ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Coupee)", "NEWHEADER(C1)",
                          "SETFIELD(Nom,0,Martin)", "INITVARLIST"}))
        << journal(prog).toStdString();
    ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    ASSERT_EQ(::kill(pid_t(prog.p.processId()), SIGTERM), 0);
    ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    EXPECT_EQ(prog.p.exitCode(), 0);
    const QString j = journal(prog);
    EXPECT_TRUE(j.contains("Arrêt demandé (SIGTERM)")) << j.toStdString();
    for (const char* faux : {"fenêtre de l'édition fermée", "Arrêt de l'application demandé par l'hôte",
                             "Arret Automatique de l'application"})
        EXPECT_FALSE(j.contains(QString::fromUtf8(faux))) << faux << "\n" << j.toStdString();
    QFile edition(prog.dossier("journaux") + "/Facture.log");
    ASSERT_TRUE(edition.open(QIODevice::ReadOnly)) << j.toStdString();
    const QString lignes = QString::fromUtf8(edition.readAll());
    EXPECT_TRUE(lignes.contains("] ERREUR édition non imprimée : arrêt du programme avant sa fin\r\n"))
        << lignes.toStdString();
    for (const QString& l : {lignes, j})
        EXPECT_FALSE(l.contains("sa fenêtre est fermée")) << l.toStdString();
    EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/Coupee.pdf"));
}

// A host sends STOPBRIVALIN while its own edition is open (STARTPRINT sent,
// no ENDPRINT), where nobody watches: the stop closes that edition's window,
// and its log says so, not that a user closed the window, nor that a print
// job was given up for a closed window.
TEST(HoteFins, AStopWithItsHostsEditionOpenIsLoggedAsTheStop)
{
    PROGRAMME_REQUIS();
    for (const int poste : {20, 100}) {
        SCOPED_TRACE(poste);
        Programme prog(poste);
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Arretee)",
                              "NEWHEADER(C1)", "SETFIELD(Nom,0,Martin)", "INITVARLIST"}))
            << journal(prog).toStdString();
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        if (!arreteParSonHote(h, prog))
            continue;
        const QString j = journal(prog);
        EXPECT_TRUE(j.contains("Arrêt de l'application demandé par l'hôte")) << j.toStdString();
        // Its log archived under its spool name, as its ENDPRINT would have
        // archived it, not left to the next print of the model.
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("journaux") + "/Facture.log")) << j.toStdString();
        const QStringList archives = QDir(prog.dossier("journaux"))
                                         .entryList({"Arretee." + QString::number(prog.port) + ".*.log"}, QDir::Files);
        ASSERT_EQ(archives.size(), 1) << j.toStdString();
        QFile edition(prog.dossier("journaux") + "/" + archives.front());
        ASSERT_TRUE(edition.open(QIODevice::ReadOnly)) << j.toStdString();
        const QString lignes = QString::fromUtf8(edition.readAll());
        EXPECT_TRUE(lignes.contains(
            "] ERREUR édition non imprimée : arrêt du programme demandé par son hôte avant sa fin\r\n"))
            << lignes.toStdString();
        for (const QString& l : {lignes, j})
            for (const char* faux : {"fenêtre de l'édition fermée", "sa fenêtre est fermée", "sa fenêtre a été fermée"})
                EXPECT_FALSE(l.contains(QString::fromUtf8(faux))) << faux << "\n" << l.toStdString();
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/Arretee.pdf"));
    }
}

// A host prints one invoice twice on screen (the same header, so the same
// edition name), then STOPBRIVALIN, where nobody watches: a print server,
// and a designer's station without a display. The stop saves both editions
// and ends the program: the first under its name, over the file an earlier
// run left (kept as .bak), the second under the first free name, which its
// log says. Where the first cannot be saved (a folder has its name), it is
// kept as a recovery copy and the stop still ends the program: the host
// read OK for a stop that happens.
TEST(HoteFins, AStopSavesOnScreenEditionsThatShareAName)
{
    PROGRAMME_REQUIS();
    struct Cas {
        const char* nom;
        int poste;
        bool dossierAuNom;   // a folder where the first edition's file goes
    };
    for (const Cas& c : {Cas{"serveur d'impression", 20, false}, Cas{"poste de conception sans écran", 100, false},
                         Cas{"poste de conception sans écran, dossier au nom de l'édition", 100, true}}) {
        SCOPED_TRACE(c.nom);
        Programme prog(c.poste);
        const QDir editions(prog.dossier("editions"));
        const QString premier = editions.filePath("Facture_E1.ebn");
        if (c.dossierAuNom) {
            ASSERT_TRUE(QDir().mkpath(premier + "/plein"));
        } else {
            QFile ancien(premier);
            ASSERT_TRUE(ancien.open(QIODevice::WriteOnly));
            ancien.write("édition d'une autre exécution");
        }
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres(editionEcran("E1", "Num-Premier"))) << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres(editionEcran("E1", "Num-Second"))) << journal(prog).toStdString();
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        if (!arreteParSonHote(h, prog))
            continue;
        const QString j = journal(prog);
        EXPECT_TRUE(j.contains("Edition Facture_E1 nommée Facture_E1 (2) : une autre fenêtre montre déjà " + premier))
            << j.toStdString();
        const QString second = editions.filePath("Facture_E1 (2).ebn");
        EXPECT_TRUE(testsupport::frameTexts(second).contains("Num-Second")) << j.toStdString();
        const QStringList gardees = QDir(dossierCopies(prog.dossier("data"))).entryList({"*.ebn"}, QDir::Files);
        if (c.dossierAuNom) {
            EXPECT_EQ(gardees.size(), 1) << j.toStdString();
            const QString copie = dossierCopies(prog.dossier("data")) + "/" + gardees.value(0);
            EXPECT_TRUE(testsupport::frameTexts(copie).contains("Num-Premier"));
            EXPECT_TRUE(j.contains("ERREUR enregistrement impossible à l'arrêt : Facture_E1 (" + premier
                                   + ") gardées dans " + copie))
                << j.toStdString();
        } else {
            EXPECT_TRUE(gardees.isEmpty()) << j.toStdString();
            EXPECT_TRUE(testsupport::frameTexts(premier).contains("Num-Premier")) << j.toStdString();
            QFile bak(premier + ".bak");
            EXPECT_TRUE(bak.open(QIODevice::ReadOnly)) << j.toStdString();
            EXPECT_EQ(bak.readAll(), QByteArray("édition d'une autre exécution"));
        }
    }
}

// Three instances of one user (print stations, one data folder) each hold
// an unsaved on-screen edition of the same name when one signal ends them
// all at once: each keeps its own recovery copy under a name of its own,
// each log names its own, and the next start names them all. So on an
// ordinary folder, and twenty rounds out of twenty on a data folder without
// hard links nor the renames that never replace, whose renames are slow (a
// network folder; tests/machines). BRIVALIN_DOSSIER_PARTAGE puts the data
// folder elsewhere (a real exFAT folder through FUSE: ExFat.*).
TEST(HoteFins, InstancesEndedAtOnceEachKeepTheirOwnCopy)
{
    PROGRAMME_REQUIS();
    struct Cas {
        const char* nom;
        int tours;
        bool sansLiensLent;
    };
    const QString racine = qEnvironmentVariableIsEmpty("BRIVALIN_DOSSIER_PARTAGE")
                               ? testsupport::tempRoot()
                               : qEnvironmentVariable("BRIVALIN_DOSSIER_PARTAGE");
    int dites = 0;
    int perdues = 0;
    for (const Cas& c : {Cas{"dossier ordinaire", 1, false}, Cas{"dossier sans liens aux renommages lents", 20, true}}) {
        for (int tour = 0; tour < c.tours; ++tour) {
            SCOPED_TRACE(c.nom);
            SCOPED_TRACE(tour);
            QTemporaryDir partage(racine + "/partage-XXXXXX");
            ASSERT_TRUE(partage.isValid());
            const QString data = partage.path() + "/data";
            const Programme::Reglage memeDossier = [&data, &c](QSettings&, QProcessEnvironment& env) {
                env.insert("XDG_DATA_HOME", data);
                if (c.sansLiensLent) {
                    env.insert("LD_PRELOAD", QStringLiteral(BRIVALIN_SANS_LIENS_LIB ":" BRIVALIN_RENOMMAGES_LENTS_LIB));
                    env.insert("BRIVALIN_SANS_LIENS", data);
                    env.insert("BRIVALIN_RENOMMAGES_LENTS", data);
                }
            };
            std::vector<std::unique_ptr<Programme>> progs;
            const QStringList numeros = {"Instance-A", "Instance-B", "Instance-C"};
            for (const QString& numero : numeros) {
                progs.push_back(std::make_unique<Programme>(10, QStringList{}, memeDossier));
                Programme& p = *progs.back();
                HoteTcp h;
                ASSERT_TRUE(h.connecter(p.port)) << journal(p).toStdString();
                ASSERT_TRUE(h.ordres(editionEcran("E1", numero))) << journal(p).toStdString();
                ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(p).toStdString();
            }
            for (auto& p : progs)
                ASSERT_EQ(::kill(pid_t(p->p.processId()), SIGTERM), 0);
            QStringList chemins;
            for (int i = 0; i < int(progs.size()); ++i) {
                Programme& p = *progs[size_t(i)];
                ASSERT_TRUE(p.finiDans()) << journal(p).toStdString();
                EXPECT_EQ(p.p.exitCode(), 0);
                const QString j = journal(p);
                const QRegularExpression re(" gardées dans (" + QRegularExpression::escape(dossierCopies(data))
                                            + "/Facture_E1 [^\\r\\n]*\\.ebn)");
                const QRegularExpressionMatch m = re.match(j);
                ASSERT_TRUE(m.hasMatch()) << j.toStdString();
                const QString copie = m.captured(1);
                EXPECT_FALSE(chemins.contains(copie)) << copie.toStdString();
                chemins << copie;
                ++dites;
                const bool gardee = testsupport::frameTexts(copie).contains(numeros[i]);
                perdues += gardee ? 0 : 1;
                EXPECT_TRUE(gardee) << testsupport::frameTexts(copie).toStdString();
            }
            const QStringList copies = QDir(dossierCopies(data)).entryList({"*.ebn*"}, QDir::Files);
            EXPECT_EQ(copies.size(), numeros.size()) << copies.join(", ").toStdString();
            if (tour > 0)
                continue;
            Programme suivant(10, {}, memeDossier);
            HoteTcp h;
            ASSERT_TRUE(h.connecter(suivant.port)) << journal(suivant).toStdString();
            EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
            ASSERT_TRUE(attendreJournal(suivant, "Documents non enregistrés à l'arrêt gardés dans "))
                << journal(suivant).toStdString();
            const QString j = journal(suivant);
            for (const QString& copie : chemins)
                EXPECT_TRUE(j.contains(QFileInfo(copie).fileName())) << copie.toStdString() << "\n" << j.toStdString();
        }
    }
    std::printf("copies dites gardées : %d, perdues : %d\n", dites, perdues);
}

// A station holds three on-screen editions its host was answered for when
// a container stops it, the copies' list held all along by a program that
// was stopped (SIGSTOP) while it held it: SIGTERM, then SIGKILL ten
// seconds later, as a container's stop does. Every edition is kept as a
// recovery copy (the end waits for nothing another holds), and the next
// start, the list still held, answers its host and names every copy.
TEST(HoteFins, AContainersStopKeepsEveryEditionWhateverHoldsTheList)
{
    PROGRAMME_REQUIS();
    QTemporaryDir partage(testsupport::tempRoot() + "/partage-XXXXXX");
    ASSERT_TRUE(partage.isValid());
    const QString data = partage.path() + "/data";
    const QString copies = dossierCopies(data);
    ASSERT_TRUE(QDir().mkpath(copies));
    const Programme::Reglage memeDossier = [&data](QSettings&, QProcessEnvironment& env) {
        env.insert("XDG_DATA_HOME", data);
    };
    testsupport::VerrouTenu liste(QStringLiteral(BRIVALIN_AUTRE_POSTE), copies + "/.a-signaler");
    ASSERT_TRUE(liste.tenu());
    const QStringList numeros = {"Num-E1", "Num-E2", "Num-E3"};
    {
        Programme prog(10, {}, memeDossier);
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        for (int i = 0; i < numeros.size(); ++i)
            ASSERT_TRUE(h.ordres(editionEcran(QStringLiteral("E%1").arg(i + 1), numeros[i]))) << journal(prog).toStdString();
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        QElapsedTimer t;
        t.start();
        ASSERT_EQ(::kill(pid_t(prog.p.processId()), SIGTERM), 0);
        const bool fini = prog.finiDans(10000);
        const qint64 duree = t.elapsed();
        if (!fini) {
            ::kill(pid_t(prog.p.processId()), SIGKILL);
            ASSERT_TRUE(prog.finiDans(60000));
        }
        std::printf("fin avec la liste tenue : %lld ms%s\n", duree, fini ? "" : " (tué par SIGKILL)");
        EXPECT_TRUE(fini) << journal(prog).toStdString();
        const QStringList gardees = QDir(copies).entryList({"*.ebn"}, QDir::Files);
        for (int i = 0; i < numeros.size(); ++i) {
            SCOPED_TRACE(numeros[i].toStdString());
            const QStringList siennes = gardees.filter(QRegularExpression(QStringLiteral("^Facture_E%1 ").arg(i + 1)));
            ASSERT_EQ(siennes.size(), 1) << gardees.join(", ").toStdString() << "\n" << journal(prog).toStdString();
            EXPECT_TRUE(testsupport::frameTexts(copies + "/" + siennes[0]).contains(numeros[i]));
        }
        const QString j = journal(prog);
        EXPECT_FALSE(j.contains("non notées")) << j.toStdString();
        EXPECT_FALSE(j.contains("Attente du verrou")) << j.toStdString();
    }
    Programme suivant(10, {}, memeDossier);
    HoteTcp h;
    ASSERT_TRUE(h.connecter(suivant.port)) << journal(suivant).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
    ASSERT_TRUE(attendreJournal(suivant, "Documents non enregistrés à l'arrêt gardés dans "))
        << journal(suivant).toStdString();
    const QString j = journal(suivant);
    for (const QString& copie : QDir(copies).entryList({"*.ebn"}, QDir::Files))
        EXPECT_TRUE(j.contains(copie)) << copie.toStdString() << "\n" << j.toStdString();
    // The start did not wait for the list.
    EXPECT_FALSE(j.contains("Attente du verrou")) << j.toStdString();
    EXPECT_TRUE(liste.tenu());
}

// A termination signal that comes while the program starts, as soon as its
// main routine runs and a little later, ends it with status 0 like any
// other: it waits, blocked, until its handler is armed.
TEST(HoteFins, ATerminationSignalAtTheStartEndsTheProgramCleanly)
{
    PROGRAMME_REQUIS();
    bool bloqueVu = false;
    for (int delai : {0, 0, 10, 25, 50}) {
        SCOPED_TRACE(delai);
        Programme prog(10);
        const qint64 pid = prog.p.processId();
        ASSERT_GT(pid, 0);
        // Its main routine has begun once it blocks the signal (or handles
        // it, when the start went by between two looks).
        QElapsedTimer t;
        t.start();
        bool bloque = false;
        while (prog.enMarche() && t.elapsed() < testsupport::kGarde) {
            bloque = dans(masque(pid, "SigBlk"), SIGTERM);
            if (bloque || dans(masque(pid, "SigCgt"), SIGTERM))
                break;
        }
        bloqueVu = bloqueVu || bloque;
        QThread::msleep(delai);
        ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
        ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitCode(), 0) << journal(prog).toStdString();
    }
    EXPECT_TRUE(bloqueVu) << "the termination signals are blocked from the first instant";
}

// The process is `brivalin` whenever it is looked at (`pgrep -x brivalin`
// finds it), from the moment it is started until its handler is armed:
// before and after the launcher becomes the program proper, and while that
// one loads its libraries. Its name is read as often as it can be, through
// each of several starts; the program's folder is its launcher's.
TEST(HoteFins, TheProcessIsNamedBrivalinFromItsFirstInstant)
{
    PROGRAMME_REQUIS();
    for (int essai = 0; essai < 5; ++essai) {
        SCOPED_TRACE(essai);
        Programme prog(10);
        const qint64 pid = prog.p.processId();
        ASSERT_GT(pid, 0);
        QMap<QByteArray, int> noms;
        QElapsedTimer t;
        t.start();
        while (prog.enMarche() && !dans(masque(pid, "SigCgt"), SIGTERM) && t.elapsed() < testsupport::kGarde) {
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
            if (comm.open(QIODevice::ReadOnly))
                ++noms[comm.readAll().trimmed()];
        }
        ASSERT_TRUE(prog.enMarche()) << journal(prog).toStdString();
        EXPECT_TRUE(dans(masque(pid, "SigCgt"), SIGTERM));
        QByteArray lus;
        for (auto it = noms.cbegin(); it != noms.cend(); ++it)
            lus += it.key() + " (" + QByteArray::number(it.value()) + " fois) ";
        EXPECT_EQ(noms.keys(), QList<QByteArray>{"brivalin"}) << lus.toStdString();
        EXPECT_TRUE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith("/programme/brivalin"));
        const QString dossier = QFileInfo(programme()).canonicalPath();
        EXPECT_TRUE(attendreJournal(prog, "] Programme : " + dossier + "\r\n")) << journal(prog).toStdString();
    }
}

// A launcher started through a hard link or copied alone into another
// folder finds the build's program and runs it, as `brivalin`.
TEST(HoteFins, ALauncherLinkedOrCopiedElsewhereStartsTheProgram)
{
    PROGRAMME_REQUIS();
    QTemporaryDir ailleurs(testsupport::tempRoot() + "/ailleurs-XXXXXX");
    for (const bool lien : {true, false}) {
        SCOPED_TRACE(lien ? "lien" : "copie");
        const QString dossier = ailleurs.path() + (lien ? "/lien" : "/copie");
        ASSERT_TRUE(QDir().mkpath(dossier));
        const QString lance = dossier + "/brivalin";
        if (!lien) {
            ASSERT_TRUE(QFile::copy(programme(), lance));
        } else if (::link(QFile::encodeName(programme()).constData(), QFile::encodeName(lance).constData()) != 0) {
            // The temporary folder on another file system than the build.
            ASSERT_EQ(errno, EXDEV) << std::strerror(errno);
            std::printf("Hard link not tried: the temporary folder is on another file system\n");
            continue;
        }
        Programme prog(20, {}, {}, lance);
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << prog.p.readAll().toStdString() << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
        const qint64 pid = prog.p.processId();
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
        EXPECT_EQ(comm.readAll().trimmed(), QByteArray("brivalin"));
        EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget(),
                  QFileInfo(QFileInfo(programme()).canonicalPath() + "/programme/brivalin").canonicalFilePath());
    }
}

// A program proper that is there but cannot start is said in French, naming
// it, and the launcher ends with status 127.
TEST(HoteFins, TheLauncherSaysInFrenchWhyTheProgramCannotStart)
{
    PROGRAMME_REQUIS();
    QTemporaryDir ailleurs(testsupport::tempRoot() + "/ailleurs-XXXXXX");
    struct Cas {
        const char* nom;
        QFile::Permissions droits;
        const char* texte;
    };
    const QFile::Permissions lecture = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    for (const Cas& c : {Cas{"illisible", lecture, "permission refusée"},
                         Cas{"texte", lecture | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther,
                             "ce n'est pas un programme de ce système"}}) {
        SCOPED_TRACE(c.nom);
        const QString dossier = ailleurs.path() + "/" + c.nom;
        ASSERT_TRUE(QDir().mkpath(dossier + "/programme"));
        ASSERT_TRUE(QFile::copy(programme(), dossier + "/brivalin"));
        {
            QFile f(dossier + "/programme/brivalin");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("pas un programme\n");
        }
        ASSERT_TRUE(QFile::setPermissions(dossier + "/programme/brivalin", c.droits));
        QProcess p;
        p.start(dossier + "/brivalin", {});
        ASSERT_TRUE(p.waitForFinished(testsupport::kGarde));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 127);
        const QString attendu = "Brivalin : impossible de lancer " + QFileInfo(dossier).canonicalFilePath()
                                + "/programme/brivalin : " + QString::fromUtf8(c.texte) + "\n";
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()), attendu);
    }
}

// The launcher's first request to the system blocks the termination
// signals: on x86-64 its entry point makes it before the C library sets
// itself up (touching pages, waiting for a processor), so that the start can
// be killed only before its first instructions. Followed with ptrace.
TEST(HoteFins, TheLaunchersFirstSystemCallBlocksTheSignals)
{
    PROGRAMME_REQUIS();
#if !defined(__x86_64__)
    GTEST_SKIP() << "the entry point that blocks the signals is x86-64's";
#else
    const QByteArray lance = QFile::encodeName(programme());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        char* const args[] = {const_cast<char*>(lance.constData()), nullptr};
        ::execv(lance.constData(), args);
        ::_exit(127);
    }
    int statut = 0;
    // Stopped once the system has loaded it, before its first instruction.
    ASSERT_EQ(::waitpid(pid, &statut, 0), pid);
    ASSERT_TRUE(WIFSTOPPED(statut)) << statut;
    // Up to its first system call.
    ASSERT_EQ(::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr), 0);
    ASSERT_EQ(::waitpid(pid, &statut, 0), pid);
    ASSERT_TRUE(WIFSTOPPED(statut)) << statut;
    user_regs_struct r {};
    ASSERT_EQ(::ptrace(PTRACE_GETREGS, pid, nullptr, &r), 0);
    errno = 0;
    const long masque = ::ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void*>(r.rsi), nullptr);
    const int erreur = errno;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &statut, 0);
    EXPECT_EQ(r.orig_rax, quint64(SYS_rt_sigprocmask));
    EXPECT_EQ(r.rdi, quint64(SIG_BLOCK));
    ASSERT_EQ(erreur, 0);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        EXPECT_TRUE(dans(quint64(masque), signal)) << signal << " " << std::hex << masque;
#endif
}

// The program proper takes tens of milliseconds to load its libraries before
// any of its code runs: it starts with the termination signals already
// blocked, so a signal sent while it loads waits for its handler too.
TEST(HoteFins, ASignalWhileTheProgramLoadsItsLibrariesEndsItCleanly)
{
    PROGRAMME_REQUIS();
    for (int essai = 0; essai < 3; ++essai) {
        SCOPED_TRACE(essai);
        Programme prog(10);
        const qint64 pid = prog.p.processId();
        ASSERT_GT(pid, 0);
        // The first look at the program proper, as soon as it has replaced
        // what was started.
        const QString exe = QStringLiteral("/proc/%1/exe").arg(pid);
        QElapsedTimer t;
        t.start();
        while (prog.enMarche() && !QFileInfo(exe).symLinkTarget().endsWith(QLatin1String("/programme/brivalin"))
               && t.elapsed() < testsupport::kGarde) {
        }
        ASSERT_TRUE(QFileInfo(exe).symLinkTarget().endsWith(QLatin1String("/programme/brivalin")))
            << QFileInfo(exe).symLinkTarget().toStdString();
        const quint64 bloques = masque(pid, "SigBlk");
        ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
        EXPECT_TRUE(dans(bloques, SIGTERM) && dans(bloques, SIGINT) && dans(bloques, SIGHUP))
            << std::hex << bloques;
        ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitCode(), 0) << journal(prog).toStdString();
    }
}

// A print server started under nohup (SIGHUP ignored) outlives the hangup
// of its user's logout, and still ends cleanly on SIGTERM. The program's
// sockets (the pair its signals go through included) are not inherited by
// the programs it starts, and never block.
TEST(HoteFins, ASignalIgnoredAtTheStartStaysIgnored)
{
    PROGRAMME_REQUIS();
    struct sigaction ignore {}, avant {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &avant), 0);
    std::unique_ptr<Programme> prog;
    prog = std::make_unique<Programme>(20);
    sigaction(SIGHUP, &avant, nullptr);
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog->port)) << journal(*prog).toStdString();
    ASSERT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
    const qint64 pid = prog->p.processId();
    EXPECT_TRUE(dans(masque(pid, "SigIgn"), SIGHUP));
    // Started as `brivalin`, it is known by that name (ps, pgrep -x, killall).
    {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
        EXPECT_EQ(comm.readAll().trimmed(), QByteArray("brivalin"));
    }
    EXPECT_TRUE(dans(masque(pid, "SigCgt"), SIGTERM));

    QList<QByteArray> paires;
    {
        QFile unix(QStringLiteral("/proc/%1/net/unix").arg(pid));
        ASSERT_TRUE(unix.open(QIODevice::ReadOnly));
        for (const QByteArray& l : unix.readAll().split('\n')) {
            const QList<QByteArray> c = l.simplified().split(' ');
            if (c.size() == 7 && c[5] == "03")
                paires << c[6];
        }
    }
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& n : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        // Its sockets: those it made itself.
        char cible[256] = {};
        if (n.toInt() <= 2 || ::readlink(QFile::encodeName(fds.filePath(n)).constData(), cible, sizeof cible - 1) <= 0
            || !QByteArray(cible).startsWith("socket:"))
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(n));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QByteArray t = info.readAll();
        const int i = t.indexOf("flags:");
        ASSERT_GE(i, 0);
        const quint64 drapeaux = t.mid(i + 6, t.indexOf('\n', i) - i - 6).trimmed().toULongLong(nullptr, 8);
        EXPECT_TRUE(drapeaux & 02000000) << "socket " << n.toStdString() << " (" << cible << ") is inherited";
        // The ends of a pair of its own (connected, without a name: the
        // signals' pair) never block.
        if (paires.contains(QByteArray(cible).mid(8).chopped(1))) {
            EXPECT_TRUE(drapeaux & 04000) << "socket " << n.toStdString() << " (" << cible << ") blocks";
        }
    }

    ASSERT_EQ(::kill(pid_t(pid), SIGHUP), 0);
    QThread::msleep(300);
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8")) << journal(*prog).toStdString();
    EXPECT_TRUE(prog->enMarche());
    EXPECT_FALSE(journal(*prog).contains("Arrêt demandé (SIGHUP)"));
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    ASSERT_TRUE(prog->finiDans()) << journal(*prog).toStdString();
    EXPECT_EQ(prog->p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog->p.exitCode(), 0);
    EXPECT_TRUE(journal(*prog).contains("Arrêt demandé (SIGTERM)")) << journal(*prog).toStdString();
}
