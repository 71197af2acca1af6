// The designer by the keyboard alone on a real display: after a menu
// command or a dialog reached with Alt and a letter, the typing goes on in
// the frame where it was; Échap out of a menu leaves no menu armed; Entrée
// after the colour chooser does not open it again; Annuler and Répéter
// follow the frame without the Edition menu being opened, and put the caret
// back where the edit was.

#include "tests/shell/ecran/EcranSupport.h"
#include "tests/shell/window/WindowSupport.h"

#include "platform/richtext/ProgramEditingGuard.h"
#include "rules/ClaCat.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <functional>

namespace {

class ClavierEcran : public ecran::TestEcran
{
protected:
    // A new model with one frame holding `texte`; a click puts the caret at
    // its end, and the frame has the keyboard.
    TXTextControl* cadreAuClavier(frmDoc*& w, const QString& texte = QStringLiteral("Client : "))
    {
        w = nouveau();
        if (!w)
            return nullptr;
        const int f = ajouterCadre(w, 1, 600, 600, 7000, 2500, texte);
        TXTextControl* tx = w->TX_Cadre[f];
        if (!ecran::clicEcran(ecran::ecranDe(w, tx, QPointF(400, 8)))
            || !testsupport::attendre([&] { return tx->hasFocus() && tx->SelStart() == texte.size(); }))
            return nullptr;
        return tx;
    }
    // Types `touches` (xdotool key names); each dialog they bring up is
    // answered, once it has the keyboard, with the next of `reponses` (one
    // key each, Escape once they are used up). Returns the dialogs' titles.
    static QStringList taperAvecDialogues(const QStringList& touches, QStringList reponses = {})
    {
        QStringList titres;
        ecran::auClavier([&] { ecran::touches(touches); },
                         [&](QDialog& d) -> QList<QStringList> {
                             titres << d.windowTitle();
                             ecran::photo(QStringLiteral("clavier-dialogue-%1").arg(titres.size()));
                             if (reponses.isEmpty())
                                 return {};
                             return {{"key", reponses.takeFirst()}};
                         });
        testsupport::attendre([] { return QApplication::activeModalWidget() == nullptr; });
        return titres;
    }
    static std::string ouEstLeClavier()
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w->metaObject()->className() : "nowhere";
    }
};

} // namespace

// Alt+I then L (Insertion > Ligne de tableau) with the caret in a table, a
// command without dialog: the row is there and the letters typed next go
// into the cell where the caret was.
TEST_F(ClavierEcran, TypingGoesOnInTheFrameAfterAMenuCommand)
{
    SUR_ECRAN();
    frmDoc* w = nullptr;
    TXTextControl* tx = cadreAuClavier(w, QString());
    ASSERT_NE(tx, nullptr);
    tx->setProgramEditing(true);
    const int t = tx->TableInsert(2, 2, 0);
    tx->setProgramEditing(false);
    ASSERT_GT(t, 0);
    tx->setSelStart(tx->TableCellStart(t, 1, 1) - 1);
    ASSERT_EQ(tx->TableRowAtInputPos(), 1);
    ASSERT_TRUE(ecran::touches({"alt+i", "l"}));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->TableRows(t) == 3; }));
    ASSERT_TRUE(ecran::taper(QStringLiteral("ab")));
    EXPECT_TRUE(testsupport::attendre([&] { return tx->TableCellText(t, tx->TableRowAtInputPos(), 1) == QLatin1String("ab"); }))
        << "the keyboard is on " << ouEstLeClavier();
    ecran::photo(QStringLiteral("clavier-apres-commande"));
}

