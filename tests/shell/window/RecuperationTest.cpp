// The end by a termination signal with modified documents open: each one is
// written whole as a recovery copy into the user's folder, never over its own
// file, and the log names the copy or why none could be written; the next
// start tells the user once where the copies are.

#include "WindowSupport.h"

#include "platform/FileFault.h"
#include "platform/Yield.h"
#include "shell/ModArret.h"
#include "shell/ModRecuperation.h"
#include "tests/common/VerrouTenu.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wintest;

namespace {

class Recuperation : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        dossier = fa_App_Dossier_recuperation();
        ASSERT_FALSE(dossier.isEmpty());
        vider();
    }
    void TearDown() override
    {
        g_Journal = 0;
        g_Journal_buffer.clear();
        vider();
        WindowTest::TearDown();
    }
    void vider()
    {
        QFile::remove(dossier);
        QDir(dossier).removeRecursively();
    }
    // The program's end as a signal brings it: the main loop returns, then
    // the last steps run with the end of the program under way.
    void finParSignal()
    {
        const yield::MainLoop boucle;
        QTimer::singleShot(0, qApp, [] { yield::endProgram(); });
        QCoreApplication::exec();
        ASSERT_TRUE(yield::programEnding());
        fa_App_Terminer(main.get());
    }
    // The copies of a document in the folder.
    QStringList copies(const QString& nom) const
    {
        return QDir(dossier).entryList({nom + QStringLiteral(" ???\?-?\?-?? ?\?-?\?-??*.dbn")}, QDir::Files);
    }
    static QByteArray contenu(const QString& chemin)
    {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every file of the folder but the lists of copies to name, hidden ones
    // included.
    QStringList fichiers() const
    {
        QStringList f = QDir(dossier).entryList(QDir::Files | QDir::Hidden | QDir::System);
        f.removeIf([](const QString& n) { return n.startsWith(QLatin1String(".a-signaler")); });
        return f;
    }
    // The lists of copies to name: the folder's and those of the ends.
    QStringList listes() const
    {
        return QDir(dossier).entryList({QStringLiteral(".a-signaler*")}, QDir::Files | QDir::Hidden | QDir::System);
    }
    // A new model with a typed frame, modified.
    frmDoc* modeleModifie()
    {
        frmDoc* n = nouveau();
        if (n) {
            ajouterCadre(n, 1, 1000, 1000, 3000, 1500, QStringLiteral("Texte à garder"));
            n->x_Doc->NeedUpdate(true);
        }
        return n;
    }

    QString dossier;
};

} // namespace

