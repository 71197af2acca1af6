// Catalogue entries, their tree and the ".cbn" file with its backup.

#include "rules/ClaCat.h"
#include "services/global.h"
#include "platform/Cp1252.h"
#include "platform/DataFile.h"
#include "../common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate lets a test reuse one path, as the loop over "moins.cbn" does. A failed ASSERT_TRUE
// here returns from this helper only, and the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Entries are numbered from 1, so indexes 0 and 11 are out of range and return nullptr. Key lookup
// ignores case.
TEST(ColVariables, NewCatalogueHoldsTheStandardEntries)
{
    ClaCat cat;
    const ColVariables& v = cat.Variables();
    // Count includes the standard entries, while ActivesCount counts only entries added
    // afterwards.
    EXPECT_EQ(v.Count(), 10);
    EXPECT_EQ(v.ActivesCount(), 0);
    const char* keys[] = {"$", "Libre", "Date", "NumPage", "DernierePage", "Exemplaire",
                          "Imprimante", "Image", "Calcul", "Concatenation"};
    // Item(1) is "$", the root the other nine standard entries hang under.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(v.Item(i + 1)->Key(), QString::fromLatin1(keys[i]));
    // The lowercase "libre" finds "Libre", because key lookup ignores case.
    ASSERT_NE(v.Item(QStringLiteral("libre")), nullptr);
    EXPECT_TRUE(v.Item(QStringLiteral("Libre"))->CanModify());
    EXPECT_TRUE(v.Item(QStringLiteral("Exemplaire"))->CanModify());
    EXPECT_FALSE(v.Item(QStringLiteral("Date"))->CanModify());
    EXPECT_EQ(v.Item(QStringLiteral("Calcul"))->DataType(), QStringLiteral("C"));
    EXPECT_EQ(v.Item(QStringLiteral("NumPage"))->FormatStr(), QStringLiteral("0"));
    EXPECT_EQ(v.Item(QStringLiteral("$"))->Title(), QStringLiteral("Données standard Brivalin"));
    // GetTree lists the titles of an entry's ancestors, outermost first, each followed by "/". The
    // entry's own title is left out, so "Date" yields only the title of "$".
    EXPECT_EQ(v.GetTree(QStringLiteral("Date")), QStringLiteral("Données standard Brivalin/"));
    EXPECT_EQ(v.Item(0), nullptr);
    EXPECT_EQ(v.Item(11), nullptr);
    EXPECT_EQ(v.Item(QStringLiteral("absent")), nullptr);
}

// The entries a host placed under "$" stay in memory only, and so does
// everything below them (entries below a standard variable, which only a file
// can hold, are saved: CatFile.EntriesUnderTheStandardEntries).
TEST(ColVariables, EntriesKeptInMemoryOnly)
{
    // Add takes a parent key (empty means the top level) and a new key, then two flags. It returns
    // nullptr when it refuses.
    ClaCat cat;
    ColVariables& v = cat.Variables();
    // Gathers the keys of KeptInMemory() in the order that call returns them.
    const auto cles = [&v] {
        QStringList l;
        for (const ClaVariable* e : v.KeptInMemory())
            l << e->Key();
        return l;
    };
    EXPECT_EQ(cles(), QStringList());
    ASSERT_NE(v.Add(QString(), QStringLiteral("VENTES"), false, false), nullptr);
    // VENTES sits at the top level, not under "$", so it is saved and counts as active.
    EXPECT_EQ(cles(), QStringList());
    EXPECT_EQ(v.ActivesCount(), 1);
    ASSERT_NE(v.Add(QStringLiteral("$"), QStringLiteral("CLIENT"), false, false), nullptr);
    ASSERT_NE(v.Add(QStringLiteral("CLIENT"), QStringLiteral("ADRESSE"), false, true), nullptr);
    ASSERT_NE(v.Add(QStringLiteral("VENTES"), QStringLiteral("TOTAL"), true, false), nullptr);
    ASSERT_NE(v.Add(QStringLiteral("ADRESSE"), QStringLiteral("RUE"), true, false), nullptr);
    ASSERT_NE(v.Add(QStringLiteral("$"), QStringLiteral("REMISE"), true, false), nullptr);
    // The trace: CLIENT and REMISE sit directly under "$", and ADRESSE and RUE sit below CLIENT.
    // VENTES and its child TOTAL are outside "$" and so are absent. The list follows the order of
    // addition.
    EXPECT_EQ(cles(), (QStringList{"CLIENT", "ADRESSE", "RUE", "REMISE"}));
    // The 2 is VENTES and TOTAL. The four entries under "$" are added but not counted as actives.
    EXPECT_EQ(v.ActivesCount(), 2);
}