// Alt+O then C ("Police") closed with Échap, and Alt+I then T ("Insérer un
// tableau") confirmed with Entrée: each time the typing goes on in the frame.
TEST_F(ClavierEcran, TypingGoesOnInTheFrameAfterAMenuDialog)
{
    SUR_ECRAN();
    frmDoc* w = nullptr;
    TXTextControl* tx = cadreAuClavier(w);
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(taperAvecDialogues({"alt+o", "c"}), QStringList{QStringLiteral("Police")});
    ASSERT_TRUE(ecran::taper(QStringLiteral("ab")));
    EXPECT_TRUE(testsupport::attendre([&] { return tx->Text() == QLatin1String("Client : ab"); }))
        << tx->Text().toStdString() << ", the keyboard is on " << ouEstLeClavier();

    EXPECT_EQ(taperAvecDialogues({"alt+i", "t"}, {"Return"}), QStringList{QStringLiteral("Insérer un tableau")});
    const int t = tx->TableAtInputPos();
    ASSERT_GT(t, 0) << "the caret is in the new table";
    ASSERT_TRUE(ecran::taper(QStringLiteral("cd")));
    EXPECT_TRUE(testsupport::attendre([&] { return tx->TableCellText(t, 1, 1) == QLatin1String("cd"); }))
        << "the keyboard is on " << ouEstLeClavier();
    ecran::photo(QStringLiteral("clavier-apres-dialogue"));
}

// Alt+E then Échap: the menu closes and no menu of the bar stays armed; "oui"
// typed next goes into the frame (it opened Insertion).
TEST_F(ClavierEcran, EscapeOutOfAMenuLeavesNoMenuArmed)
{
    SUR_ECRAN();
    frmDoc* w = nullptr;
    TXTextControl* tx = cadreAuClavier(w);
    ASSERT_NE(tx, nullptr);
    ASSERT_TRUE(ecran::touches({"alt+e"}));
    ASSERT_TRUE(testsupport::attendre([&] { return w->mnu_Edition->isVisible(); }));
    ecran::photo(QStringLiteral("clavier-menu-edition"));
    ASSERT_TRUE(ecran::touches({"Escape"}));
    ASSERT_TRUE(testsupport::attendre([&] { return !w->mnu_Edition->isVisible(); }));
    ASSERT_TRUE(ecran::taper(QStringLiteral("oui")));
    QTest::qWait(300);
    const bool menuOuvert = QApplication::activePopupWidget() != nullptr;
    ecran::photo(QStringLiteral("clavier-apres-echap"));
    ASSERT_TRUE(ecran::fermerMenus());
    EXPECT_FALSE(menuOuvert);
    EXPECT_EQ(w->menuBar()->activeAction(), nullptr);
    EXPECT_TRUE(testsupport::attendre([&] { return tx->Text() == QLatin1String("Client : oui"); }))
        << tx->Text().toStdString() << ", the keyboard is on " << ouEstLeClavier();
}

// Alt+O then O ("C&ouleur de remplissage..."): the colour chooser confirmed
// with Entrée; the next Entrée goes into the frame (a new paragraph) and
// does not open the chooser again.
TEST_F(ClavierEcran, EntreeAfterTheColourChooserGoesToTheFrame)
{
    SUR_ECRAN();
    frmDoc* w = nullptr;
    TXTextControl* tx = cadreAuClavier(w);
    ASSERT_NE(tx, nullptr);
    EXPECT_EQ(taperAvecDialogues({"alt+o", "o"}, {"Return"}).size(), 1);
    const QString avant = tx->Text();
    const QStringList encore = taperAvecDialogues({"Return"});
    EXPECT_TRUE(encore.isEmpty()) << encore.join(QStringLiteral(", ")).toStdString();
    ASSERT_TRUE(ecran::taper(QStringLiteral("ab")));
    EXPECT_TRUE(testsupport::attendre([&] { return tx->Text().endsWith(QLatin1String("ab")) && tx->Text().size() > avant.size() + 2; }))
        << tx->Text().toStdString() << ", the keyboard is on " << ouEstLeClavier();
}