// A model opened from its file and modified, and a new model never saved,
// when a signal ends the program: written as copies (read back with their
// typed text), or, when a copy cannot be written (the folder cannot be made,
// a frame whose block could not be read has received text, which the save
// path refuses), the log says why; the end goes on either way, and the
// model's own file and backup stay as they were.
TEST_F(Recuperation, ASignalsEndKeepsModifiedDocumentsAsRecoveryCopies)
{
    struct Cas {
        const char* nom;
        bool dossierBloque;
        bool cadreIllisible;
        const char* modele;    // end of the model's log line
        const char* nouveau;   // end of the new model's log line
    };
    for (const Cas& c : {Cas{"copies écrites", false, false, " gardées dans ", " gardées dans "},
                         Cas{"dossier impossible", true, false, " perdues : impossible de créer le dossier ",
                             " perdues : impossible de créer le dossier "},
                         Cas{"cadre illisible rempli", false, true,
                             " perdues : Impossible de sauvegarder ", " gardées dans "}}) {
        SCOPED_TRACE(c.nom);
        const QString chemin = g_Racine_Documents + QStringLiteral("/Garde.dbn");
        QFile::remove(chemin);
        creerModele(chemin, 1);
        const QByteArray avant = contenu(chemin);
        ASSERT_FALSE(avant.isEmpty());

        frmDoc* m = ouvrir(chemin);
        ASSERT_NE(m, nullptr);
        m->TX_Cadre[1]->setText(QStringLiteral("Texte tapé à garder"));
        if (c.cadreIllisible)
            m->x_Doc->Cadres().Item(1)->setUnreadBlock(QByteArray("bloc illisible"));
        m->x_Doc->NeedUpdate(true);
        frmDoc* n = nouveau();
        ASSERT_NE(n, nullptr);
        ajouterCadre(n, 1, 1000, 1000, 3000, 1500, QStringLiteral("Nouveau texte gardé"));
        n->x_Doc->NeedUpdate(true);
        const QString nomNouveau = n->x_Doc->FileName;
        if (c.dossierBloque) {
            QFile bouchon(dossier);
            ASSERT_TRUE(bouchon.open(QIODevice::WriteOnly));
        }

        g_Journal = -1;
        g_Journal_buffer.clear();
        finParSignal();
        const QString journal = g_Journal_buffer;

        EXPECT_TRUE(main->fa_Main_Fermee()) << journal.toStdString();
        EXPECT_TRUE(journal.contains(QStringLiteral("Arrêt : modifications non enregistrées de Garde (") + chemin
                                     + QStringLiteral(")") + QString::fromUtf8(c.modele)))
            << journal.toStdString();
        EXPECT_TRUE(journal.contains(QStringLiteral("Arrêt : modifications non enregistrées de ") + nomNouveau
                                     + QStringLiteral(" (+)") + QString::fromUtf8(c.nouveau)))
            << journal.toStdString();
        if (c.cadreIllisible) {
            EXPECT_TRUE(journal.contains(QStringLiteral("Le texte du cadre"))) << journal.toStdString();
        }
        if (c.dossierBloque) {
            EXPECT_TRUE(journal.contains(QStringLiteral(" perdues : impossible de créer le dossier ") + dossier
                                         + QStringLiteral(" (") + dossier + QStringLiteral(" n'est pas un dossier)")))
                << journal.toStdString();
        }
        // The model's own file is as it was saved, and no backup was made.
        EXPECT_EQ(contenu(chemin), avant);
        EXPECT_FALSE(QFile::exists(g_Racine_Documents + QStringLiteral("/Garde.bak")));

        const QStringList copiesModele = copies(QStringLiteral("Garde"));
        const QStringList copiesNouveau = copies(nomNouveau);
        const bool modeleGarde = QString::fromUtf8(c.modele).startsWith(QStringLiteral(" gardées"));
        const bool nouveauGarde = QString::fromUtf8(c.nouveau).startsWith(QStringLiteral(" gardées"));
        ASSERT_EQ(copiesModele.size(), modeleGarde ? 1 : 0) << copiesModele.join(", ").toStdString();
        ASSERT_EQ(copiesNouveau.size(), nouveauGarde ? 1 : 0) << copiesNouveau.join(", ").toStdString();
        if (modeleGarde) {
            EXPECT_TRUE(journal.contains(QStringLiteral(" gardées dans ") + dossier + "/" + copiesModele[0]));
            EXPECT_TRUE(testsupport::frameTexts(dossier + "/" + copiesModele[0]).contains(QStringLiteral("Texte tapé à garder")));
        }
        if (nouveauGarde) {
            EXPECT_TRUE(testsupport::frameTexts(dossier + "/" + copiesNouveau[0]).contains(QStringLiteral("Nouveau texte gardé")));
        }
        // Only what was written is listed for the next start.
        EXPECT_EQ(fa_App_Prendre_recuperation_a_signaler().size(), int(modeleGarde) + int(nouveauGarde));

        main = std::make_unique<frmMain>();
        main->resize(1000, 800);
        main->show();
        // A copy opens as the model it keeps, under its own name.
        if (modeleGarde) {
            frmDoc* relu = ouvrir(dossier + "/" + copiesModele[0]);
            ASSERT_NE(relu, nullptr);
            EXPECT_EQ(relu->x_Doc->Edition(), 0);
            EXPECT_EQ(relu->x_Doc->FileName, copiesModele[0].chopped(4));
            EXPECT_EQ(relu->TX_Cadre[1]->Text(), QStringLiteral("Texte tapé à garder"));
            fermer(relu);
        }
        vider();
    }
}