// Nesting as deep as a host may send it costs no more to count than a flat
// catalogue: every entry of a 20,000-level chain is saved.
TEST(ColVariables, DeepNestingIsCountedWhole)
{
    // Each new entry's parent is the one added just before it, so every Add finds its parent
    // already present. Every seventh entry gets the fourth flag set.
    ClaCat cat;
    ColVariables& v = cat.Variables();
    QString parent;
    for (int i = 0; i < 20000; ++i) {
        const QString code = QStringLiteral("N%1").arg(i);
        ASSERT_NE(v.Add(parent, code, false, i % 7 == 0), nullptr);
        parent = code;
    }
    // The test expects all 20000 entries to be active. KeptInMemory() is empty because no entry of
    // the chain is under "$".
    EXPECT_EQ(v.ActivesCount(), 20000);
    EXPECT_TRUE(v.KeptInMemory().empty());
}

TEST(ColVariables, AddGroupsAndRefusals)
{
    ClaCat cat;
    ColVariables& v = cat.Variables();
    // A node added with the fourth flag set is its own row group.
    ClaVariable* client = v.Add(QString(), QStringLiteral("CLIENT"), false, true);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->RowGroup(), QStringLiteral("CLIENT"));
    ClaVariable* adr = v.Add(QStringLiteral("CLIENT"), QStringLiteral("ADR"), false, false);
    ClaVariable* ville = v.Add(QStringLiteral("ADR"), QStringLiteral("VILLE"), true, true);
    ASSERT_NE(ville, nullptr);
    // ADR, added without the flag, inherits CLIENT's group, and VILLE below it does too.
    EXPECT_EQ(adr->RowGroup(), QStringLiteral("CLIENT"));
    EXPECT_EQ(ville->RowGroup(), QStringLiteral("CLIENT"));
    EXPECT_TRUE(ville->IsRow());
    EXPECT_FALSE(ville->IsGroup()); // a variable is never a group
    // LIGNES, nested inside CLIENT's group, starts a group of its own. An entry's row group is
    // therefore the innermost one.
    ClaVariable* inner = v.Add(QStringLiteral("ADR"), QStringLiteral("LIGNES"), false, true);
    EXPECT_EQ(inner->RowGroup(), QStringLiteral("LIGNES"));
    ClaVariable* top = v.Add(QString(), QStringLiteral("NOM"), true, false);
    // NOM is a variable at the top level, outside any group, so it is not a row.
    EXPECT_FALSE(top->IsRow());

    // Recorded so that the refused Adds below can be shown to add nothing.
    const int before = v.Count();
    // A refusal is one log line: the error's text, one blank, then "Fonction : Add(".
    const int journal = g_Journal;
    // With g_Journal at -1 and the buffer emptied, this test can read the refusal's log line back
    // from g_Journal_buffer.
    g_Journal = -1;
    g_Journal_buffer.clear();
    // NOPE was never added, so Add refuses the entry because its parent is unknown.
    EXPECT_EQ(v.Add(QStringLiteral("NOPE"), QStringLiteral("X"), true, false), nullptr);
    EXPECT_TRUE(g_Journal_buffer.endsWith(QStringLiteral("] Argument ou appel de procédure incorrect Fonction : Add(X) "
                                                         "ColVariables\r\n")))
        << qPrintable(g_Journal_buffer);
    // The previous journal setting is put back so the later checks run as before.
    g_Journal = journal;
    g_Journal_buffer.clear();
    EXPECT_EQ(v.Add(QStringLiteral("NOM"), QStringLiteral("Y"), true, false), nullptr);   // under a variable
    EXPECT_EQ(v.Add(QString(), QStringLiteral("Client"), true, false), nullptr);        // case-blind duplicate
    EXPECT_EQ(v.Add(QString(), QStringLiteral("DATE"), true, false), nullptr);          // standard key
    // None of the four refused Adds changed the count.
    EXPECT_EQ(v.Count(), before);
    // The refused duplicate did not replace CLIENT: the lookup still finds the node (IsVar false)
    // added first.
    EXPECT_FALSE(v.Item(QStringLiteral("client"))->IsVar());

    // An entry at the top level has no ancestors, so its tree is empty.
    EXPECT_EQ(v.GetTree(QStringLiteral("NOM")), QString());
    // Titles set after Add are used: VILLE's ancestors CLIENT and ADR give "Ventes/Client/",
    // outermost first.
    client->setTitle(QStringLiteral("Ventes"));
    adr->setTitle(QStringLiteral("Client"));
    EXPECT_EQ(v.GetTree(QStringLiteral("VILLE")), QStringLiteral("Ventes/Client/"));
    // The recorder captures the message boxes instead of showing them. An unknown key gives one
    // box titled with the function and an empty result.
    testsupport::MsgBoxRecorder boxes;
    EXPECT_EQ(v.GetTree(QStringLiteral("absent")), QString());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : GetTree"));
}

