// Annuler takes back each edit of a frame, one step each, with the caret
// where the edit was: a field inserted (its entry in the saved frame too),
// renamed, deleted or cut, a paste (apart from the Entrée typed before it),
// "Remplacer tout", a cell's width, a table's row or column deleted (its
// content back), a picture anchored to the frame, the text's colours reset
// (the fields' own colours with them), "Tout sélectionner" in a table whose
// last cell was empty, and what was typed after a save (not what was typed
// before it). The next letter typed lands there, and what the user did
// before the edit can still be undone. A step that changes nothing leaves
// Répéter as it was.

#include "EditorSupport.h"

#include "dialogs/frmFtChamp.h"
#include "document/ClaCadre.h"
#include "document/ColCadres.h"
#include "platform/richtext/ProgramEditingGuard.h"
#include "platform/richtext/TXContentBlock.h"
#include "rules/ClaCat.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"
#include "tests/common/ModalScript.h"
#include "tests/edition/impression/ImpressionSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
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
    // labels, the frame's fields and their colours, the fields' entries of
    // the frame as it is saved, and the pictures anchored to the frame.
    static QString etat(frmDoc* w, int i)
    {
        TXTextControl* tx = w->TX_Cadre[i];
        QString champs;
        for (int n : tx->fieldNumbers())
            champs += QStringLiteral(" ") + QString::number(n);
        champs += QStringLiteral(" |");
        // (a field that comes back takes the last place of the list)
        QStringList objets;
        for (ClaChamp* c : w->x_Doc->Cadres().Item(i)->Champs.NewEnum())
            objets << c->Key() + QStringLiteral("=") + c->Variable()
                          + QStringLiteral("/%1/%2").arg(c->TextBkColorValue()).arg(c->ForeColorValue());
        objets.sort();
        champs += QStringLiteral(" ") + objets.join(QLatin1Char(' '));
        QTextDocument lu;
        txblock::Properties p;
        txblock::decode(tx->SaveToMemory(), lu, p, true);
        champs += QStringLiteral(" | entrées :");
        for (auto it = p.fields.cbegin(); it != p.fields.cend(); ++it)
            champs += QStringLiteral(" ") + QString::number(it.key());
        champs += QStringLiteral(" | images :");
        for (int n = tx->ObjectNext(0); n > 0; n = tx->ObjectNext(n))
            champs += QStringLiteral(" ") + QString::number(n);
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
    const QString image = root->path() + QStringLiteral("/carre.png");
    {
        QImage carre(40, 40, QImage::Format_RGB32);
        carre.fill(Qt::darkGreen);
        ASSERT_TRUE(carre.save(image));
    }
    const QString modeleSauve = root->path() + QStringLiteral("/sauve.dbn");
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
        {"Supprimer > Champ", Cas::Champ, {}, [](frmDoc* w, testsupport::ModalScript&) { w->mnu_SupChamp_Click(); }},
        {"Couper > Champ", Cas::Champ, {}, [](frmDoc* w, testsupport::ModalScript&) { w->mnu_CoupChamp_Click(); }},
        {"Image ancrée", Cas::FinLigne2, {},
         [&image](frmDoc* w, testsupport::ModalScript&) {
             wintest::DialogScript fichier;
             fichier.choose(image);
             w->mnu_InsImageFixe_Click();
         }},
        {"Réinitialiser les couleurs du texte", Cas::FinLigne2,
         [](frmDoc* w) {
             // the labels shown in the editor's colours
             if (!w->mnu_ColorChamps->isChecked())
                 w->mnu_ColorChamps->trigger();
         },
         [](frmDoc* w, testsupport::ModalScript&) { w->mnu_InitCoulCadre_Click(); }},
        {"Tout sélectionner, dernière cellule vide", Cas::Cellule,
         [](frmDoc* w) {
             // the user empties the last cell
             TXTextControl* tx = w->fm_Controle_actif();
             const int caret = tx->SelStart();
             const int t = tx->TableAtInputPos();
             tx->setSelStart(tx->TableCellStart(t, 3, 3) - 1);
             tx->setSelLength(tx->TableCellLength(t, 3, 3));
             QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Delete);
             ASSERT_TRUE(tx->TableCellText(t, 3, 3).isEmpty());
             tx->setSelStart(caret);
             tx->setSelLength(0);
         },
         [](frmDoc* w, testsupport::ModalScript&) { w->mnu_Selectout_Click(); }},
        {"saisie après Ctrl+S", Cas::FinLigne2,
         [&modeleSauve](frmDoc* w) {
             // a model saved once, its name known, its labels shown in the
             // editor's colours (the save leaves them so)
             if (!w->mnu_ColorChamps->isChecked())
                 w->mnu_ColorChamps->trigger();
             wintest::DialogScript nom;
             nom.choose(modeleSauve);
             w->mnu_SauverSous_Click();
             ASSERT_TRUE(QFile::exists(modeleSauve));
             taper(w, QStringLiteral(" sauve"));
         },
         [](frmDoc* w, testsupport::ModalScript&) {
             wintest::DialogScript aucun;
             w->mnu_Sauver_Click();
             ASSERT_TRUE(aucun.requests.empty()) << "a name asked again";
             taper(w, QStringLiteral(" ensuite"));
         }},
        {"saisie après l'aperçu", Cas::FinLigne2,
         [](frmDoc* w) {
             if (!w->mnu_ColorChamps->isChecked())
                 w->mnu_ColorChamps->trigger();
             taper(w, QStringLiteral(" vu"));
         },
         [](frmDoc* w, testsupport::ModalScript&) {
             imptest::JobPropre job;
             w->mnu_Apercu_Click();
             ASSERT_TRUE(frmApercu::instance()->isVisible());
             frmApercu::instance()->btn_Quitter_Click();
             taper(w, QStringLiteral(" ensuite"));
         }},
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

