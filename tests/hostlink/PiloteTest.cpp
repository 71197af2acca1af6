// The command language: splitting of orders, the dispatcher, the catalogue
// and list commands, and the edition commands' protocol checks.

#include "PiloteSupport.h"

#include "document/ClaDoc.h"
#include "rules/ClaCat.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"

#include <QFile>
#include <QFileInfo>
#include <QDirIterator>

using namespace pilotetest;

namespace {

// One splitting case: the order's text, the value g_NbParams should take (the index of the last
// parameter, so one less than the count, and -1 when the order has no parenthesis) and the
// parameter strings expected in g_Params.
struct Decoupe {
    const char* ordre;
    int nb;                   // g_NbParams
    QStringList params;
};

} // namespace

// TEST is no known word, so every case ends in the dispatcher's "not handled" line; what is
// checked is what the split left in g_Params. Traced: TEST("x,y",2,"z") gives three strings, the
// quotes dropped and the quoted comma kept, so g_NbParams is 2. TEST("x" ,2) gives one string, x"
// ,2: a quote not followed at once by a comma does not close the parameter. TEST(a,b splits even
// without its closing parenthesis.
TEST_F(PiloteTest, OrdersSplitIntoWordAndParameters)
{
    // A lone double quote, the single parameter expected from TEST(").
    const QString q = QStringLiteral("\"");
    const Decoupe cas[] = {
        {"TEST", -1, {}},
        {"TEST()", 0, {""}},
        {"TEST(", 0, {""}},
        {"TEST(a,b", 1, {"a", "b"}},
        {"TEST(\"x,y\",2,\"z\")", 2, {"x,y", "2", "z"}},
        {"TEST(\"x\" ,2)", 0, {"x\" ,2"}},
        {"TEST(a, b)", 1, {"a", " b"}},
        {"TEST(a,)", 1, {"a", ""}},
        {"TEST(,a)", 1, {"", "a"}},
        {"TEST(ab\"c\")", 0, {"ab\"c"}},
        {"TEST(\"\")", 0, {""}},
        {"TEST(\")", 0, {q}},
        {"TEST(a,(b),c)", 2, {"a", "(b)", "c"}},
        {"TEST(\"a\"b\",c)", 1, {"a\"b", "c"}},
    };
    for (const Decoupe& c : cas) {
        SCOPED_TRACE(c.ordre);
        // Five "avant" strings go in first, so a case whose split keeps or only partly replaces
        // the previous list would show up in the comparison.
        g_Params = QStringList{"avant", "avant", "avant", "avant", "avant"};
        lignes().clear();
        fa_Pil_Executer_ordre(QString::fromUtf8(c.ordre));
        EXPECT_EQ(g_NbParams, c.nb);
        // With -1 the list is not compared: an order without a parenthesis leaves the previous
        // strings in place, as the dispatcher test below shows.
        if (c.nb >= 0) {
            EXPECT_EQ(g_Params, c.params);
        }
        // Exactly one line per case: splitting an order, even a malformed one, logs nothing of its
        // own.
        EXPECT_EQ(lignes(), QStringList{"Commande non traitée : TEST"});
    }
}

TEST_F(PiloteTest, DispatcherComparesWordsExactlyAndDropsOrdersStartingWithAParenthesis)
{
    // An order starting with "(" has an empty word and is dropped without any log line.
    ordres({"(ENDPRINT)"});
    EXPECT_TRUE(lignes().isEmpty());
    // Words are compared as written: lower case or a leading or trailing space makes the order
    // unknown, and the logged word keeps those spaces.
    ordres({"setfield(a,0,b)", " SETFIELD(a,0,b)", "ENDCAT "});
    EXPECT_EQ(lignes(), (QStringList{"Commande non traitée : setfield", "Commande non traitée :  SETFIELD",
                                     "Commande non traitée : ENDCAT "}));
    // An order without a list keeps the strings of the previous one but
    // reports none.
    ordres({"TEST(a,b)", "ENDCAT"});
    // ENDCAT has no parenthesis, so g_NbParams is -1 although g_Params still holds the "a" and "b"
    // of TEST.
    EXPECT_EQ(g_NbParams, -1);
    EXPECT_TRUE(logue("ANOMALIE Sauver Catalogue non initialisé"));
    // A 32,000-character order is split like any other.
    const QString longue = QStringLiteral("TEST(") + QString(32000, u'x') + QStringLiteral(",y)");
    fa_Pil_Executer_ordre(longue);
    EXPECT_EQ(g_NbParams, 1);
    EXPECT_EQ(g_Params.at(0).size(), 32000);
}

