// What a dialog does to a frame's text is one step of Annuler after what the
// user did before it: one Annuler takes the whole of one OK back, an OK that
// changed nothing adds no step, and no dialog (confirmed or cancelled) takes
// away what the user could undo before it.

#include "EditorSupport.h"

#include "platform/richtext/ProgramEditingGuard.h"

#include "dialogs/frmFtChamp.h"
#include "dialogs/frmFtImage.h"
#include "document/ClaCadre.h"
#include "document/ColCadres.h"
#include "tests/common/ModalScript.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTextDocument>

using namespace edtest;

namespace {

class AnnulerDialogue : public Editeur
{
protected:
    // The answer of the common dialogs (font, colour) while the test runs.
    struct Reponses
    {
        commondialog::Handler precedent;
        explicit Reponses(commondialog::Handler h) { precedent = commondialog::setHandler(std::move(h)); }
        ~Reponses() { commondialog::setHandler(std::move(precedent)); }
    };
    static void activer(frmDoc* w, int i)
    {
        w->pic_Espace->setFocus();
        w->TX_Cadre[i]->setFocus();
        emit w->TX_Cadre[i]->GotFocus(i);
    }
    // What Annuler brings back: the text with its formats, and the pictures
    // (those anchored to the frame too).
    static QString etat(TXTextControl* tx)
    {
        QString images;
        for (int n = tx->ObjectNext(0); n > 0; n = tx->ObjectNext(n))
            images += QStringLiteral(" ") + QString::number(n);
        return tx->document()->toHtml() + QStringLiteral("\nimages :") + images;
    }
    // How many Annuler bring the text back to that state; -1 when none does.
    static int annulations(TXTextControl* tx, const QString& avant)
    {
        for (int n = 0; n <= 12; ++n) {
            if (etat(tx) == avant)
                return n;
            if (tx->CanUndo() == TXTextControl::UndoNone)
                return -1;
            tx->Undo();
        }
        return -1;
    }
};

// The dialog confirmed with a change (or as it opened), or cancelled.
enum Reponse { Changer, Confirmer, Annuler };

struct Cas {
    const char* nom;
    // Where the caret goes before the command (the frame's text is "Bon
    // texte [Client]" then a table of 2 x 2, a picture in its first line).
    enum Lieu { Mot, Champ, Cellule, Image } lieu;
    void (frmDoc::*commande)();
    // Answers the dialog: its modal dialog, and the common dialogs.
    std::function<void(QDialog&, Reponse)> dialogue = {};
    std::function<commondialog::Reply(const commondialog::Request&, Reponse)> commun = {};
    // Whether one Annuler takes a change back (what is done to a frame itself
    // is not undone).
    bool annulable = true;
};

// The OK or Cancel of a dialog made of a button box.
void repondre(QDialog& d, Reponse r)
{
    if (r == Annuler)
        return d.reject();
    d.accept();
}

} // namespace