// A step that changes nothing ("Remplacer tout" finding nothing, a dialog
// confirmed as it opened) leaves Répéter as it was.
TEST_F(AnnulerSurPlace, AStepThatChangesNothingKeepsRepeter)
{
    struct Etape {
        const char* nom;
        bool surChamp;
        std::function<void(frmDoc*, testsupport::ModalScript&)> faire;
    };
    const Etape etapes[] = {
        {"Remplacer tout sans rien trouver", false,
         [](frmDoc* w, testsupport::ModalScript& dialogues) {
             dialogues.then([](QDialog& d) {
                 const QList<QLineEdit*> boites = d.findChildren<QLineEdit*>();
                 boites.at(0)->setText(QStringLiteral("introuvable"));
                 boites.at(1)->setText(QStringLiteral("X"));
                 for (QPushButton* b : d.findChildren<QPushButton*>())
                     if (b->text() == QStringLiteral("Remplacer tout"))
                         b->click();
                 d.reject();
             });
             w->mnu_Remplacer_Click();
         }},
        {"Paragraphe confirmé tel quel", false,
         [](frmDoc* w, testsupport::ModalScript& dialogues) {
             dialogues.then([](QDialog& d) { d.accept(); });
             w->mnu_FtParagraphe_Click();
         }},
        {"Champ confirmé tel quel", true,
         [](frmDoc* w, testsupport::ModalScript& dialogues) {
             dialogues.then([](QDialog& d) {
                 auto* f = qobject_cast<frmFtChamp*>(&d);
                 ASSERT_NE(f, nullptr);
                 f->Btn_OK_Click();
             });
             w->mnu_FtChamp_Click();
         }},
    };
    for (const Etape& e : etapes) {
        SCOPED_TRACE(e.nom);
        testsupport::MsgBoxRecorder boites;
        frmDoc* w = modeleCatalogue();
        ASSERT_NE(w, nullptr);
        const int i = ajouterCadre(w, 1, 500, 700, 7000, 3500, QStringLiteral("FACTURE\nClient : "), true);
        TXTextControl* tx = w->TX_Cadre[i];
        for (ClaChamp* champ : w->x_Doc->Cadres().Item(i)->Champs.NewEnum())
            champ->setLabel(QStringLiteral("Client"));
        activer(w, i);
        tx->setSelStart(0);
        tx->setSelLength(0);
        const QString texteInitial = tx->Text();
        taper(w, QStringLiteral("Une "));
        w->mnu_Annuler_Click();
        ASSERT_EQ(tx->Text(), texteInitial);
        ASSERT_NE(tx->CanRedo(), TXTextControl::UndoNone);
        tx->setSelStart(e.surChamp ? int(tx->Text().indexOf(QLatin1Char('['))) + 1 : 2);
        tx->setSelLength(0);
        {
            testsupport::ModalScript dialogues;
            e.faire(w, dialogues);
            ASSERT_TRUE(dialogues.empty()) << "no dialog opened";
        }
        EXPECT_EQ(tx->Text(), texteInitial);
        w->mnu_Edition_Click();
        EXPECT_TRUE(w->mnu_Repeter->isEnabled());
        w->mnu_Repeter_Click();
        EXPECT_EQ(tx->Text(), QStringLiteral("Une ") + texteInitial);
        w->x_Doc->setLocked(true);
        fermer(w);
    }
}