TEST(ClaVariable, PropertySetters)
{
    // setDataType upper-cases a single N, D or T. Any other letter, an empty string or a longer
    // text gives "A": "n" becomes "N", "X", "" and "NN" become "A".
    ClaVariable v;
    struct { const char* in; const char* out; } types[] = {
        {"n", "N"}, {"D", "D"}, {"t", "T"}, {"X", "A"}, {"", "A"}, {"NN", "A"}};
    for (auto& t : types) {
        v.setDataType(QString::fromLatin1(t.in));
        EXPECT_EQ(v.DataType(), QString::fromLatin1(t.out)) << t.in;
    }
    // A double quote in a key becomes two single quotes when the key is set. This is why the saved
    // key "CODE\"X" is later looked up as "CODE''X".
    v.setKey(QStringLiteral("A\"B"));
    EXPECT_EQ(v.Key(), QStringLiteral("A''B"));
    // The flags read from "7x1" are a modifiable variable without CtLength. After setIsExemp the
    // options text is rebuilt as five digits.
    v.setOptionsText(QStringLiteral("7x1"));
    EXPECT_TRUE(v.IsVar());
    EXPECT_FALSE(v.CtLength());
    EXPECT_TRUE(v.CanModify());
    v.setIsExemp(true);
    EXPECT_EQ(v.OptionsText(), QStringLiteral("70101"));
}

// Each test gets its own temporary folder, which QTemporaryDir removes when the fixture is
// destroyed. path() names a file inside that folder.
class CatFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Loads a file into a new catalogue; the boxes shown are kept in `shown`.
    int32_t load(ClaCat& cat, const QString& p)
    {
        // The recorder lives only for this one Load, so shown holds exactly that load's boxes and
        // replaces those of any earlier call.
        testsupport::MsgBoxRecorder boxes;
        // FileName appears in the catalogue's error box title, "Erreur catalogue Test".
        cat.FilePath = p;
        cat.FileName = QStringLiteral("Test");
        const int32_t r = cat.Load();
        shown = boxes.boxes;
        return r;
    }
    // Boxes of the most recent load(), in the order they were shown.
    QList<msgbox::Request> shown;
};

TEST_F(CatFile, EmptyCatalogueRoundTrip)
{
    // Save returns more than 0 on success. The expected file has a header, a Version record with
    // format 2 and catalogue version 12, and a Cat record with the title and a count of 0. The
    // standard entries are not written.
    ClaCat cat;
    cat.setTitle(QStringLiteral("Ventes \"2026\""));
    cat.setVersionCat(12);
    cat.FilePath = path("vide.cbn");
    EXPECT_GT(cat.Save(), 0);
    // The title's double quotes are written as two single quotes and read back as double quotes.
    EXPECT_EQ(readAll(cat.FilePath),
              QByteArray("[Catalogue Brivalin]\r\n\"Version\",2,12\r\n\"Cat\",\"Ventes ''2026''\",0\r\n"));
    ClaCat back;
    EXPECT_GT(load(back, cat.FilePath), 0);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(back.Title(), QStringLiteral("Ventes \"2026\""));
    EXPECT_EQ(back.VersionCat(), 12);
    // The ten entries are the standard ones every new ClaCat holds; none come from the file.
    EXPECT_EQ(back.Variables().Count(), 10);
    EXPECT_FALSE(back.ModDate().isEmpty());
}

