// Ctrl+Z on a real display, documents maximised, takes back exactly the
// user's last step and no more: the typing after Ctrl+S (not what the save
// wrote), a picture anchored to the frame (Alt+I, I), "Réinitialiser les
// couleurs du texte" (Alt+E, I) with the labels' look, a field deleted
// (Alt+E, S, H); a second Ctrl+Z takes back what was typed before. In an
// on-screen edition, a character deleted inside a field comes back with
// the field.

#include "tests/shell/ecran/EcranSupport.h"
#include "tests/shell/window/WindowSupport.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ColCadres.h"
#include "platform/richtext/ProgramEditingGuard.h"

#include <QFile>
#include <QImage>
#include <QTextDocument>
#include <functional>

namespace {

class AnnulerEcran : public ecran::TestEcran
{
protected:
    // What Ctrl+Z brings back: the text with its formats, the fields and
    // their objects, the pictures anchored to the frame.
    static QString etat(frmDoc* w, int i)
    {
        TXTextControl* tx = w->TX_Cadre[i];
        QString s = tx->document()->toHtml() + QStringLiteral("\nchamps :");
        for (int n : tx->fieldNumbers())
            s += QStringLiteral(" ") + QString::number(n);
        for (ClaChamp* c : w->x_Doc->Cadres().Item(i)->Champs.NewEnum())
            s += QStringLiteral(" ") + c->Key();
        s += QStringLiteral("\nimages :");
        for (int n = tx->ObjectNext(0); n > 0; n = tx->ObjectNext(n))
            s += QStringLiteral(" ") + QString::number(n);
        return s;
    }
};

} // namespace