// The next start tells the user once, in a box giving the folder, where the
// copies are; a print server only logs them (its start log), and forgets
// them as well.
TEST_F(Recuperation, TheNextStartTellsTheUserOnce)
{
    struct Cas {
        int16_t poste;
        bool boite;
    };
    for (const Cas& c : {Cas{100, true}, Cas{20, false}}) {
        SCOPED_TRACE(c.poste);
        g_DefPoste = c.poste;
        ASSERT_TRUE(QDir().mkpath(dossier));
        for (const char* nom : {"Facture 2026-01-02 03-04-05.dbn", "Perdue 2026-01-02 03-04-05.dbn"}) {
            QFile liste(dossier + "/.a-signaler");
            ASSERT_TRUE(liste.open(QIODevice::WriteOnly | QIODevice::Append));
            liste.write(QByteArray(nom) + '\n');
        }
        {
            QFile copie(dossier + "/Facture 2026-01-02 03-04-05.dbn");
            ASSERT_TRUE(copie.open(QIODevice::WriteOnly));
            copie.write("x");
        }
        // Only copies that are still there are named.
        EXPECT_EQ(fa_App_Prendre_recuperation_a_signaler(), QStringList({"Facture 2026-01-02 03-04-05.dbn"}));
        testsupport::MsgBoxRecorder boites;
        fa_App_Signaler_recuperation();
        fa_App_Signaler_recuperation();
        ASSERT_EQ(boites.boxes.size(), c.boite ? 1 : 0);
        if (c.boite) {
            EXPECT_EQ(boites.boxes[0].title, QStringLiteral("Brivalin"));
            EXPECT_TRUE(boites.boxes[0].prompt.startsWith(
                QStringLiteral("Des documents non enregistrés à l'arrêt de Brivalin ont été gardés dans ")
                + QDir::toNativeSeparators(dossier) + QStringLiteral(".")))
                << boites.boxes[0].prompt.toStdString();
            EXPECT_TRUE(boites.boxes[0].prompt.contains(QStringLiteral("Facture 2026-01-02 03-04-05.dbn")));
            EXPECT_FALSE(boites.boxes[0].prompt.contains(QStringLiteral("Perdue")));
        }
        EXPECT_TRUE(fa_App_Prendre_recuperation_a_signaler().isEmpty());
        // The copies themselves stay for the user.
        EXPECT_TRUE(QFile::exists(dossier + "/Facture 2026-01-02 03-04-05.dbn"));
        vider();
    }
}

// Without a data folder (a file where it should be made), the log line of a
// lost copy says why.
TEST_F(Recuperation, ALostCopySaysWhyTheDataFolderIsMissing)
{
    const QByteArray ancien = qgetenv("XDG_DATA_HOME");
    const QString bouchon = root->path() + QStringLiteral("/bouchon");
    {
        QFile f(bouchon);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(bouchon + QStringLiteral("/donnees")));
    frmDoc* n = modeleModifie();
    ASSERT_NE(n, nullptr);
    const QString ligne = fa_App_Garder_copie_recuperation(*n, QDateTime::currentDateTime());
    qputenv("XDG_DATA_HOME", ancien);
    EXPECT_TRUE(ligne.startsWith(QStringLiteral(" perdues : aucun dossier de données (impossible de créer ")
                                 + bouchon + QStringLiteral("/donnees/")))
        << ligne.toStdString();
    EXPECT_TRUE(ligne.endsWith(QStringLiteral(" : ") + bouchon + QStringLiteral(" n'est pas un dossier)")))
        << ligne.toStdString();
}