TEST_F(CatFile, EntriesRoundTripWithQuotesAndGroups)
{
    ClaCat cat;
    ColVariables& v = cat.Variables();
    ClaVariable* g = v.Add(QString(), QStringLiteral("LIGNE"), false, true);
    g->setTitle(QStringLiteral("Lignes"));
    ClaVariable* q = v.Add(QStringLiteral("LIGNE"), QStringLiteral("QTE"), true, false);
    q->setLabel(QStringLiteral("Qté \"brute\""));
    q->setDesc(QStringLiteral("é,à\r\nfin"));
    q->setDataType(QStringLiteral("N"));
    q->setLength(-12);
    q->setFormatStr(QStringLiteral("\"Total\" 0.00"));
    q->setCodage(QStringLiteral("code128auto"));
    q->setCtLength(true);
    // This key is stored as CODE''X, the form used to look it up after reading back.
    v.Add(QString(), QStringLiteral("CODE\"X"), true, false);
    // A node placed under the standard root, and what lies below it, stay in
    // memory only, and the file still reads back.
    v.Add(QStringLiteral("$"), QStringLiteral("PERSO"), false, false);
    v.Add(QStringLiteral("PERSO"), QStringLiteral("SOUS"), true, false);
    // The 3 is LIGNE, QTE and CODE''X. PERSO and SOUS, under "$", are not counted.
    EXPECT_EQ(v.ActivesCount(), 3);
    cat.FilePath = path("c.cbn");
    ASSERT_GT(cat.Save(), 0);

    ClaCat back;
    // If the load fails, the first box's prompt is printed to explain why.
    ASSERT_GT(load(back, cat.FilePath), 0) << (shown.isEmpty() ? QString() : shown[0].prompt).toStdString();
    const ColVariables& b = back.Variables();
    // 13 is the ten standard entries plus the three saved ones. PERSO and SOUS were not written.
    EXPECT_EQ(b.Count(), 13);
    EXPECT_EQ(b.Item(QStringLiteral("PERSO")), nullptr);
    // A lowercase lookup finds QTE. The label, the description with its comma and line break, the
    // format and the negative length all read back unchanged.
    const ClaVariable* bq = b.Item(QStringLiteral("qte"));
    ASSERT_NE(bq, nullptr);
    EXPECT_EQ(bq->Label(), QStringLiteral("Qté \"brute\""));
    EXPECT_EQ(bq->Desc(), QStringLiteral("é,à\r\nfin"));
    EXPECT_EQ(bq->FormatStr(), QStringLiteral("\"Total\" 0.00"));
    EXPECT_EQ(bq->Codage(), QStringLiteral("code128auto"));
    EXPECT_EQ(bq->Length(), -12);
    EXPECT_EQ(bq->DataType(), QStringLiteral("N"));
    EXPECT_TRUE(bq->CtLength());
    EXPECT_EQ(bq->RowGroup(), QStringLiteral("LIGNE"));
    EXPECT_TRUE(bq->IsRow());
    EXPECT_EQ(b.Item(QStringLiteral("LIGNE"))->Title(), QStringLiteral("Lignes"));
    EXPECT_NE(b.Item(QStringLiteral("CODE''X")), nullptr);
    // version() reports the file format that was read.
    EXPECT_EQ(back.version(), 2);
}

TEST_F(CatFile, VersionOneFileIsReadThenSavedInVersionTwo)
{
    // Each version-1 Var record has one field fewer than a version-2 one. The Cat count of 2
    // matches the two Var records.
    const QString p = path("v1.cbn");
    writeAll(p, cp1252::encode(QStringLiteral(
                    "[Catalogue Brivalin]\r\n\"Version\",1,3\r\n\"Cat\",\"Ancien\",2\r\n"
                    "\"Var\",\"\",\"CLI\",\"\",\"Client\",\"\",\"A\",0,\"\",\"0\"\r\n"
                    "\"Var\",\"CLI\",\"NOM\",\"Nom\",\"Nom du client\",\"\",\"A\",30,\"\",\"11\"\r\n")));
    ClaCat cat;
    ASSERT_GT(load(cat, p), 0);
    // The load succeeds and shows exactly one box, the notice that the file will be converted.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Ce catalogue est en version 1\r\nIl sera enregistré en version 2"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Brivalin"));
    // version() stays 1 after loading and changes to 2 only when the catalogue is saved.
    EXPECT_EQ(cat.version(), 1);
    const ClaVariable* nom = cat.Variables().Item(QStringLiteral("NOM"));
    ASSERT_NE(nom, nullptr);
    EXPECT_EQ(nom->Length(), 30);
    EXPECT_TRUE(nom->CtLength());
    // The save rewrites the same path p in format 2.
    ASSERT_GT(cat.Save(), 0);
    EXPECT_EQ(cat.version(), 2);
    // The saved record gains one empty field before the options, and the options "11" are written
    // as "11000".
    EXPECT_TRUE(readAll(p).contains("\"Var\",\"CLI\",\"NOM\",\"Nom\",\"Nom du client\",\"\",\"A\",30,\"\",\"\",\"11000\"\r\n"));
}

