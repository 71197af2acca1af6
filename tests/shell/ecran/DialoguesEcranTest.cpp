// The keyboard in the designer's dialogs on a real display: Entrée where a
// designer expects it. In "Liste des catalogues" (Insertion > Champ...) the
// arrow key selects the first entry and Entrée chooses it, and Entrée with
// nothing selected closes nothing; in a condition editor Entrée in its boxes
// confirms with OK; in "Police" a style typed in the Style box is the one
// chosen.

#include "tests/shell/ecran/EcranSupport.h"
#include "tests/shell/window/WindowSupport.h"

#include "conditions/frmCondChamp.h"
#include "conditions/frmListeVar.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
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
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

class DialoguesEcran : public ecran::TestEcran
{
protected:
    // Runs `ouvrir`, which shows modal dialogs and returns once they are
    // closed. Each time a new dialog is up and has the keyboard, `agir` is
    // told it and gives the xdotool commands to run in it, one after the
    // other. A dialog still open once its keys are done is closed with
    // Escape, so that nothing waits for a user.
    static void auClavier(const std::function<void()>& ouvrir,
                          const std::function<QList<QStringList>(QDialog&)>& agir)
    {
        QPointer<QDialog> courant;
        QList<QStringList> reste;
        std::unique_ptr<QProcess> xdo;
        QTimer guet;
        QObject::connect(&guet, &QTimer::timeout, [&] {
            if (xdo && xdo->state() != QProcess::NotRunning)
                return;
            xdo.reset();
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || !d->isActiveWindow())
                return;
            if (d != courant) {
                courant = d;
                reste = agir(*d);
            }
            if (reste.isEmpty()) {
                // its keys are done and it is still open: closed
                xdo = ecran::xdoEnSuite({"key", "Escape"});
                courant.clear();
                return;
            }
            xdo = ecran::xdoEnSuite(reste.takeFirst());
        });
        guet.start(100);
        ouvrir();
        guet.stop();
        if (xdo)
            ecran::fini(*xdo);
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
    auClavier(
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
    ClaVariable* v = cat.Variables().Add(QString(), QStringLiteral("CLIENT"), true, false);
    v->setTitle(QStringLiteral("Client"));
    v->setDataType(QStringLiteral("A"));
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
    auClavier(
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
        auClavier([&] { confirme = commondialog::chooseFont(police); },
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