TEST_F(AnnulerEcran, CtrlZTakesBackTheUsersLastStepAlone)
{
    SUR_ECRAN();
    const QString image = root->path() + QStringLiteral("/carre.png");
    {
        QImage carre(40, 40, QImage::Format_RGB32);
        carre.fill(Qt::darkGreen);
        ASSERT_TRUE(carre.save(image));
    }
    struct Cas {
        const char* nom;
        std::function<void(frmDoc*, TXTextControl*)> etape;   // done by the keyboard
    };
    const Cas cas[] = {
        {"saisie après Ctrl+S",
         [this](frmDoc* w, TXTextControl* tx) {
             const QString chemin = root->path() + QStringLiteral("/facture.dbn");
             wintest::DialogScript nom;
             nom.choose(chemin);
             ASSERT_TRUE(ecran::touches({"ctrl+s"}));
             ASSERT_TRUE(testsupport::attendre([&] { return QFile::exists(chemin) && !w->x_Doc->Modified(); }));
             const QString avant = tx->Text();
             ASSERT_TRUE(ecran::taper(QStringLiteral("cd")));
             ASSERT_TRUE(testsupport::attendre([&] { return tx->Text() == avant + QStringLiteral("cd"); }));
         }},
        {"Image ancrée",
         [&image](frmDoc*, TXTextControl* tx) {
             wintest::DialogScript fichier;
             fichier.choose(image);
             ASSERT_TRUE(ecran::touches({"alt+i", "i"}));
             ASSERT_TRUE(testsupport::attendre([&] { return tx->ObjectNext(0) > 0; }));
         }},
        {"Réinitialiser les couleurs du texte",
         [](frmDoc*, TXTextControl* tx) {
             const QString avant = tx->document()->toHtml();
             ASSERT_TRUE(ecran::touches({"alt+e", "i"}));
             ASSERT_TRUE(testsupport::attendre([&] { return tx->document()->toHtml() != avant; }));
         }},
        {"Supprimer > Champ",
         [](frmDoc*, TXTextControl* tx) {
             // the caret before the label "[Client]"
             ASSERT_TRUE(ecran::touches({"Home", "Right", "Right", "Right", "Right", "Right", "Right", "Right",
                                         "Right", "Right"}));
             ASSERT_TRUE(testsupport::attendre([&] { return tx->FieldCurrent() != 0; }));
             ASSERT_TRUE(ecran::touches({"alt+e", "s", "h"}));
             ASSERT_TRUE(testsupport::attendre([&] { return tx->fieldNumbers().isEmpty(); }));
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        frmDoc* w = nouveau();
        ASSERT_NE(w, nullptr);
        // the labels shown in the editor's colours, as users keep them
        if (!w->mnu_ColorChamps->isChecked())
            w->mnu_ColorChamps->trigger();
        const int i = ajouterCadre(w, 1, 600, 600, 7000, 2500, QStringLiteral("Client : "), true);
        TXTextControl* tx = w->TX_Cadre[i];
        for (ClaChamp* champ : w->x_Doc->Cadres().Item(i)->Champs.NewEnum())
            champ->setLabel(QStringLiteral("Client"));
        const QString initial = tx->Text();
        ASSERT_TRUE(ecran::clicEcran(ecran::ecranDe(w, tx, QPointF(400, 8))));
        ASSERT_TRUE(testsupport::attendre([&] { return tx->hasFocus(); }));
        // the user's history: two letters at the end of the text
        ASSERT_TRUE(ecran::touches({"ctrl+End"}));
        ASSERT_TRUE(testsupport::attendre([&] { return tx->SelStart() == initial.size(); }));
        ASSERT_TRUE(ecran::taper(QStringLiteral("ab")));
        ASSERT_TRUE(testsupport::attendre([&] { return tx->Text() == initial + QStringLiteral("ab"); }));
        const QString avant = etat(w, i);
        c.etape(w, tx);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(testsupport::attendre([&] { return etat(w, i) != avant; })) << "the step did nothing";
        ASSERT_TRUE(testsupport::attendre([&] { return tx->hasFocus(); }));
        ASSERT_TRUE(ecran::touches({"ctrl+z"}));
        EXPECT_TRUE(testsupport::attendre([&] { return etat(w, i) == avant; }))
            << "one Ctrl+Z did not take the step back alone: " << tx->Text().toStdString();
        ecran::photo(QStringLiteral("annuler-etape-") + QString::fromUtf8(c.nom).replace(QLatin1Char(' '), QLatin1Char('-')));
        // what was typed before is still there to take back
        ASSERT_TRUE(ecran::touches({"ctrl+z"}));
        EXPECT_TRUE(testsupport::attendre([&] { return tx->Text() == initial; }))
            << "the history before the step is gone: " << tx->Text().toStdString();
        w->x_Doc->setLocked(true);
        fermer(w);
    }
}

// A host's on-screen edition, the keyboard in a frame: Suppr inside a
// field the user may change takes a character and turns the field into
// text; Ctrl+Z brings back the character and the field together, Ctrl+Y
// deletes again.
TEST_F(AnnulerEcran, CtrlZBringsBackACharacterDeletedInsideAnEditionsField)
{
    SUR_ECRAN();
    const QString chemin = g_Racine_Documents + QStringLiteral("/Modifiable.dbn");
    {
        frmDoc* w = nouveau();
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
    frmDoc* e = editionEcran(chemin);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->x_Doc->Edition(), 1);
    const int i = 1;
    TXTextControl* tx = e->TX_Cadre[i];
    ASSERT_EQ(tx->fieldNumbers().size(), 1);
    {
        // the value the host sent
        ProgramEditingGuard edition(*tx);
        tx->setFieldCurrent(tx->fieldNumbers().value(0));
        tx->setFieldText(QStringLiteral("Dupont"));
        tx->setFieldCurrent(0);
    }
    const QString valeur = QStringLiteral("Client : Dupont");
    ASSERT_EQ(tx->Text(), valeur);
    // the edition's window shown and in front before the click
    ASSERT_TRUE(ecran::attendreClavier(main.get()));
    ASSERT_TRUE(ecran::clicEcran(ecran::ecranDe(e, tx, QPointF(400, 8))));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->hasFocus(); }));
    // the caret between "Dup" and "ont"
    ASSERT_TRUE(ecran::touches({"Home", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right",
                                "Right", "Right", "Right"}));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->SelStart() == 12; }));
    const QString avant = etat(e, i);
    ASSERT_TRUE(ecran::touches({"Delete"}));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->Text() == QStringLiteral("Client : Dupnt"); }));
    ASSERT_TRUE(tx->fieldNumbers().isEmpty()) << "the field did not turn into text";
    const QString apres = etat(e, i);
    ASSERT_TRUE(ecran::touches({"ctrl+z"}));
    EXPECT_TRUE(testsupport::attendre([&] { return etat(e, i) == avant; }))
        << "Ctrl+Z did not bring back the character and the field: " << tx->Text().toStdString();
    EXPECT_EQ(tx->fieldNumbers().size(), 1);
    ecran::photo(QStringLiteral("annuler-suppression-champ-edition"));
    ASSERT_TRUE(ecran::touches({"ctrl+y"}));
    EXPECT_TRUE(testsupport::attendre([&] { return etat(e, i) == apres; }))
        << "Ctrl+Y did not delete again: " << tx->Text().toStdString();
    // and back once more
    ASSERT_TRUE(ecran::touches({"ctrl+z"}));
    EXPECT_TRUE(testsupport::attendre([&] { return etat(e, i) == avant; }));
    e->x_Doc->setLocked(true);
    fermer(e);
}