// Every bad file fails with the record number and the error, and the
// catalogue keeps what it read before. An entry of a version-2 catalogue
// that cannot be read shows its own box first, titled by its reader.
TEST_F(CatFile, BadFilesReportRecordAndError)
{
    // enreg is the record number expected in the message, and 0 expects no record line. text is
    // the expected FileDescription; nullptr leaves it unchecked.
    struct Case {
        const char* name;
        const char* content;   // nullptr: no file
        int enreg;
        int error;
        const char* text;
        bool entryBox = false;   // the entry reader's box before the catalogue's
    };
    // Records are counted from the header as 1, then Version 2, Cat 3 and the first Var 4. In
    // "tronque", Cat announces 2 entries but only one Var follows, so reading record 5 runs past
    // the end. A lowercase header ("casse") is refused at record 1.
    const Case cases[] = {
        {"absent", nullptr, 0, 53, "Fichier introuvable"},
        {"casse", "[catalogue brivalin]\r\n\"Version\",2,0\r\n", 1, 10002, "Ce fichier n'est pas un catalogue Brivalin"},
        {"vide", "", 1, 62, "Lecture au-delà de la fin du fichier"},
        {"sansversion", "[Catalogue Brivalin]\r\n\"Versio\",2,0\r\n", 2, 10002, "Version du catalogue non trouvée"},
        {"recente", "[Catalogue Brivalin]\r\n\"Version\",3,0\r\n", 2, 10002, "Version du catalogue trop récente"},
        {"pascat", "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Var\",\"\",0\r\n", 3, 10002,
         "Type enregistrement 'Var' au lieu de 'Cat'"},
        {"tronque", "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Cat\",\"T\",2\r\n"
                    "\"Var\",\"\",\"A\",\"\",\"\",\"\",\"A\",0,\"\",\"\",\"1\"\r\n", 5, 62,
         "Lecture au-delà de la fin du fichier", true},
        // the first version's reader shows nothing of its own
        {"tronque v1", "[Catalogue Brivalin]\r\n\"Version\",1,3\r\n\"Cat\",\"T\",2\r\n"
                       "\"Var\",\"\",\"A\",\"\",\"\",\"\",\"A\",0,\"\",\"1\"\r\n", 5, 62,
         "Lecture au-delà de la fin du fichier"},
        {"parent", "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Cat\",\"T\",1\r\n"
                   "\"Var\",\"ZZ\",\"A\",\"\",\"\",\"\",\"A\",0,\"\",\"\",\"1\"\r\n", 4, 10002,
         "Entrée 'A' placée sous 'ZZ', qui n'est pas avant elle dans le catalogue"},
        {"soi", "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Cat\",\"T\",1\r\n"
                "\"Var\",\"a\",\"A\",\"\",\"\",\"\",\"A\",0,\"\",\"\",\"1\"\r\n", 4, 10002,
         "Entrée 'A' placée sous elle-même"},
        {"double", "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Cat\",\"T\",2\r\n"
                   "\"Var\",\"\",\"A\",\"\",\"\",\"\",\"A\",0,\"\",\"\",\"1\"\r\n"
                   "\"Var\",\"\",\"a\",\"\",\"\",\"\",\"A\",0,\"\",\"\",\"1\"\r\n", 5, 457, nullptr},
        {"longueur", "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Cat\",\"T\",1\r\n"
                     "\"Var\",\"\",\"A\",\"\",\"\",\"\",\"A\",40000,\"\",\"\",\"1\"\r\n", 4, 6,
         "Dépassement de capacité", true},
        // a number item that holds no number stops the load
        {"compte", "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Cat\",\"T\",deux\r\n", 3, 13, "Type incompatible"},
        {"lettres", "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Cat\",\"T\",1\r\n"
                    "\"Var\",\"\",\"A\",\"\",\"\",\"\",\"A\",\"12x\",\"\",\"\",\"1\"\r\n", 4, 13,
         "Type incompatible", true},
    };
    // Checking the first free file number again after each load shows that the load released its
    // file, even when it failed.
    const int16_t firstFree = datafile::freeFile();
    for (const Case& c : cases) {
        const QString p = path(c.name) + QStringLiteral(".cbn");
        // The "absent" case writes no file, so the load finds nothing at p.
        if (c.content)
            writeAll(p, QByteArray(c.content));
        ClaCat cat;
        // Load returns 0 on every failure.
        EXPECT_EQ(load(cat, p), 0) << c.name;
        // one box per reader that stops (a first version's catalogue tells
        // first that it will be saved in the second)
        const bool v1 = QByteArray(c.name).endsWith("v1");
        // Two boxes appear when the entry reader stops or the file is in version 1. In "tronque
        // v1" the conversion notice comes first and there is no entry box.
        ASSERT_EQ(shown.size(), c.entryBox || v1 ? 2 : 1) << c.name;
        // Only the first box may carry the entry reader's title, and only in entryBox cases. &b ==
        // &shown[0] compares addresses to tell whether b is the first box.
        for (const msgbox::Request& b : shown)
            EXPECT_EQ(b.title == QStringLiteral("Fonction : ReadFile_v2(ClaVariable)"), c.entryBox && &b == &shown[0])
                << c.name;
        if (c.entryBox) {
            EXPECT_EQ(shown[0].title, QStringLiteral("Fonction : ReadFile_v2(ClaVariable)")) << c.name;
            EXPECT_EQ(shown[0].style, msgbox::Information) << c.name;
            // The entry reader's box shows the same text the catalogue keeps as FileDescription.
            EXPECT_EQ(shown[0].prompt, cat.FileDescription) << c.name;
        }
        // The catalogue's own box always comes last.
        const msgbox::Request& box = shown.last();
        EXPECT_EQ(box.title, QStringLiteral("Erreur catalogue Test"));
        EXPECT_EQ(box.style, msgbox::OKOnly);
        // Example: "sansversion" expects "Impossible de lire <p>\r\nEnregistrement 2\r\n[10002] ".
        // "absent", with enreg 0, expects no record line.
        QString expected = QStringLiteral("Impossible de lire ") + p + QStringLiteral("\r\n");
        if (c.enreg > 0)
            expected += QStringLiteral("Enregistrement %1\r\n").arg(c.enreg);
        expected += QStringLiteral("[%1] ").arg(c.error);
        EXPECT_TRUE(box.prompt.startsWith(expected)) << c.name << " " << box.prompt.toStdString();
        if (c.text) {
            EXPECT_EQ(cat.FileDescription, QString::fromUtf8(c.text)) << c.name;
        }
        EXPECT_EQ(cat.FileError, c.error) << c.name;
        EXPECT_EQ(datafile::freeFile(), firstFree) << c.name; // the file is closed again
    }
}