// Typing, Ctrl+Z and Ctrl+Y with the Edition menu opened once before the
// typing and never after: Annuler and Répéter follow each step, with the
// caption of its kind, and Ctrl+Y gives the typing back.
TEST_F(ClavierEcran, UndoAndRedoFollowTheFrameWithoutTheMenu)
{
    SUR_ECRAN();
    frmDoc* w = nullptr;
    TXTextControl* tx = cadreAuClavier(w);
    ASSERT_NE(tx, nullptr);
    ASSERT_TRUE(ecran::ouvrir(w, w->mnu_Edition));
    ASSERT_TRUE(ecran::fermerMenus());
    ASSERT_FALSE(w->mnu_Annuler->isEnabled());
    ASSERT_TRUE(ecran::taper(QStringLiteral("ab")));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->Text() == QLatin1String("Client : ab"); }));
    EXPECT_TRUE(testsupport::attendre([&] { return w->mnu_Annuler->isEnabled(); }));
    EXPECT_EQ(w->mnu_Annuler->text(), QStringLiteral("Annuler la saisie"));
    EXPECT_FALSE(w->mnu_Repeter->isEnabled());
    ASSERT_TRUE(ecran::touches({"ctrl+z"}));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->Text() == QLatin1String("Client : "); }));
    EXPECT_TRUE(testsupport::attendre([&] { return w->mnu_Repeter->isEnabled(); }));
    EXPECT_EQ(w->mnu_Repeter->text(), QStringLiteral("Répéter la saisie"));
    EXPECT_FALSE(w->mnu_Annuler->isEnabled());
    ASSERT_TRUE(ecran::touches({"ctrl+y"}));
    EXPECT_TRUE(testsupport::attendre([&] { return tx->Text() == QLatin1String("Client : ab"); }));
    EXPECT_TRUE(testsupport::attendre([&] { return w->mnu_Annuler->isEnabled() && !w->mnu_Repeter->isEnabled(); }));
}

