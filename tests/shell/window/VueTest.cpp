// Zoom codes and fits, layout and scrolling, sheet navigation, status bar
// panels and the seven display options of a document window.

#include "WindowSupport.h"

#include "document/ClaChamp.h"

#include <QScrollBar>
#include <QToolButton>
#include <functional>
#include <cmath>

using namespace wintest;

namespace {

class Vue : public WindowTest
{
protected:
    // A model of three sheets (the last landscape) with one frame each,
    // reopened from its file.
    frmDoc* troisFeuilles()
    {
        const QString path = g_Racine_Documents + "/Trois.dbn";
        if (!QFile::exists(path))
            creerModele(path, 3, true);
        return ouvrir(path);
    }
};

int pair(double v)
{
    return int(std::nearbyint(v));
}

// The colours of the label of a frame's first field.
std::pair<int, int> couleursEtiquette(TXTextControl* tx)
{
    const int n = tx->FieldNext(0);
    tx->setFieldCurrent(n);
    tx->setSelStart(tx->FieldStart());   // a character inside the label
    tx->setSelLength(1);
    const std::pair<int, int> c{tx->TextBkColor(), tx->ForeColor()};
    tx->setSelLength(0);
    return c;
}

} // namespace

TEST_F(Vue, ZoomCodesGiveWholePercentagesOfAtLeastTwenty)
{
    frmDoc* w = troisFeuilles();
    ASSERT_NE(w, nullptr);
    struct Case { const char* code; int zoom; const char* panel; };
    const Case cases[] = {
        {"25", 25, " 25 % "}, {"200", 200, " 200 % "}, {"75", 75, " 75 % "},
        {"10", 20, " Feuille entière "}, {"abc", 20, " Feuille entière "}, {"150", 150, " Feuille entière "},
        {"100", 100, " 100 % "},
    };
    for (const Case& c : cases) {
        w->fa_Doc_Zoomer_document(QString::fromUtf8(c.code));
        EXPECT_EQ(w->x_Zoom, c.zoom) << c.code;
        EXPECT_EQ(main->panneau("Zoom"), QString::fromUtf8(c.panel)) << c.code;
        for (int i = 0; i <= w->x_Doc->Cadres().Count(); ++i)
            EXPECT_EQ(w->TX_Cadre[i]->ZoomFactor(), c.zoom) << c.code << " frame " << i;
        EXPECT_EQ(w->TX_Idcadre[1]->ZoomFactor(), c.zoom);
    }
    // Lengths on screen are rounded up: 11906 x 75 / 100 = 8929.5 shows as 8930.
    w->fa_Doc_Zoomer_document(QStringLiteral("75"));
    EXPECT_EQ(w->pic_Page[1]->displayWidth(), 8930);
    EXPECT_EQ(w->pic_Page[1]->displayHeight(), 12628);
    // The View menu checks the item of the code, the whole sheet for any other.
    w->fa_Doc_Zoomer_document(QStringLiteral("150"));
    w->mnu_Affichage_Click();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(w->mnu_zoom[i]->isChecked(), i == 0) << i;
}

TEST_F(Vue, FitCodesFollowTheWorkAreaAndTheSheetOrientation)
{
    frmDoc* w = troisFeuilles();
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->largeurEspace(), 0);
    const int fitW = pair(w->largeurEspace() * 100.0 / (11906 + 720));
    const int fitH = pair(w->hauteurEspace() * 100.0 / (16837 + 720));
    w->mnu_Zoom_Click(1);   // sheet width
    EXPECT_EQ(w->x_ZoomCode, QStringLiteral("L"));
    EXPECT_EQ(w->x_Zoom, std::max(20, fitW));
    w->mnu_Zoom_Click(0);   // whole sheet
    EXPECT_EQ(w->x_Zoom, std::max(20, std::min(fitW, fitH)));

    // On the landscape sheet the fits take its landscape width and height.
    w->x_Doc->LastPage();
    w->mnu_Zoom_Click(5);
    w->mnu_Zoom_Click(1);
    EXPECT_EQ(w->x_Zoom, std::max(20, pair(w->largeurEspace() * 100.0 / (16837 + 720))));
}

