// Annuler takes back each edit of a frame, one step each, with the caret
// where the edit was: a field inserted or renamed, a paste (apart from the
// Entrée typed before it), "Remplacer tout", a cell's width, a table's row
// or column deleted (its content back). The next letter typed lands there,
// and what the user did before the edit can still be undone.

#include "EditorSupport.h"

#include "dialogs/frmFtChamp.h"
#include "document/ClaCadre.h"
#include "document/ColCadres.h"
#include "platform/richtext/ProgramEditingGuard.h"
#include "rules/ClaCat.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"
#include "tests/common/ModalScript.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextDocument>
#include <functional>

using namespace edtest;

namespace {

class AnnulerSurPlace : public Editeur
{
protected:
    // A model whose catalogue holds Client and Ville.
    frmDoc* modeleCatalogue()
    {
        frmDoc* w = modele();
        w->x_Cat = std::make_unique<ClaCat>();
        for (const char* code : {"Client", "Ville"}) {
            ClaVariable* v = w->x_Cat->Variables().Add(QString(), QString::fromLatin1(code), true, false);
            v->setLabel(QString::fromLatin1(code));
            v->setTitle(QString::fromLatin1(code));
            v->setDataType(QStringLiteral("A"));
        }
        w->x_Doc->setCatalogue(QStringLiteral("Ventes"));
        return w;
    }
    static void activer(frmDoc* w, int i)
    {
        w->pic_Espace->setFocus();
        w->TX_Cadre[i]->setFocus();
        emit w->TX_Cadre[i]->GotFocus(i);
    }
    // What Annuler brings back: the text with its formats and tables, the
    // labels and the frame's fields.
    static QString etat(frmDoc* w, int i)
    {
        TXTextControl* tx = w->TX_Cadre[i];
        QString champs;
        for (int n : tx->fieldNumbers())
            champs += QStringLiteral(" ") + QString::number(n);
        champs += QStringLiteral(" |");
        for (ClaChamp* c : w->x_Doc->Cadres().Item(i)->Champs.NewEnum())
            champs += QStringLiteral(" ") + c->Key() + QStringLiteral("=") + c->Variable();
        return tx->document()->toHtml() + QStringLiteral("\nchamps :") + champs;
    }
};

struct Cas {
    const char* nom;
    // Where the caret stands: at the end of the second line, on the label,
    // or in the cell of the table's second row and second column.
    enum Lieu { FinLigne2, Champ, Cellule } lieu;
    // Done before the edit, as part of what it starts from.
    std::function<void(frmDoc*)> avant;
    std::function<void(frmDoc*, testsupport::ModalScript&)> edition;
};

void taper(frmDoc* w, const QString& s)
{
    QTest::keyClicks(w->pic_Espace->viewport(), s);
}

} // namespace

