// The sheet surface: frames drawn with Alt or Shift and the left button, the size
// they must reach, the right-click frame, and the two pop-ups of a right press.

#include "EditorSupport.h"

#include <QMenu>

using namespace edtest;

namespace {
class Surface : public Editeur {};
}

// Alt + drag, and Shift + drag where the window manager keeps Alt + drag.
TEST_F(Surface, AltOrShiftDragDrawsAFrameAtTheTwipsOfTheZoom)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    struct Case { const char* zoom; Qt::KeyboardModifiers m; QPointF de, a; int left, top, width, height; };
    const Case cases[] = {
        // zoom 100: display units are twips
        {"100", Qt::AltModifier, {1500, 1200}, {4500, 3000}, 1500, 1200, 3000, 1800},
        {"100", Qt::ShiftModifier, {1500, 7200}, {4500, 9000}, 1500, 7200, 3000, 1800},
        // dragged up and to the left: the same frame as the mirrored drag
        {"100", Qt::AltModifier, {9000, 6000}, {6000, 4200}, 6000, 4200, 3000, 1800},
        {"100", Qt::ShiftModifier, {9000, 12000}, {6000, 10200}, 6000, 10200, 3000, 1800},
        // zoom 150: 3000 x 1500 display units are 2000 x 1000 twips
        {"150", Qt::AltModifier, {1500, 4500}, {4500, 6000}, 1000, 3000, 2000, 1000},
        {"150", Qt::ShiftModifier, {7500, 4500}, {10500, 6000}, 5000, 3000, 2000, 1000},
    };
    for (const Case& c : cases) {
        w->fa_Doc_Zoomer_document(QString::fromLatin1(c.zoom));
        const int avant = w->x_Doc->Cadres().Count();
        glisser(w, c.m, c.de, c.a);
        ASSERT_EQ(w->x_Doc->Cadres().Count(), avant + 1) << c.zoom;
        ClaCadre* f = dernier(w);
        EXPECT_EQ(f->Left(), c.left) << c.zoom;
        EXPECT_EQ(f->Top(), c.top) << c.zoom;
        EXPECT_EQ(f->Width(), c.width) << c.zoom;
        EXPECT_EQ(f->Height(), c.height) << c.zoom;
        EXPECT_EQ(f->PageIdx(), w->x_Doc->CurrentPageIdx());
        TXTextControl* tx = w->TX_Cadre[w->x_Doc->Cadres().Count()];
        EXPECT_EQ(tx->parentItem(), w->pic_Page[1]);
        EXPECT_EQ(w->fm_Controle_actif(), tx) << "the new frame takes the focus";
        EXPECT_EQ(w->x_Trace_cadre, 0);
        EXPECT_TRUE(w->x_Doc->Modified());
    }
}

TEST_F(Surface, DragsThatDrawNothing)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    struct Case { const char* what; Qt::KeyboardModifiers m; QPointF de, a; };
    const Case cases[] = {
        {"no Alt", Qt::NoModifier, {1000, 1000}, {4000, 4000}},
        {"Alt and Shift", Qt::AltModifier | Qt::ShiftModifier, {1000, 1000}, {4000, 4000}},
        {"Ctrl and Shift", Qt::ControlModifier | Qt::ShiftModifier, {1000, 1000}, {4000, 4000}},
        {"Ctrl", Qt::ControlModifier, {1000, 1000}, {4000, 4000}},
        {"same column", Qt::AltModifier, {1000, 1000}, {1000, 4000}},
    };
    for (const Case& c : cases) {
        glisser(w, c.m, c.de, c.a);
        EXPECT_EQ(w->x_Doc->Cadres().Count(), 0) << c.what;
        EXPECT_EQ(w->x_Trace_cadre, 0) << c.what;
    }
    // A plain press on the sheet says in the status bar how a frame is drawn.
    EXPECT_EQ(main->panneau("Msg"), QStringLiteral("Pour tracer un cadre : Maj + glisser (ou Alt + glisser) sur la feuille"));
    // 251 x 251 is enough.
    // Both sides must exceed 250 display units (a screen pixel is 15 of them,
    // so the limit is tried on the sheet's own handlers).
    auto tracer = [w](double x1, double y1, double x2, double y2) {
        w->pic_Page_MouseDown(1, 1, 4, x1, y1);
        w->pic_Page_MouseMove(1, 1, 4, x2, y2);
        w->pic_Page_MouseUp(1, 1, 4, x2, y2);
    };
    tracer(1000, 1000, 1250, 1400);
    EXPECT_EQ(w->x_Doc->Cadres().Count(), 0) << "250 x 400";
    tracer(1000, 1000, 1251, 1251);
    EXPECT_EQ(w->x_Doc->Cadres().Count(), 1) << "251 x 251";
}

