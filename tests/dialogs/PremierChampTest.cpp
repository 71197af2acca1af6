// A property dialog opens with the keyboard in the first box of the tab it
// shows, where the first letters typed go: the copy's name in "Exemplaire
// de la feuille", the sheet's title, the field's label (not the variable's
// read-only path), the list of sheets, the rows of a new table. Where the
// tab shown holds no box to type in, the keyboard stays on the tabs.

#include "DialogSupport.h"

#include "dialogs/frmExemp.h"
#include "dialogs/frmFtChamp.h"
#include "dialogs/frmFtPage.h"
#include "dialogs/frmFtPara.h"
#include "dialogs/frmListePage.h"
#include "document/ClaChamp.h"
#include "document/ClaExemp.h"
#include "document/ColChamps.h"
#include "document/ColExemps.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

TEST(PremierChamp, APropertyDialogOpensWithTheKeyboardInItsFirstBox)
{
    frmMain principal;
    principal.show();
    Modele m;
    ClaChamp* champ = m.cadre->Champs.Add(int16_t(1), QStringLiteral("Client"));
    champ->setLabel(QStringLiteral("Client"));
    ClaExemp* exemp = m.page->Exemps().Add(QStringLiteral("Exemp 1"));
    g_Exemp_Courant = exemp;
    g_Champ_Courant = champ;
    struct Cas {
        const char* nom;
        std::function<DlgBase*()> creer;
        std::function<QWidget*(DlgBase&)> premier;
    };
    const Cas cas[] = {
        {"Exemplaire de la feuille", [] { return new frmExemp; },
         [](DlgBase& d) { return static_cast<frmExemp&>(d).txt_Title; }},
        {"Propriétés de la feuille", [] { return new frmFtPage; },
         [](DlgBase& d) { return static_cast<frmFtPage&>(d).txt_Title; }},
        {"Propriétés du champ", [] {
             auto* d = new frmFtChamp;
             d->x_Onglet_1ere_activation = 1;   // "&Format"
             return d;
         },
         [](DlgBase& d) { return static_cast<frmFtChamp&>(d).txt_Label; }},
        // the variable's tab shows what the field is, with nothing to type
        {"Propriétés du champ", [] { return new frmFtChamp; }, [](DlgBase&) { return nullptr; }},
        {"Liste des feuilles", [] { return new frmListePage; },
         [](DlgBase& d) { return static_cast<frmListePage&>(d).Grid_Pages; }},
        {"Bordures du paragraphe", [] { return new frmFtPara; },
         [](DlgBase& d) { return static_cast<frmFtPara&>(d).chk_Haut; }},
        {"Insérer un tableau", [] { return new frmTableau; },
         [](DlgBase& d) { return static_cast<frmTableau&>(d).UpD_lignes; }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        std::unique_ptr<DlgBase> d(c.creer());
        QString titre;
        QWidget* clavier = nullptr;
        QString tape;
        {
            Script s([&](QDialog& x) {
                titre = x.windowTitle();
                QApplication::setActiveWindow(&x);
                clavier = x.focusWidget();
                // what is typed at once lands there
                if (auto* texte = qobject_cast<QLineEdit*>(clavier)) {
                    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Double"));
                    tape = texte->text();
                }
                x.reject();
            });
            modaldialog::exec(*d);
        }
        EXPECT_TRUE(titre.startsWith(QString::fromUtf8(c.nom))) << titre.toStdString();
        QWidget* attendu = c.premier(*d);
        if (!attendu) {
            EXPECT_TRUE(qobject_cast<QTabBar*>(clavier)) << (clavier ? clavier->metaObject()->className() : "nowhere");
            continue;
        }
        // a box's own line edit (a spin box's, a grid's view) stands for it
        EXPECT_TRUE(clavier && (clavier == attendu || attendu->isAncestorOf(clavier)))
            << (clavier ? clavier->metaObject()->className() : "nowhere");
        if (qobject_cast<QLineEdit*>(attendu)) {
            EXPECT_EQ(tape, QStringLiteral("Double")) << "the text shown is replaced by what is typed";
        }
    }
}
