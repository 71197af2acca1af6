// Pictures of the variable chooser in its modes and of the four condition
// editors, written into the folder BRIVALIN_CAPTURES names.

#include "conditions/frmCondCadre.h"
#include "platform/MSHFlexGrid.h"
#include "services/ModComHFlexGrid.h"
#include "conditions/frmCondChamp.h"
#include "conditions/frmCondExemp.h"
#include "conditions/frmCondImage.h"
#include "conditions/frmListeVar.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaExemp.h"
#include "rules/ClaCond.h"
#include "rules/ColConds.h"
#include "document/ClaDoc.h"
#include "rules/ClaCat.h"
#include "services/global.h"
#include "tests/captures/CaptureSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTreeWidget>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// Fails the test and names the picture when it was not written. capture::photo returns false both
// when the folder is unset and when saving fails.
void capturer(QWidget& w, const QString& nom)
{
    EXPECT_TRUE(capture::photo(w, nom)) << nom.toStdString();
}

// Builds a small catalogue for the chooser and the editors: four top-level nodes, each holding
// variables. node calls Add with false as its third argument, and var calls it with true and a
// data type, "A" unless another is given. Each variable names its parent by that node's key in the
// first argument. LIGNES and TVA are added with group = true, while CLIENT and FACTURE are not.
std::unique_ptr<ClaCat> catalogueExemple()
{
    auto cat = std::make_unique<ClaCat>();
    cat->setTitle(QStringLiteral("Gestion commerciale"));
    ColVariables& v = cat->Variables();
    auto node = [&](const char* p, const char* k, const char* t, bool group = false) {
        v.Add(QString::fromLatin1(p), QString::fromLatin1(k), false, group)->setTitle(QString::fromUtf8(t));
    };
    auto var = [&](const char* p, const char* k, const char* t, const char* type = "A") {
        ClaVariable* e = v.Add(QString::fromLatin1(p), QString::fromLatin1(k), true, false);
        e->setTitle(QString::fromUtf8(t));
        e->setDataType(QString::fromLatin1(type));
    };
    node("", "CLIENT", "Client");
    var("CLIENT", "CLI_NOM", "Nom du client");
    var("CLIENT", "CLI_ADR1", "Adresse ligne 1");
    var("CLIENT", "CLI_CP", "Code postal");
    var("CLIENT", "CLI_VILLE", "Ville");
    node("", "FACTURE", "Facture");
    var("FACTURE", "FAC_NUM", "Numéro de facture", "N");
    var("FACTURE", "FAC_DATE", "Date de facture", "D");
    var("FACTURE", "FAC_TOTAL", "Total TTC", "N");
    node("", "LIGNES", "Lignes de facture", true);
    var("LIGNES", "LIG_ART", "Article");
    var("LIGNES", "LIG_QTE", "Quantité", "N");
    var("LIGNES", "LIG_PU", "Prix unitaire", "N");
    node("", "TVA", "Détail TVA", true);
    var("TVA", "TVA_TAUX", "Taux", "N");
    return cat;
}

TEST(Captures, VariableChooserAndBrowser)
{
    // Without the folder every photo would return false, so the test stops here instead of failing
    // at each capture.
    ASSERT_FALSE(capture::dossier().isEmpty()) << "BRIVALIN_CAPTURES names no folder";
    auto cat = catalogueExemple();
    ClaDoc doc;
    // The windows get the catalogue and document only through these globals. Both point at locals
    // of this test, so they are reset to null at its end, before cat and doc are destroyed.
    g_Cat = cat.get();
    g_Doc = &doc;
    // Sets the expanded state of three nodes before the chooser is loaded, so its tree starts with
    // them in that state. "$" is not one of the nodes catalogueExemple adds.
    cat->Variables().Item(QStringLiteral("CLIENT"))->setExpanded(-1);
    cat->Variables().Item(QStringLiteral("LIGNES"))->setExpanded(-1);
    cat->Variables().Item(QStringLiteral("$"))->setExpanded(-1);
    // The one window loaded here is shown three times, each time with its own x_Select and pilot.
    // It is unloaded only after the last showing.
    frmListeVar* f = frmListeVar::charger();
    f->x_Select = QStringLiteral("V");
    f->x_RowGroup = QString();
    // setPilote stores the callback that works the shown window. Each pilot ends with fm_Annuler
    // so Afficher can return, and the next setPilote replaces it before the next Afficher.
    frmListeVar::setPilote([](frmListeVar& w) {
        // Selects CLI_VILLE so that entry is current in the first picture.
        w.tvw_Arbo->setCurrentItem(w.noeud(QStringLiteral("CLI_VILLE")));
        capturer(w, QStringLiteral("chooser_tree_V"));
        // Switches to the list view, where the search text "fac" and fm_Rechercher narrow the list
        // before the second picture. Setting 0 and switching back afterwards leaves the window in
        // its tree view for the next showing.
        w.x_Vue_liste = 1;
        w.fm_Basculer_vue();
        w.cbo_Recherche->setEditText(QStringLiteral("fac"));
        w.fm_Rechercher();
        capturer(w, QStringLiteral("chooser_list_V"));
        w.x_Vue_liste = 0;
        w.fm_Basculer_vue();
        w.fm_Annuler();
    });
    f->Afficher();
    f->x_Select = QStringLiteral("LV");
    frmListeVar::setPilote([](frmListeVar& w) {
        // K2 is set only for the picture. K0 is set back before cancelling, so the "G" showing
        // does not start in the K2 state.
        w.fm_Choisir_cles(QStringLiteral("K2"));
        capturer(w, QStringLiteral("browser_tree_LV"));
        w.fm_Choisir_cles(QStringLiteral("K0"));
        w.fm_Annuler();
    });
    f->Afficher();
    f->x_Select = QStringLiteral("G");
    frmListeVar::setPilote([](frmListeVar& w) {
        capturer(w, QStringLiteral("chooser_groups_G"));
        w.fm_Annuler();
    });
    f->Afficher();
    // An empty callback clears the pilot, so no later showing of this window runs a lambda that
    // captured this test.
    frmListeVar::setPilote({});
    frmListeVar::decharger();
    g_Cat = nullptr;
    g_Doc = nullptr;
}

