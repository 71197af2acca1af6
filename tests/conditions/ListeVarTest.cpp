// The variable chooser and browser: what each mode lets the user choose and
// the refusals, the group list, the search with its history, the list's
// sort and counts, the loop toggle, and the printed tree and extract.

#include "conditions/frmListeVar.h"
#include "edition/ModImpression.h"
#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "platform/print/PrinterDialog.h"
#include "platform/print/VSPrinter.h"
#include "rules/ClaCat.h"
#include "services/global.h"
#include "tests/common/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Tests the variable chooser window through a gtest fixture that builds a small catalogue and an
// empty document, points g_Cat and g_Doc at them, clears the global search history and reloads the
// window, so each test starts from the load values. Each test sets the mode fields, installs a
// driver with setPilote that acts on the window when Afficher shows it, then reads g_Retour_Cle
// and the message boxes that MsgBoxRecorder captured. The three constants are the refusal prompts,
// so matching a box against one of them shows which rule refused a key.
const QString kVLX = QStringLiteral("Cette variable ne peut pas être sélectionnée");
const QString kVX = QStringLiteral("Cette variable ne peut être insérée que dans un seul cadre : \r\n"
                                   "Le cadre associé au groupe multi-lignes auquel elle appartient");
const QString kVTX = QStringLiteral("Cette variable ne peut pas être sélectionnée :\r\n"
                                    "Son type de donnée est différent de la première variable de la condition.");

// VENTES > CLIENT (A), MONTANT (N), COPIE (copy variable);
// LIGNES (group) > ARTICLE, SOUS (folder) > PRIX (N); AUTRES (group) > REF.
std::unique_ptr<ClaCat> catalogue()
{
    // The var lambda adds a leaf with flags true,false and data type "A" unless told otherwise.
    // Folders are added with false,false. LIGNES and AUTRES are added with the last flag true, and
    // the tests treat them as multi-line groups.
    auto cat = std::make_unique<ClaCat>();
    cat->setTitle(QStringLiteral("Ventes"));
    ColVariables& v = cat->Variables();
    auto var = [&](const char* parent, const char* key, const char* title, const char* type = "A") {
        ClaVariable* e = v.Add(QString::fromLatin1(parent), QString::fromLatin1(key), true, false);
        e->setTitle(QString::fromUtf8(title));
        e->setDataType(QString::fromLatin1(type));
        // Returning the entry lets a caller chain a setter, as COPIE does with setIsExemp.
        return e;
    };
    v.Add(QString(), QStringLiteral("VENTES"), false, false)->setTitle(QStringLiteral("Ventes"));
    var("VENTES", "CLIENT", "Client");
    var("VENTES", "MONTANT", "Montant", "N");
    var("VENTES", "COPIE", "Copie")->setIsExemp(true);
    v.Add(QString(), QStringLiteral("LIGNES"), false, true)->setTitle(QStringLiteral("Lignes"));
    var("LIGNES", "ARTICLE", "Article");
    // SOUS is a folder inside the LIGNES group, so PRIX is reached through a nested level and
    // still belongs to LIGNES.
    v.Add(QStringLiteral("LIGNES"), QStringLiteral("SOUS"), false, false)->setTitle(QStringLiteral("Détail"));
    var("SOUS", "PRIX", "Prix", "N");
    // A second child in SOUS lets the tests check sorting below the first level: "Code article"
    // must come before "Prix".
    var("SOUS", "CODEART", "Code article");
    v.Add(QString(), QStringLiteral("AUTRES"), false, true)->setTitle(QStringLiteral("Autres"));
    var("AUTRES", "REF", "Référence");
    return cat;
}