// An end whose data folder lies on a mount whose lock calls fail (an NFS
// home whose lock manager does not answer; run under the NFS-locks library
// with its lock calls failing, the folder named by BRIVALIN_NFS; the
// fixture's own saves, before it is named, meet failing locks too): the copy
// is kept all the same, under a hidden name no other save takes, and named.
// Elsewhere the same steps keep it as on any folder.
TEST_F(Recuperation, ACopyIsKeptWhereTheLockCallsFail)
{
    ASSERT_TRUE(QDir().mkpath(dossier));
    const QByteArray ancien = qgetenv("BRIVALIN_NFS");
    qputenv("BRIVALIN_NFS", QFile::encodeName(dossier));
    frmDoc* n = modeleModifie();
    ASSERT_NE(n, nullptr);
    const QString nom = n->x_Doc->FileName;
    const QString ligne = fa_App_Garder_copie_recuperation(*n, QDateTime::currentDateTime());
    qputenv("BRIVALIN_NFS", ancien);
    EXPECT_TRUE(ligne.startsWith(QStringLiteral(" gardées dans ") + dossier + QLatin1Char('/'))) << ligne.toStdString();
    const QStringList c = copies(nom);
    ASSERT_EQ(c.size(), 1) << fichiers().join(", ").toStdString();
    EXPECT_TRUE(testsupport::frameTexts(dossier + "/" + c[0]).contains(QStringLiteral("Texte à garder")));
}

// The program killed while it writes a copy (a service manager's SIGKILL
// after its stop's delay): no file bears a copy's name, not even empty; what
// the kill left is hidden. Before the copy is whole, that is its save's
// temporary, which a later copy's save removes once it is a stopped save's
// for certain (its process gone, ten minutes old); once the copy is whole,
// it is the copy itself, which no save removes however old it is, and which
// the next start names.
TEST_F(Recuperation, AKillWhileACopyIsWrittenLeavesNoCopysNameAndOnlyUnfinishedLeftoversGo)
{
    frmDoc* n = modeleModifie();
    ASSERT_NE(n, nullptr);
    const QString nom = n->x_Doc->FileName;
    const QDateTime moment = QDateTime::currentDateTime();
    g_DefPoste = 20;
    for (const auto& [etape, entiere] : {std::pair{"temporaire ecrit", false}, std::pair{"fichier remplace", true}}) {
        SCOPED_TRACE(etape);
        vider();
        const pid_t enfant = ::fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            filefault::setStepHook([etape = etape](const char* s) {
                if (qstrcmp(s, etape) == 0)
                    ::raise(SIGKILL);
            });
            fa_App_Garder_copie_recuperation(*n, moment);
            _exit(0);
        }
        int statut = 0;
        ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
        ASSERT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL) << statut;
        EXPECT_TRUE(copies(nom).isEmpty()) << copies(nom).join(", ").toStdString();
        const QStringList restes = fichiers();
        EXPECT_FALSE(restes.isEmpty());
        for (const QString& f : restes) {
            EXPECT_TRUE(f.startsWith(QLatin1Char('.'))) << f.toStdString();
            timespec t[2];
            t[0].tv_sec = t[1].tv_sec = ::time(nullptr) - 3600;
            t[0].tv_nsec = t[1].tv_nsec = 0;
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dossier + "/" + f).constData(), t, AT_SYMLINK_NOFOLLOW),
                      0);
        }
        // A later copy, written into the folder an hour after.
        const QString ligne = fa_App_Garder_copie_recuperation(*n, moment.addSecs(60));
        ASSERT_TRUE(ligne.startsWith(QStringLiteral(" gardées dans "))) << ligne.toStdString();
        QStringList cachees = fichiers();
        for (const QString& c : copies(nom))
            cachees.removeAll(c);
        ASSERT_EQ(cachees.size(), entiere ? 1 : 0) << cachees.join(", ").toStdString();
        // The next start names every whole copy, the one the kill left
        // hidden included.
        QStringList nommees = fa_App_Prendre_recuperation_a_signaler();
        fa_App_Signaler_recuperation();
        nommees.sort();
        EXPECT_EQ(nommees, copies(nom));
        EXPECT_EQ(fichiers(), copies(nom));
        ASSERT_EQ(copies(nom).size(), entiere ? 2 : 1);
        for (const QString& c : copies(nom))
            EXPECT_TRUE(testsupport::frameTexts(dossier + "/" + c).contains(QStringLiteral("Texte à garder")));
    }
}

