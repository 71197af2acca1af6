// The format bar on a real display, two models side by side: it acts on the
// frame that has the keyboard in the active document window and on nothing
// else, and offers what the Format menu of that window offers.

#include "tests/shell/ecran/EcranSupport.h"
#include "tests/shell/window/WindowSupport.h"

#include "editor/BarreFormat.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QGraphicsView>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <QTimer>

namespace {

class BarreEcran : public ecran::TestEcran
{
protected:
    // A click on a window's title bar.
    static bool clicTitre(frmDoc* w)
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        const int h = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        // True once the window is the active one (a loaded machine may take
        // a while to hand it the activation).
        return ecran::clic(sub, QPoint(sub->width() / 2, h / 2))
               && testsupport::attendre([&] { return sub->mdiArea()->activeSubWindow() == sub; });
    }
    // Runs a menu item that opens a modal dialog, with the mouse, and closes
    // the dialog with Escape once it is up and has the keyboard; its title.
    static QString dialogue(frmDoc* w, QMenu* menu, QAction* item)
    {
        EXPECT_TRUE(ecran::ouvrir(w, menu));
        std::unique_ptr<QProcess> echap;
        QString titre;
        QTimer guet;
        QObject::connect(&guet, &QTimer::timeout, [&] {
            QWidget* d = QApplication::activeModalWidget();
            if (!echap && d && d->isVisible() && d->isActiveWindow()) {
                titre = d->windowTitle();
                echap = ecran::xdoEnSuite({"key", "Escape"});
            }
        });
        guet.start(100);
        // The click returns once the dialog is closed.
        EXPECT_TRUE(ecran::clic(menu, menu->actionGeometry(item).center()));
        EXPECT_TRUE(testsupport::attendre([&] { return echap && echap->state() == QProcess::NotRunning; }));
        guet.stop();
        // The window has the keyboard back, in the widget it had before.
        EXPECT_TRUE(testsupport::attendre([&] {
            return QApplication::activeModalWidget() == nullptr && w->isActiveWindow()
                   && QApplication::focusWidget() != nullptr;
        }));
        return titre;
    }
    // Opens the window's Format menu with the mouse: whether "Police de
    // caractères..." is offered; the menu is closed again.
    static bool formatOffert(frmDoc* w)
    {
        EXPECT_TRUE(ecran::ouvrir(w, w->mnu_Format));
        const bool offert = w->mnu_FtCaractere->isEnabled();
        EXPECT_TRUE(ecran::fermerMenus());
        return offert;
    }
};

} // namespace

// A word selected in A, then B activated by its title bar: the bar is
// greyed and empty (B has no frame), and a click on its G leaves A's word and
// A as they were. Back in A's text the bar formats A's word and A is
// modified. After a dialog of A's menus (the font dialog, the options), the
// bar and the Format menu still agree.
TEST_F(BarreEcran, FormattingActsOnTheActiveDocumentOnly)
{
    SUR_ECRAN();
    BarreFormat* bar = BarreFormat::instance();
    ASSERT_NE(bar, nullptr);
    frmDoc* a = nouveau();
    ASSERT_NE(a, nullptr);
    const int f = ajouterCadre(a, 1, 600, 600, 5000, 1200, QStringLiteral("Bonjour tout le monde"));
    TXTextControl* tx = a->TX_Cadre[f];
    a->setCaption(QStringLiteral("Modèle A"));
    frmDoc* b = nouveau();
    ASSERT_NE(b, nullptr);
    b->setCaption(QStringLiteral("Modèle B"));
    main->fa_Main_Arranger(frmMain::MosaiqueVerticale);
    QCoreApplication::processEvents();
    a->x_Doc->NeedUpdate(false);
    b->x_Doc->NeedUpdate(false);

    // A double click on the first word of A's frame selects it.
    const QPoint mot = ecran::ecranDe(a, tx, QPointF(12, 8));
    ASSERT_TRUE(a->pic_Espace->viewport()->rect().contains(a->pic_Espace->viewport()->mapFromGlobal(mot)));
    ASSERT_TRUE(ecran::clicEcran(mot, 2));
    ASSERT_EQ(main->docActif(), a);
    ASSERT_EQ(tx->SelText(), QStringLiteral("Bonjour"));
    ASSERT_FALSE(tx->FontBold());
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->controle(), tx);
    EXPECT_EQ(bar->taille->currentText(), QStringLiteral("10"));
    EXPECT_TRUE(formatOffert(a));

    // B active: nothing in it has the keyboard.
    ASSERT_TRUE(clicTitre(b));
    ASSERT_EQ(main->docActif(), b);
    ecran::photo(QStringLiteral("barre-format-B-actif"));
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_EQ(bar->police->currentText(), QString());
    EXPECT_EQ(bar->taille->currentText(), QString());
    EXPECT_FALSE(bar->gras->isChecked());
    EXPECT_EQ(formatOffert(b), bar->isEnabled());
    ASSERT_TRUE(ecran::clic(bar->widgetForAction(bar->gras)));
    EXPECT_EQ(tx->SelText(), QStringLiteral("Bonjour"));
    EXPECT_FALSE(tx->FontBold());
    EXPECT_FALSE(a->x_Doc->Modified());
    EXPECT_FALSE(b->x_Doc->Modified());

    // Back in A's text, the bar formats A's word.
    ASSERT_TRUE(ecran::clicEcran(mot, 2));
    ASSERT_EQ(main->docActif(), a);
    ASSERT_EQ(tx->SelText(), QStringLiteral("Bonjour"));
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->controle(), tx);
    ASSERT_TRUE(ecran::clic(bar->widgetForAction(bar->gras)));
    EXPECT_TRUE(tx->FontBold());
    EXPECT_TRUE(a->x_Doc->Modified());
    ecran::photo(QStringLiteral("barre-format-A-actif"));

    // A dialog opened from A's menus and closed with Escape: the menu and
    // the bar agree on the frame the keyboard is in.
    EXPECT_EQ(dialogue(a, a->mnu_Format, a->mnu_FtCaractere), QStringLiteral("Police"));
    EXPECT_EQ(formatOffert(a), bar->isEnabled());
    EXPECT_EQ(bar->controle(), bar->isEnabled() ? tx : nullptr);
    ecran::photo(QStringLiteral("barre-format-apres-police"));
    EXPECT_FALSE(dialogue(a, a->mnu_Outils, a->mnu_Options).isEmpty());
    EXPECT_EQ(formatOffert(a), bar->isEnabled());
    EXPECT_EQ(bar->controle(), bar->isEnabled() ? tx : nullptr);
    ecran::photo(QStringLiteral("barre-format-apres-dialogue"));
}
