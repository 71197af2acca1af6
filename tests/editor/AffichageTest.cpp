// The commands that show the document otherwise, arrange the windows, copy
// or save leave the text as it was, the caret, the selection and the
// current field where they were, and the keyboard in the frame: what the
// user types next lands at the caret.

#include "EditorSupport.h"

#include "document/ClaCadre.h"
#include "document/ColCadres.h"

#include <QApplication>
#include <QFile>
#include <functional>

using namespace edtest;

namespace {

class Affichage : public Editeur
{
};

} // namespace

// The invoice's frame holding "[Date]", clicked, the caret placed three ways:
// after the label, a selection made backwards over "Numero", inside the label
// [Date]. Each entry of Affichage (its seven options, each zoom), each
// arrangement of Fenêtres, Copier > Texte, Champ and Cadre, and Enregistrer
// with the field colouring off (which colours the fields for the file and
// takes the colouring off again) leaves the frame's text, its caret, its
// selection and its current field as they were, and the frame the keyboard's.
TEST_F(Affichage, CommandsThatDoNotEditLeaveTheCaretWhereItWas)
{
    frmDoc* w = facture();
    ASSERT_NE(w, nullptr);
    main->activateWindow();
    (void)QTest::qWaitForWindowActive(main.get(), testsupport::kGarde);
    const int i = cadreAvec(w, QStringLiteral("[Date]"));
    ASSERT_GT(i, 0);
    TXTextControl* tx = w->TX_Cadre[i];
    presser(w, Qt::LeftButton, Qt::NoModifier, tx->Left() + 150, tx->Top() + 150);
    relacher(w, Qt::LeftButton, Qt::NoModifier, tx->Left() + 150, tx->Top() + 150);
    ASSERT_EQ(w->pic_Espace->scene()->focusItem(), tx);
    const QString texte = tx->Text();
    const int date = int(texte.indexOf(QStringLiteral("[Date]")));
    const int numero = int(texte.indexOf(QStringLiteral("Numero")));
    ASSERT_GT(date, 0);
    ASSERT_GE(numero, 0);

    struct Placement {
        const char* nom;
        TXTextControl::Extremites selection;
    };
    const Placement placements[] = {
        {"après [Date]", {date + 6, date + 6}},
        {"Numero choisi à rebours", {numero + 6, numero}},
        {"dans [Date]", {date + 2, date + 2}},
    };
    struct Commande {
        QString nom;
        std::function<void()> faire;
    };
    QList<Commande> commandes;
    for (QAction* a : {w->mnu_CarControle, w->mnu_Marges, w->mnu_Corps, w->mnu_BordCadres, w->mnu_IdCadres,
                       w->mnu_ColorChamps, w->mnu_Grille})
        commandes.append({QStringLiteral("Affichage > ") + a->text(), [a] { a->trigger(); }});
    for (QAction* a : w->mnu_zoom)
        commandes.append({QStringLiteral("Affichage > Zoom > ") + a->text(), [a] { a->trigger(); }});
    for (QAction* a : {w->mnu_MosaiqueH, w->mnu_MosaiqueV, w->mnu_Cascade, w->mnu_ReorgIcones})
        commandes.append({QStringLiteral("Fenêtres > ") + a->text(), [a] { a->trigger(); }});
    commandes.append({QStringLiteral("Copier > Texte"), [w] { w->mnu_CopTexte_Click(); }});
    commandes.append({QStringLiteral("Copier > Champ"), [w] { w->mnu_CopChamp_Click(); }});
    commandes.append({QStringLiteral("Copier > Cadre"), [w] { w->mnu_CopCadre_Click(); }});
    commandes.append({QStringLiteral("Enregistrer, colorisation ôtée"), [w] {
                          if (w->mnu_ColorChamps->isChecked())
                              w->mnu_ColorChamps->trigger();
                          w->mnu_Sauver_Click();
                      }});

    for (const Placement& p : placements)
        for (const Commande& c : std::as_const(commandes)) {
            SCOPED_TRACE(c.nom.toStdString() + ", " + p.nom);
            tx->setSelExtremites(p.selection);
            const int champ = tx->FieldCurrent();
            c.faire();
            QCoreApplication::processEvents();
            EXPECT_EQ(tx->Text(), texte);
            EXPECT_EQ(tx->SelExtremites().ancre, p.selection.ancre);
            EXPECT_EQ(tx->SelExtremites().curseur, p.selection.curseur);
            EXPECT_EQ(tx->FieldCurrent(), champ);
            EXPECT_EQ(w->pic_Espace->scene()->focusItem(), tx);
        }
    // Typed after the last of them, a letter lands at the caret.
    tx->setSelExtremites({date + 6, date + 6});
    w->mnu_ColorChamps->trigger();
    w->pic_Espace->setFocus();
    QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("k"));
    EXPECT_EQ(tx->Text(), QString(texte).insert(date + 6, QLatin1Char('k')));
}