// The program killed just after a copy has its name: the next start names
// that copy, once (its line in the list was written before the name).
TEST_F(Recuperation, AKillJustAfterACopyHasItsNameLeavesItToTheNextStart)
{
    frmDoc* n = modeleModifie();
    ASSERT_NE(n, nullptr);
    const QString nom = n->x_Doc->FileName;
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
        filefault::setStepHook([](const char* s) {
            if (qstrcmp(s, "copie nommee") == 0)
                ::raise(SIGKILL);
        });
        fa_App_Garder_copie_recuperation(*n, QDateTime::currentDateTime());
        _exit(0);
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL) << statut;
    ASSERT_EQ(copies(nom).size(), 1);
    EXPECT_EQ(fa_App_Prendre_recuperation_a_signaler(), copies(nom));
    fa_App_Signaler_recuperation();
    EXPECT_TRUE(fa_App_Prendre_recuperation_a_signaler().isEmpty());
    fa_App_Signaler_recuperation();
}

// Starts while another instance ends and writes its copies: each copy is
// named by exactly one start, never lost between a start's reading of the
// list and its end, never named twice.
TEST_F(Recuperation, StartsRacingAnotherInstancesEndNameEachCopyOnce)
{
    frmDoc* n = modeleModifie();
    ASSERT_NE(n, nullptr);
    const QString nom = n->x_Doc->FileName;
    // A print server: its start names the copies in its log only.
    g_DefPoste = 20;
    const QDateTime moment = QDateTime::currentDateTime();
    const int nombre = 30;
    const pid_t autre = ::fork();
    ASSERT_GE(autre, 0);
    if (autre == 0) {
        for (int i = 0; i < nombre; ++i)
            if (!fa_App_Garder_copie_recuperation(*n, moment.addSecs(i)).startsWith(QStringLiteral(" gardées")))
                _exit(1);
        _exit(0);
    }
    QStringList nommees;
    // A start: its log names the copies it takes; the rest of the start
    // runs; then the notice.
    auto demarrage = [&nommees] {
        nommees += fa_App_Prendre_recuperation_a_signaler();
        QThread::msleep(3);
        fa_App_Signaler_recuperation();
    };
    int statut = 0;
    pid_t fini = 0;
    while ((fini = ::waitpid(autre, &statut, WNOHANG)) == 0)
        demarrage();
    ASSERT_EQ(fini, autre);
    ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << statut;
    demarrage();
    QStringList ecrites = copies(nom);
    ASSERT_EQ(ecrites.size(), nombre);
    ecrites.sort();
    nommees.sort();
    EXPECT_EQ(nommees, ecrites);
    EXPECT_EQ(fichiers(), copies(nom));
}

