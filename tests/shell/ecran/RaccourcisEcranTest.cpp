// The keyboard's own ways on a real display: Shift+F10 and the Menu key open
// the frame's pop-up menu (the right click's) at the caret, where a letter
// chooses an item; a copy's dialog ("Exemplaire de la feuille") opens with
// the keyboard in the copy's name, so the name typed at once is kept; Alt+G
// in the document's properties reaches the left margin.

#include "tests/shell/ecran/EcranSupport.h"
#include "tests/shell/window/WindowSupport.h"

#include "dialogs/frmExemp.h"
#include "dialogs/frmFtDoc.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "platform/ModalDialog.h"
#include "services/global.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>

namespace {

class RaccourcisEcran : public ecran::TestEcran
{
protected:
    // A new model with one frame holding `texte`; a click puts the caret at
    // its end, and the frame has the keyboard.
    TXTextControl* cadreAuClavier(frmDoc*& w, const QString& texte)
    {
        w = nouveau();
        if (!w)
            return nullptr;
        const int f = ajouterCadre(w, 1, 600, 600, 7000, 2500, texte);
        TXTextControl* tx = w->TX_Cadre[f];
        if (!ecran::clicEcran(ecran::ecranDe(w, tx, QPointF(400, 8)))
            || !testsupport::attendre([&] { return tx->hasFocus(); }))
            return nullptr;
        tx->setSelStart(tx->TextLength());
        return tx;
    }
    static std::string ouEstLeClavier()
    {
        QWidget* w = QApplication::focusWidget();
        return w ? w->metaObject()->className() : "nowhere";
    }
};

} // namespace

// Shift+F10, then the Menu key: each opens the frame's pop-up below the
// caret's line; Échap closes it and the letters typed next go on at the
// caret. Shift+F10 then T ("Insérer un &tableau...") and Entrée in its
// dialog: the table is inserted at the caret.
TEST_F(RaccourcisEcran, ShiftF10AndTheMenuKeyOpenTheFramePopupAtTheCaret)
{
    SUR_ECRAN();
    frmDoc* w = nullptr;
    TXTextControl* tx = cadreAuClavier(w, QStringLiteral("Client : "));
    ASSERT_NE(tx, nullptr);
    const QPoint caret = ecran::ecranDe(w, tx, QPointF(0, 0));
    for (const char* touche : {"shift+F10", "Menu"}) {
        SCOPED_TRACE(touche);
        ASSERT_TRUE(ecran::touches({touche}));
        ASSERT_TRUE(testsupport::attendre([&] { return w->pop_Cadre->isVisible(); }))
            << "no pop-up; the keyboard is on " << ouEstLeClavier();
        // below the frame's first line, at the caret's end of the text
        const QRect ici = w->pop_Cadre->geometry();
        EXPECT_GT(ici.top(), caret.y());
        EXPECT_LT(ici.top(), caret.y() + 60);
        EXPECT_GT(ici.left(), caret.x() + 20);
        ecran::photo(QStringLiteral("raccourci-popup-%1").arg(QString::fromLatin1(touche).remove(QLatin1Char('+'))));
        ASSERT_TRUE(ecran::fermerMenus());
        ASSERT_TRUE(ecran::taper(QStringLiteral("a")));
    }
    EXPECT_TRUE(testsupport::attendre([&] { return tx->Text() == QLatin1String("Client : aa"); }))
        << tx->Text().toStdString() << ", the keyboard is on " << ouEstLeClavier();

    // A letter of the pop-up runs its item.
    QStringList titres;
    ecran::auClavier([&] { ecran::touches({"shift+F10", "t"}); },
                     [&](QDialog& d) -> QList<QStringList> {
                         titres << d.windowTitle();
                         return {{"key", "Return"}};
                     });
    EXPECT_EQ(titres, QStringList{QStringLiteral("Insérer un tableau")});
    EXPECT_TRUE(testsupport::attendre([&] { return tx->TableAtInputPos() > 0; }));
}

// "Exemplaire de la feuille" opened on a copy: the name typed as soon as it
// shows replaces the copy's name, and Entrée confirms it.
TEST_F(RaccourcisEcran, TheCopysNameTypedAtOnceIsKept)
{
    SUR_ECRAN();
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    ClaPage* page = w->x_Doc->Pages().Item(1);
    ClaExemp* exemp = page->Exemps().Add(QStringLiteral("Exemp 1"));
    exemp->setTitle(QStringLiteral("Original"));
    exemp->setNbCopy(1);
    g_Doc = w->x_Doc.get();
    g_Page_Courante = page;
    g_Exemp_Courant = exemp;
    QString nom;
    ecran::auClavier([&] {
                         frmExemp d;
                         d.afficherModal();
                     },
                     [&](QDialog& d) -> QList<QStringList> {
                         if (!qobject_cast<frmExemp*>(&d))
                             return {};
                         return {{"type", "--delay", "40", "Double"}, {"key", "Return"}};
                     });
    nom = exemp->Title();
    g_Doc = nullptr;
    g_Page_Courante = nullptr;
    g_Exemp_Courant = nullptr;
    EXPECT_EQ(nom, QStringLiteral("Double")) << "the keyboard is on " << ouEstLeClavier();
}

// File > Propriétés..., then Alt+F ("&Format papier") and Alt+G: the
// keyboard is in the left margin's box, where "2,5" typed goes.
TEST_F(RaccourcisEcran, AltGReachesTheLeftMarginOfTheDocument)
{
    SUR_ECRAN();
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    QString marge, onglet;
    ecran::auClavier([&] { w->mnu_MiseEnPage_Click(); },
                     [&](QDialog& d) -> QList<QStringList> {
                         auto* doc = qobject_cast<frmFtDoc*>(&d);
                         if (!doc)
                             return {};
                         QObject::connect(doc->Onglets, &QTabWidget::currentChanged, doc, [&, doc](int i) {
                             onglet = doc->Onglets->tabText(i);
                         });
                         QObject::connect(doc, &QDialog::finished, doc, [&, doc] {
                             marge = doc->txt_LeftMargin->text();
                         });
                         return {{"key", "--delay", "150", "alt+f", "alt+g", "ctrl+a"},
                                 {"type", "2,5"},
                                 {"key", "Escape"}};
                     });
    EXPECT_EQ(onglet, QStringLiteral("&Format papier"));
    EXPECT_EQ(marge, QStringLiteral("2,5"));
}
