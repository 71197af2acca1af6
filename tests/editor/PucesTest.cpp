// Bullets and numbering of a frame's text, set through Format > "Puces et
// numéros...": they stay through a save and a reopening of the model, and
// through a copy and paste of the frame, in its window and in another.

#include "EditorSupport.h"

#include "document/ClaCadre.h"
#include "document/ColCadres.h"
#include "tests/common/ModalScript.h"

#include <QComboBox>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

using namespace edtest;

namespace {

class Puces : public Editeur
{
protected:
    static void activer(frmDoc* w, int i)
    {
        w->pic_Espace->setFocus();
        w->TX_Cadre[i]->setFocus();
        // Offscreen the scene may not pass the focus on at once: the window's
        // notion of its active control is what the commands read.
        emit w->TX_Cadre[i]->GotFocus(i);
    }
    // The characters [start, start + length) of frame i selected, then the
    // bullets and numbering dialog answered with that kind (0 none, 1
    // bullets, 2 numbers) from the Format menu.
    static void listeParMenu(frmDoc* w, int i, int start, int length, int kind)
    {
        activer(w, i);
        w->TX_Cadre[i]->setSelStart(start);
        w->TX_Cadre[i]->setSelLength(length);
        testsupport::ModalScript dialogs;
        dialogs.then([kind](QDialog& d) {
            auto* box = d.findChild<QComboBox*>();
            ASSERT_NE(box, nullptr);
            box->setCurrentIndex(kind);
            d.accept();
        });
        w->mnu_FtPuces_Click();
        EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Puces et numéros")});
    }
    // Each line of a control: "-" outside a list, "•" in bullets, its number
    // text in numbers; lines of one list share its number after a colon.
    static QStringList lignes(TXTextControl* tx)
    {
        QStringList out;
        QList<const QTextList*> listes;
        for (QTextBlock b = tx->document()->begin(); b.isValid(); b = b.next()) {
            const QTextList* l = b.textList();
            if (!l) {
                out << QStringLiteral("-");
                continue;
            }
            if (!listes.contains(l))
                listes << l;
            const bool numeros = l->format().style() == QTextListFormat::ListDecimal;
            out << (numeros ? l->itemText(b) : QStringLiteral("•")) + QStringLiteral(":")
                       + QString::number(listes.indexOf(l) + 1);
        }
        return out;
    }
    // A model with one frame of five lines: the first two in bullets, the
    // fourth and fifth numbered.
    int cadreAvecListes(frmDoc* w)
    {
        const int i = ajouterCadre(w, 1, 500, 700, 4000, 1600, QStringLiteral("Pommes\nPoires\nVoir :\nun\ndeux"));
        listeParMenu(w, i, 3, 6, 1);    // Pommes, Poires
        listeParMenu(w, i, 22, 4, 2);   // un, deux
        return i;
    }
    const QStringList attendu{QStringLiteral("•:1"), QStringLiteral("•:1"), QStringLiteral("-"),
                              QStringLiteral("1.:2"), QStringLiteral("2.:2")};
};

} // namespace

TEST_F(Puces, BulletsAndNumbersFromTheMenuOutliveSavingAndReopening)
{
    frmDoc* w = modele();
    const int i = cadreAvecListes(w);
    ASSERT_EQ(lignes(w->TX_Cadre[i]), attendu);
    EXPECT_TRUE(w->x_Doc->Modified());

    const QString path = g_Racine_Documents + QStringLiteral("/Puces.dbn");
    {
        wintest::DialogScript dlg;
        dlg.choose(path);
        w->mnu_SauverSous_Click();
    }
    ASSERT_TRUE(QFile::exists(path));
    fermer(w);
    frmDoc* r = ouvrir(path);
    ASSERT_NE(r, nullptr);
    TXTextControl* tx = r->TX_Cadre[1];
    EXPECT_EQ(tx->Text(), QStringLiteral("Pommes\nPoires\nVoir :\nun\ndeux"));
    EXPECT_EQ(lignes(tx), attendu);
    tx->setSelStart(0);
    EXPECT_EQ(tx->ListType(), 1);
    tx->setSelStart(22);
    EXPECT_EQ(tx->ListType(), 2);
    EXPECT_FALSE(r->x_Doc->Modified());

    // Bullets taken off the first line, saved again: the next opening shows it plain.
    listeParMenu(r, 1, 0, 0, 0);
    EXPECT_EQ(lignes(tx).first(), QStringLiteral("-"));
    {
        testsupport::MsgBoxRecorder boxes;
        boxes.answer(msgbox::Yes);   // the file is replaced
        wintest::DialogScript dlg;
        dlg.choose(path);
        r->mnu_SauverSous_Click();
    }
    fermer(r);
    frmDoc* again = ouvrir(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(lignes(again->TX_Cadre[1]),
              (QStringList{QStringLiteral("-"), QStringLiteral("•:1"), QStringLiteral("-"), QStringLiteral("1.:2"),
                           QStringLiteral("2.:2")}));
}

TEST_F(Puces, ACopiedFramePastesWithItsBulletsAndNumbers)
{
    frmDoc* a = modele();
    const int i = cadreAvecListes(a);
    activer(a, i);
    a->mnu_CopCadre_Click();
    ASSERT_FALSE(g_Contenu_cadre_copie.isEmpty());

    a->fm_Feuille_active();
    a->mnu_ColCadre_Click();
    ASSERT_EQ(a->x_Doc->Cadres().Count(), 2);
    EXPECT_EQ(lignes(a->TX_Cadre[2]), attendu);

    // in another window, once the source window is gone
    fermer(a);
    frmDoc* b = modele();
    b->fm_Feuille_active();
    b->mnu_ColCadre_Click();
    ASSERT_EQ(b->x_Doc->Cadres().Count(), 1);
    EXPECT_EQ(b->TX_Cadre[1]->Text(), QStringLiteral("Pommes\nPoires\nVoir :\nun\ndeux"));
    EXPECT_EQ(lignes(b->TX_Cadre[1]), attendu);
}