// Ctrl+Z after an edit the program makes for the user, each reached by the
// keyboard: a field inserted (Alt+I, C), a paste after an Entrée (Ctrl+V),
// a table row deleted (Alt+E, S, L). The frame is back as it was, apart from
// the Entrée, and the next letter lands where the edit was.
TEST_F(ClavierEcran, CtrlZAfterAnEditLeavesTheCaretAtTheEdit)
{
    SUR_ECRAN();
    struct Cas {
        const char* nom;
        bool tableau;
        QStringList avant;     // keys typed before the edit, kept
        QStringList edition;   // the edit's keys
        QString attendu;       // the frame's text once Ctrl+Z and "x" typed
    };
    const Cas cas[] = {
        {"champ", false, {}, {"alt+i", "c"}, QStringLiteral("FACTURE\nLigne deuxx")},
        {"collage", false, {"Return"}, {"ctrl+v"}, QStringLiteral("FACTURE\nLigne deux\nx")},
        {"ligne", true, {}, {"alt+e", "s", "l"}, QStringLiteral("FACTURE\nLigne deux\n\nc11\nc12\nc21\ncx22\nc31\nc32\n")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        frmDoc* w = nouveau();
        ASSERT_NE(w, nullptr);
        w->x_Cat = std::make_unique<ClaCat>();
        ClaVariable* v = w->x_Cat->Variables().Add(QString(), QStringLiteral("Ville"), true, false);
        v->setLabel(QStringLiteral("Ville"));
        v->setTitle(QStringLiteral("Ville"));
        v->setDataType(QStringLiteral("A"));
        w->x_Doc->setCatalogue(QStringLiteral("Ventes"));
        const int f = ajouterCadre(w, 1, 600, 600, 7000, 2500, QStringLiteral("FACTURE\nLigne deux"));
        TXTextControl* tx = w->TX_Cadre[f];
        int t = 0;
        if (c.tableau) {
            ProgramEditingGuard edition(*tx);
            tx->setSelStart(tx->TextLength());
            tx->setSelText(QStringLiteral("\n"));
            t = tx->TableInsert(3, 2, -1);
            for (int r = 1; r <= 3; ++r)
                for (int k = 1; k <= 2; ++k)
                    tx->setTableCellText(t, r, k, QStringLiteral("c%1%2").arg(r).arg(k));
        }
        ASSERT_TRUE(ecran::clicEcran(ecran::ecranDe(w, tx, QPointF(400, 8))));
        ASSERT_TRUE(testsupport::attendre([&] { return tx->hasFocus(); }));
        // the caret at the end of the second line, or in the middle row
        ASSERT_TRUE(ecran::touches({"Down", "End"}));
        if (c.tableau)
            tx->setSelStart(tx->TableCellStart(t, 2, 2));
        ASSERT_TRUE(testsupport::attendre([&] { return tx->SelStart() > 0; }));
        if (!c.avant.isEmpty()) {
            ASSERT_TRUE(ecran::touches(c.avant));
        }
        const QString texteAvant = tx->Text();
        QGuiApplication::clipboard()->setText(QStringLiteral("Collé"));
        // the variable chooser, where the edit opens it, chooses Ville, the
        // last entry of its list, by the keyboard
        ecran::auClavier([&] { ASSERT_TRUE(ecran::touches(c.edition)); },
                         [](QDialog&) -> QList<QStringList> {
                             ecran::photo(QStringLiteral("annuler-choix-variable"));
                             return {{"key", "Tab"}, {"key", "End"}, {"key", "Return"}};
                         });
        ASSERT_TRUE(testsupport::attendre([&] { return tx->Text() != texteAvant; })) << "the edit did nothing";
        ASSERT_TRUE(testsupport::attendre([&] { return tx->hasFocus(); })) << "the keyboard is on " << ouEstLeClavier();
        ASSERT_TRUE(ecran::touches({"ctrl+z"}));
        ASSERT_TRUE(testsupport::attendre([&] { return tx->Text() == texteAvant; }))
            << "Ctrl+Z left " << tx->Text().toStdString();
        ASSERT_TRUE(ecran::taper(QStringLiteral("x")));
        EXPECT_TRUE(testsupport::attendre([&] { return tx->Text() == c.attendu; }))
            << "the letter went elsewhere: " << tx->Text().toStdString();
        ecran::photo(QStringLiteral("annuler-") + QString::fromLatin1(c.nom));
        w->x_Doc->setLocked(true);
        fermer(w);
    }
}

// Alt held from Alt+F through the O: "Ouvrir..." opens, as with Alt
// released before the O; in the main window without a document and in a
// model's window.
TEST_F(ClavierEcran, AltHeldInAnOpenMenuChoosesTheItem)
{
    SUR_ECRAN();
    const QString ouvrir = QStringLiteral("Ouvrir un modèle de document ou un document Brivalin");
    for (const bool document : {false, true}) {
        SCOPED_TRACE(document ? "dans un modèle" : "sans document");
        frmDoc* w = document ? nouveau() : nullptr;
        QWidget* fenetre = main.get();
        ASSERT_TRUE(ecran::attendreClavier(fenetre));
        QStringList titres;
        ecran::auClavier(
            [&] {
                ASSERT_TRUE(ecran::xdo({"keydown", "alt"}));
                ASSERT_TRUE(ecran::touches({"f"}));
                const bool menu = testsupport::attendre([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); });
                ecran::photo(QStringLiteral("clavier-alt-tenu-%1").arg(document ? 1 : 0));
                EXPECT_TRUE(menu) << "Alt+F opened no menu";
                // (one xdotool: the O may open a dialog that runs until answered)
                ASSERT_TRUE(ecran::xdo({"key", "o", "keyup", "alt"}));
            },
            [&](QDialog& d) -> QList<QStringList> {
                titres << d.windowTitle();
                return {};
            });
        ASSERT_TRUE(testsupport::attendre([] { return QApplication::activeModalWidget() == nullptr; }));
        // a menu left open (today "Fichier", on "Nouveau") is closed
        const bool resteOuvert = QApplication::activePopupWidget() != nullptr;
        ASSERT_TRUE(ecran::fermerMenus());
        EXPECT_FALSE(resteOuvert);
        EXPECT_EQ(titres, QStringList{ouvrir});
        if (w)
            fermer(w);
    }

}