TEST(Captures, ConditionEditors)
{
    ASSERT_FALSE(capture::dossier().isEmpty()) << "BRIVALIN_CAPTURES names no folder";
    auto cat = catalogueExemple();
    ClaDoc doc;
    g_Cat = cat.get();
    g_Doc = &doc;
    // The frame key, field label and copy title set here are what the final check expects to see
    // in brackets in the editors' titles.
    ClaCadre cadre;
    cadre.setKey(QStringLiteral("Cadre 4"));
    ClaChamp champ;
    champ.setLabel(QStringLiteral("Nom du client"));
    g_Champ_Courant = &champ;
    ClaExemp ex;
    ex.setTitle(QStringLiteral("Exemplaire client"));
    g_Exemp_Courant = &ex;
    ColConds conds;
    for (const char* t : {"Client export", "Total élevé", "Remise"})
        conds.Add()->setTitle(QString::fromUtf8(t));
    MSHFlexGrid grille;
    // The grid is sized with 2 and the number of conditions. Rows are filled from 1, each with the
    // condition's key and with its title in column 2.
    fc_Grille_Initialiser(grille, 2, int16_t(conds.Count()));
    int16_t r = 1;
    for (const auto& c : conds) {
        fc_Grille_Ecrire_cle(grille, r, c->Key());
        fc_Grille_Ecrire_texte(grille, r, 2, c->Title());
        ++r;
    }
    // Points at a local grid, so it is cleared before the test returns.
    g_Grille_Conds = &grille;
    // The condition being edited: operand FAC_TOTAL, type "N", operator 4 and value "1000". Every
    // action of set 1 is turned on, so each editor shows filled-in fields.
    ClaCond cond;
    cond.setKey(QStringLiteral("Cond 9"));
    cond.setTitle(QStringLiteral("Total élevé"));
    cond.setExp1(QStringLiteral("FAC_TOTAL"));
    cond.setDataType(QStringLiteral("N"));
    cond.setOpe(4);
    cond.setExp2(QStringLiteral("1000"));
    cond.setActBefore(1, true);
    cond.setTextBefore(1, QStringLiteral("*** "));
    cond.setActFont(1, true);
    cond.setFontName(1, QStringLiteral("Arial"));
    cond.setFontSize(1, 10);
    cond.setFontBold(1, -1);
    cond.setForeColor(1, 0x0000C0);
    cond.setActColor(1, true);
    cond.setBackColor(1, 0xC0FFFF);
    // The next key is taken from an entry of conds, so it is a key that exists in the grid built
    // above.
    cond.setNextKey(1, conds.Item(3)->Key());
    cond.setActOutLine(1, true);
    cond.setOutLineStyle(1, 1);
    cond.setActStyle(1, true);
    cond.setPositionX(1, 1134);
    cond.setPositionY(1, 567);
    cond.setActAfter(1, true);
    cond.setTextAfter(1, QStringLiteral("/srv/images/logo_export.png"));
    cond.setActQty(1, true);
    cond.setQuantity(1, 2);
    g_Cond_Courante = &cond;
    QStringList titres;
    // Records each editor's title in showing order and photographs the editor under its
    // objectName. The file names therefore come from the editors themselves.
    frmCondCommun::setPilote([&titres](frmCondCommun& e) {
        titres << e.windowTitle();
        capturer(e, e.objectName());
    });
    {
        // Each editor lives in its own block, so it is destroyed before the next one is built.
        frmCondChamp e;
        e.x_Conds = &conds;
        e.Afficher();
    }
    {
        frmCondImage e;
        e.x_Conds = &conds;
        e.Afficher();
    }
    {
        frmCondCadre e;
        e.x_Cadre = &cadre;
        e.Afficher();
    }
    {
        // The copy editor gets its own condition with only a quantity action. g_Cond_Courante then
        // points at this block-local object, which is why it is set to null below.
        ClaCond copie;
        copie.setTitle(QStringLiteral("Copie export"));
        copie.setActQty(1, true);
        copie.setQuantity(1, 2);
        g_Cond_Courante = &copie;
        frmCondExemp e;
        e.x_Conds = &conds;
        e.Afficher();
    }
    frmCondCommun::setPilote({});
    // All four titles joined with '|' in the order shown. This also proves each Afficher ran the
    // pilot exactly once.
    EXPECT_EQ(titres.join(QLatin1Char('|')).toStdString(),
              "Condition du champ [Nom du client]|Condition de l'image [Nom du client]"
              "|Condition du cadre [Cadre 4]|Condition de l'exemplaire [Exemplaire client]");
    // Clears every global set above, so none points at a local of this test once it returns.
    g_Cond_Courante = nullptr;
    g_Grille_Conds = nullptr;
    g_Champ_Courant = nullptr;
    g_Exemp_Courant = nullptr;
    g_Cat = nullptr;
    g_Doc = nullptr;
}

} // namespace