// Records beyond the count of the Cat record, and a count that is not a
// number or is negative, are read errors with their record number; blank
// lines at the end are not records.
TEST_F(CatFile, CountsThatDoNotMatchTheRecordsAreReported)
{
    // A well-formed top-level Var record, reused both as the announced entry and as the surplus
    // tail.
    const QByteArray var = "\"Var\",\"\",\"A\",\"\",\"\",\"\",\"A\",0,\"\",\"\",\"1\"\r\n";
    const struct {
        QByteArray count;
        QByteArray tail;
        int error;
        int record;
        const char* text;
    } cases[] = {
        {"1", var, 10002, 5, "Enregistrement 'Var' au-delà du nombre de variables annoncé"},
        {"0", var, 10002, 4, "Enregistrement 'Var' au-delà du nombre de variables annoncé"},
        {"1", "garbage\r\n", 10002, 5, "Enregistrement 'garbage' au-delà du nombre de variables annoncé"},
        {"abc", "", 13, 3, "Type incompatible"},
        {"-1", "", 10002, 3, "Nombre de variables incorrect : -1"},
    };
    for (const auto& c : cases) {
        const QString p = path("moins.cbn");
        // The announced record is written only when the count is "1". The "0", "abc" and "-1"
        // cases hold the tail alone, so with "0" the surplus var is record 4.
        writeAll(p, "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Cat\",\"T\"," + c.count + "\r\n"
                        + (c.count == "1" ? var : QByteArray()) + c.tail);
        ClaCat cat;
        EXPECT_EQ(load(cat, p), 0) << c.count.constData() << c.tail.constData();
        EXPECT_EQ(cat.FileError, c.error) << c.count.constData();
        EXPECT_EQ(cat.FileEnreg, c.record) << c.count.constData();
        EXPECT_EQ(cat.FileDescription, QString::fromUtf8(c.text));
    }
    // Blank lines after the last record are not records.
    const QString p = path("fin.cbn");
    // Two blank lines follow the only announced record, and the load must still succeed.
    writeAll(p, "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Cat\",\"T\",1\r\n" + var + "\r\n\r\n");
    ClaCat cat;
    EXPECT_GT(load(cat, p), 0);
    // 11 is the ten standard entries plus A.
    EXPECT_EQ(cat.Variables().Count(), 11);
}