// A start killed once it has taken the list (renamed it to its own name)
// and before it has read it leaves that list behind: the next start names its
// copies, each once, with those of the folder's list, and removes it, once
// that start is certainly gone (its process ended, the list ten minutes old,
// as stopped saves' leftovers); the list a running start holds is left to it.
TEST_F(Recuperation, AListLeftByAStartKilledBeforeItsReadingIsNamedByTheNextStart)
{
    g_DefPoste = 20;
    ASSERT_TRUE(QDir().mkpath(dossier));
    const auto ecrire = [this](const QString& nom, const QByteArray& texte) {
        QFile f(dossier + QLatin1Char('/') + nom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
        f.write(texte);
    };
    const QString a = QStringLiteral("A 2026-01-02 03-04-05.dbn"), b = QStringLiteral("B 2026-01-02 03-04-05.dbn"),
                  c = QStringLiteral("C 2026-01-02 03-04-05.dbn");
    for (const QString& copie : {a, b, c})
        ecrire(copie, "x");
    const auto listesPrises = [this] {
        return QDir(dossier).entryList({QStringLiteral(".a-signaler.*")}, QDir::Files | QDir::Hidden);
    };
    // A start that stops once it has taken the list: killed, or held until
    // the test ends it.
    struct Demarrage {
        pid_t pid = -1;
        ~Demarrage()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    };
    const auto demarrer = [](Demarrage& d, bool tue) {
        int tube[2];
        ASSERT_EQ(::pipe(tube), 0);
        d.pid = ::fork();
        ASSERT_GE(d.pid, 0);
        if (d.pid == 0) {
            filefault::setStepHook([tue, fd = tube[1]](const char* s) {
                if (qstrcmp(s, "liste prise") != 0)
                    return;
                if (tue)
                    ::raise(SIGKILL);
                [[maybe_unused]] auto n = ::write(fd, "x", 1);
                for (;;)
                    ::pause();
            });
            fa_App_Prendre_recuperation_a_signaler();
            _exit(0);
        }
        ::close(tube[1]);
        char c = 0;
        const bool pris = ::read(tube[0], &c, 1) == 1;
        ::close(tube[0]);
        if (tue) {
            int statut = 0;
            ASSERT_EQ(::waitpid(d.pid, &statut, 0), d.pid);
            d.pid = -1;
            ASSERT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL) << statut;
        } else {
            ASSERT_TRUE(pris);
        }
    };
    ecrire(QStringLiteral(".a-signaler"), (a + '\n' + b + '\n').toUtf8());
    Demarrage tue;
    demarrer(tue, true);
    const QStringList orpheline = listesPrises();
    ASSERT_EQ(orpheline.size(), 1);
    ecrire(QStringLiteral(".a-signaler"), (c + '\n').toUtf8());
    Demarrage tenu;
    demarrer(tenu, false);
    ASSERT_EQ(listesPrises().size(), 2);
    const QString tenue = listesPrises().filter(QStringLiteral(".a-signaler.%1.").arg(tenu.pid)).value(0);
    ASSERT_FALSE(tenue.isEmpty()) << listesPrises().join(", ").toStdString();
    // Just written: a start on another machine sharing the folder may be
    // reading it.
    EXPECT_TRUE(fa_App_Prendre_recuperation_a_signaler().isEmpty());
    fa_App_Signaler_recuperation();
    for (const QString& f : listesPrises()) {
        timespec t[2];
        t[0].tv_sec = t[1].tv_sec = ::time(nullptr) - 3600;
        t[0].tv_nsec = t[1].tv_nsec = 0;
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dossier + "/" + f).constData(), t, AT_SYMLINK_NOFOLLOW), 0);
    }
    // A list in the folder's name again, one of its copies already in the
    // orphan: named once.
    ecrire(QStringLiteral(".a-signaler"), (b + '\n').toUtf8());
    QStringList nommees = fa_App_Prendre_recuperation_a_signaler();
    fa_App_Signaler_recuperation();
    nommees.sort();
    EXPECT_EQ(nommees, QStringList({a, b}));
    EXPECT_EQ(listesPrises(), QStringList({tenue}));
    EXPECT_FALSE(QFile::exists(dossier + QStringLiteral("/.a-signaler")));
    // The running start's list is its own until it is gone.
    EXPECT_TRUE(fa_App_Prendre_recuperation_a_signaler().isEmpty());
    fa_App_Signaler_recuperation();
    ::kill(tenu.pid, SIGKILL);
    ASSERT_EQ(::waitpid(tenu.pid, nullptr, 0), tenu.pid);
    tenu.pid = -1;
    EXPECT_EQ(fa_App_Prendre_recuperation_a_signaler(), QStringList({c}));
    fa_App_Signaler_recuperation();
    EXPECT_TRUE(listesPrises().isEmpty()) << listesPrises().join(", ").toStdString();
    EXPECT_TRUE(fa_App_Prendre_recuperation_a_signaler().isEmpty());
}

