// A person's session: a model designed from an empty sheet with the mouse
// (frames drawn, typed into, moved, resized, copied, pasted, deleted), its
// pop-up menus, saved and reopened. With BRIVALIN_CAPTURES set to a folder, and
// a real display, pictures of the screen are written there along the way.

#include "EditorSupport.h"

#include "editor/BarreFormat.h"
#include "editor/ReglePara.h"
#include "rules/ClaCat.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

using namespace edtest;

namespace {

class Usage : public Editeur
{
};

} // namespace

TEST_F(Usage, AModelDesignedFromAnEmptySheet)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    main->activateWindow();
    (void)QTest::qWaitForWindowActive(main.get(), testsupport::kGarde);
    testsupport::MsgBoxRecorder boxes;
    if (!w->mnu_Marges->isChecked())
        w->mnu_Marges_Click();
    if (!w->mnu_IdCadres->isChecked())
        w->mnu_IdCadres_Click();
    // Two frames drawn with Alt and the left button.
    glisser(w, Qt::AltModifier, {1005, 1005}, {6000, 2505});
    QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("Facture n° "));
    glisser(w, Qt::AltModifier, {6495, 1005}, {10800, 3000});
    QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("Client :"));
    ASSERT_EQ(w->x_Doc->Cadres().Count(), 2);
    EXPECT_EQ(w->TX_Cadre[1]->Text(), QStringLiteral("Facture n° "));
    EXPECT_EQ(w->TX_Cadre[2]->Text(), QStringLiteral("Client :"));
    // The first one moved down, the second one made taller.
    glisser(w, Qt::NoModifier, {1020, 1500}, {1020, 3510});
    glisser(w, Qt::NoModifier, {10785, 2985}, {10785, 4485});
    EXPECT_EQ(w->TX_Cadre[1]->Top(), 3015);
    EXPECT_EQ(w->TX_Cadre[2]->Height(), 3495);
    photo("editeur-poignees");

    // Copied from its pop-up, pasted at a right click on the sheet.
    presser(w, Qt::RightButton, Qt::NoModifier, 2000, 3700);
    relacher(w, Qt::RightButton, Qt::NoModifier, 2000, 3700);
    ASSERT_EQ(w->fm_Dernier_popup(), w->pop_Cadre);
    photo("editeur-popup-cadre");
    w->pop_Cadre->hide();
    w->pop_CopCadre->trigger();
    presser(w, Qt::RightButton, Qt::NoModifier, 1005, 6000);
    relacher(w, Qt::RightButton, Qt::NoModifier, 1005, 6000);
    ASSERT_EQ(w->fm_Dernier_popup(), w->pop_Page);
    photo("editeur-popup-feuille");
    w->pop_Page->hide();
    w->pop_ColCadre->trigger();
    ASSERT_EQ(w->x_Doc->Cadres().Count(), 3);
    EXPECT_EQ(w->TX_Cadre[3]->Text(), QStringLiteral("Facture n° "));
    EXPECT_EQ(w->TX_Cadre[3]->Top(), 6000);
    // The second frame deleted from its pop-up, after the question.
    presser(w, Qt::RightButton, Qt::NoModifier, 8000, 2000);
    relacher(w, Qt::RightButton, Qt::NoModifier, 8000, 2000);
    w->pop_Cadre->hide();
    boxes.answer(msgbox::Yes);
    w->pop_SupCadre->trigger();
    EXPECT_FALSE(w->x_Doc->Cadres().Item(2)->IsActive());
    photo("editeur-apres");

    const QString path = g_Racine_Documents + "/Session.dbn";
    wintest::DialogScript dlg;
    dlg.choose(path);
    w->mnu_SauverSous_Click();
    frmDoc* r = ouvrir(path);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->x_Doc->Cadres().Count(), 2);
    EXPECT_EQ(r->TX_Cadre[1]->Text(), QStringLiteral("Facture n° "));
    EXPECT_EQ(r->x_Doc->Cadres().Item(1)->Top(), 3015);
    EXPECT_EQ(r->x_Doc->Cadres().Item(2)->Top(), 6000);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(r->parentWidget()))
        sub->showMaximized();
    photo("editeur-rouvert");
}

TEST_F(Usage, FieldsTablesAndFormatsInAFrame)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    main->activateWindow();
    (void)QTest::qWaitForWindowActive(main.get(), testsupport::kGarde);
    testsupport::MsgBoxRecorder boxes;
    w->x_Cat = std::make_unique<ClaCat>();
    for (const char* code : {"Client", "Adresse", "Ville"}) {
        ClaVariable* v = w->x_Cat->Variables().Add(QString(), QString::fromLatin1(code), true, false);
        v->setLabel(QString::fromLatin1(code));
        v->setTitle(QString::fromLatin1(code));
    }
    w->x_Doc->setCatalogue(QStringLiteral("Ventes"));
    if (!w->mnu_ColorChamps->isChecked())
        w->mnu_ColorChamps_Click();
    glisser(w, Qt::AltModifier, {1005, 1005}, {7005, 4005});
    TXTextControl* tx = w->TX_Cadre[1];
    QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("Client : "));
    {
        ChoixVariables choix({QStringLiteral("Client")});
        w->mnu_InsChamp_Click();
    }
    QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Return);
    {
        ChoixVariables choix({QStringLiteral("Adresse")});
        w->mnu_InsChamp_Click();
    }
    QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Return);
    {
        DialoguesConfirmes ok;
        w->mnu_InsTableau_Click();
    }
    EXPECT_EQ(w->x_Doc->Cadres().Item(1)->Champs.Count(), 2);
    // The first line in bold through the format bar, a tab stop on the ruler.
    tx->setSelStart(0);
    tx->setSelLength(6);
    BarreFormat::instance()->gras->trigger();
    tx->setSelLength(0);
    QTest::mouseClick(w->TX_Regle, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(w->TX_Regle->versPixels(2835)), ReglePara::Hauteur - 5));
    photo("editeur-champs");
    w->mnu_Insertion->popup(w->mapToGlobal(QPoint(200, 40)));
    photo("editeur-menu-insertion");
    w->mnu_Insertion->hide();
    tx->setFieldCurrent(tx->FieldNext(0));
    tx->setSelStart(tx->FieldStart());
    w->fm_Popup_cadre(1);
    photo("editeur-popup-champ");
    w->pop_Champ->hide();
}
