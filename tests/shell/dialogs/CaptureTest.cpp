// Pictures of the options dialog and both choosers, written only when
// BRIVALIN_CAPTURES names a folder (run under a virtual display to look at
// them); skipped otherwise.

#include "DialogsSupport.h"

#include "shell/frmComRepertoire.h"
#include "shell/frmConfig.h"
#include "shell/frmListeCat.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

using namespace dlgtest;

namespace {

// The fixture is DialogsTest unchanged, so the test tree and its "dir" and "fichier" helpers are
// at hand.
class Capture : public DialogsTest {};

// Twenty rounds of events let the shown window lay out and paint before it is grabbed. The picture
// goes to the folder named by BRIVALIN_CAPTURES as "<name>.png".
void photo(QWidget& w, const QString& name)
{
    w.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const QString path = qEnvironmentVariable("BRIVALIN_CAPTURES") + "/" + name + ".png";
    EXPECT_TRUE(w.grab().save(path, "PNG")) << qPrintable(path);
}

} // namespace

TEST_F(Capture, DialogsPictures)
{
    if (qEnvironmentVariableIsEmpty("BRIVALIN_CAPTURES"))
        GTEST_SKIP() << "BRIVALIN_CAPTURES not set";
    // The four roots and the port point at the test tree, so the pictures show these settings.
    g_Racine_Documents = dir("Brivalin/Modeles");
    g_Racine_Catalogues = dir("Brivalin/Catalogues");
    g_Racine_Editions = dir("Brivalin/Editions");
    g_Racine_Journaux = dir("Brivalin/Journaux");
    g_PortAttribue = 11100;
    g_Journal = -1;
    {
        frmConfig d;
        // Each of the three options pages is made current and grabbed as options-1 to options-3.
        for (int t = 0; t < 3; ++t) {
            d.vs_Classeur->setCurrentIndex(t);
            photo(d, QStringLiteral("options-%1").arg(t + 1));
        }
    }
    // A text file lies among the catalogues, so the picture shows only the "*.cbn" files.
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
        frmListeCat l;
        // x_Sans_cat adds the "Sans catalogue" item to the tree in the picture.
        l.x_Sans_cat = true;
        photo(l, "catalogues");
    }
}
