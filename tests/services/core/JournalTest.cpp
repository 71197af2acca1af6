#include "platform/AppError.h"
#include "services/ModJournal.h"
#include "shell/frmComTrace.h"
#include "services/global.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString lire(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void ecrire(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class Journal : public testing::Test
{
protected:
    void SetUp() override
    {
        frmComTrace::brancher();
        ASSERT_TRUE(m_dir.isValid());
        m_logs = m_dir.path() + "/journaux";
        QDir().mkpath(m_logs);
        g_Racine_Journaux = m_logs;
        g_Journal = -1;
        g_Trace_console = 0;
        g_Journal_buffer.clear();
        g_Journal_chemin.clear();
        g_PortAttribue = 11100;
        g_Version_Windows = "Linux";
    }
    void TearDown() override
    {
        fa_App_Fermer_journal();
        frmComTrace::unload();
        g_Journal = 0;
        g_Trace_console = 0;
        g_Journal_buffer.clear();
        g_Journal_chemin.clear();
    }
    QStringList fichiers() const { return QDir(m_logs).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_dir;
    QString m_logs;
};

// The time is written in the locale's format ("14:05:09" in French).
const QRegularExpression kLigne(R"(^\[\d{1,2}\D\d\d\D\d\d[^\]]*\] )");

} // namespace

TEST_F(Journal, LineFormatAndDestinations)
{
    EXPECT_TRUE(kLigne.match(fa_App_Ligne_journal("x")).hasMatch());
    EXPECT_TRUE(fa_App_Ligne_journal("Bonjour").endsWith("] Bonjour"));

    g_Journal = 0;
    fa_App_Tracer("perdu");
    EXPECT_TRUE(g_Journal_buffer.isEmpty());
    EXPECT_EQ(frmComTrace::instance(false), nullptr);

    g_Journal = -1;
    fa_App_Tracer("gardé");
    EXPECT_TRUE(g_Journal_buffer.endsWith("] gardé\r\n"));
    EXPECT_TRUE(kLigne.match(g_Journal_buffer).hasMatch());
}

TEST_F(Journal, OpeningWritesHeaderStartLineAndBuffer)
{
    fa_App_Tracer("avant un");
    fa_App_Tracer("avant deux");
    fa_App_Ouvrir_journal("Client\\Factures");
    EXPECT_EQ(g_Journal_fichier, 1);
    EXPECT_EQ(g_Journal_chemin, m_logs + "/Client_Factures.log");
    EXPECT_TRUE(g_Journal_buffer.isEmpty());
    fa_App_Tracer("après");
    fa_App_Fermer_journal();
    EXPECT_EQ(g_Journal_fichier, 0);
    EXPECT_EQ(g_Journal_chemin, m_logs + "/Client_Factures.log");

    const QStringList lines = lire(g_Journal_chemin).split("\r\n");
    ASSERT_GE(lines.size(), 15);
    EXPECT_TRUE(lines[0].startsWith("KORVAN SOFTWARE, le ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(", Linux"));
    EXPECT_EQ(lines[1], "Journal Brivalin Version 1.8.8");
    EXPECT_EQ(lines[2], QString(60, '-'));
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(lines[4].endsWith("] ***** Début du journal *****"));
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "[...Vidage du buffer...]");
    EXPECT_TRUE(lines[7].endsWith("] avant un"));
    EXPECT_TRUE(lines[8].endsWith("] avant deux"));
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "[...Fin du buffer...]");
    EXPECT_TRUE(lines[11].endsWith("] après"));
    EXPECT_EQ(lines[12], "");
    EXPECT_TRUE(lines[13].endsWith("] ***** Fin du journal *****"));
    EXPECT_EQ(lines[14], "");   // the file ends with CR LF
    EXPECT_EQ(lines.size(), 15);
}

TEST_F(Journal, OpeningReplacesAnOlderFileAndClosesTheOpenOne)
{
    ecrire(m_logs + "/Client_Factures.log", "ancien contenu\r\n");
    fa_App_Ouvrir_journal("Premier");
    fa_App_Ouvrir_journal("Client\\Factures");
    EXPECT_TRUE(lire(m_logs + "/Premier.log").contains("***** Fin du journal *****"));
    fa_App_Fermer_journal();
    const QString content = lire(m_logs + "/Client_Factures.log");
    EXPECT_FALSE(content.contains("ancien contenu"));
    EXPECT_FALSE(content.contains("Vidage du buffer"));
}