// In an on-screen edition, Suppr or Retour arrière inside a field the user
// may change (plain text or a Code 128 kept whole) removes the character
// and turns the field into text: one step. Annuler brings back the
// character and the field (its mark, its entry, its object), with the
// caret where the key was; Répéter does it again; what was typed before
// can still be undone.
TEST_F(AnnulerSurPlace, ADeletionInsideAnEditionsFieldIsOneStep)
{
    const QString chemin = g_Racine_Documents + QStringLiteral("/Modifiable.dbn");
    {
        frmDoc* w = modele();
        ASSERT_NE(w, nullptr);
        const int i = ajouterCadre(w, 1, 600, 600, 7000, 2500, QStringLiteral("Client : "), true);
        for (ClaChamp* c : w->x_Doc->Cadres().Item(i)->Champs.NewEnum())
            c->setCanModify(true);
        wintest::DialogScript nom;
        nom.choose(chemin);
        w->mnu_SauverSous_Click();
        ASSERT_TRUE(QFile::exists(chemin));
        fermer(w);
    }
    struct CasSuppression {
        const char* nom;
        bool entier;            // the field kept whole, as a Code 128 symbol
        Qt::Key touche;
        int caret;              // in the field's text
        const char* apres;      // the frame's text after the key
        TXTextControl::UndoKind annuler;
    };
    const CasSuppression cas[] = {
        {"Retour arrière", false, Qt::Key_Backspace, 3, "Client : Duont fin", TXTextControl::UndoDeletion},
        {"Suppr", false, Qt::Key_Delete, 3, "Client : Dupnt fin", TXTextControl::UndoDeletion},
        {"Retour arrière, Code 128", true, Qt::Key_Backspace, 3, "Client : AB12/C fin", TXTextControl::UndoDeletion},
        {"Suppr, Code 128", true, Qt::Key_Delete, 3, "Client : AB-2/C fin", TXTextControl::UndoDeletion},
    };
    for (const CasSuppression& c : cas) {
        SCOPED_TRACE(c.nom);
        frmDoc* e = editionEcran(chemin);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->x_Doc->Edition(), 1);
        const int i = 1;
        TXTextControl* tx = e->TX_Cadre[i];
        ASSERT_EQ(tx->fieldNumbers().size(), 1);
        const QString valeur = c.entier ? QStringLiteral("AB-12/C") : QStringLiteral("Dupont");
        {
            // the value the host sent, then the text after it
            ProgramEditingGuard edition(*tx);
            tx->setFieldCurrent(tx->fieldNumbers().value(0));
            tx->setFieldKeptWhole(c.entier);
            tx->setFieldText(valeur);
            ASSERT_TRUE(tx->FieldChangeable());
            tx->setSelStart(tx->TextLength());
            tx->setSelText(QStringLiteral(" fi"));
            tx->setFieldCurrent(0);
        }
        ASSERT_EQ(tx->Text(), QStringLiteral("Client : ") + valeur + QStringLiteral(" fi"));
        // The user's history: a letter typed at the end.
        activer(e, i);
        tx->setSelStart(tx->TextLength());
        tx->setSelLength(0);
        const QString texteInitial = tx->Text();
        taper(e, QStringLiteral("n"));
        const QString avant = etat(e, i);
        const int caret = int(QStringLiteral("Client : ").size()) + c.caret;
        tx->setSelStart(caret);
        tx->setSelLength(0);
        QTest::keyClick(e->pic_Espace->viewport(), c.touche);
        ASSERT_EQ(tx->Text(), QString::fromUtf8(c.apres));
        EXPECT_TRUE(tx->fieldNumbers().isEmpty()) << "the field did not turn into text";
        const QString apres = etat(e, i);
        const int caretApres = tx->SelStart();

        e->mnu_Edition_Click();
        ASSERT_TRUE(e->mnu_Annuler->isEnabled()) << qPrintable(e->mnu_Annuler->text());
        EXPECT_EQ(tx->CanUndo(), c.annuler);
        e->mnu_Annuler_Click();
        EXPECT_EQ(etat(e, i), avant) << "one Annuler did not bring back the character and the field";
        EXPECT_EQ(tx->fieldNumbers().size(), 1);
        EXPECT_EQ(tx->SelStart(), caret) << "the caret is not where the key was";

        e->mnu_Edition_Click();
        ASSERT_TRUE(e->mnu_Repeter->isEnabled()) << qPrintable(e->mnu_Repeter->text());
        e->mnu_Repeter_Click();
        EXPECT_EQ(etat(e, i), apres) << "Répéter did not delete again";
        EXPECT_EQ(tx->SelStart(), caretApres);
        e->mnu_Annuler_Click();
        EXPECT_EQ(etat(e, i), avant);
        // the letter typed before is still there to take back
        e->mnu_Annuler_Click();
        EXPECT_EQ(tx->Text(), texteInitial) << "the history before the deletion is gone";
        e->x_Doc->setLocked(true);
        fermer(e);
    }
}