// A copy whose end holds it still (stopped with SIGSTOP, not killed), named
// by a line of the folder's list as an end of an earlier version wrote it,
// in either of its forms (the line written before the copy, and the one
// written before its name): the start does not wait for it and does not
// name it; it leaves its line to the next start, which names the copy once
// that end has gone.
TEST_F(Recuperation, AStartLeavesACopyItsEndStillHoldsToTheNextStart)
{
    g_DefPoste = 20;
    for (const bool avantLeNom : {false, true}) {
        SCOPED_TRACE(avantLeNom ? "ligne écrite avant le nom" : "ligne écrite avant la copie");
        vider();
        ASSERT_TRUE(QDir().mkpath(dossier));
        const QString cachee = QStringLiteral(".copie.dbn.4242.abcdefghij.entier");
        const QString nom = QStringLiteral("Arrêtée 2026-01-02 03-04-05.dbn");
        {
            QFile f(dossier + QLatin1Char('/') + cachee);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("copie");
        }
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(dossier + QLatin1Char('/') + cachee).constData(), &st), 0);
        const QString ligne = nom + QLatin1Char('\t') + cachee + QLatin1Char('\t')
                              + (avantLeNom ? QString::number(qulonglong(st.st_ino)) : QStringLiteral("0"));
        {
            QFile f(dossier + QStringLiteral("/.a-signaler"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write((ligne + QLatin1Char('\n')).toUtf8());
        }
        testsupport::VerrouTenu fin(QStringLiteral(BRIVALIN_AUTRE_POSTE), dossier + QLatin1Char('/') + cachee);
        ASSERT_TRUE(fin.tenu());
        // Should the start wait for ever, the end is killed after a minute
        // (its lock goes with it), so that the test fails rather than hangs.
        std::atomic<bool> fait{false};
        const pid_t pid = pid_t(fin.pid());
        std::thread garde([&fait, pid] {
            for (int i = 0; i < 600 && !fait; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!fait)
                ::kill(pid, SIGKILL);
        });
        const QStringList prises = fa_App_Prendre_recuperation_a_signaler();
        fait = true;
        garde.join();
        fa_App_Signaler_recuperation();
        EXPECT_TRUE(prises.isEmpty()) << qPrintable(prises.join(u' '));
        EXPECT_TRUE(QFile::exists(dossier + QLatin1Char('/') + cachee));
        EXPECT_FALSE(QFile::exists(dossier + QLatin1Char('/') + nom));
        // Its line is in a list for the next start.
        QByteArray lignes;
        for (const QString& l : listes())
            lignes += contenu(dossier + QLatin1Char('/') + l);
        EXPECT_EQ(lignes, (ligne + QLatin1Char('\n')).toUtf8());
        fin.liberer();
        EXPECT_EQ(fa_App_Prendre_recuperation_a_signaler(), QStringList({nom}));
        EXPECT_EQ(contenu(dossier + QLatin1Char('/') + nom), QByteArray("copie"));
        fa_App_Signaler_recuperation();
        EXPECT_TRUE(listes().isEmpty()) << listes().join(", ").toStdString();
    }
}