TEST_F(Journal, FileLogOffCreatesAndMovesNothing)
{
    g_Journal = 0;
    g_Trace_console = -1;
    fa_App_Ouvrir_journal("Client");
    fa_App_Archiver_journal("FA\\001");
    EXPECT_TRUE(fichiers().isEmpty());
    EXPECT_EQ(g_Journal_fichier, 0);
    EXPECT_EQ(frmComTrace::instance(false), nullptr);   // nothing was logged
}

TEST_F(Journal, ArchivingUsesSpoolNamePortAndTime)
{
    // Ports over the whole 16-bit range, those above 32767 included.
    for (const int port : {11100, 40000, 65535}) {
        SCOPED_TRACE(port);
        for (const QString& f : fichiers())
            QFile::remove(m_logs + "/" + f);
        g_PortAttribue = port;
        fa_App_Ouvrir_journal("Edition");
        const QString before = QDateTime::currentDateTime().toString("yyyy-MM-dd HH-mm-ss");
        fa_App_Archiver_journal("FA\\001");
        const QString after = QDateTime::currentDateTime().toString("yyyy-MM-dd HH-mm-ss");
        EXPECT_EQ(g_Journal_chemin, QString());
        const QStringList files = fichiers();
        ASSERT_EQ(files.size(), 1);
        const QRegularExpression name("^FA_001\\." + QString::number(port)
                                      + R"(\.(\d{4}-\d\d-\d\d \d\d-\d\d-\d\d)\.log$)");
        const auto m = name.match(files[0]);
        ASSERT_TRUE(m.hasMatch()) << files[0].toStdString();
        EXPECT_GE(m.captured(1), before);
        EXPECT_LE(m.captured(1), after);
        EXPECT_TRUE(lire(m_logs + "/" + files[0]).contains("***** Fin du journal *****"));
    }

    // Archiving with no open file does nothing.
    fa_App_Archiver_journal("FA\\002");
    EXPECT_EQ(fichiers().size(), 1);
}

TEST_F(Journal, ArchiveNameTakenGetsTheNextFreeNumberAndReplacesNothing)
{
    // Occupy every name the archive may take during the test, with its
    // first number too.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int s = 0; s <= 5; ++s) {
        const QString n = m_logs + "/FA_001.11100." + now.addSecs(s).toString("yyyy-MM-dd HH-mm-ss") + ".log";
        ecrire(n, "occupé");
        ecrire(n + "(1)", "ancien suffixe");
        taken << n;
    }
    fa_App_Ouvrir_journal("Edition");
    fa_App_Archiver_journal("FA\\001");
    int moved = 0;
    for (const QString& n : taken) {
        EXPECT_EQ(lire(n), "occupé");
        EXPECT_EQ(lire(n + "(1)"), "ancien suffixe");
        if (QFile::exists(n + "(2)")) {
            EXPECT_TRUE(lire(n + "(2)").contains("***** Fin du journal *****"));
            ++moved;
        }
    }
    EXPECT_EQ(moved, 1);
    EXPECT_FALSE(QFile::exists(m_logs + "/Edition.log"));
}

TEST_F(Journal, EveryNumberedArchiveNameTakenStillArchivesAndReplacesNothing)
{
    // The name and its thousand numbered names taken, for every second from
    // now until a few seconds past the moment the archive is made, however
    // long taking them lasts on a busy machine.
    QStringList taken;
    // Whole seconds, as the names have them.
    const auto dans = [](int secondes) {
        const QDateTime t = QDateTime::currentDateTime().addSecs(secondes);
        return t.addMSecs(-t.time().msec());
    };
    QDateTime pris = dans(-1);
    const auto prendreJusqua = [&](const QDateTime& fin) {
        for (pris = pris.addSecs(1); pris <= fin; pris = pris.addSecs(1)) {
            const QString n = m_logs + "/FA_001.11100." + pris.toString("yyyy-MM-dd HH-mm-ss") + ".log";
            ecrire(n, "occupé");
            taken << n;
            for (int i = 1; i <= 1000; ++i) {
                ecrire(n + "(" + QString::number(i) + ")", "occupé");
                taken << n + "(" + QString::number(i) + ")";
            }
        }
        pris = fin;
    };
    prendreJusqua(dans(5));
    while (dans(3) > pris)
        prendreJusqua(dans(5));
    fa_App_Ouvrir_journal("Edition");
    fa_App_Tracer("ligne de l'édition");
    EXPECT_NO_THROW(fa_App_Archiver_journal("FA\\001"));
    EXPECT_EQ(g_Journal_chemin, QString());
    EXPECT_FALSE(QFile::exists(m_logs + "/Edition.log"));
    for (const QString& n : taken)
        ASSERT_EQ(lire(n), "occupé") << n.toStdString();
    QStringList archives = fichiers();
    for (const QString& n : taken)
        archives.removeOne(QFileInfo(n).fileName());
    ASSERT_EQ(archives.size(), 1) << archives.join(", ").toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^FA_001\.11100\.\d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.log\([A-Za-z0-9]{6}\)$)")
                    .match(archives[0])
                    .hasMatch())
        << archives[0].toStdString();
    const QString texte = lire(m_logs + "/" + archives[0]);
    EXPECT_TRUE(texte.contains("] ligne de l'édition\r\n")) << texte.toStdString();
    EXPECT_TRUE(texte.trimmed().endsWith("***** Fin du journal *****"));
}