TEST_F(AnnulerDialogue, EachDialogIsOneStepAfterTheUsersHistory)
{
    const QString image = root->path() + QStringLiteral("/carre.png");
    {
        QImage carre(40, 40, QImage::Format_RGB32);
        carre.fill(Qt::darkGreen);
        ASSERT_TRUE(carre.save(image));
    }
    const QString texte = root->path() + QStringLiteral("/ajout.txt");
    {
        QFile f(texte);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Ligne ajout\xc3\xa9" "e\n");
    }
    testsupport::MsgBoxRecorder boites;
    // A file chooser has nothing to confirm unchanged: confirmed, it chooses
    // that file; otherwise it is cancelled.
    auto fichier = [](const QString& chemin) {
        return [chemin](const commondialog::Request&, Reponse r) {
            commondialog::Reply p;
            p.accepted = r == Changer;
            p.path = chemin;
            return p;
        };
    };
    const Cas cas[] = {
        {"Police", Cas::Mot, &frmDoc::mnu_FtCaractere_Click, {},
         [](const commondialog::Request& q, Reponse r) {
             commondialog::Reply p;
             p.accepted = r != Annuler;
             p.font = q.font;
             if (r == Changer) {
                 p.font.name = QStringLiteral("DejaVu Serif");
                 p.font.size = 14;
                 p.font.bold = true;
                 p.font.italic = true;
                 p.font.color = 0x0000FF;
             }
             return p;
         }},
        {"Couleur de remplissage", Cas::Mot, &frmDoc::mnu_CoulFondTexte_Click, {},
         [](const commondialog::Request& q, Reponse r) {
             commondialog::Reply p;
             p.accepted = r != Annuler;
             p.color = r == Changer ? 0x00FFFF : q.color;
             return p;
         }},
        {"Paragraphe", Cas::Mot, &frmDoc::mnu_FtParagraphe_Click,
         [](QDialog& d, Reponse r) {
             if (r == Changer) {
                 d.findChild<QComboBox*>()->setCurrentIndex(2);
                 const QList<QSpinBox*> valeurs = d.findChildren<QSpinBox*>();
                 valeurs.at(0)->setValue(567);
                 valeurs.at(2)->setValue(283);
                 valeurs.at(4)->setValue(120);
             }
             repondre(d, r);
         }},
        {"Puces et numéros", Cas::Mot, &frmDoc::mnu_FtPuces_Click,
         [](QDialog& d, Reponse r) {
             if (r == Changer)
                 d.findChild<QComboBox*>()->setCurrentIndex(2);
             repondre(d, r);
         }},
        {"Bordures du paragraphe", Cas::Mot, &frmDoc::mnu_FtBordPara_Click,
         [](QDialog& d, Reponse r) {
             auto* f = qobject_cast<frmFtPara*>(&d);
             if (r == Annuler)
                 return d.reject();
             if (r == Changer) {
                 f->chk_Haut->click();
                 f->chk_Bas->click();
             }
             f->cmdOK_Click();
         }},
        {"Champ", Cas::Champ, &frmDoc::mnu_FtChamp_Click,
         [](QDialog& d, Reponse r) {
             auto* f = qobject_cast<frmFtChamp*>(&d);
             if (r == Annuler)
                 return d.reject();
             if (r == Changer)
                 f->txt_Label->setText(QStringLiteral("Acheteur"));
             f->Btn_OK_Click();
         }},
        {"Cellule du tableau", Cas::Cellule, &frmDoc::mnu_FtCelTableau_Click,
         [](QDialog& d, Reponse r) {
             if (r == Changer) {
                 const QList<QSpinBox*> valeurs = d.findChildren<QSpinBox*>();
                 valeurs.at(1)->setValue(200);
                 valeurs.at(2)->setValue(100);
             }
             repondre(d, r);
         }},
        {"Image", Cas::Image, &frmDoc::mnu_FtImage_Click,
         [](QDialog& d, Reponse r) {
             auto* f = qobject_cast<frmFtImage*>(&d);
             if (r == Annuler)
                 return d.reject();
             if (r == Changer)
                 f->cur_prop->setValue(150);
             f->btn_OK_Click();
         }},
        {"Insérer un tableau", Cas::Mot, &frmDoc::mnu_InsTableau_Click,
         [](QDialog& d, Reponse r) {
             auto* f = qobject_cast<frmTableau*>(&d);
             if (r != Changer)
                 return d.reject();   // it has nothing to confirm unchanged
             f->btnOK_Click();
         }},
        {"Remplacer", Cas::Mot, &frmDoc::mnu_Remplacer_Click,
         [](QDialog& d, Reponse r) {
             if (r == Changer) {
                 const QList<QLineEdit*> boites = d.findChildren<QLineEdit*>();
                 boites.at(0)->setText(QStringLiteral("e"));
                 boites.at(1)->setText(QStringLiteral("E"));
                 for (QPushButton* b : d.findChildren<QPushButton*>())
                     if (b->text().remove(QLatin1Char('&')) == QStringLiteral("Remplacer tout"))
                         b->click();
             }
             d.reject();   // "Fermer"
         }},
        {"Image flottante", Cas::Mot, &frmDoc::mnu_InsImageCar_Click, {}, fichier(image)},
        {"Texte", Cas::Mot, &frmDoc::mnu_InsTexte_Click, {}, fichier(texte)},
        {"Image ancrée", Cas::Mot, &frmDoc::mnu_InsImageFixe_Click, {}, fichier(image)},
        {"Cadre", Cas::Mot, &frmDoc::mnu_FtCadre_Click,
         [](QDialog& d, Reponse r) {
             auto* f = qobject_cast<frmFtCadre*>(&d);
             if (r == Annuler)
                 return d.reject();
             if (r == Changer)
                 f->Shape_BackColor->setCouleur(0xC0FFC0);
             f->Btn_OK_Click();
         },
         {}, false},
    };
    for (const Cas& c : cas) {
        for (Reponse r : {Changer, Confirmer, Annuler}) {
            SCOPED_TRACE(std::string(c.nom) + (r == Changer ? " changé" : r == Confirmer ? " confirmé" : " annulé"));
            frmDoc* w = modele();
            ASSERT_NE(w, nullptr);
            const int i = ajouterCadre(w, 1, 500, 700, 5000, 2500, QStringLiteral("Bon texte "), true);
            TXTextControl* tx = w->TX_Cadre[i];
            for (ClaChamp* champ : w->x_Doc->Cadres().Item(i)->Champs.NewEnum())
                champ->setLabel(QStringLiteral("Client"));
            int tableau = 0, dessin = 0;
            {
                ProgramEditingGuard edition(*tx);
                tx->setSelStart(tx->TextLength());
                tx->setSelText(QStringLiteral("\n"));
                tableau = tx->TableInsert(2, 2, -1);
                tx->setSelStart(0);
                dessin = tx->ObjectInsertAsChar(image, 0, 100, 100);
            }
            // The user's history: a word typed at the start of the frame.
            activer(w, i);
            tx->setSelStart(0);
            tx->setSelLength(0);
            const QString texteAvant = tx->Text();
            QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("Tout "));
            ASSERT_EQ(tx->Text(), QStringLiteral("Tout ") + texteAvant);
            ASSERT_NE(tx->CanUndo(), TXTextControl::UndoNone);
            switch (c.lieu) {
            case Cas::Mot:
                tx->setSelStart(6);
                tx->setSelLength(5);
                break;
            case Cas::Champ:
                tx->setSelStart(tx->Text().indexOf(QLatin1Char('[')) + 2);
                tx->setSelLength(0);
                break;
            case Cas::Cellule:
                tx->setSelStart(tx->TableCellStart(tableau, 1, 1));
                tx->setSelLength(0);
                break;
            case Cas::Image:
                tx->setSelStart(5);
                tx->setSelLength(0);
                tx->setObjectCurrent(dessin);
                break;
            }
            const QString avant = etat(tx);
            testsupport::ModalScript dialogues;
            if (c.dialogue)
                dialogues.then([&](QDialog& d) { c.dialogue(d, r); });
            Reponses reponses([&](const commondialog::Request& q) {
                return c.commun ? c.commun(q, r) : commondialog::Reply{};
            });
            (w->*c.commande)();
            ASSERT_TRUE(dialogues.empty()) << "no dialog opened";
            if (r == Changer)
                EXPECT_NE(etat(tx), avant) << "the dialog changed nothing";
            else
                EXPECT_EQ(etat(tx), avant);
            if (r == Changer && c.annulable) {
                EXPECT_EQ(annulations(tx, avant), 1) << "Annuler steps for one OK";
            } else if (c.annulable) {
                EXPECT_EQ(annulations(tx, avant), 0);
            }
            // What the user typed before the dialog is still there to undo.
            EXPECT_NE(tx->CanUndo(), TXTextControl::UndoNone);
            tx->Undo();
            EXPECT_EQ(tx->Text(), texteAvant);
            w->x_Doc->setLocked(true);
            fermer(w);
        }
    }
}
