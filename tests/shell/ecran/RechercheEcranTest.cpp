// Rechercher and Remplacer on a real display open holding the selected
// text, selected: a word typed at once takes its place, so that what the
// user types is what is looked for.

#include "tests/shell/ecran/EcranSupport.h"
#include "tests/shell/window/WindowSupport.h"

#include <QLineEdit>
#include <QMessageBox>

namespace {

class RechercheEcran : public ecran::TestEcran
{
};

} // namespace

TEST_F(RechercheEcran, TheBoxOpensWithTheSelectionSelected)
{
    SUR_ECRAN();
    // Each case runs on a fresh document whose one frame holds the same sentence, so the two cases
    // never share text or selection.
    struct Cas {
        const char* nom;
        int mode;                    // 1 Rechercher, 2 Remplacer
        QList<QStringList> touches;  // typed in the box
        const char* texte;           // the frame's text after
        const char* selection;       // the frame's selection after
    };
    // In the expected results, Remplacer changes both "Durand" to "Martin" and leaves nothing
    // selected, while Rechercher leaves the text as it was with the next "Durand" selected.
    const Cas cas[] = {
        {"Remplacer", 2,
         {{"type", "--delay", "40", "Durand"}, {"key", "Tab"}, {"type", "--delay", "40", "Martin"}, {"key", "alt+t"}},
         "Facture Dupont pour Martin et Martin", ""},
        {"Rechercher", 1, {{"type", "--delay", "40", "Durand"}, {"key", "alt+s"}},
         "Facture Dupont pour Durand et Durand", "Durand"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        frmDoc* w = nouveau();
        ASSERT_NE(w, nullptr);
        const int i = ajouterCadre(w, 1, 600, 600, 7000, 2500, QStringLiteral("Facture Dupont pour Durand et Durand"));
        TXTextControl* tx = w->TX_Cadre[i];
        ASSERT_TRUE(ecran::clicEcran(ecran::ecranDe(w, tx, QPointF(400, 8))));
        ASSERT_TRUE(testsupport::attendre([&] { return tx->hasFocus(); }));
        // "Dupont" selected by the keyboard
        ASSERT_TRUE(ecran::touches({"Home", "ctrl+Right", "ctrl+shift+Right"}));
        // The keys reach the frame through the display, so the test waits for them; startsWith
        // allows the selection to carry more after "Dupont", and that exact selection is what the
        // box must hold.
        ASSERT_TRUE(testsupport::attendre([&] { return tx->SelText().startsWith(QStringLiteral("Dupont")); }));
        const QString selection = tx->SelText();
        QString tenu, choisi;
        int boites = 0;
        // The first callable opens the box; each dialog that then shows is passed to the second
        // callable, and the lists it returns are typed into that dialog.
        ecran::auClavier([&] { c.mode == 1 ? w->mnu_Chercher_Click() : w->mnu_Remplacer_Click(); },
                         [&](QDialog& d) -> QList<QStringList> {
                             // Only the first dialog that is not a message box gets keys; any
                             // message box, or any later dialog, is photographed and left
                             // unanswered.
                             if (qobject_cast<QMessageBox*>(&d) || ++boites > 1) {
                                 ecran::photo(QStringLiteral("recherche-%1-%2").arg(QString::fromUtf8(c.nom)).arg(boites));
                                 return {};
                             }
                             auto* quoi = d.findChild<QLineEdit*>();
                             if (!quoi)
                                 return {};
                             // Read before any key is typed, so the checks below see the box as it
                             // opened.
                             tenu = quoi->text();
                             choisi = quoi->selectedText();
                             ecran::photo(QStringLiteral("recherche-") + QString::fromUtf8(c.nom));
                             return c.touches;
                         });
        EXPECT_EQ(tenu, selection);
        EXPECT_EQ(choisi, selection) << "the box's text was not selected";
        EXPECT_EQ(tx->Text(), QString::fromUtf8(c.texte));
        EXPECT_EQ(tx->SelText(), QString::fromUtf8(c.selection));
        w->x_Doc->setLocked(true);
        fermer(w);
    }
}