TEST_F(Vue, TheZoomButtonSwapsBackAndASaveKeepsTheZoom)
{
    frmDoc* w = troisFeuilles();
    ASSERT_NE(w, nullptr);
    // Right after the load both codes are "100": the button recomputes 100 %.
    main->Barre1_ButtonClick("Zoom");
    EXPECT_EQ(w->x_Zoom, 100);
    w->mnu_Zoom_Click(3);   // 50
    w->mnu_Zoom_Click(6);   // 200
    EXPECT_EQ(main->zoomTooltip(), QStringLiteral("50 %"));
    main->Barre1_ButtonClick("Zoom");
    EXPECT_EQ(w->x_Zoom, 50);
    EXPECT_EQ(main->zoomTooltip(), QStringLiteral("200 %"));
    main->Barre1_ButtonClick("Zoom");
    EXPECT_EQ(w->x_Zoom, 200);
    // The drop-down's entries 1 to 7 are the menu's items 0 to 6.
    main->Barre1_ZoomMenu(3);
    EXPECT_EQ(w->x_ZoomCode, QStringLiteral("25"));
    // Choosing the current code again changes nothing.
    w->fa_Doc_Zoomer_document(QStringLiteral("25"));
    EXPECT_EQ(w->x_ZoomCodePrec, QStringLiteral("200"));

    // A save writes at 100 % and comes back; the previous code is then "100".
    w->fa_Doc_Zoomer_document(QStringLiteral("50"));
    w->mnu_Sauver_Click();
    EXPECT_EQ(w->x_ZoomCode, QStringLiteral("50"));
    EXPECT_EQ(w->x_ZoomCodePrec, QStringLiteral("100"));
    EXPECT_EQ(w->x_Doc->ZoomCode(), QStringLiteral("50"));
    // Reopened from the menus, the window takes the saved zoom.
    const QString path = w->x_Doc->FilePath;
    fermer(w);
    frmDoc* r = ouvrir(path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x_ZoomCode, QStringLiteral("50"));
    EXPECT_EQ(r->x_Zoom, 50);
}

TEST_F(Vue, PositionsAreStoredBackInTwipsWhenTheSheetChanges)
{
    frmDoc* w = troisFeuilles();
    ASSERT_NE(w, nullptr);
    w->fa_Doc_Zoomer_document(QStringLiteral("75"));
    TXTextControl* tx = w->TX_Cadre[1];
    tx->Move(76, 750, 300, 3);
    w->x_Doc->NextPage();
    const ClaCadre* f = w->x_Doc->Cadres().Item(1);
    // Back to twips rounding up: 76 x 100 / 75 = 101.3 gives 102.
    EXPECT_EQ(f->Left(), 102);
    EXPECT_EQ(f->Top(), 1000);
    EXPECT_EQ(f->Width(), 400);
    EXPECT_EQ(f->Height(), 4);
}

TEST_F(Vue, SheetNavigationByButtonsKeysAndEvents)
{
    frmDoc* w = troisFeuilles();
    ASSERT_NE(w, nullptr);
    auto shown = [w] {
        QList<int> v;
        for (int i = 1; i <= 3; ++i)
            if (w->pic_Page[i]->isVisible())
                v << i;
        return v;
    };
    EXPECT_EQ(shown(), QList<int>({1}));
    EXPECT_EQ(main->panneau("Page"), QStringLiteral(" Feuille 1 / 3 "));

    struct Step { const char* what; std::function<void()> act; int sheet; };
    const Step steps[] = {
        {"next button", [w] { w->btn_PageSuiv->click(); }, 2},
        {"page down", [w] { w->fm_Touche(Qt::Key_PageDown, false); }, 3},
        {"page down on the last", [w] { w->fm_Touche(Qt::Key_PageDown, true); }, 3},
        {"first button", [w] { w->btn_1erPage->click(); }, 1},
        {"page up on the first", [w] { w->fm_Touche(Qt::Key_PageUp, true); }, 1},
        {"end on the window", [w] { w->fm_Touche(Qt::Key_End, false); }, 1},
        {"end on the sheet", [w] { w->fm_Touche(Qt::Key_End, true); }, 3},
        {"previous button", [w] { w->btn_PagePrec->click(); }, 2},
        {"home on the sheet", [w] { w->fm_Touche(Qt::Key_Home, true); }, 1},
        {"home on the first", [w] { w->fm_Touche(Qt::Key_Home, true); }, 1},
        {"last button", [w] { w->btn_DerPage->click(); }, 3},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(w->x_Doc->CurrentPageIdx(), s.sheet) << s.what;
        EXPECT_EQ(shown(), QList<int>({s.sheet})) << s.what;
        EXPECT_EQ(main->panneau("Page"), QStringLiteral(" Feuille %1 / 3 ").arg(s.sheet)) << s.what;
    }
    // The landscape sheet is laid out with its sides swapped.
    EXPECT_EQ(w->pic_Page[3]->displayWidth(), w->zoomA(16837));
}