class ListeVar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cat = catalogue();
        doc = std::make_unique<ClaDoc>();
        // The globals point into fixture-owned objects, and TearDown sets them back to null so no
        // later code reads a freed catalogue.
        g_Cat = cat.get();
        g_Doc = doc.get();
        // The history is global and would otherwise carry over between tests.
        // SearchHistoryCountsAndSort checks its exact slots.
        for (auto& h : g_Historique_Recherche)
            h.clear();
        // Unloading first makes charger build a fresh window, so fields set by an earlier test do
        // not leak into this one.
        frmListeVar::decharger();
        f = frmListeVar::charger();
        // Nobody chooses unless a test says so: the window is shown and left
        // as it is, with or without a display.
        frmListeVar::setPilote([](frmListeVar&) { g_Retour_Cle.clear(); });
    }
    void TearDown() override
    {
        // The driver is cleared before unloading, so the lambda and anything it captured is not
        // run again.
        frmListeVar::setPilote({});
        frmListeVar::decharger();
        g_Cat = nullptr;
        g_Doc = nullptr;
    }
    // Condition modes are given "?" as the data type when no first operand constrains them. Mode
    // "V" leaves it empty.
    void mode(const QString& m, const QString& rowGroup = QString(), const QString& dataType = QString())
    {
        f->x_Select = m;
        f->x_RowGroup = rowGroup;
        f->x_DataType = dataType;
    }
    // Shows the window and selects key; returns g_Retour_Cle, the boxes in `boxes`.
    QString choisir(const QString& key)
    {
        // The recorder lives only for this call, so boxes holds just the prompts raised while
        // choosing key.
        testsupport::MsgBoxRecorder rec;
        frmListeVar::setPilote([&](frmListeVar& w) {
            QTreeWidgetItem* n = w.noeud(key);
            // In the void lambda an ASSERT failure only leaves the lambda, so a missing node fails
            // the test without selecting anything.
            ASSERT_NE(n, nullptr) << qPrintable(key);
            w.tvw_Arbo->setCurrentItem(n);
            w.fm_Choisir();
        });
        f->Afficher();
        boxes.clear();
        for (const auto& b : rec.boxes)
            boxes << b.prompt;
        return g_Retour_Cle;
    }
    // Collects column 0 of each top-level row of the list view, which is where the bracketed codes
    // appear.
    QStringList lignes() const
    {
        QStringList out;
        for (int i = 0; i < f->lvw_Liste->topLevelItemCount(); ++i)
            out << f->lvw_Liste->topLevelItem(i)->text(0);
        return out;
    }

    std::unique_ptr<ClaCat> cat;
    std::unique_ptr<ClaDoc> doc;
    frmListeVar* f = nullptr;
    QStringList boxes;
};

TEST_F(ListeVar, StandardVariablesByMode)
{
    // accepted lists the standard keys that mode may return. Every other standard key must be
    // refused with exactly one kVLX box.
    struct Case { const char* mode; QStringList accepted; };
    const QStringList all = {"Libre", "Date", "NumPage", "DernierePage", "Exemplaire", "Imprimante", "Image", "Calcul", "Concatenation"};
    const QList<Case> cases = {
        {"V", all},
        {"LV", all},
        {"VC", {"Date", "NumPage", "DernierePage", "Imprimante"}},
        {"VD", {"Date", "NumPage", "DernierePage", "Exemplaire", "Imprimante"}},
        {"VE", {}},
    };
    for (const Case& c : cases) {
        for (const QString& key : all) {
            mode(QString::fromLatin1(c.mode), QString(), QStringLiteral("?"));
            const QString got = choisir(key);
            if (c.accepted.contains(key)) {
                EXPECT_EQ(got, key) << c.mode << " " << qPrintable(key);
                EXPECT_TRUE(boxes.isEmpty());
            } else {
                EXPECT_EQ(got, QString()) << c.mode << " " << qPrintable(key);
                EXPECT_EQ(boxes, QStringList{kVLX}) << c.mode << " " << qPrintable(key);
            }
        }
    }
    mode(QStringLiteral("V"));
    f->Afficher();
    // The standard entries do not all share one icon key: Libre shows "SV" and Date shows "VB".
    EXPECT_EQ(frmListeVar::Image(f->noeud(QStringLiteral("Libre"))), QStringLiteral("SV"));
    EXPECT_EQ(frmListeVar::Image(f->noeud(QStringLiteral("Date"))), QStringLiteral("VB"));
}