TEST_F(Journal, EditionsOfOneSpoolNameInOneSecondEachKeepTheirArchive)
{
    // Five editions of one spool name in a row, as a reprint or a busy print
    // server makes them: each archive holds its own edition's lines.
    constexpr int kEditions = 5;
    for (int i = 0; i < kEditions; ++i) {
        fa_App_Ouvrir_journal("Meme");
        fa_App_Tracer(QStringLiteral("édition numéro %1").arg(i));
        fa_App_Archiver_journal("Meme");
    }
    const QStringList archives = fichiers();
    ASSERT_EQ(archives.size(), kEditions) << archives.join(", ").toStdString();
    QSet<int> editions;
    for (const QString& a : archives) {
        EXPECT_TRUE(QRegularExpression(R"(^Meme\.11100\.\d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.log(\(\d\))?$)")
                        .match(a)
                        .hasMatch())
            << a.toStdString();
        const QString texte = lire(m_logs + "/" + a);
        const auto m = QRegularExpression(R"(\] édition numéro (\d)\r\n)").match(texte);
        ASSERT_TRUE(m.hasMatch()) << texte.toStdString();
        editions.insert(m.captured(1).toInt());
        EXPECT_TRUE(texte.trimmed().endsWith("***** Fin du journal *****"));
    }
    EXPECT_EQ(editions.size(), kEditions);
}

TEST_F(Journal, HostNamesNeverEscapeTheLogFolder)
{
    const char* names[] = {"../evade", "..", "x\\..\\..\\y", "/etc/brivalin", "\\racine", "C:journal"};
    for (const char* n : names) {
        try {
            fa_App_Ouvrir_journal(QString::fromUtf8(n));
            ADD_FAILURE() << "accepted " << n;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), 52) << n;
        }
        EXPECT_EQ(g_Journal_fichier, 0) << n;
        EXPECT_TRUE(g_Journal_buffer.contains("refusé")) << n;
    }
    EXPECT_TRUE(fichiers().isEmpty());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 0);

    // A refused spool name leaves the closed log under its own name.
    fa_App_Ouvrir_journal("Edition");
    EXPECT_THROW(fa_App_Archiver_journal("../../spool"), AppError);
    EXPECT_EQ(g_Journal_fichier, 0);
    EXPECT_EQ(fichiers(), QStringList{"Edition.log"});
    // Names the host link accepts for a catalogue or a model name their log:
    // sub-folder parts joined by "_", dots inside a part kept.
    for (const char* n : {"a/b", "a..b"}) {
        fa_App_Ouvrir_journal(QString::fromUtf8(n));
        fa_App_Fermer_journal();
    }
    EXPECT_EQ(fichiers(), (QStringList{"Edition.log", "a..b.log", "a_b.log"}));
}

TEST_F(Journal, MissingFolderRaisesAndLinesStayInMemory)
{
    g_Racine_Journaux = m_dir.path() + "/absent";
    EXPECT_THROW(fa_App_Ouvrir_journal("Client"), AppError);
    EXPECT_EQ(g_Journal_fichier, 0);
    fa_App_Tracer("en mémoire");
    EXPECT_TRUE(g_Journal_buffer.contains("] en mémoire\r\n"));
}