TEST_F(Surface, ALockedDocumentIgnoresTheSheet)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    w->x_Doc->setLocked(true);
    glisser(w, Qt::AltModifier, {1000, 1000}, {4000, 4000});
    presser(w, Qt::RightButton, Qt::NoModifier, 2000, 2000);
    relacher(w, Qt::RightButton, Qt::NoModifier, 2000, 2000);
    EXPECT_EQ(w->x_Doc->Cadres().Count(), 0);
    EXPECT_EQ(w->fm_Dernier_popup(), nullptr);
}

TEST_F(Surface, RightClickOpensTheSheetPopupAndItsFrameGoesToTheClickedPoint)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    presser(w, Qt::RightButton, Qt::NoModifier, 3000, 1995);
    relacher(w, Qt::RightButton, Qt::NoModifier, 3000, 1995);
    ASSERT_EQ(w->fm_Dernier_popup(), w->pop_Page);
    EXPECT_TRUE(w->pop_Page->isVisible());
    EXPECT_FALSE(w->pop_ColCadre->isEnabled()) << "no frame held";
    EXPECT_EQ(w->pop_InsCadre->text(), QStringLiteral("Insérer un nouveau &cadre"));
    w->pop_Page->hide();
    w->pop_InsCadre->trigger();
    ASSERT_EQ(w->x_Doc->Cadres().Count(), 1);
    ClaCadre* f = dernier(w);
    // a third of the sheet width wide, a quarter of it high
    EXPECT_EQ(f->Left(), 3000);
    EXPECT_EQ(f->Top(), 1995);
    EXPECT_EQ(f->Width(), 11906 / 3);
    EXPECT_EQ(f->Height(), 11906 / 4);

    // Near the right edge the frame ends at the edge.
    presser(w, Qt::RightButton, Qt::NoModifier, 11000, 6000);
    relacher(w, Qt::RightButton, Qt::NoModifier, 11000, 6000);
    w->fm_Dernier_popup()->hide();
    w->pop_InsCadre->trigger();
    EXPECT_EQ(dernier(w)->Left() + dernier(w)->Width(), 11906);
}

TEST_F(Surface, RightPressInAFrameOpensTheFrameOrTheFieldPopup)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const int i = ajouterCadre(w, 1, 1000, 1000, 4000, 1500, QStringLiteral("Texte "), true);
    TXTextControl* tx = w->TX_Cadre[i];
    w->x_Doc->Cadres().Item(i)->Champs.Item(1)->setLabel(QStringLiteral("Client"));
    // In the text, away from the field label.
    presser(w, Qt::LeftButton, Qt::NoModifier, 1300, 1150);
    relacher(w, Qt::LeftButton, Qt::NoModifier, 1300, 1150);
    ASSERT_EQ(tx->FieldCurrent(), 0);
    presser(w, Qt::RightButton, Qt::NoModifier, 1300, 1150);
    relacher(w, Qt::RightButton, Qt::NoModifier, 1300, 1150);
    ASSERT_EQ(w->fm_Dernier_popup(), w->pop_Cadre);
    EXPECT_TRUE(w->pop_CopCadre->isVisible());
    EXPECT_FALSE(w->pop_ColChamp->isVisible()) << "no catalogue, no field held";
    w->pop_Cadre->hide();

    // On the label: the field pop-up, captioned with the field's label.
    tx->setFieldCurrent(tx->FieldNext(0));
    const int debut = tx->FieldStart();
    tx->setSelStart(debut);
    ASSERT_NE(tx->FieldCurrent(), 0);
    w->fm_Popup_cadre(i);
    ASSERT_EQ(w->fm_Dernier_popup(), w->pop_Champ);
    EXPECT_EQ(w->pop_FtChamp->text(), QStringLiteral("&Propriétés du champ [Client] ..."));
    EXPECT_FALSE(w->pop_ColCondsChamp->isVisible());
    w->pop_Champ->hide();

    // Nothing in an edition window.
    w->x_Doc->setEdition(1);
    QMenu* avant = w->fm_Dernier_popup();
    w->pop_Champ->hide();
    w->fm_Popup_cadre(i);
    EXPECT_FALSE(avant->isVisible());
    w->x_Doc->setEdition(0);
}

TEST_F(Surface, MarginsAndBodyAreDrawn)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    w->x_Doc->setTopBody(3000);
    w->x_Doc->setBottomBody(9000);
    const auto bleu = [&] {
        // Blue pixels on the sheet picture along the left margin line.
        QImage img(w->pic_Espace->viewport()->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        w->pic_Espace->render(&p, QRectF(), w->pic_Espace->viewport()->rect());
        p.end();
        int n = 0;
        const QPoint a = point(w, 567, 5000);
        for (int y = a.y() - 20; y < a.y() + 20; ++y)
            for (int x = a.x() - 2; x <= a.x() + 2; ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.blue() > 200 && c.red() < 80 && c.green() < 80)
                    ++n;
            }
        return n;
    };
    if (w->mnu_Marges->isChecked())
        w->mnu_Marges_Click();
    if (w->mnu_Corps->isChecked())
        w->mnu_Corps_Click();
    EXPECT_EQ(bleu(), 0);
    w->mnu_Marges_Click();
    EXPECT_GT(bleu(), 0) << "the margins box in blue";
}