TEST_F(PiloteTest, CatalogueBuiltByOrdersIsReadBack)
{
    // No box is expected in this test: the faulty orders below are reported in the log only.
    testsupport::MsgBoxRecorder boxes;
    // Expected faults: "nom" clashes with NOM whatever its case, INCONNU is no node, NOM is a
    // variable rather than a node, SEPT has seven parameters instead of eight, the second ENDCAT
    // has no catalogue left to save, and APRES comes after the catalogue is closed.
    ordres({
        "STARTCAT(Ventes,Catalogue des ventes,3)",
        "ADDNODE(,CLIENT,Client,0)",
        "ADDVAR(CLIENT,NOM,Nom du client,Nom et prénom,a,30,,1)",
        "ADDVAR(,CODE,Code,Desc,N,10,,0)",
        "ADDNODE(,LIGNES,Lignes de facture,1)",
        "ADDVAR(LIGNES,QTE,Quantité,,N,8,# ##0,faux)",
        "SELECTCOPY(1)",
        "ADDVAR(,EXLIB,Libellé exemplaire,,A,20,,0)",
        "ADDNODE(,DIVERS,Divers,0)",
        "ADDVAR(DIVERS,NOTE,Note,,Z,5,,0)",
        "ENDSELECTCOPY",
        "ADDVAR(,nom,Doublon,,A,5,,0)",
        "ADDVAR(INCONNU,X,x,,A,5,,0)",
        "ADDVAR(NOM,Y,y,,A,5,,0)",
        "ADDVAR(,SEPT,a,b,A,5,)",
        "ENDCAT",
        "ENDCAT",
        "ADDVAR(,APRES,a,b,A,5,,0)",
    });
    EXPECT_TRUE(boxes.boxes.isEmpty());
    for (const char* l : {"ANOMALIE Erreur Ajout Variable /nom", "ANOMALIE Erreur Ajout Variable INCONNU/X",
                          "ANOMALIE Erreur Ajout Variable NOM/Y", "ANOMALIE nombre de paramètres Ajouter Variable",
                          "ANOMALIE Sauver Catalogue non initialisé",
                          "ANOMALIE Ajouter Variable dans catalogue non initialisé"})
        EXPECT_TRUE(logue(QString::fromUtf8(l))) << l;

    ClaCat cat;
    // The file is named after STARTCAT's first parameter and lies in the catalogues folder; Load
    // returns more than 0 when it succeeds.
    cat.FilePath = g_Racine_Catalogues + "/Ventes.cbn";
    ASSERT_GT(cat.Load(), 0);
    EXPECT_EQ(cat.Title(), QStringLiteral("Catalogue des ventes"));
    EXPECT_EQ(cat.VersionCat(), 3);
    ClaVariable* nom = cat.Variables().Item(QStringLiteral("NOM"));
    ASSERT_NE(nom, nullptr);
    // The label comes back in capitals, type "a" as "A", and a last parameter of 1 gives a
    // variable the user can modify.
    EXPECT_EQ(nom->Label(), QStringLiteral("NOM"));
    EXPECT_EQ(nom->Title(), QStringLiteral("Nom du client"));
    EXPECT_EQ(nom->Desc(), QStringLiteral("Nom et prénom"));
    EXPECT_EQ(nom->DataType(), QStringLiteral("A"));
    EXPECT_EQ(nom->Length(), 30);
    EXPECT_TRUE(nom->CanModify());
    EXPECT_FALSE(nom->IsExemp());
    ClaVariable* lignes = cat.Variables().Item(QStringLiteral("LIGNES"));
    ASSERT_NE(lignes, nullptr);
    // LIGNES, the node whose last parameter is 1, is a group.
    EXPECT_TRUE(lignes->IsGroup());
    ClaVariable* qte = cat.Variables().Item(QStringLiteral("QTE"));
    ASSERT_NE(qte, nullptr);
    EXPECT_EQ(qte->FormatStr(), QStringLiteral("# ##0"));
    EXPECT_FALSE(qte->CanModify());
    ClaVariable* exlib = cat.Variables().Item(QStringLiteral("EXLIB"));
    ASSERT_NE(exlib, nullptr);
    // EXLIB was added between SELECTCOPY and ADDNODE, so it is a per-copy variable.
    EXPECT_TRUE(exlib->IsExemp());
    // ADDNODE ended copy mode: NOTE is an ordinary variable; Z is not a type.
    ClaVariable* note = cat.Variables().Item(QStringLiteral("NOTE"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->IsExemp());
    EXPECT_EQ(note->DataType(), QStringLiteral("A"));
    // SEPT was refused for its parameter count and APRES came after the first ENDCAT had saved the
    // catalogue, so neither is in the file.
    EXPECT_EQ(cat.Variables().Item(QStringLiteral("SEPT")), nullptr);
    EXPECT_EQ(cat.Variables().Item(QStringLiteral("APRES")), nullptr);
}

TEST_F(PiloteTest, BadParametersOfCatalogueOrdersShowTheRoutinesBox)
{
    testsupport::MsgBoxRecorder boxes;
    // "abc" is not a number for the version: the box is titled with the dispatcher routine, yet
    // the catalogue is still created.
    ordres({"STARTCAT(C,Titre,abc)"});
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : fa_Pil_Aiguillage"));
    // The catalogue stays, version 0.
    ASSERT_NE(hote().g_CatPilote, nullptr);
    EXPECT_EQ(hote().g_CatPilote->VersionCat(), 0);
    // A length of 99999 and "peut-être" as a yes/no value each bring up the box of their own
    // routine.
    ordres({"ADDVAR(,LONG,t,d,A,99999,,0)", "ADDNODE(,NOEUD,t,peut-être)"});
    ASSERT_EQ(boxes.boxes.size(), 3);
    EXPECT_EQ(boxes.boxes[1].title, QStringLiteral("Fonction : fm_Commande_AddVar"));
    EXPECT_EQ(boxes.boxes[2].title, QStringLiteral("Fonction : fm_Commande_AddNode"));
    // The entry added before the error stays, with what was set.
    ClaVariable* v = hote().g_CatPilote->Variables().Item(QStringLiteral("LONG"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Title(), QStringLiteral("t"));
    ordres({"ENDCAT"});
    // Even after these errors, ENDCAT still writes the catalogue.
    EXPECT_TRUE(QFileInfo::exists(g_Racine_Catalogues + "/C.cbn"));
}

TEST_F(PiloteTest, HostNamesStayInsideTheirFolders)
{
    const QString dehors = root->path() + "/dehors";
    const QString nul = QStringLiteral("x") + QChar(0) + QStringLiteral("y");
    // Names that climb out with "..", start at a root, carry a drive letter or hold a NUL
    // character.
    const QString noms[] = {"..\\dehors", "Ventes\\..\\..\\dehors", "/tmp/bv-dehors", "\\dehors", "C:\\dehors", nul};
    for (const QString& n : noms) {
        SCOPED_TRACE(n.toStdString());
        lignes().clear();
        // Reset on each round, so no catalogue or edition is carried over from the previous name.
        fa_Pil_Reinitialiser();
        // The strings go straight into g_Params and the dispatcher is called directly, so each
        // name reaches the name check exactly as written, without being split as an order.
        g_Params = QStringList{n, "t", "1"};
        g_NbParams = 2;
        fa_Pil_Aiguillage(QStringLiteral("STARTCAT"));
        ASSERT_EQ(lignes().size(), 1);
        EXPECT_TRUE(lignes()[0].startsWith(QStringLiteral("ANOMALIE nom refusé (catalogue) : ")));
        EXPECT_EQ(hote().g_CatPilote, nullptr);
        fa_Pil_Executer_ordre(QStringLiteral("ENDCAT"));
        g_Params = QStringList{n, "", "", "2"};
        g_NbParams = 3;
        // Four strings with g_NbParams at 3: the parameter count STARTPRINT accepts, so the
        // refusal can come only from the model name.
        fa_Pil_Aiguillage(QStringLiteral("STARTPRINT"));
        EXPECT_TRUE(lignes().last().startsWith(QStringLiteral("ANOMALIE nom refusé (modèle) : ")));
        EXPECT_EQ(hote().v_frmDoc, nullptr);
    }
    // None of the refused names left a catalogue outside the catalogues folder.
    EXPECT_FALSE(QFileInfo::exists(dehors + ".cbn"));
    EXPECT_FALSE(QFileInfo::exists("/tmp/bv-dehors.cbn"));
    // A sub-folder is allowed, "\" read as the separator.
    ordres({"STARTCAT(Ventes\\Clients,t,1)", "ENDCAT"});
    EXPECT_TRUE(QFileInfo::exists(g_Racine_Catalogues + "/Ventes/Clients.cbn"));
}

TEST_F(PiloteTest, EditionOrdersWithoutAnEditionOnlyLog)
{
    // Each order logs exactly one line, in the order given, and the reply status stays empty.
    // NEWHEADER logs the same line as NEWPAGE, a second ENDPRINT logs again, and orders with too
    // few parameters (STARTPRINT needs four strings) or with none report their count.
    ordres({"SETFIELD(a,0,b)", "NEWPAGE", "NEWROW(g,1)", "SETSPOOLNAME(x)", "NEWHEADER(h)", "ENDPRINT",
            "ENDPRINT", "SETFIELD(a,0)", "NEWROW(g)", "NEWHEADER", "SELECTCOPY", "SETSPOOLNAME",
            "STARTPRINT(a,b,c)", "SETDEVICE"});
    EXPECT_EQ(lignes(), (QStringList{
                            "ANOMALIE Charger champ dans feuille non initialisée",
                            "ANOMALIE Nouvelle page dans feuille non initialisée",
                            "ANOMALIE Nouvelle ligne dans feuille non initialisée",
                            "ANOMALIE : SetSpoolName dans feuille non initialisée",
                            "ANOMALIE Nouvelle page dans feuille non initialisée",
                            "ANOMALIE Imprimer document dans feuille non initialisée",
                            "ANOMALIE Imprimer document dans feuille non initialisée",
                            "ANOMALIE nombre de paramètres Charger Champ",
                            "ANOMALIE nombre de paramètres Nouvelle ligne",
                            "ANOMALIE nombre de paramètres Nouvelle entete",
                            "ANOMALIE nombre de paramètres SelectCopy",
                            "ANOMALIE nombre de paramètres - SetSpoolName",
                            "ANOMALIE nombre de paramètres - Ouvrir document",
                            "ANOMALIE nombre de paramètres - SetDevice",
                        }));
    EXPECT_EQ(panneau->execOk(), QString());
    // Copy mode: its number waits for the next header.
    ordres({"SELECTCOPY(3)"});
    EXPECT_TRUE(hote().g_ModeExemplaire);
    EXPECT_EQ(hote().g_NbExemplaires, 3);
    // ENDSELECTCOPY ends copy mode but leaves the count as it was.
    ordres({"ENDSELECTCOPY"});
    EXPECT_FALSE(hote().g_ModeExemplaire);
    EXPECT_EQ(hote().g_NbExemplaires, 3);
    ordres({"SELECTCOPY(2.5)"});
    // The count is rounded half to even: 2.5 gives 2, where 3.5 would give 4.
    EXPECT_EQ(hote().g_NbExemplaires, 2);   // halves to even
}

TEST_F(PiloteTest, ModelListsComeInBlocksOfFifty)
{
    // 120 empty models; the three-digit numbers make the name order match the numeric order (m001
    // to m120).
    for (int i = 1; i <= 120; ++i) {
        QFile f(g_Racine_Documents + QStringLiteral("/m%1.dbn").arg(i, 3, 10, QChar(u'0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A model in a sub-folder and a file of another type, neither of which may appear in the list.
    QDir().mkpath(g_Racine_Documents + "/sous");
    QFile(g_Racine_Documents + "/sous/cache.dbn").open(QIODevice::WriteOnly);
    QFile(g_Racine_Documents + "/autre.txt").open(QIODevice::WriteOnly);
    ordres({"INITDOCLIST()"});
    EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
    // INITDOCLIST leaves a single space in the panel's entries until the first block is
    // transferred.
    EXPECT_EQ(panneau->enreg(49), QStringLiteral(" "));
    QStringList tous;
    for (int bloc = 0; bloc < 4; ++bloc) {
        // The status is cleared before each block, so the "OK" checked is that block's own.
        panneau->setExecOk(QString());
        ordres({"TRANSDOCLIST"});
        EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
        tous << blocs();
    }
    // Four blocks of 50 make 200 entries: the 120 names without extension, then "End" in every
    // remaining entry.
    ASSERT_EQ(tous.size(), 200);
    EXPECT_EQ(tous[0], QStringLiteral("m001"));
    EXPECT_EQ(tous[119], QStringLiteral("m120"));
    EXPECT_EQ(tous.mid(120), QStringList(80, QStringLiteral("End")));
    EXPECT_FALSE(tous.contains(QStringLiteral("cache")));

    // The other kind of transfer fails both ways.
    ordres({"INITVARLIST", "TRANSDOCLIST"});
    EXPECT_EQ(blocs(), QStringList(50, QStringLiteral("Erreur")));
    EXPECT_TRUE(logue("Bloc .dbn non transféré - autre transfert en cours : variable"));
    ordres({"INITDOCLIST", "TRANSVARLIST"});
    EXPECT_EQ(blocs(), QStringList(50, QStringLiteral("End")));
    EXPECT_TRUE(logue("Bloc var non transféré - autre transfert en cours : .dbn"));
}

TEST_F(PiloteTest, ModelListFiltersAndDates)
{
    for (const char* n : {"facture2", "devis", "avoir", "bilanz", "Azur"}) {
        QFile f(g_Racine_Documents + "/" + n + ".dbn");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The first parameter (the sub-folder) is empty; the second is the filter. With dates, each
    // entry is an 18-character bracketed date followed by the name, so "facture2" makes 26
    // characters.
    ordres({"INITDOCDATELIST(,fact*)", "TRANSDOCLIST"});
    const QStringList b = blocs();
    ASSERT_EQ(b[0].size(), 18 + 8);
    EXPECT_TRUE(b[0].startsWith(u'[') && b[0].mid(17, 1) == u']') << b[0].toStdString();
    EXPECT_EQ(b[0].mid(18), QStringLiteral("facture2"));
    EXPECT_EQ(b[1], QStringLiteral("End"));
    // Several filters add up, and matching ignores case: "a*" finds avoir and Azur, "*z" finds
    // bilanz.
    ordres({"INITDOCLIST(,a*,*z)", "TRANSDOCLIST"});
    EXPECT_EQ(blocs().mid(0, 4), (QStringList{"avoir", "Azur", "bilanz", "End"}));
    // A missing sub-folder gives an empty list, "OK" all the same.
    testsupport::MsgBoxRecorder boxes;
    panneau->setExecOk(QString());
    ordres({"INITDOCLIST(absent)", "TRANSDOCLIST"});
    EXPECT_EQ(blocs(), QStringList(50, QStringLiteral("End")));
    EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
    // Outside the models folder nothing is listed.
    ordres({"INITDOCLIST(..)", "TRANSDOCLIST"});
    EXPECT_EQ(blocs(), QStringList(50, QStringLiteral("End")));
    EXPECT_TRUE(logue("ANOMALIE nom refusé (dossier) : .."));
}

// The model list keeps the order of the user's language regardless of
// case: accented names among the others, not after "Z".
TEST_F(PiloteTest, ModelListSortsAsTheUsersLanguage)
{
    testsupport::UserLocale francais("fr_FR.UTF-8");
    // Skipped, not failed, where the machine lacks the French locale.
    if (!francais.active())
        GTEST_SKIP() << "fr_FR.UTF-8 is not installed (scripts/setup installs it)";
    for (const char* n : {"Zebre", "école", "Facture", "avoir", "Étiquette", "devis"}) {
        QFile f(g_Racine_Documents + "/" + QString::fromUtf8(n) + ".dbn");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ordres({"INITDOCLIST()", "TRANSDOCLIST"});
    // Capitals and accents do not push a name to the end of the list: école and Étiquette fall
    // between devis and Facture.
    EXPECT_EQ(blocs().mid(0, 7), (QStringList{"avoir", "devis", "école", "Étiquette", "Facture", "Zebre", "End"}));
}

// A catalogue variable's length must be a number: a text that is not one
// shows the routine's box instead of becoming a length of 0.
TEST_F(PiloteTest, AVariableLengthThatIsNotANumberShowsTheRoutinesBox)
{
    testsupport::MsgBoxRecorder boxes;
    ordres({"STARTCAT(C,Titre,1)"});
    const struct {
        const char* ordre;
        bool boite;
        int longueur;
    } cas[] = {{"ADDVAR(,A,t,d,A,abc,,0)", true, 0}, {"ADDVAR(,B,t,d,A,12x,,0)", true, 0},
               {"ADDVAR(,C,t,d,A,12,,0)", false, 12}, {"ADDVAR(,D,t,d,A, 7.5 ,,0)", false, 8}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ordre);
        boxes.boxes.clear();
        ordres({QString::fromLatin1(c.ordre)});
        ASSERT_EQ(boxes.boxes.size(), c.boite ? 1 : 0);
        if (c.boite)
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : fm_Commande_AddVar"));
        else
            EXPECT_EQ(hote().g_CatPilote->Variables().Item(QString::fromLatin1(c.ordre).mid(8, 1))->Length(), c.longueur);
    }
}

TEST_F(PiloteTest, VariableListWithoutAnEdition)
{
    // With no list pending, TRANSVARLIST logs an empty kind and fills all 50 entries with "End".
    ordres({"TRANSVARLIST"});
    EXPECT_TRUE(logue("Bloc var non transféré - autre transfert en cours : "));
    EXPECT_EQ(blocs(), QStringList(50, QStringLiteral("End")));
    ordres({"INITVARLIST"});
    EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
    // With no edition open, INITVARLIST still answers "OK" but its list holds a single "[ERR]"
    // entry; Item counts from 1.
    EXPECT_EQ(hote().g_ColListe.Count(), 1);
    EXPECT_EQ(hote().g_ColListe.Item(1), QStringLiteral("[ERR]"));
    EXPECT_TRUE(logue("Erreur : Feuille Document non chargée."));
}

TEST_F(PiloteTest, RandomOrdersStayInTheirFoldersAndNeverEscape)
{
    testsupport::MsgBoxRecorder boxes;
    // The folders lie two levels down, so that a name climbing out would land
    // in a folder the test can look at; absolute names point under root/abs.
    g_Racine_Catalogues = dir("a/b/catalogues");
    g_Racine_Documents = dir("a/b/modeles");
    const QString abs = root->path() + "/abs";
    const QStringList mots = {"STARTCAT", "ADDVAR", "ADDNODE", "ENDCAT", "SETDEVICE", "STARTPRINT", "SETSPOOLNAME",
                              "NEWHEADER", "NEWPAGE", "NEWROW", "SETFIELD", "ENDPRINT", "SELECTCOPY",
                              "ENDSELECTCOPY", "INITDOCLIST", "INITDOCDATELIST", "TRANSDOCLIST", "INITVARLIST",
                              "TRANSVARLIST", "INCONNU", "setfield"};
    const QStringList morceaux = {"..", "\\", "/", "\"", ",", "(", ")", "x", "Ventes", "1", "-7", "99999", "A",
                                  "N", "vrai", " ", QString(QChar(0)), abs, abs + "\\c", "C:", "*", "é"};
    // A fixed seed, so the same 4,000 orders are generated on every run.
    quint32 graine = 12345;
    auto hasard = [&graine](int n) {
        graine = graine * 1103515245u + 12345u;
        // A linear congruential step; the bits from 16 up are taken modulo n, giving a value from
        // 0 to n - 1.
        return int((graine >> 16) % quint32(n));
    };
    for (int i = 0; i < 4000; ++i) {
        QString ordre = mots[hasard(mots.size())];
        // Four orders in five get a parenthesis, with 0 to 9 parameters of 1 to 4 pieces each;
        // three in four are closed.
        if (hasard(5) != 0) {
            ordre += u'(';
            const int n = hasard(10);
            for (int p = 0; p < n; ++p) {
                const int k = 1 + hasard(4);
                for (int m = 0; m < k; ++m)
                    ordre += morceaux[hasard(morceaux.size())];
                if (p + 1 < n)
                    ordre += u',';
            }
            if (hasard(4) != 0)
                ordre += u')';
        }
        fa_Pil_Executer_ordre(ordre);
    }
    // Writes the catalogue still open at the end, if there is one.
    ordres({"ENDCAT"});
    // Nothing outside the configured folders.
    EXPECT_FALSE(QFileInfo::exists(abs));
    // Only the configured folders exist one and two levels up, so no name climbed out of them.
    EXPECT_EQ(QDir(root->path() + "/a").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"b"});
    EXPECT_EQ(QDir(root->path() + "/a/b").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"catalogues", "modeles"}));
    // Every catalogue written reads back.
    QDirIterator it(g_Racine_Catalogues, {"*.cbn"}, QDir::Files, QDirIterator::Subdirectories);
    int lus = 0;
    while (it.hasNext()) {
        ClaCat c;
        c.FilePath = it.next();
        EXPECT_GT(c.Load(), 0) << c.FilePath.toStdString();
        ++lus;
    }
    EXPECT_GT(lus, 0);
    // The lower-case "setfield" was drawn at least once and reached the dispatcher as an unknown
    // word.
    EXPECT_GT(lignes().count(QStringLiteral("Commande non traitée : setfield")), 0);
}
