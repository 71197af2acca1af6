// The keyboard in the designer's dialogs on a real display: Entrée where a
// designer expects it. In "Liste des catalogues" (Insertion > Champ...) the
// arrow key selects the first entry and Entrée chooses it, and Entrée with
// nothing selected closes nothing; in a condition editor Entrée in its boxes
// confirms with OK; in "Police" a style typed in the Style box is the one
// chosen; in a grid of conditions Tab and Shift+Tab come and go and Entrée
// opens the condition under the cursor.

#include "tests/shell/ecran/EcranSupport.h"
#include "tests/shell/window/WindowSupport.h"

#include "conditions/frmCondChamp.h"
#include "conditions/frmListeVar.h"
#include "dialogs/GrilleConditions.h"
#include "dialogs/frmFtChamp.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "platform/CommonDialog.h"
#include "platform/FontDialog.h"
#include "platform/MSHFlexGrid.h"
#include "rules/ClaCat.h"
#include "rules/ClaCond.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"
#include "rules/ColConds.h"
#include "services/ModComHFlexGrid.h"
#include "services/global.h"
#include "shell/frmListeCat.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

class DialoguesEcran : public ecran::TestEcran
{
protected:
    // A catalogue holding the text variable CLIENT, titled "Client".
    static void variableClient(ClaCat& cat)
    {
        ClaVariable* v = cat.Variables().Add(QString(), QStringLiteral("CLIENT"), true, false);
        v->setTitle(QStringLiteral("Client"));
        v->setDataType(QStringLiteral("A"));
    }
};

} // namespace

