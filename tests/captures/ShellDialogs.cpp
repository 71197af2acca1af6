// Pictures of the options dialog, both choosers, a list grid and the font
// dialog, written into the folder BRIVALIN_CAPTURES names.

#include "tests/captures/CaptureSupport.h"
#include "tests/shell/dialogs/DialogsSupport.h"

#include "shell/frmComRepertoire.h"
#include "shell/frmConfig.h"
#include "shell/frmListeCat.h"
#include "shell/frmMain.h"
#include "shell/ModDemarrage.h"
#include "platform/CommonDialog.h"
#include "platform/FontDialog.h"
#include "platform/MSHFlexGrid.h"
#include "services/ModComHFlexGrid.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace dlgtest;

namespace {

// dir and fichier, used below to make folders and files, come from DialogsTest.
class CapturesShell : public DialogsTest {};

// Shows the widget before grabbing it. A window with a title also gets the caption strip from
// capture::image.
void photo(QWidget& w, const QString& name)
{
    w.show();
    EXPECT_TRUE(capture::photo(w, name)) << name.toStdString();
}

} // namespace

TEST_F(CapturesShell, OptionsChoosersAndGrid)
{
    ASSERT_FALSE(capture::dossier().isEmpty()) << "BRIVALIN_CAPTURES names no folder";
    // Points every root at a folder made by dir and sets a port and a log value, so the options
    // dialog shows filled fields.
    g_Racine_Documents = dir("Brivalin/Modeles");
    g_Racine_Catalogues = dir("Brivalin/Catalogues");
    g_Racine_Editions = dir("Brivalin/Editions");
    g_Racine_Journaux = dir("Brivalin/Journaux");
    g_PortAttribue = 11100;
    g_Journal = -1;
    {
        frmConfig d;
        // One picture per page of vs_Classeur, pages 0 to 2, written as options-1 to options-3.
        for (int t = 0; t < 3; ++t) {
            d.vs_Classeur->setCurrentIndex(t);
            photo(d, QStringLiteral("options-%1").arg(t + 1));
        }
    }
    // Five .cbn files in nested folders, plus a .txt that does not match the chooser's *.cbn
    // filter.
    for (const char* f : {"Brivalin/Catalogues/Clients.cbn", "Brivalin/Catalogues/Fournisseurs.cbn",
                          "Brivalin/Catalogues/Ventes/Factures.cbn", "Brivalin/Catalogues/Ventes/Avoirs.cbn",
                          "Brivalin/Catalogues/Ventes/2024/Bilan.cbn", "Brivalin/Catalogues/lisezmoi.txt"})
        fichier(QString::fromLatin1(f));
    {
        frmComRepertoire c;
        c.setWindowTitle("Catalogues");
        c.x_rep_depart = g_Racine_Catalogues;
        c.x_type_fichiers = "*.cbn";
        c.lbl_type_fichiers->setText("Catalogues Brivalin (*.cbn)");
        photo(c, "repertoire");
    }
    {
        // A first run's models folder deep in the user's documents: the
        // "Dossier" line shows it with an ellipsis in its middle.
        frmComRepertoire c;
        c.setWindowTitle("Dossier des modèles de document");
        // A folder path long enough that the chooser's "Dossier" line has to shorten it.
        c.x_rep_depart = dir("Documents/Société Dupont et fils/Gestion commerciale/Brivalin/Modèles de document");
        c.x_type_fichiers = "*.dbn";
        c.lbl_type_fichiers->setText("Modèles de document Brivalin (*.dbn)");
        photo(c, "repertoire-long");
    }
    {
        frmListeCat l;
        l.x_Sans_cat = true;
        photo(l, "catalogues");
    }
    {
        // Fichier > Ouvrir on the models folder: its filters and the type of
        // a folder in French, Qt's texts in French as the program has them.
        fa_App_Traduire_Qt();
        // A subfolder and two files in the models folder, so the open dialog has entries to list.
        dir("Brivalin/Modeles/Archives");
        fichier("Brivalin/Modeles/Facture.dbn");
        fichier("Brivalin/Modeles/Avoir.ebn");
        commondialog::Request r;
        r.kind = commondialog::Kind::Open;
        r.title = "Ouvrir un modèle de document ou un document Brivalin";
        r.folder = g_Racine_Documents;
        // Alternating descriptions and patterns separated by '|', making four filters here.
        r.filter = "Fichiers Brivalin (*.dbn;*.ebn)|*.dbn;*.ebn|Modèles (*.dbn)|*.dbn|Documents (*.ebn)|*.ebn"
                   "|Sauvegardes (*.bak)|*.bak";
        const auto d = commondialog::fileDialog(r);
        // The Qt dialog instead of the platform's, so the picture shows the same widgets on every
        // machine. The detail view gives the type column.
        d->setOption(QFileDialog::DontUseNativeDialog);
        d->setViewMode(QFileDialog::Detail);
        d->show();
        // the folder's details come in after the list
        for (int i = 0; i < 40; ++i)
            QTest::qWait(50);
        // Taken after 40 waits of 50 ms, about two seconds.
        photo(*d, "ouvrir");
        d->hide();
    }
    {
        MSHFlexGrid g;
        g.resize(420, 170);
        // Three titled columns and rows 1 to 4, each row holding a key, a condition text and an
        // action.
        fc_Grille_Initialiser(g, 3, 4);
        fc_Grille_Format_colonne(g, 1, 600, "C");
        fc_Grille_Format_colonne(g, 2, 3000, "");
        fc_Grille_Titre_colonne(g, 1, "Ordre");
        fc_Grille_Titre_colonne(g, 2, "Condition");
        fc_Grille_Titre_colonne(g, 3, "Action");
        fc_Grille_Ajuster_colonne(g, 3);
        const char* textes[4] = {"Total > 1000", "Pays = \"France\"", "Remise <> 0", "Client ressemble à A*"};
        for (int16_t r = 1; r <= 4; ++r) {
            fc_Grille_Ecrire_cle(g, r, QStringLiteral("Cond %1").arg(r));
            fc_Grille_Ecrire_texte(g, r, 2, QString::fromUtf8(textes[r - 1]));
            fc_Grille_Ecrire_texte(g, r, 3, r % 2 ? "Masquer" : "Couleur");
            g.setRow(r);
            g.setCol(1);
            // Row 1 gets FlecheJaune, row 3 CroixRouge, and rows 2 and 4 CocheVert, all centred in
            // column 1.
            g.setCellPicture(frmMain::Iml_Grid(r == 1 ? "FlecheJaune" : (r == 3 ? "CroixRouge" : "CocheVert")));
            g.setCellPictureAlignment(MSHFlexGrid::AlignCenterCenter);
        }
        fc_Grille_Alterner_couleurs(g, 16777215, 16777088);
        // Row 2 is selected, so the picture shows the selection colour over the alternating rows.
        g.setRowSel(2);
        fc_Grille_Selectionner_ligne(g);
        photo(g, "grille");
    }
    {
        // The font dialog on a Windows model's text: "Arial" 10, bold.
        commondialog::FontChoice arial;
        arial.name = "Arial";
        arial.size = 10;
        arial.bold = true;
        // Opened on Arial 10 bold, so the picture shows those values already chosen.
        commondialog::FontDialog d(arial);
        photo(d, "police");
    }
}