// A damaged line of a megabyte is quoted by its first 200 characters: the
// entry reader's box and the catalogue's, each a few lines long.
TEST_F(CatFile, ALongBadLineIsQuotedByItsStart)
{
    const QString p = path("long.cbn");
    // A megabyte of 'x' stands where the first Var record should be, so it is record 4.
    writeAll(p, "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Cat\",\"T\",1\r\n" + QByteArray(1 << 20, 'x')
                    + "\r\n");
    ClaCat cat;
    EXPECT_EQ(load(cat, p), 0);
    EXPECT_EQ(cat.FileEnreg, 4);
    ASSERT_EQ(shown.size(), 2);
    // Only the first 200 characters are quoted, followed by an ellipsis.
    const QString quoted = QStringLiteral("Type enregistrement '") + QString(200, QLatin1Char('x'))
                           + QStringLiteral("…' au lieu de 'Var'");
    EXPECT_EQ(shown[0].title, QStringLiteral("Fonction : ReadFile_v2(ClaVariable)"));
    EXPECT_EQ(shown[0].prompt, quoted);
    // The catalogue's box repeats the entry reader's text after the record number and the error
    // code.
    EXPECT_EQ(shown[1].prompt, QStringLiteral("Impossible de lire ") + p
                                   + QStringLiteral("\r\nEnregistrement 4\r\n[10002] ") + quoted);
}

TEST_F(CatFile, SaveKeepsBackupAndFailedSaveChangesNothing)
{
    // The first save has no earlier file, so no backup is made. Each later save moves the previous
    // content to .bak.
    const QString p = path("b.cbn");
    const QString bak = path("b.cbn.bak");
    ClaCat cat;
    cat.FilePath = p;
    cat.setTitle(QStringLiteral("un"));
    ASSERT_GT(cat.Save(), 0);
    EXPECT_FALSE(QFile::exists(bak));
    const QByteArray first = readAll(p);
    cat.setTitle(QStringLiteral("deux"));
    ASSERT_GT(cat.Save(), 0);
    EXPECT_EQ(readAll(bak), first);
    const QByteArray second = readAll(p);
    cat.setTitle(QStringLiteral("trois"));
    ASSERT_GT(cat.Save(), 0);
    EXPECT_EQ(readAll(bak), second); // the older backup is replaced
    // The save leaves no temporary file behind.
    EXPECT_TRUE(QDir(QFileInfo(p).absolutePath()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());

    // A save that fails while writing leaves the file and its backup alone.
    const QByteArray third = readAll(p);
    // With 32768 variables, this catalogue's save is expected to fail with FileError 6 and one
    // box.
    ClaCat big;
    for (int i = 0; i < 32768; ++i)
        big.Variables().Add(QString(), QStringLiteral("V%1").arg(i), true, false);
    big.FilePath = p;
    big.FileName = QStringLiteral("b");
    testsupport::MsgBoxRecorder boxes;
    EXPECT_EQ(big.Save(), 0);
    EXPECT_EQ(big.FileError, 6);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Erreur catalogue b"));
    EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(QStringLiteral("Impossible de sauvegarder ") + p));
    // The failed save left the file and the backup as they were.
    EXPECT_EQ(readAll(p), third);
    EXPECT_EQ(readAll(bak), second);
    EXPECT_TRUE(QDir(QFileInfo(p).absolutePath()).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());

    // An unreadable file does not disturb the file or its backup either.
    writeAll(p, "[Catalogue Brivalin]\r\n\"Version\",2,0\r\n\"Cat\",\"T\",9\r\n");
    ClaCat broken;
    // Cat announces 9 entries and none follow, so the load fails. The backup is left untouched.
    EXPECT_EQ(load(broken, p), 0);
    EXPECT_EQ(readAll(bak), second);
}

namespace {

// Each entry appears as parent/key, in iteration order, so comparing two lists checks both
// placement and order, standard entries included.
QStringList keysOf(const ClaCat& cat)
{
    QStringList keys;
    for (const auto& v : cat.Variables())
        keys << v->NodeParent() + QLatin1Char('/') + v->Key();
    return keys;
}

// BRIVALIN_FIXTURES is a string literal that the adjacent literal joins.
const QString kFaults = QStringLiteral(BRIVALIN_FIXTURES "/faults/");

} // namespace