// Insertion > Champ... in a model without catalogue: "Liste des catalogues"
// comes with the keyboard in its tree. Entrée with nothing selected leaves it
// open; ↓ selects the first catalogue and Entrée chooses it: the model takes
// that catalogue and the variable chooser follows.
TEST_F(DialoguesEcran, TheCatalogueListChoosesWithTheArrowAndEntree)
{
    SUR_ECRAN();
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->x_Doc->Catalogue().isEmpty());
    const int f = ajouterCadre(w, 1, 600, 600, 6000, 1500, QStringLiteral("Client : "));
    TXTextControl* tx = w->TX_Cadre[f];
    ASSERT_TRUE(ecran::clicEcran(ecran::ecranDe(w, tx, QPointF(300, 8))));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->hasFocus(); }));

    QString premier, titre, liste;
    bool selectionVide = false;
    int listes = 0;
    ecran::auClavier(
        [&] {
            ASSERT_TRUE(ecran::ouvrir(w, w->mnu_Insertion));
            ASSERT_TRUE(w->mnu_InsChamp->isEnabled());
            // returns once the dialogs it opens are closed
            ecran::clic(w->mnu_Insertion, w->mnu_Insertion->actionGeometry(w->mnu_InsChamp).center());
        },
        [&](QDialog& d) -> QList<QStringList> {
            if (auto* v = qobject_cast<frmListeVar*>(&d)) {
                liste = v->windowTitle();   // the variable chooser: closed
                return {};
            }
            auto* c = qobject_cast<frmListeCat*>(&d);
            if (!c)
                return {};
            if (++listes > 1)
                return {};
            titre = c->windowTitle();
            premier = frmListeCat::cleDe(c->TreeView1->topLevelItem(0));
            selectionVide = c->TreeView1->selectedItems().isEmpty();
            ecran::photo(QStringLiteral("liste-catalogues"));
            return {{"key", "Return"}, {"key", "Down"}, {"key", "Return"}};
        });
    EXPECT_TRUE(testsupport::attendre([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(listes, 1) << "Entrée with nothing selected closed the list";
    EXPECT_EQ(titre, QStringLiteral("Liste des catalogues"));
    EXPECT_TRUE(selectionVide);
    ASSERT_FALSE(premier.isEmpty());
    EXPECT_EQ(w->x_Doc->Catalogue(), premier);
    EXPECT_FALSE(liste.isEmpty()) << "the variable chooser follows the choice";
}

// A field's condition editor: Entrée in the box of its name confirms the
// condition, as OK does.
TEST_F(DialoguesEcran, EntreeInAConditionEditorConfirmsWithOk)
{
    SUR_ECRAN();
    ClaCat cat;
    variableClient(cat);
    ClaDoc doc;
    ClaChamp champ;
    champ.setLabel(QStringLiteral("Client"));
    MSHFlexGrid grille;
    fc_Grille_Initialiser(grille, 2, 0);
    ColConds conds;
    ClaCond cond;
    cond.setExp1(QStringLiteral("CLIENT"));
    cond.setDataType(QStringLiteral("A"));
    cond.setTypeExp2(0);
    cond.setExp2(QStringLiteral("Dupont"));
    g_Cat = &cat;
    g_Doc = &doc;
    g_Grille_Conds = &grille;
    g_Champ_Courant = &champ;
    g_Cond_Courante = &cond;
    g_Retour_OK = 0;

    QString titre;
    bool focusNom = false;
    int vus = 0;
    ecran::auClavier(
        [&] {
            frmCondChamp e;
            e.x_Conds = &conds;
            e.Afficher(main.get());
        },
        [&](QDialog& d) -> QList<QStringList> {
            auto* e = qobject_cast<frmCondChamp*>(&d);
            if (!e)
                return {};
            if (++vus > 1)
                return {};
            titre = e->windowTitle();
            focusNom = e->txt_Title->hasFocus();
            ecran::photo(QStringLiteral("condition-du-champ"));
            return {{"type", "--delay", "40", "Si Dupont"}, {"key", "Return"}};
        });
    g_Cat = nullptr;
    g_Doc = nullptr;
    g_Grille_Conds = nullptr;
    g_Champ_Courant = nullptr;
    g_Cond_Courante = nullptr;
    EXPECT_EQ(vus, 1);
    EXPECT_EQ(titre, QStringLiteral("Condition du champ [Client]"));
    EXPECT_TRUE(focusNom);
    EXPECT_EQ(g_Retour_OK, -1) << "Entrée did not confirm";
    EXPECT_EQ(cond.Title(), QStringLiteral("Si Dupont"));
}

// "Police": a style typed in the Style box is the one chosen; Entrée then
// confirms.
TEST_F(DialoguesEcran, AStyleTypedInTheFontDialogIsChosen)
{
    SUR_ECRAN();
    struct Cas { const char* tape; bool gras, italique; const char* montre; };
    for (const Cas& c : {Cas{"Gras", true, false, "Gras"}, Cas{"gras i", true, true, "Gras italique"},
                         Cas{"Ital", false, true, "Italique"}}) {
        SCOPED_TRACE(c.tape);
        commondialog::FontChoice police;
        police.name = QStringLiteral("Arial");
        police.size = 10;
        QString titre, montre;
        bool confirme = false;
        int vus = 0;
        ecran::auClavier([&] { confirme = commondialog::chooseFont(police); },
                  [&](QDialog& d) -> QList<QStringList> {
                      auto* f = qobject_cast<commondialog::FontDialog*>(&d);
                      if (!f)
                          return {};
                      if (++vus > 1)
                          return {};
                      titre = f->windowTitle();
                      // what the box shows once the user has left it
                      QObject::connect(f->okButton, &QPushButton::pressed, f, [&montre, f, &c] {
                          montre = f->styleEdit->text();
                          ecran::photo(QStringLiteral("police-style-") + QString::fromUtf8(c.tape).replace(' ', '-'));
                      });
                      const QPoint p = f->styleEdit->mapToGlobal(f->styleEdit->rect().center());
                      return {{"mousemove", QString::number(p.x()), QString::number(p.y())},
                              {"click", "1"},
                              {"key", "ctrl+a"},
                              {"type", "--delay", "40", QString::fromUtf8(c.tape)},
                              {"key", "Tab"},
                              {"key", "Return"}};
                  });
        EXPECT_EQ(vus, 1);
        EXPECT_EQ(titre, QStringLiteral("Police"));
        ASSERT_TRUE(confirme) << "Entrée did not confirm";
        EXPECT_EQ(police.bold, c.gras);
        EXPECT_EQ(police.italic, c.italique);
        EXPECT_EQ(montre, QString::fromUtf8(c.montre));
    }
}

// The conditions tab of a field's dialog: Tab leaves the grid for the next
// control and Shift+Tab comes back to it; Entrée in the grid opens the
// condition under the cursor in its editor, and the field's dialog stays
// open behind it.
TEST_F(DialoguesEcran, TabLeavesTheConditionGridAndEntreeOpensTheCondition)
{
    SUR_ECRAN();
    ClaCat cat;
    variableClient(cat);
    ClaDoc doc;
    doc.NewPage(false);
    doc.setCatalogue(QStringLiteral("Essai"));
    ClaCadre* cadre = doc.Cadres().Add(1, QStringLiteral("Cadre 1"));
    ClaChamp* champ = cadre->Champs.Add(1, QStringLiteral("CLIENT"));
    champ->setLabel(QStringLiteral("Client"));
    champ->setDataType(QStringLiteral("A"));
    for (const char* titre : {"Si Dupont", "Si Durand"}) {
        ClaCond* c = champ->Conds.Add();
        c->setTitle(QString::fromUtf8(titre));
        c->setExp1(QStringLiteral("CLIENT"));
        c->setDataType(QStringLiteral("A"));
    }
    TXTextControl tx(1);
    g_Cat = &cat;
    g_Doc = &doc;
    g_Cadre_Courant = cadre;
    g_Champ_Courant = champ;
    g_TX_Actif = &tx;
    g_Retour_OK = 0;

    // Where the keyboard is, each time it moves, while the field's dialog is up.
    QWidget* grille = nullptr;
    QList<bool> dansLaGrille;
    const QMetaObject::Connection suivi = QObject::connect(
        qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* w) {
            if (grille && w && qobject_cast<frmFtChamp*>(w->window()))
                dansLaGrille << (w == grille || grille->isAncestorOf(w));
        });
    QString editeur, cle;
    int champs = 0;
    ecran::auClavier(
        [&] {
            frmFtChamp d;
            d.x_Onglet_1ere_activation = 3;
            d.afficherModal();
        },
        [&](QDialog& d) -> QList<QStringList> {
            if (auto* e = qobject_cast<frmCondChamp*>(&d)) {
                editeur = e->windowTitle();
                cle = g_Cond_Courante ? g_Cond_Courante->Title() : QString();
                ecran::photo(QStringLiteral("grille-conditions-entree"));
                return {};
            }
            auto* f = qobject_cast<frmFtChamp*>(&d);
            if (!f || ++champs > 1)
                return {};
            MSHFlexGrid* g = f->Grille->Grid_Conds;
            g->setFocus();
            g->setRow(2);
            fc_Grille_Selectionner_ligne(*g);
            grille = g->view();   // the moves from here on
            ecran::photo(QStringLiteral("grille-conditions"));
            return {{"key", "Tab"}, {"key", "shift+Tab"}, {"key", "Return"}};
        });
    QObject::disconnect(suivi);
    g_Cat = nullptr;
    g_Doc = nullptr;
    g_Cadre_Courant = nullptr;
    g_Champ_Courant = nullptr;
    g_TX_Actif = nullptr;
    EXPECT_GE(dansLaGrille.size(), 2);
    EXPECT_EQ(dansLaGrille.value(0, true), false) << "Tab stayed in the grid";
    EXPECT_EQ(dansLaGrille.value(1, false), true) << "Shift+Tab did not come back to the grid";
    EXPECT_EQ(editeur, QStringLiteral("Condition du champ [Client]")) << "Entrée opened no condition";
    EXPECT_EQ(cle, QStringLiteral("Si Durand"));
    EXPECT_EQ(champs, 2) << "the field's dialog is there again once the editor is closed";
    EXPECT_EQ(g_Retour_OK, 0) << "Entrée confirmed the field's dialog";
}

// A field's grid of three conditions by the keyboard alone: Tab brings the
// keyboard into the grid, ↓ ↓ ↑ stop on the second condition, Entrée opens
// that one; Ctrl+Fin then ↑, Page Suivante then ↑ reach it as well.
TEST_F(DialoguesEcran, TheKeyboardWalksTheConditionGridToTheSecondCondition)
{
    SUR_ECRAN();
    struct Cas { const char* nom; QList<QStringList> touches; };
    const Cas cas[] = {
        {"flèches", {{"key", "Down"}, {"key", "Down"}, {"key", "Up"}}},
        {"Ctrl+Fin", {{"key", "ctrl+End"}, {"key", "Up"}}},
        {"Page Suivante", {{"key", "Next"}, {"key", "Up"}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ClaCat cat;
        variableClient(cat);
        ClaDoc doc;
        doc.NewPage(false);
        doc.setCatalogue(QStringLiteral("Essai"));
        ClaCadre* cadre = doc.Cadres().Add(1, QStringLiteral("Cadre 1"));
        ClaChamp* champ = cadre->Champs.Add(1, QStringLiteral("CLIENT"));
        champ->setLabel(QStringLiteral("Client"));
        champ->setDataType(QStringLiteral("A"));
        // the first condition heads the grid, the others follow by title
        for (const char* titre : {"Si Dupont", "Si Martin", "Si Durand"}) {
            ClaCond* cond = champ->Conds.Add();
            cond->setTitle(QString::fromUtf8(titre));
            cond->setExp1(QStringLiteral("CLIENT"));
            cond->setDataType(QStringLiteral("A"));
        }
        TXTextControl tx(1);
        g_Cat = &cat;
        g_Doc = &doc;
        g_Cadre_Courant = cadre;
        g_Champ_Courant = champ;
        g_TX_Actif = &tx;
        g_Retour_OK = 0;

        QString ouverte, deuxieme;
        bool dansLaGrille = false;
        int champs = 0;
        ecran::auClavier(
            [&] {
                frmFtChamp d;
                d.x_Onglet_1ere_activation = 3;
                d.afficherModal();
            },
            [&](QDialog& d) -> QList<QStringList> {
                if (qobject_cast<frmCondChamp*>(&d)) {
                    ouverte = g_Cond_Courante ? g_Cond_Courante->Title() : QString();
                    ecran::photo(QStringLiteral("grille-conditions-clavier-editeur"));
                    return {};
                }
                auto* f = qobject_cast<frmFtChamp*>(&d);
                if (!f)
                    return {};
                if (++champs > 1) {
                    // back from the editor, the grid on the condition opened
                    ecran::photo(QStringLiteral("grille-conditions-clavier"));
                    return {};
                }
                MSHFlexGrid* g = f->Grille->Grid_Conds;
                deuxieme = g->TextMatrix(2, 2);
                // As many Tab as the focus chain holds stops before the grid
                // (a widget that hands its focus on is no stop).
                QList<QStringList> touches;
                QWidget* w = QApplication::focusWidget();
                for (int n = 0; w && w != g->view() && n < 60; ++n) {
                    do
                        w = w->nextInFocusChain();
                    while (w != g->view()
                           && !(w->isVisibleTo(f) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()));
                    touches << QStringList{"key", "Tab"};
                }
                touches += c.touches;
                auto* vue = g->view();
                QObject::connect(qApp, &QApplication::focusChanged, f, [&dansLaGrille, vue](QWidget*, QWidget* now) {
                    if (now == vue)
                        dansLaGrille = true;
                });
                touches << QStringList{"key", "Return"};
                return touches;
            });
        g_Cat = nullptr;
        g_Doc = nullptr;
        g_Cadre_Courant = nullptr;
        g_Champ_Courant = nullptr;
        g_TX_Actif = nullptr;
        EXPECT_TRUE(dansLaGrille) << "Tab did not bring the keyboard into the grid";
        EXPECT_EQ(deuxieme, QStringLiteral("Si Durand"));
        EXPECT_EQ(ouverte, deuxieme) << "Entrée did not open the second condition";
        EXPECT_EQ(g_Retour_OK, 0) << "Entrée confirmed the field's dialog";
    }
}