TEST_F(Journal, LogFolderThatCannotBeCreatedIsReportedOnce)
{
    ecrire(m_dir.path() + "/fichier", "x");
    g_Racine_Journaux = m_dir.path() + "/fichier/journaux";
    testsupport::MsgBoxRecorder rec;
    EXPECT_FALSE(fa_App_Preparer_dossier_journaux());
    EXPECT_FALSE(fa_App_Preparer_dossier_journaux());
    EXPECT_EQ(rec.boxes.size(), 1);
    g_Racine_Journaux = m_dir.path() + "/nouveau/journaux";
    EXPECT_TRUE(fa_App_Preparer_dossier_journaux());
    EXPECT_TRUE(QDir(g_Racine_Journaux).exists());
}

TEST_F(Journal, TraceWindowCutsItsTextAndComesBackAfterClosing)
{
    g_Journal = 0;
    g_Trace_console = -1;
    fa_App_Tracer("premier");
    frmComTrace* w = frmComTrace::instance(false);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Espion Brivalin");
    EXPECT_EQ(w->Btn_OK->text(), "Fermer");
    EXPECT_EQ(w->btn_Effacer->text(), "Effacer");

    const QString line = fa_App_Ligne_journal("fin");
    struct Case { int length; bool cut; };
    for (const Case c : {Case{22000, false}, Case{22001, true}}) {
        w->btn_Effacer_Click();
        EXPECT_TRUE(w->texte().isEmpty());
        // Fill the text to the wanted length with one line.
        w->ajouter(QString(c.length - 2, 'x'));
        ASSERT_EQ(w->texte().size(), c.length);
        w->ajouter(line);
        EXPECT_EQ(w->texte().size(), (c.cut ? 20000 : c.length) + line.size() + 2) << c.length;
        EXPECT_TRUE(w->texte().endsWith(line + "\r\n"));
    }

    w->Btn_OK->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmComTrace::instance(false), nullptr);
    fa_App_Tracer("revenu");
    ASSERT_NE(frmComTrace::instance(false), nullptr);
    EXPECT_FALSE(frmComTrace::instance(false)->isVisible());
    EXPECT_TRUE(frmComTrace::instance(false)->texte().endsWith("] revenu\r\n"));
    EXPECT_EQ(frmComTrace::instance(false)->texte().count("\r\n"), 1);
}

// Lines logged before a log file opens are kept up to a bound: a damaged
// file logging thousands of errors does not grow the memory without end, and
// the log says how many lines were not kept.
TEST_F(Journal, BufferBeforeTheFileOpensIsBounded)
{
    const QString texte(200, QLatin1Char('x'));
    for (int i = 0; i < 20000; ++i)
        fa_App_Tracer(texte);
    EXPECT_GT(g_Journal_buffer.size(), 100000);
    EXPECT_LE(g_Journal_buffer.size(), 1 << 18);
    fa_App_Ouvrir_journal("borne");
    fa_App_Fermer_journal();
    const QString log = lire(m_logs + "/borne.log");
    EXPECT_TRUE(QRegularExpression("\\[\\.\\.\\.\\d+ lignes suivantes non conservées\\.\\.\\.\\]").match(log).hasMatch());
    EXPECT_TRUE(g_Journal_buffer.isEmpty());
}

namespace {
JournalFichier* s_routeVers = nullptr;
JournalFichier* routeDeTest()
{
    return s_routeVers;
}
} // namespace