// An end stopped (SIGSTOP) while it holds its copy, once the copy is whole
// and once the name it is to take is noted: a start meanwhile names nothing
// of it and does not wait for it; the end, going on, names its copy, and
// its log line says where the copy truly is; the next start names it, once.
TEST_F(Recuperation, AnEndStoppedWithItsCopyIsLeftAloneAndItsLineStaysTrue)
{
    frmDoc* n = modeleModifie();
    ASSERT_NE(n, nullptr);
    const QString nom = n->x_Doc->FileName;
    g_DefPoste = 20;
    for (const char* etape : {"fichier remplace", "copie a nommer"}) {
        SCOPED_TRACE(etape);
        vider();
        int tube[2];
        ASSERT_EQ(::pipe(tube), 0);
        const pid_t enfant = ::fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            ::close(tube[0]);
            bool arrete = false;
            filefault::setStepHook([etape, &arrete](const char* s) {
                if (qstrcmp(s, etape) == 0 && !std::exchange(arrete, true))
                    ::raise(SIGSTOP);
            });
            const QByteArray ligne = fa_App_Garder_copie_recuperation(*n, QDateTime::currentDateTime()).toUtf8();
            [[maybe_unused]] auto e = ::write(tube[1], ligne.constData(), size_t(ligne.size()));
            _exit(0);
        }
        ::close(tube[1]);
        int statut = 0;
        ASSERT_EQ(::waitpid(enfant, &statut, WUNTRACED), enfant);
        ASSERT_TRUE(WIFSTOPPED(statut)) << statut;
        const QStringList prises = fa_App_Prendre_recuperation_a_signaler();
        fa_App_Signaler_recuperation();
        EXPECT_TRUE(prises.isEmpty()) << qPrintable(prises.join(u' '));
        EXPECT_TRUE(copies(nom).isEmpty()) << copies(nom).join(", ").toStdString();
        ASSERT_EQ(::kill(enfant, SIGCONT), 0);
        QByteArray ligne;
        char tampon[4096];
        for (ssize_t lu; (lu = ::read(tube[0], tampon, sizeof tampon)) > 0;)
            ligne.append(tampon, int(lu));
        ::close(tube[0]);
        ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
        ASSERT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << statut;
        ASSERT_EQ(copies(nom).size(), 1) << ligne.toStdString();
        const QString copie = copies(nom)[0];
        EXPECT_EQ(QString::fromUtf8(ligne), QStringLiteral(" gardées dans ") + dossier + QLatin1Char('/') + copie);
        EXPECT_TRUE(testsupport::frameTexts(dossier + "/" + copie).contains(QStringLiteral("Texte à garder")));
        EXPECT_EQ(fa_App_Prendre_recuperation_a_signaler(), QStringList({copie}));
        fa_App_Signaler_recuperation();
        EXPECT_TRUE(fa_App_Prendre_recuperation_a_signaler().isEmpty());
        fa_App_Signaler_recuperation();
        EXPECT_EQ(fichiers(), copies(nom));
    }
}

// On a folder without links, where a copy's name is claimed by an empty
// file before the copy moves onto it: the program killed between the claim
// and the move, fifty rounds. The next start clears that claim, names the
// copy once, under its name, and no file under a copy's name is empty.
TEST_F(Recuperation, AKillBetweenAClaimAndTheMoveLeavesNoEmptyCopy)
{
    frmDoc* n = modeleModifie();
    ASSERT_NE(n, nullptr);
    const QString nom = n->x_Doc->FileName;
    const QDateTime moment = QDateTime::currentDateTime();
    g_DefPoste = 20;
    int tues = 0;
    for (int tour = 0; tour < 50; ++tour) {
        SCOPED_TRACE(tour);
        vider();
        const pid_t enfant = ::fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            filefault::setStepHook([](const char* s) {
                if (qstrcmp(s, "nom reserve") == 0)
                    ::raise(SIGKILL);
            });
            fa_App_Garder_copie_recuperation(*n, moment);
            _exit(0);
        }
        int statut = 0;
        ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
        if (WIFEXITED(statut))
            break; // a folder that names without claiming first
        ASSERT_TRUE(WIFSIGNALED(statut) && WTERMSIG(statut) == SIGKILL) << statut;
        ++tues;
        // The claim is there, empty, under the copy's name.
        ASSERT_EQ(copies(nom).size(), 1);
        ASSERT_EQ(QFileInfo(dossier + "/" + copies(nom)[0]).size(), 0);
        const QStringList nommees = fa_App_Prendre_recuperation_a_signaler();
        fa_App_Signaler_recuperation();
        ASSERT_EQ(copies(nom).size(), 1) << copies(nom).join(", ").toStdString();
        EXPECT_EQ(nommees, copies(nom));
        for (const QString& c : copies(nom)) {
            EXPECT_GT(QFileInfo(dossier + "/" + c).size(), 0) << c.toStdString();
            EXPECT_TRUE(testsupport::frameTexts(dossier + "/" + c).contains(QStringLiteral("Texte à garder")));
        }
        EXPECT_EQ(fichiers(), copies(nom));
    }
    if (tues == 0)
        GTEST_SKIP() << "ce dossier donne un nom sans le réserver d'abord";
}