TEST_F(AnnulerSurPlace, AnnulerTakesBackEachEditWithTheCaretAtTheEdit)
{
    const Cas cas[] = {
        {"Insertion > Champ", Cas::FinLigne2, {},
         [](frmDoc* w, testsupport::ModalScript&) {
             ChoixVariables choix({QStringLiteral("Ville")});
             w->mnu_InsChamp_Click();
         }},
        {"champ renommé", Cas::Champ, {},
         [](frmDoc* w, testsupport::ModalScript& dialogues) {
             dialogues.then([](QDialog& d) {
                 auto* f = qobject_cast<frmFtChamp*>(&d);
                 ASSERT_NE(f, nullptr);
                 f->txt_Label->setText(QStringLiteral("Acheteur"));
                 f->Btn_OK_Click();
             });
             w->mnu_FtChamp_Click();
         }},
        {"collage après Entrée", Cas::FinLigne2,
         [](frmDoc* w) { QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Return); },
         [](frmDoc* w, testsupport::ModalScript&) {
             QGuiApplication::clipboard()->setText(QStringLiteral("Collé ici"));
             w->mnu_ColTexte_Click();
         }},
        {"Ctrl+V après Entrée", Cas::FinLigne2,
         [](frmDoc* w) { QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Return); },
         [](frmDoc* w, testsupport::ModalScript&) {
             // a copy of the frame's own text, with its formats
             TXTextControl* tx = w->fm_Controle_actif();
             const int caret = tx->SelStart();
             tx->setSelStart(0);
             tx->setSelLength(3);
             w->mnu_CopTexte_Click();
             tx->setSelStart(caret);
             tx->setSelLength(0);
             QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_V, Qt::ControlModifier);
         }},
        {"Remplacer tout", Cas::FinLigne2, {},
         [](frmDoc* w, testsupport::ModalScript& dialogues) {
             dialogues.then([](QDialog& d) {
                 const QList<QLineEdit*> boites = d.findChildren<QLineEdit*>();
                 boites.at(0)->setText(QStringLiteral("e"));
                 boites.at(1)->setText(QStringLiteral("E"));
                 for (QPushButton* b : d.findChildren<QPushButton*>())
                     if (b->text().remove(QLatin1Char('&')) == QStringLiteral("Remplacer tout"))
                         b->click();
                 d.reject();
             });
             w->mnu_Remplacer_Click();
         }},
        {"largeur de cellule", Cas::Cellule, {},
         [](frmDoc* w, testsupport::ModalScript& dialogues) {
             dialogues.then([](QDialog& d) {
                 QSpinBox* largeur = d.findChildren<QSpinBox*>().at(0);
                 largeur->setValue(largeur->value() + 300);
                 d.accept();
             });
             w->mnu_FtCelTableau_Click();
         }},
        {"ligne de tableau supprimée", Cas::Cellule, {},
         [](frmDoc* w, testsupport::ModalScript&) { w->mnu_SupLigTableau_Click(); }},
        {"colonne de tableau supprimée", Cas::Cellule, {},
         [](frmDoc* w, testsupport::ModalScript&) { w->mnu_SupColTableau_Click(); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        testsupport::MsgBoxRecorder boites;
        frmDoc* w = modeleCatalogue();
        ASSERT_NE(w, nullptr);
        const int i = ajouterCadre(w, 1, 500, 700, 7000, 3500, QStringLiteral("FACTURE\nLigne deux\nClient : "), true);
        TXTextControl* tx = w->TX_Cadre[i];
        int tableau = 0;
        {
            ProgramEditingGuard edition(*tx);
            tx->setSelStart(tx->TextLength());
            tx->setSelText(QStringLiteral("\n"));
            tableau = tx->TableInsert(3, 3, -1);
            for (int r = 1; r <= 3; ++r)
                for (int k = 1; k <= 3; ++k)
                    tx->setTableCellText(tableau, r, k, QStringLiteral("c%1%2").arg(r).arg(k));
            // a field in the row and the column that go
            tx->setSelStart(tx->TableCellStart(tableau, 2, 2) + 2);
            const int n = tx->FieldInsert(QStringLiteral("[Ville]"));
            w->x_Doc->Cadres().Item(i)->Champs.Add(int16_t(n), QStringLiteral("Ville"));
        }
        // The user's history: a word typed at the start of the frame.
        activer(w, i);
        tx->setSelStart(0);
        tx->setSelLength(0);
        const QString texteInitial = tx->Text();
        taper(w, QStringLiteral("Une "));
        ASSERT_NE(tx->CanUndo(), TXTextControl::UndoNone);
        switch (c.lieu) {
        case Cas::FinLigne2:
            tx->setSelStart(tx->Text().indexOf(QStringLiteral("deux")) + 4);
            break;
        case Cas::Champ:
            tx->setSelStart(tx->Text().indexOf(QLatin1Char('[')));
            break;
        case Cas::Cellule:
            tx->setSelStart(tx->TableCellStart(tableau, 2, 2));
            break;
        }
        tx->setSelLength(0);
        if (c.avant)
            c.avant(w);
        const int caret = tx->SelStart();
        const QString avant = etat(w, i);
        const QString texteAvant = tx->Text();
        {
            testsupport::ModalScript dialogues;
            c.edition(w, dialogues);
            ASSERT_TRUE(dialogues.empty()) << "no dialog opened";
        }
        ASSERT_NE(etat(w, i), avant) << "the edit changed nothing";

        w->mnu_Edition_Click();
        EXPECT_TRUE(w->mnu_Annuler->isEnabled());
        w->mnu_Annuler_Click();
        EXPECT_EQ(etat(w, i), avant) << "one Annuler did not bring the frame back";
        EXPECT_EQ(tx->SelStart(), caret) << "the caret is not where the edit was";
        EXPECT_EQ(tx->SelLength(), 0);
        // The next letter lands there.
        taper(w, QStringLiteral("Z"));
        EXPECT_EQ(tx->Text(), QString(texteAvant).insert(caret, QLatin1Char('Z')));
        // What the user did before stays to be undone, down to the word
        // typed first.
        int annulations = 0;
        while (tx->Text() != texteInitial && tx->CanUndo() != TXTextControl::UndoNone && annulations < 6) {
            w->mnu_Annuler_Click();
            ++annulations;
        }
        EXPECT_EQ(tx->Text(), texteInitial) << "the history before the edit is gone";
        w->x_Doc->setLocked(true);
        fermer(w);
    }
}