// Log files of several jobs open at once, as two hosts' editions and
// catalogues: a name another open log file holds takes the next number;
// each file gets the lines of its own job (the routing), lines of no job go
// to the one opened last, and with none open to memory; closing or archiving
// one leaves the others open and whole.
TEST_F(Journal, LogFilesOfSeveralJobsStayApart)
{
    fa_App_Enregistrer_routage(&routeDeTest);
    struct Fin {
        ~Fin()
        {
            fa_App_Enregistrer_routage(nullptr);
            s_routeVers = nullptr;
        }
    } fin;
    ecrire(m_logs + "/Facture(2).log", "ancien contenu\r\n");
    {
        JournalFichier a, b, c;
        fa_App_Ouvrir_journal(a, "Facture");
        fa_App_Ouvrir_journal(b, "Facture");
        fa_App_Ouvrir_journal(c, "Clients");
        EXPECT_EQ(a.chemin(), m_logs + "/Facture.log");
        EXPECT_EQ(b.chemin(), m_logs + "/Facture(2).log");
        EXPECT_EQ(g_Journal_fichier, 0);   // the program's own log is not one of them
        s_routeVers = &a;
        fa_App_Tracer("ligne de a");
        s_routeVers = &b;
        fa_App_Tracer("ligne de b");
        s_routeVers = nullptr;
        fa_App_Tracer("ligne du programme");
        // Another job's end leaves a and b as they are.
        fa_App_Fermer_journal(c);
        s_routeVers = &a;
        fa_App_Tracer("encore a");
        fa_App_Archiver_journal(a, "FA1");
        EXPECT_FALSE(a.ouvert());
        EXPECT_TRUE(b.ouvert());
        s_routeVers = &b;
        fa_App_Tracer("encore b");
        // A job whose log is not open logs as the program does.
        s_routeVers = &a;
        fa_App_Tracer("a sans journal");
        // A reopened name takes the first one free: Facture.log has gone to its archive.
        JournalFichier d;
        fa_App_Ouvrir_journal(d, "Facture");
        EXPECT_EQ(d.chemin(), m_logs + "/Facture.log");
        s_routeVers = nullptr;
    }   // b and d close as their owner goes
    const QStringList archives = QDir(m_logs).entryList({"FA1.*"}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    const QString ta = lire(m_logs + "/" + archives[0]);
    const QString tb = lire(m_logs + "/Facture(2).log");
    const QString tc = lire(m_logs + "/Clients.log");
    for (const QString* t : {&ta, &tb, &tc}) {
        EXPECT_EQ(t->count("***** Début du journal *****"), 1) << t->toStdString();
        EXPECT_EQ(t->count("***** Fin du journal *****"), 1) << t->toStdString();
        EXPECT_TRUE(t->trimmed().endsWith("***** Fin du journal *****")) << t->toStdString();
    }
    EXPECT_TRUE(ta.contains("] ligne de a\r\n") && ta.contains("] encore a\r\n")) << ta.toStdString();
    EXPECT_FALSE(ta.contains("b\r\n") || ta.contains("programme")) << ta.toStdString();
    EXPECT_TRUE(tb.contains("] ligne de b\r\n") && tb.contains("] encore b\r\n")) << tb.toStdString();
    EXPECT_FALSE(tb.contains("ancien contenu"));
    // Lines of no job went to the log opened last: Clients, then b.
    EXPECT_TRUE(tc.contains("] ligne du programme\r\n")) << tc.toStdString();
    EXPECT_TRUE(tb.contains("] a sans journal\r\n")) << tb.toStdString();
    EXPECT_TRUE(g_Journal_buffer.isEmpty());
    // With none open, lines wait in memory for the next one.
    fa_App_Tracer("en mémoire");
    EXPECT_TRUE(g_Journal_buffer.endsWith("] en mémoire\r\n"));
}

// The program's end closes every log file still open and writes the lines
// kept in memory into its own log.
TEST_F(Journal, TheEndClosesEveryLogFileAndKeepsWhatWaits)
{
    JournalFichier edition, catalogue;
    fa_App_Ouvrir_journal(edition, "Facture");
    fa_App_Ouvrir_journal(catalogue, "Clients");
    fa_App_Vider_journal("Brivalin");
    EXPECT_FALSE(edition.ouvert());
    EXPECT_FALSE(catalogue.ouvert());
    for (const char* f : {"/Facture.log", "/Clients.log"})
        EXPECT_TRUE(lire(m_logs + f).trimmed().endsWith("***** Fin du journal *****")) << f;
    EXPECT_FALSE(QFile::exists(m_logs + "/Brivalin.log"));   // nothing waited
    fa_App_Tracer("après le dernier journal");
    fa_App_Vider_journal("Brivalin");
    const QString programme = lire(m_logs + "/Brivalin.log");
    EXPECT_TRUE(programme.contains("] après le dernier journal\r\n"));
    // It ends with its end line, as every log file does.
    EXPECT_TRUE(programme.trimmed().endsWith("] ***** Fin du journal *****")) << programme.toStdString();
    EXPECT_TRUE(g_Journal_buffer.isEmpty());
}

// An end by a signal while a job's log is open: its lines go into that log,
// and into the program's own log too, which ends with its end line.
TEST_F(Journal, ASignalsEndIsToldInTheProgramsOwnLog)
{
    fa_App_Ouvrir_journal("Brivalin");
    fa_App_Tracer("démarrage");
    fa_App_Fermer_journal();
    JournalFichier edition;
    fa_App_Ouvrir_journal(edition, "Facture");
    fa_App_Tracer("ligne de l'édition");
    fa_App_Tracer_arret("Arrêt demandé (SIGTERM)");
    fa_App_Tracer("Arrêt : modifications non enregistrées de Facture");
    fa_App_Vider_journal("Brivalin");
    const QString facture = lire(m_logs + "/Facture.log");
    const QString programme = lire(m_logs + "/Brivalin.log");
    for (const char* ligne : {"] Arrêt demandé (SIGTERM)\r\n", "] Arrêt : modifications non enregistrées de Facture\r\n"}) {
        EXPECT_EQ(facture.count(QString::fromUtf8(ligne)), 1) << ligne << facture.toStdString();
        EXPECT_EQ(programme.count(QString::fromUtf8(ligne)), 1) << ligne << programme.toStdString();
    }
    EXPECT_FALSE(programme.contains("ligne de l'édition")) << programme.toStdString();
    EXPECT_TRUE(programme.contains("] démarrage\r\n"));
    EXPECT_TRUE(facture.trimmed().endsWith("] ***** Fin du journal *****")) << facture.toStdString();
    EXPECT_TRUE(programme.trimmed().endsWith("] ***** Fin du journal *****")) << programme.toStdString();
    // The end over, lines go where they went before.
    fa_App_Ouvrir_journal(edition, "Suite");
    fa_App_Tracer("après");
    fa_App_Fermer_journal(edition);
    EXPECT_TRUE(g_Journal_buffer.isEmpty());
}

// Once the start has ended, a line of no job (a user's print, a host's
// message outside its jobs) goes on at the end of the program's own log: it
// neither lands in a catalogue's log, which that catalogue's next build
// replaces, nor opens the next job's log. Each job's lines stay in its own.
TEST_F(Journal, AfterTheStartLinesOfNoJobGoOnInTheProgramsOwnLog)
{
    fa_App_Enregistrer_routage(&routeDeTest);
    struct Fin {
        ~Fin()
        {
            fa_App_Enregistrer_routage(nullptr);
            fa_App_Suivre_journal_programme(false);
            s_routeVers = nullptr;
        }
    } fin;
    fa_App_Ouvrir_journal("Brivalin");
    fa_App_Tracer("démarrage");
    fa_App_Fermer_journal();
    fa_App_Suivre_journal_programme(true);
    fa_App_Tracer("Imprimante  = PDF");   // a user's print, no log open
    {
        JournalFichier catalogue;
        fa_App_Ouvrir_journal(catalogue, "Clients");
        s_routeVers = &catalogue;
        fa_App_Tracer("ligne du catalogue");
        s_routeVers = nullptr;
        fa_App_Tracer("Réception : GETVAR DocFinal");   // another host's, outside its jobs
        fa_App_Fermer_journal(catalogue);
        // The catalogue built again: its log starts anew.
        fa_App_Ouvrir_journal(catalogue, "Clients");
        s_routeVers = &catalogue;
        fa_App_Tracer("reconstruit");
        s_routeVers = nullptr;
        fa_App_Fermer_journal(catalogue);
        JournalFichier edition;
        fa_App_Ouvrir_journal(edition, "Facture");
        s_routeVers = &edition;
        fa_App_Tracer("ligne de l'édition");
        s_routeVers = nullptr;
        fa_App_Archiver_journal(edition, "F1");
    }
    fa_App_Vider_journal("Brivalin");
    const QString programme = lire(m_logs + "/Brivalin.log");
    const QString catalogue = lire(m_logs + "/Clients.log");
    const QStringList archives = QDir(m_logs).entryList({"F1.*"}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);
    const QString edition = lire(m_logs + "/" + archives[0]);
    for (const char* ligne : {"] démarrage\r\n", "] Imprimante  = PDF\r\n", "] Réception : GETVAR DocFinal\r\n"})
        EXPECT_EQ(programme.count(QString::fromUtf8(ligne)), 1) << ligne << programme.toStdString();
    EXPECT_TRUE(programme.trimmed().endsWith("] ***** Fin du journal *****")) << programme.toStdString();
    EXPECT_FALSE(programme.contains("catalogue") || programme.contains("reconstruit") || programme.contains("édition"))
        << programme.toStdString();
    EXPECT_TRUE(catalogue.contains("] reconstruit\r\n")) << catalogue.toStdString();
    for (const QString* t : {&catalogue, &edition}) {
        EXPECT_FALSE(t->contains("Imprimante") || t->contains("GETVAR") || t->contains("Vidage du buffer"))
            << t->toStdString();
        EXPECT_EQ(t->count("***** Début du journal *****"), 1) << t->toStdString();
    }
    EXPECT_TRUE(edition.contains("] ligne de l'édition\r\n")) << edition.toStdString();
    EXPECT_TRUE(g_Journal_buffer.isEmpty());
}