TEST_F(Vue, ScrollingStaysWithinItsRange)
{
    frmDoc* w = troisFeuilles();
    ASSERT_NE(w, nullptr);
    QScrollBar* v = w->asc_Vertical;
    EXPECT_EQ(v->minimum(), -360);
    EXPECT_EQ(v->value(), -360);
    EXPECT_EQ(v->maximum(), 16837 - w->zoomB(w->hauteurEspace()) + 360);
    w->fm_Touche(Qt::Key_Up, false);
    EXPECT_EQ(v->value(), -360);
    for (int i = 0; i < 100; ++i)
        w->fm_Touche(Qt::Key_Down, true);
    EXPECT_EQ(v->value(), v->maximum());
    w->fm_Touche(Qt::Key_Up, true);
    EXPECT_EQ(v->value(), v->maximum() - v->singleStep());
    // A work area wider than the sheet and its margins: no horizontal range.
    w->fa_Doc_Zoomer_document(QStringLiteral("20"));
    EXPECT_EQ(w->asc_Horizontal->minimum(), -360);
    EXPECT_EQ(w->asc_Horizontal->maximum(), -360);
}

TEST_F(Vue, StatusPanelsFollowTheActiveWindow)
{
    frmDoc* a = troisFeuilles();
    ASSERT_NE(a, nullptr);
    a->x_Doc->NextPage();
    frmDoc* b = nouveau();
    ASSERT_NE(b, nullptr);
    b->fa_Doc_Zoomer_document(QStringLiteral("75"));
    EXPECT_EQ(main->panneau("Page"), QStringLiteral(" Feuille 1 / 1 "));

    g_Journal = -1;
    for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
        if (s->widget() == a)
            main->mdiArea()->setActiveSubWindow(s);
    ASSERT_EQ(main->docActif(), a);
    EXPECT_EQ(main->panneau("Page"), QStringLiteral(" Feuille 2 / 3 "));
    EXPECT_EQ(main->panneau("Zoom"), QStringLiteral(" 100 % "));
    EXPECT_EQ(main->panneau("Ligne"), QStringLiteral(" "));
    EXPECT_EQ(main->panneau("Msg"), QStringLiteral("Traçage avec sortie fichier activé."));

    // The caret at line 1, column 0 of a frame.
    TXTextControl* tx = a->TX_Cadre[2];
    tx->setSelStart(0);
    emit tx->GotFocus(2);
    EXPECT_EQ(main->panneau("Ligne"), QStringLiteral(" Cadre 2  Li 1  Col 1 "));
    emit tx->LostFocus(2);
    EXPECT_EQ(main->panneau("Ligne"), QString());
    EXPECT_EQ(main->panneau("Msg"), QString());

    // No current sheet: an empty page panel.
    a->x_Doc->setCurrentPageIdx(0);
    a->fm_Afficher_statut_page();
    EXPECT_EQ(main->panneau("Page"), QString());

    // Deactivation blanks the panels; the other window writes its own.
    g_Journal = 0;
    for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
        if (s->widget() == b)
            main->mdiArea()->setActiveSubWindow(s);
    EXPECT_EQ(main->panneau("Page"), QStringLiteral(" Feuille 1 / 1 "));
    EXPECT_EQ(main->panneau("Zoom"), QStringLiteral(" 75 % "));
    EXPECT_EQ(main->panneau("Msg"), QStringLiteral(" "));
    a->fa_Doc_Desactiver();
    for (const char* k : {"Page", "Zoom", "Ligne", "Msg"})
        EXPECT_EQ(main->panneau(k), QStringLiteral(" ")) << k;
}

TEST_F(Vue, BordersAndIdentificationGoTogether)
{
    g_Affichage = {0, 0, 1, 1, 1, 1, 1};
    frmDoc* w = troisFeuilles();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->TX_Idcadre[1]->isVisible());
    EXPECT_EQ(w->TX_Cadre[1]->BorderStyle(), 1);

    w->mnu_BordCadres->trigger();   // borders off takes identification with it
    EXPECT_FALSE(w->mnu_BordCadres->isChecked());
    EXPECT_FALSE(w->mnu_IdCadres->isChecked());
    EXPECT_EQ(g_Affichage[3], 0);
    EXPECT_EQ(g_Affichage[4], 0);
    EXPECT_FALSE(w->TX_Idcadre[1]->isVisible());
    for (int i = 0; i <= 3; ++i)
        EXPECT_EQ(w->TX_Cadre[i]->BorderStyle(), 0) << i;

    w->mnu_IdCadres->trigger();     // identification on brings the borders back
    EXPECT_TRUE(w->mnu_BordCadres->isChecked());
    EXPECT_EQ(g_Affichage[3], 1);
    EXPECT_EQ(g_Affichage[4], 1);
    EXPECT_TRUE(w->TX_Idcadre[2]->isVisibleTo(w->TX_Cadre[2]));
    EXPECT_EQ(w->TX_Cadre[2]->BorderStyle(), 1);
}