TEST_F(ListeVar, GroupsRowGroupsAndTypes)
{
    struct Case { const char* mode; const char* rowGroup; const char* type; const char* key; QString box; };
    // An empty box means the key must come back unchanged. Otherwise g_Retour_Cle must be empty
    // and the only box must be that prompt.
    const QList<Case> cases = {
        // A row frame of LIGNES: its group and plain variables, not another group.
        {"V", "LIGNES", "", "ARTICLE", {}},
        {"V", "LIGNES", "", "PRIX", {}},
        {"V", "LIGNES", "", "CLIENT", {}},
        {"V", "LIGNES", "", "REF", kVX},
        // No frame bound to a group yet: grouped variables can be inserted.
        {"V", "", "", "REF", {}},
        // Condition operands outside a row frame: no grouped variable.
        {"VC", "", "?", "ARTICLE", kVX},
        {"VD", "", "?", "PRIX", kVX},
        {"VC", "LIGNES", "?", "PRIX", {}},
        // Second operand: the type of the first.
        {"VC", "", "N", "CLIENT", kVTX},
        {"VC", "", "N", "MONTANT", {}},
        {"VD", "", "?", "CLIENT", {}},
        // Copies: copy variables only.
        {"VE", "", "?", "COPIE", {}},
        {"VE", "", "?", "CLIENT", kVLX},
        {"V", "", "", "COPIE", kVLX},
    };
    for (const Case& c : cases) {
        mode(QString::fromLatin1(c.mode), QString::fromLatin1(c.rowGroup), QString::fromLatin1(c.type));
        const QString got = choisir(QString::fromLatin1(c.key));
        const QString where = QStringLiteral("%1/%2/%3/%4").arg(c.mode, c.rowGroup, c.type, c.key);
        if (c.box.isEmpty()) {
            EXPECT_EQ(got, QString::fromLatin1(c.key)) << qPrintable(where);
        } else {
            EXPECT_EQ(got, QString()) << qPrintable(where);
            EXPECT_EQ(boxes, QStringList{c.box}) << qPrintable(where);
        }
    }
    // Once a frame is the matrix of AUTRES its variables are refused outside it.
    ClaCadre* m = doc->Cadres().Add(1, QString());
    m->setRowGroup(QStringLiteral("AUTRES"));
    m->setRowNum(1);
    mode(QStringLiteral("V"));
    EXPECT_EQ(choisir(QStringLiteral("REF")), QString());
    EXPECT_EQ(boxes, QStringList{kVX});
    // The icon key of a group reflects its binding: the bound AUTRES shows "BFG" and the free
    // LIGNES shows "BFR".
    EXPECT_EQ(frmListeVar::Image(f->noeud(QStringLiteral("AUTRES"))), QStringLiteral("BFG"));
    EXPECT_EQ(frmListeVar::Image(f->noeud(QStringLiteral("LIGNES"))), QStringLiteral("BFR"));
    EXPECT_EQ(frmListeVar::Image(f->noeud(QStringLiteral("SOUS"))), QStringLiteral("BFO"));
    EXPECT_EQ(frmListeVar::Image(f->noeud(QStringLiteral("VENTES"))), QStringLiteral("BFJ"));
    // A folder chooses nothing and says nothing.
    EXPECT_EQ(choisir(QStringLiteral("VENTES")), QString());
    EXPECT_TRUE(boxes.isEmpty());

    // The group list: AUTRES is bound, LIGNES is free.
    mode(QStringLiteral("G"));
    EXPECT_EQ(choisir(QStringLiteral("LIGNES")), QStringLiteral("LIGNES"));
    // Only LIGNES is listed at the top, with the group suffix that this mode uses.
    EXPECT_EQ(f->tvw_Arbo->topLevelItem(0)->text(0), QStringLiteral("Lignes (Variables Multi-Lignes)"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Liste des groupes de variables Multi-Lignes"));
    EXPECT_FALSE(f->bouton(QStringLiteral("Imprimer"))->isVisible());
    EXPECT_EQ(choisir(QStringLiteral("AUTRES")), QString());
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Ce groupe de variables multi-lignes est déjà associé à un autre cadre")});
}

TEST_F(ListeVar, ACatalogueWithoutGroupShowsTheMessageAndHides)
{
    // An empty catalogue has no group, so Afficher gives up before showing the window. The driver
    // never runs and only the titled message box appears.
    ClaCat vide;
    g_Cat = &vide;
    mode(QStringLiteral("G"));
    testsupport::MsgBoxRecorder rec;
    bool shown = false;
    frmListeVar::setPilote([&](frmListeVar&) { shown = true; });
    f->Afficher();
    EXPECT_FALSE(shown);
    EXPECT_EQ(g_Retour_Cle, QString());
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes[0].prompt, QStringLiteral("Il n'y a pas de groupe de variables multi-lignes dans ce catalogue"));
    EXPECT_EQ(rec.boxes[0].title, QStringLiteral("Choix d'un groupe de variables multi-lignes"));
}

TEST_F(ListeVar, TreeTextsSortingAndExpansionKeptOnTheCatalogue)
{
    // "LV" is browse-only: the cancel button reads "Fermer" once the & accelerator mark is
    // removed, and the select button is hidden.
    mode(QStringLiteral("LV"));
    f->Afficher();
    EXPECT_EQ(f->Btn_Annuler->text().remove(QLatin1Char('&')), QStringLiteral("Fermer"));
    EXPECT_FALSE(f->btn_Select->isVisibleTo(f));
    // Root level in catalogue order, children sorted by text.
    QTreeWidgetItem* ventes = f->tvw_Arbo->topLevelItem(1);
    ASSERT_EQ(frmListeVar::Cle(ventes), QStringLiteral("VENTES"));
    EXPECT_EQ(frmListeVar::Cle(f->tvw_Arbo->topLevelItem(0)), QStringLiteral("$"));
    EXPECT_EQ(ventes->child(0)->text(0), QStringLiteral("Client"));
    EXPECT_EQ(ventes->child(1)->text(0), QStringLiteral("Copie"));
    EXPECT_EQ(f->noeud(QStringLiteral("LIGNES"))->text(0), QStringLiteral("Lignes (Groupe variables multi-lignes)"));
    QTreeWidgetItem* sous = f->noeud(QStringLiteral("SOUS"));
    ASSERT_EQ(sous->childCount(), 2);
    EXPECT_EQ(sous->child(0)->text(0), QStringLiteral("Code article")) << "deeper levels are sorted too";
    ventes->setExpanded(true);
    // Expanding a tree node writes -1 into the catalogue entry's Expanded, and this survives the
    // tree being rebuilt.
    EXPECT_EQ(cat->Variables().Item(QStringLiteral("VENTES"))->Expanded(), -1);

    // The key modes change the labels. K1 shows the title, two spaces, then the bracketed code. K2
    // puts the code first. K3 shows only the code and sorts by it: CLIENT, COPIE, MONTANT.
    f->fm_Choisir_cles(QStringLiteral("K1"));
    EXPECT_EQ(f->noeud(QStringLiteral("CLIENT"))->text(0), QStringLiteral("Client  [CLIENT]"));
    EXPECT_TRUE(f->noeud(QStringLiteral("VENTES"))->isExpanded()) << "the rebuilt tree opens it again";
    f->fm_Choisir_cles(QStringLiteral("K2"));
    EXPECT_EQ(f->noeud(QStringLiteral("CLIENT"))->text(0), QStringLiteral("[CLIENT] Client"));
    f->fm_Choisir_cles(QStringLiteral("K3"));
    QTreeWidgetItem* v = f->noeud(QStringLiteral("VENTES"));
    EXPECT_EQ(v->child(0)->text(0), QStringLiteral("[CLIENT]"));
    EXPECT_EQ(v->child(1)->text(0), QStringLiteral("[COPIE]"));
    EXPECT_EQ(v->child(2)->text(0), QStringLiteral("[MONTANT]"));
}

TEST_F(ListeVar, SearchHistoryCountsAndSort)
{
    mode(QStringLiteral("VC"), QString(), QStringLiteral("?"));
    f->Afficher();
    // x_Vue_liste selects the flat list. fm_Basculer_vue applies it and disables the key-mode menu
    // while the list is shown.
    f->x_Vue_liste = 1;
    f->fm_Basculer_vue();
    EXPECT_FALSE(f->menuCles()->parentWidget()->isEnabled());
    // Lower-case code of a standard variable; Exemplaire is refused in "VC".
    f->cbo_Recherche->setEditText(QStringLiteral("date"));
    f->fm_Rechercher();
    EXPECT_EQ(lignes(), QStringList{QStringLiteral("[Date]")});
    EXPECT_EQ(f->lbl_Statut->text(), QStringLiteral("1 variable trouvée."));
    f->cbo_Recherche->setEditText(QStringLiteral("exemplaire"));
    f->fm_Rechercher();
    EXPECT_EQ(f->lbl_Statut->text(), QStringLiteral("Aucune variable trouvée."));
    // Checking chk_AffSelect lifts the choosability filter, so the refused Exemplaire is listed.
    f->chk_AffSelect->setChecked(true);
    f->fm_Remplir_liste_variables();
    EXPECT_EQ(lignes(), QStringList{QStringLiteral("[Exemplaire]")});
    f->chk_AffSelect->setChecked(false);
    f->cbo_Recherche->setEditText(QStringLiteral("page"));
    f->fm_Rechercher();
    // "page" matches both NumPage and DernierePage, so the status line uses the plural form.
    EXPECT_EQ(f->lbl_Statut->text(), QStringLiteral("2 variables trouvées."));

    // History: no duplicates, most recent first, case counts, ten at most.
    f->cbo_Recherche->setEditText(QStringLiteral("date"));
    f->fm_Rechercher();
    f->cbo_Recherche->setEditText(QStringLiteral("Date"));
    f->fm_Rechercher();
    EXPECT_EQ(g_Historique_Recherche[0], QStringLiteral("Date"));
    EXPECT_EQ(g_Historique_Recherche[1], QStringLiteral("date"));
    EXPECT_EQ(g_Historique_Recherche[2], QStringLiteral("page"));
    EXPECT_EQ(g_Historique_Recherche[3], QStringLiteral("exemplaire"));
    EXPECT_EQ(g_Historique_Recherche[4], QString());
    // Ten new searches push out the four older entries: s9 is in slot 0, s0 in slot 9, and the
    // combo holds exactly 10 items.
    for (int i = 0; i < 10; ++i) {
        f->cbo_Recherche->setEditText(QStringLiteral("s%1").arg(i));
        f->fm_Rechercher();
    }
    EXPECT_EQ(g_Historique_Recherche[0], QStringLiteral("s9"));
    EXPECT_EQ(g_Historique_Recherche[9], QStringLiteral("s0"));
    EXPECT_EQ(f->cbo_Recherche->count(), 10);

    // An empty search records nothing and lists every choosable variable.
    f->fm_Nouvelle_recherche();
    EXPECT_EQ(f->cbo_Recherche->currentText(), QString());
    EXPECT_EQ(g_Historique_Recherche[0], QStringLiteral("s9"));
    EXPECT_EQ(f->lbl_Statut->text(), QStringLiteral("6 variables trouvées."));   // 4 standard, CLIENT, MONTANT
    // Sorted by name ascending at load; a click on "Nom" reverses, "Code" sorts ascending then descending.
    EXPECT_EQ(lignes().first(), QStringLiteral("[CLIENT]"));
    // fm_Trier(1) reverses the name sort loaded ascending, and x_Tri_ordre becomes 1. fm_Trier(0)
    // then sorts by code ascending, and a second call reverses it, which puts NumPage first among
    // the six codes.
    f->fm_Trier(1);
    EXPECT_EQ(lignes().first(), QStringLiteral("[DernierePage]"));
    EXPECT_EQ(f->x_Tri_ordre, 1);
    f->fm_Trier(0);
    EXPECT_EQ(lignes().first(), QStringLiteral("[CLIENT]"));
    f->fm_Trier(0);
    EXPECT_EQ(lignes().first(), QStringLiteral("[NumPage]"));

    // In "K3" only the code can match: a title word finds nothing.
    f->x_Vue_liste = 0;
    f->fm_Basculer_vue();
    f->fm_Choisir_cles(QStringLiteral("K3"));
    f->cbo_Recherche->setEditText(QStringLiteral("Montant"));
    f->fm_Remplir_liste_variables();
    EXPECT_EQ(lignes(), QStringList{QStringLiteral("[MONTANT]")});
    f->cbo_Recherche->setEditText(QStringLiteral("édition"));
    f->fm_Remplir_liste_variables();
    EXPECT_TRUE(lignes().isEmpty());
}

TEST_F(ListeVar, ARowClickThenSelectChoosesThatVariable)
{
    mode(QStringLiteral("V"));
    // The driver clicks the PRIX row in the list and then selects. Afterwards the tree has
    // expanded SOUS to reveal the chosen variable.
    frmListeVar::setPilote([](frmListeVar& w) {
        w.x_Vue_liste = 1;
        w.fm_Basculer_vue();
        w.fm_Clic_ligne(QStringLiteral("PRIX"));
        w.fm_Choisir();
    });
    f->Afficher();
    EXPECT_EQ(g_Retour_Cle, QStringLiteral("PRIX"));
    EXPECT_TRUE(f->noeud(QStringLiteral("SOUS"))->isExpanded());
}

// Entrée in the tree or the list chooses as "Sélectionner" does: the entry
// when it may be chosen, the refusal's box when not, and nothing where
// "Sélectionner" is hidden (browsing).
TEST_F(ListeVar, EnterChoosesAsSelectDoes)
{
    // liste picks the list or the tree as the view receiving Return. reste is whether the window
    // is still visible after the key.
    struct Cas { const char* nom; const char* mode; bool liste; const char* cle; QString retour; QString boite; bool reste; };
    const Cas cas[] = {
        {"tree", "V", false, "CLIENT", QStringLiteral("CLIENT"), QString(), false},
        {"list", "V", true, "PRIX", QStringLiteral("PRIX"), QString(), false},
        {"refused", "V", false, "COPIE", QString(), kVLX, true},
        {"folder", "V", false, "VENTES", QString(), QString(), true},
        {"browsing", "LV", false, "CLIENT", QString(), QString(), true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        mode(QString::fromLatin1(c.mode));
        bool reste = false;
        testsupport::MsgBoxRecorder rec;
        frmListeVar::setPilote([&](frmListeVar& w) {
            w.x_Vue_liste = c.liste ? 1 : 0;
            w.fm_Basculer_vue();
            QTreeWidget* vue = c.liste ? w.lvw_Liste : w.tvw_Arbo;
            QTreeWidgetItem* it = nullptr;
            if (c.liste) {
                // List rows have no noeud lookup, so the row is found by comparing each row's Cle
                // with the wanted key.
                for (int i = 0; i < vue->topLevelItemCount(); ++i)
                    if (frmListeVar::Cle(vue->topLevelItem(i)) == QLatin1String(c.cle))
                        it = vue->topLevelItem(i);
            } else {
                it = w.noeud(QString::fromLatin1(c.cle));
            }
            ASSERT_NE(it, nullptr);
            vue->setCurrentItem(it);
            // The window is activated and the view focused so the key event goes where a real
            // Return would. The focus ASSERT stops a case that would otherwise test nothing.
            QApplication::setActiveWindow(&w);
            vue->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(vue->hasFocus());
            QKeyEvent entree(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(vue, &entree);
            // A visible window means Return did not choose. Cancelling it ends the case with
            // nothing returned.
            reste = w.isVisible();
            if (reste)
                w.fm_Annuler();
        });
        f->Afficher();
        EXPECT_EQ(g_Retour_Cle, c.retour);
        EXPECT_EQ(reste, c.reste);
        QStringList vues;
        for (const auto& b : rec.boxes)
            vues << b.prompt;
        EXPECT_EQ(vues, c.boite.isEmpty() ? QStringList() : QStringList{c.boite});
    }
    frmListeVar::setPilote({});
}

TEST_F(ListeVar, LoopToggleAndCancel)
{
    mode(QStringLiteral("V"));
    frmListeVar::setPilote([](frmListeVar& w) {
        // Both check boxes are copied into x_Boucler and x_Avec_Libelle when a variable is chosen.
        w.bouton(QStringLiteral("Boucler"))->setChecked(true);
        w.bouton(QStringLiteral("Libelle"))->setChecked(true);
        w.tvw_Arbo->setCurrentItem(w.noeud(QStringLiteral("CLIENT")));
        w.fm_Choisir();
    });
    f->Afficher();
    EXPECT_TRUE(f->x_Boucler);
    EXPECT_TRUE(f->x_Avec_Libelle);
    // Shown again in the loop: the tree and its selection stay.
    QTreeWidgetItem* avant = f->noeud(QStringLiteral("CLIENT"));
    frmListeVar::setPilote([](frmListeVar& w) { w.fm_Annuler(); });
    f->Afficher();
    EXPECT_EQ(f->noeud(QStringLiteral("CLIENT")), avant);
    EXPECT_EQ(g_Retour_Cle, QString());
    // Cancelling clears x_Boucler, but the Boucler box stays checked.
    EXPECT_FALSE(f->x_Boucler);
    EXPECT_TRUE(f->bouton(QStringLiteral("Boucler"))->isChecked());
    // A condition chooser in between never loops.
    mode(QStringLiteral("VC"), QString(), QStringLiteral("?"));
    f->Afficher();
    EXPECT_FALSE(f->x_Boucler);
    mode(QStringLiteral("V"));
    bool boucle = false;
    // The driver reads x_Boucler as the window is shown. It is true again because the
    // still-checked box is applied on entry in mode "V".
    frmListeVar::setPilote([&](frmListeVar& w) {
        boucle = w.x_Boucler;
        w.fm_Annuler();
    });
    f->Afficher();
    EXPECT_TRUE(boucle) << "the next insertion loops from its first choice";
}

QString pdfText(const QString& pdf)
{
    // Runs pdftotext writing to standard output ("-"). -layout keeps each table row on one line so
    // the \s+ patterns below can span columns. If the tool cannot run, the output is empty and the
    // contains checks fail.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(testsupport::kGarde);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(ListeVar, PrintedTreeAndExtractReadBack)
{
    QTemporaryDir dir(testsupport::tempRoot() + QStringLiteral("/liste-XXXXXX"));
    QString sortie;
    // The handler accepts every print request as PDF and copies the requested page range. It reads
    // sortie by reference, so each print goes to the path set just before it. The previous handler
    // is restored at the end.
    auto old = printerdialog::setHandler([&](const printerdialog::Request& r) {
        printerdialog::Reply rep;
        rep.accepted = true;
        rep.device = QStringLiteral("PDF");
        rep.fromPage = r.fromPage;
        rep.toPage = r.toPage;
        rep.outputFile = sortie;
        return rep;
    });
    mode(QStringLiteral("LV"));
    f->Afficher();
    sortie = dir.path() + QStringLiteral("/arbre.pdf");
    f->fm_Imprimer();
    ASSERT_TRUE(QFile::exists(sortie));
    const QString arbre = pdfText(sortie);
    // The tree print starts with a heading that ends in the catalogue title "Ventes".
    EXPECT_TRUE(arbre.contains(QStringLiteral("Catalogue Brivalin Ventes"))) << qPrintable(arbre);
    for (const char* t : {"Données standard Brivalin", "Lignes (Groupe variables multi-lignes)", "Détail", "Prix", "Référence", "Date édition"})
        EXPECT_TRUE(arbre.contains(QString::fromUtf8(t))) << t << qPrintable(arbre);
    // Client is printed before Montant, following the sorted order of the children.
    EXPECT_LT(arbre.indexOf(QStringLiteral("Client")), arbre.indexOf(QStringLiteral("Montant")));

    // The extract: a four-column table of the listed variables.
    f->x_Vue_liste = 1;
    f->fm_Basculer_vue();
    // "r" keeps REF, PRIX and Libre among others, but drops CLIENT, whose code and title contain
    // no r.
    f->cbo_Recherche->setEditText(QStringLiteral("r"));
    f->fm_Rechercher();
    sortie = dir.path() + QStringLiteral("/extrait.pdf");
    f->fm_Imprimer();
    ASSERT_TRUE(QFile::exists(sortie));
    const QString extrait = pdfText(sortie);
    EXPECT_TRUE(extrait.contains(QStringLiteral("Extrait du catalogue Brivalin Ventes"))) << qPrintable(extrait);
    const QRegularExpression entete(QStringLiteral("Code\\s+Nom\\s+Classement\\s+Group"));
    EXPECT_TRUE(extrait.contains(entete)) << qPrintable(extrait);
    // A printed row holds the code, the title, the folder it is filed under and its group. REF
    // shows "Autres" in both of the last columns, while the standard Libre shows "Aucun" as its
    // group.
    const QRegularExpression ref(QStringLiteral("\\[REF\\]\\s+Référence\\s+Autres\\s+Autres"));
    EXPECT_TRUE(extrait.contains(ref)) << qPrintable(extrait);
    const QRegularExpression libre(QStringLiteral("\\[Libre\\]\\s+Libre \\(sans variable\\)\\s+Données standard Brivalin\\s+Aucun"));
    EXPECT_TRUE(extrait.contains(libre)) << qPrintable(extrait);
    EXPECT_FALSE(extrait.contains(QStringLiteral("[CLIENT]")));

    // An empty list prints nothing and opens no print file.
    f->cbo_Recherche->setEditText(QStringLiteral("zzz"));
    f->fm_Rechercher();
    sortie = dir.path() + QStringLiteral("/vide.pdf");
    f->fm_Imprimer();
    EXPECT_FALSE(QFile::exists(sortie));
    printerdialog::setHandler(std::move(old));
}

} // namespace

namespace {

TEST_F(ListeVar, EscapeHidesAndTheCloseBoxUnloads)
{
    mode(QStringLiteral("V"));
    frmListeVar::setPilote([](frmListeVar& w) {
        w.tvw_Arbo->setCurrentItem(w.noeud(QStringLiteral("CLIENT")));
        // Escape sent to the window hides it without choosing, and the same instance stays loaded.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&w, &esc);
    });
    f->Afficher();
    EXPECT_EQ(g_Retour_Cle, QString());
    EXPECT_EQ(frmListeVar::instance(), f) << "Escape only hides the window";
    // Closing the window through close() unloads it, so instance() becomes null.
    frmListeVar::setPilote([](frmListeVar& w) { w.close(); });
    f->Afficher();
    EXPECT_EQ(g_Retour_Cle, QString());
    EXPECT_EQ(frmListeVar::instance(), nullptr);
    // Any pending deferred deletion is run before loading again, so charger starts from a new
    // object with x_Select "?" and key mode "K0".
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The next use loads it anew with the load values.
    f = frmListeVar::charger();
    EXPECT_EQ(f->x_Select, QStringLiteral("?"));
    EXPECT_EQ(f->x_Mode_cles, QStringLiteral("K0"));
}

} // namespace