// The catalogues of the fault fixtures (the fuzzer's finds among them): each
// is refused at load with the load's message, or loads, saves and reads back
// with the same entries, none dropped.
TEST_F(CatFile, FaultFixturesReadBackWholeOrAreRefused)
{
    const QStringList names = QDir(kFaults).entryList({QStringLiteral("*.cbn")}, QDir::Files);
    // A floor of six files makes an empty or misplaced fixture folder fail instead of passing with
    // nothing checked.
    ASSERT_GE(names.size(), 6);
    for (const QString& name : names) {
        SCOPED_TRACE(qPrintable(name));
        ClaCat cat;
        // A refused file must show at least one box, with the catalogue's read error last.
        if (load(cat, kFaults + name) == 0) {
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_TRUE(shown.last().prompt.startsWith(QStringLiteral("Impossible de lire ")));
            continue;
        }
        // The copy is saved in the temporary folder, so the fixture itself is never overwritten.
        cat.FilePath = path("copie.cbn");
        ASSERT_GT(cat.Save(), 0);
        ClaCat back;
        ASSERT_GT(load(back, cat.FilePath), 0);
        EXPECT_EQ(keysOf(back), keysOf(cat));
    }
}

// The entries of the standard root "$" are never saved, so an entry that a
// file places there could not be kept: the load refuses it. An entry below a
// standard variable is saved with the others and reads back.
TEST_F(CatFile, EntriesUnderTheStandardEntries)
{
    ClaCat root;
    // The fixture puts PERSO directly under "$" as record 5.
    EXPECT_EQ(load(root, kFaults + QStringLiteral("cat-sous-racine.cbn")), 0);
    EXPECT_EQ(root.FileError, 10002);
    EXPECT_EQ(root.FileEnreg, 5);
    EXPECT_EQ(root.FileDescription, QStringLiteral("Entrée 'PERSO' placée sous la racine des données standard '$'"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].prompt.endsWith(QStringLiteral("\r\nEnregistrement 5\r\n[10002] ") + root.FileDescription));

    ClaCat standard;
    ASSERT_GT(load(standard, kFaults + QStringLiteral("cat-sous-standard.cbn")), 0);
    // The 2 is JOUR and PAGES. They sit under the standard variables Date and NumPage and count as
    // actives, unlike entries under "$".
    EXPECT_EQ(standard.Variables().ActivesCount(), 2);
    standard.FilePath = path("standard.cbn");
    ASSERT_GT(standard.Save(), 0);
    ClaCat back;
    ASSERT_GT(load(back, standard.FilePath), 0);
    ASSERT_NE(back.Variables().Item(QStringLiteral("JOUR")), nullptr);
    // Both parents survive the save and the reload.
    EXPECT_EQ(back.Variables().Item(QStringLiteral("JOUR"))->NodeParent(), QStringLiteral("Date"));
    EXPECT_EQ(back.Variables().Item(QStringLiteral("PAGES"))->NodeParent(), QStringLiteral("NumPage"));
    EXPECT_EQ(back.Variables().GetTree(QStringLiteral("JOUR")), QStringLiteral("Données standard Brivalin/Date édition/"));
}

} // namespace

namespace {

// The sample catalogue shipped with the tests reads as the other tests expect it.
TEST(CatFixture, SampleCatalogueLoads)
{
    testsupport::MsgBoxRecorder boxes;
    ClaCat cat;
    cat.FilePath = QStringLiteral(BRIVALIN_FIXTURES "/catalogues/Ventes.cbn");
    cat.FileName = QStringLiteral("Ventes");
    // If the load fails, the first box's prompt is printed.
    ASSERT_GT(cat.Load(), 0) << (boxes.boxes.isEmpty() ? std::string() : boxes.boxes[0].prompt.toStdString());
    EXPECT_EQ(cat.Title(), QStringLiteral("Ventes \"exemple\""));
    EXPECT_EQ(cat.VersionCat(), 3);
    // Nine entries of the sample sit outside "$".
    EXPECT_EQ(cat.Variables().ActivesCount(), 9);
    const ClaVariable* qte = cat.Variables().Item(QStringLiteral("QTE"));
    ASSERT_NE(qte, nullptr);
    EXPECT_TRUE(qte->IsRow());
    EXPECT_EQ(qte->RowGroup(), QStringLiteral("LIGNES"));
    // NOMCLI is outside any group, so its row group is empty.
    EXPECT_EQ(cat.Variables().Item(QStringLiteral("NOMCLI"))->RowGroup(), QString());
    EXPECT_TRUE(cat.Variables().Item(QStringLiteral("COPIE"))->IsExemp());
    EXPECT_EQ(cat.Variables().Item(QStringLiteral("COPIE"))->Title(), QStringLiteral("Mention de l\"exemplaire"));
    // The tree has a single title, so QTE has exactly one ancestor, whose title is the one shown.
    EXPECT_EQ(cat.Variables().GetTree(QStringLiteral("QTE")), QStringLiteral("Lignes de commande/"));
}

} // namespace
