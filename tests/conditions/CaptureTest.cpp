// Pictures of the windows of this folder, written only when
// BRIVALIN_CAPTURES names a folder (run under a real display server).

#include "conditions/frmListeVar.h"
#include "document/ClaDoc.h"
#include "rules/ClaCat.h"
#include "services/global.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Reads the variable on every call; an unset or empty value makes the test below skip, so nothing
// is written outside a real display run.
QString dossierCaptures()
{
    return qEnvironmentVariable("BRIVALIN_CAPTURES");
}

// The picture is saved as nom plus ".png" inside the captures folder, which the test creates
// beforehand with mkpath.
void capturer(QWidget& w, const QString& nom)
{
    // Several passes of processEvents let events posted while earlier ones are handled, such as
    // layout and repaint, run before grab reads the widget.
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    w.grab().save(dossierCaptures() + QLatin1Char('/') + nom + QStringLiteral(".png"));
}

// The catalogue holds four top nodes, two of them groups (LIGNES and TVA), each with typed
// variables: "A" unless given, or "N" and "D".
std::unique_ptr<ClaCat> catalogueExemple()
{
    auto cat = std::make_unique<ClaCat>();
    cat->setTitle(QStringLiteral("Gestion commerciale"));
    ColVariables& v = cat->Variables();
    // node passes false as Add's third argument and var passes true; the group flag is the fourth
    // argument and only LIGNES and TVA set it.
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
    if (dossierCaptures().isEmpty())
        GTEST_SKIP() << "BRIVALIN_CAPTURES not set";
    QDir().mkpath(dossierCaptures());
    auto cat = catalogueExemple();
    ClaDoc doc;
    g_Cat = cat.get();
    g_Doc = &doc;
    // These entries are marked expanded before the chooser is loaded, so the tree captures show
    // them opened.
    cat->Variables().Item(QStringLiteral("CLIENT"))->setExpanded(-1);
    cat->Variables().Item(QStringLiteral("LIGNES"))->setExpanded(-1);
    cat->Variables().Item(QStringLiteral("$"))->setExpanded(-1);
    // One chooser is loaded here and shown three times with a different x_Select each time;
    // decharger at the end releases it.
    frmListeVar* f = frmListeVar::charger();
    f->x_Select = QStringLiteral("V");
    f->x_RowGroup = QString();
    // The pilot drives the window while Afficher shows it; each pilot ends with fm_Annuler so
    // Afficher returns without a choice.
    frmListeVar::setPilote([](frmListeVar& w) {
        w.tvw_Arbo->setCurrentItem(w.noeud(QStringLiteral("CLI_VILLE")));
        capturer(w, QStringLiteral("chooser_tree_V"));
        // The list view is switched on for the search picture and switched back to 0 before
        // cancelling, so the next Afficher starts in the tree view.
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
        // K2 is chosen only for the picture; K0 is set back before cancelling.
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
    // The pilot is cleared and the globals are nulled because cat and doc are destroyed at the end
    // of this scope, and later tests must not reach them.
    frmListeVar::setPilote({});
    frmListeVar::decharger();
    g_Cat = nullptr;
    g_Doc = nullptr;
}

} // namespace