TEST_F(Vue, OptionsReachEveryControlTheTemplateAndTheSharedFlags)
{
    frmDoc* w = troisFeuilles();
    ASSERT_NE(w, nullptr);
    struct Case { QAction* item; int element; std::function<bool(TXTextControl*)> shown; };
    const Case cases[] = {
        {w->mnu_CarControle, 0, [](TXTextControl* t) { return t->ControlChars(); }},
        {w->mnu_Marges, 1, nullptr},
        {w->mnu_Corps, 2, nullptr},
        {w->mnu_Grille, 6, [](TXTextControl* t) { return t->TableGridLines(); }},
    };
    for (const Case& c : cases) {
        const bool avant = c.item->isChecked();
        c.item->trigger();
        EXPECT_EQ(c.item->isChecked(), !avant) << c.element;
        EXPECT_EQ(g_Affichage[c.element], avant ? 0 : 1) << c.element;
        if (c.shown) {
            for (int i = 0; i <= 3; ++i)
                EXPECT_EQ(c.shown(w->TX_Cadre[i]), !avant) << c.element << " frame " << i;
        }
    }
    // A frame control made after the toggles starts from the template.
    const int idx = ajouterCadre(w, 1, 200, 200, 1000, 500);
    EXPECT_TRUE(w->TX_Cadre[idx]->ControlChars());
    EXPECT_EQ(w->TX_Cadre[idx]->TableGridLines(), w->mnu_Grille->isChecked());

    // The next model window opened from the menus starts from the shared flags.
    frmDoc* n = nouveau();
    EXPECT_TRUE(n->mnu_CarControle->isChecked());
    EXPECT_TRUE(n->mnu_Marges->isChecked());
    EXPECT_FALSE(n->mnu_Corps->isChecked());
}

TEST_F(Vue, HostWindowsChangeTheSharedFlagsOnlyWhenToggled)
{
    const QString path = g_Racine_Documents + "/Hote.dbn";
    creerModele(path, 1);
    frmDoc* h = ouvrir(path, 2);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(g_Affichage[5], 1);
    h->mnu_ColorChamps->trigger();   // on in the host window
    EXPECT_EQ(g_Affichage[5], 1);
    h->mnu_Marges->trigger();
    EXPECT_EQ(g_Affichage[1], 1);
    frmDoc* m = nouveau();
    EXPECT_TRUE(m->mnu_Marges->isChecked());
}

TEST_F(Vue, FieldColouringAndItsStateThroughASave)
{
    const QString path = g_Racine_Documents + "/Couleurs.dbn";
    creerModele(path, 1);
    frmDoc* w = ouvrir(path);
    ASSERT_NE(w, nullptr);
    ClaChamp* champ = w->x_Doc->Cadres().Item(1)->Champs.Item(1);
    champ->setTextBkColor(int32_t(0x00FFFF));
    champ->setForeColor(int32_t(0x0000FF));
    TXTextControl* tx = w->TX_Cadre[1];
    EXPECT_EQ(couleursEtiquette(tx), std::make_pair(int(g_Couleur_fond_champ), int(g_Couleur_texte_champ)));

    w->mnu_ColorChamps->trigger();   // off: each field shows its own colours
    EXPECT_EQ(g_Affichage[5], 0);
    EXPECT_EQ(couleursEtiquette(tx), std::make_pair(0x00FFFF, 0x0000FF));

    // A model is written with its fields coloured, then shown as before.
    w->mnu_Sauver_Click();
    EXPECT_FALSE(w->mnu_ColorChamps->isChecked());
    EXPECT_EQ(g_Affichage[5], 0);
    EXPECT_EQ(couleursEtiquette(tx), std::make_pair(0x00FFFF, 0x0000FF));
    fermer(w);

    g_Affichage[5] = 1;   // a window with colouring on shows the file as stored
    frmDoc* r = ouvrir(path);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(couleursEtiquette(r->TX_Cadre[1]), std::make_pair(int(g_Couleur_fond_champ), int(g_Couleur_texte_champ)));
    fermer(r);
    g_Affichage[5] = 0;   // and one with colouring off takes it away
    frmDoc* s = ouvrir(path);
    EXPECT_EQ(couleursEtiquette(s->TX_Cadre[1]), std::make_pair(0x00FFFF, 0x0000FF));
}
