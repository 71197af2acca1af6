// Edition orders through the dispatcher against the main window: opening a
// model for an edition, the catalogue check, the variable list of the model,
// and the protocol of a whole edition.

#include "PiloteSupport.h"

#include "document/ClaDoc.h"
#include "editor/frmDoc.h"
#include "hostlink/EditionAttente.h"
#include "shell/frmMain.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>

using namespace pilotetest;

namespace {

class EditionTest : public PiloteTest
{
protected:
    void SetUp() override
    {
        PiloteTest::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRIVALIN_FIXTURES) + "/Facture.dbn",
                                g_Racine_Documents + "/Facture.dbn"));
        main = std::make_unique<frmMain>();
        main->resize(1000, 800);
        main->show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
            delete w;
        main.reset();
        PiloteTest::TearDown();
    }
    int fenetres() const { return int(main->mdiArea()->subWindowList().size()); }
    std::unique_ptr<frmMain> main;
};

} // namespace

TEST_F(EditionTest, StartPrintOpensTheModelAndChecksItsCatalogue)
{
    testsupport::MsgBoxRecorder boxes;
    ordres({"STARTPRINT(Absent,,x,2)"});
    EXPECT_TRUE(logue("ERREUR à l'ouverture du document"));
    EXPECT_EQ(v_frmDoc, nullptr);
    boxes.boxes.clear();

    ordres({"STARTPRINT(Facture,Ventes,x,2)"});
    EXPECT_EQ(v_frmDoc, nullptr);
    EXPECT_EQ(fenetres(), 0);
    EXPECT_TRUE(logue("ANOMALIE nom du catalogue - Ouvrir modèle de document"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Edition du document Facture"));
    EXPECT_EQ(boxes.boxes[0].prompt,
              QStringLiteral("Le modèle de document n'est pas construit avec le catalogue Ventes"));
    lignes().clear();
    ordres({"NEWHEADER(h)"});
    EXPECT_EQ(lignes(), QStringList{"ANOMALIE Nouvelle page dans feuille non initialisée"});

    // An empty catalogue parameter opens the model without a check.
    ordres({"STARTPRINT(Facture,,x,2)"});
    ASSERT_NE(v_frmDoc, nullptr);
    EXPECT_TRUE(logue("Fin commande StartPrint"));
    EXPECT_TRUE(g_PremiereEntete);
    ordres({"SETSPOOLNAME(Lot 12)"});
    EXPECT_EQ(v_frmDoc->x_Doc->SpoolName(), QStringLiteral("Lot 12"));
    // A spool name is a name, never a path.
    ordres({"SETSPOOLNAME(..\\..\\x)"});
    EXPECT_EQ(v_frmDoc->x_Doc->SpoolName(), QStringLiteral("Lot 12"));
    // Copy mode refuses pages and rows.
    lignes().clear();
    ordres({"SELECTCOPY(2)", "NEWPAGE", "NEWROW(Lignes,1)", "ENDSELECTCOPY"});
    EXPECT_EQ(lignes(), (QStringList{"ANOMALIE Entete non chargée", "ANOMALIE entete non chargée"}));
}

TEST_F(EditionTest, VariableListOfTheOpenModel)
{
    ordres({"STARTPRINT(Facture,,x,2)", "INITVARLIST", "TRANSVARLIST"});
    ASSERT_NE(v_frmDoc, nullptr);
    EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
    const QStringList b = blocs();
    const int fin = int(b.indexOf(QStringLiteral("End")));
    ASSERT_GT(fin, 0);
    const QStringList items = b.mid(0, fin);
    EXPECT_EQ(b.mid(fin), QStringList(50 - fin, QStringLiteral("End")));
    for (const char* v : {"[VAR]Numero", "[VAR]Date", "[VAR]Nom", "[VAR]Adresse", "[VAR]Ville", "[VAR]Total"})
        EXPECT_TRUE(items.contains(QString::fromUtf8(v))) << v;
    // The group item comes with its first row frame (fixed rows: the row count).
    EXPECT_EQ(items.indexOf("[GRP][00]Lignes") + 1, items.indexOf("[VAR]Article"));
    // Each variable once, in the order of the frames.
    EXPECT_LT(items.indexOf("[VAR]Numero"), items.indexOf("[VAR]Nom"));
    QStringList copie = items;
    EXPECT_EQ(copie.removeDuplicates(), 0);
    ordres({"TRANSVARLIST"});
    EXPECT_EQ(blocs(), QStringList(50, QStringLiteral("End")));
}

TEST_F(EditionTest, WholeEditionInAPrintModeThroughTheDispatcher)
{
    if (!fa_Pil_Edition_disponible())
        GTEST_SKIP() << "edition series and print job not built in this branch";
    const QString pdf = root->path() + "/sortie.pdf";
    ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Lot1)"});
    ASSERT_NE(v_frmDoc, nullptr);
    for (int i = 1; i <= 3; ++i) {
        fa_Pil_Executer_ordre(QStringLiteral("NEWHEADER(F%1)").arg(i));
        fa_Pil_Executer_ordre(QStringLiteral("SETFIELD(Numero,0,F%1)").arg(i));
        fa_Pil_Executer_ordre(QStringLiteral("SETFIELD(Nom,0,Client %1)").arg(i));
        fa_Pil_Executer_ordre(QStringLiteral("NEWROW(Lignes,1)"));
        fa_Pil_Executer_ordre(QStringLiteral("SETFIELD(Article,1,Vis %1)").arg(i));
    }
    ordres({"ENDPRINT"});
    EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
    EXPECT_EQ(panneau->docFinal(), QStringLiteral("Lot1"));
    EXPECT_EQ(panneau->enreg(49), QStringLiteral(" "));
}
