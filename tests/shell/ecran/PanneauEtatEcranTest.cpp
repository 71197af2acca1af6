// The status bar on a real display, from the first-run size down: every
// panel shows its numbers whole, whatever the width of the window; words may
// be shortened, a figure never.

#include "tests/shell/ecran/EcranSupport.h"
#include "tests/shell/window/WindowSupport.h"

#include <QFontMetrics>
#include <QGraphicsView>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

namespace {

class PanneauEcran : public wintest::WindowTest
{
protected:
    void SetUp() override
    {
        if (!ecran::surEcran())
            return;
        WindowTest::SetUp();
        g_Journal = 1;   // the message panel says the file log is on
        // The first-run place: no stored size, half of the screen.
        main->fa_Main_Placer();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), testsupport::kGarde));
        ASSERT_TRUE(testsupport::attendre([&] { return main->width() == 640 && main->height() == 512; }))
            << main->width() << " x " << main->height();
    }
    void TearDown() override
    {
        if (!ecran::surEcran())
            return;
        WindowTest::TearDown();
        g_Journal = 0;
    }

    // Each panel shows, inside its frame, the numbers of its text (the
    // message panel may leave its last ones out, each one whole).
    void verifier(const QString& quand)
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QRect barre = main->statusBar()->rect();
        for (const char* cle : {"Page", "Zoom", "Ligne", "Msg"}) {
            const QString k = QString::fromLatin1(cle);
            const auto* p = main->statusBar()->findChild<QLabel*>(k);
            ASSERT_NE(p, nullptr) << cle;
            const QString tout = main->panneau(k);
            const QString vu = p->text();
            const QFontMetrics fm = p->fontMetrics();
            const int retrait = p->indent() >= 0 ? p->indent() : (p->frameWidth() > 0 ? fm.horizontalAdvance(u'x') / 2 : 0);
            const int place = p->contentsRect().width() - 2 * p->margin() - retrait;
            const std::string ou = (quand + QStringLiteral(", panneau ") + k + QStringLiteral(" : « ") + vu
                                    + QStringLiteral(" » pour « ") + tout + QStringLiteral(" »"))
                                       .toStdString();
            EXPECT_TRUE(p->isVisible()) << ou;
            EXPECT_TRUE(barre.contains(p->geometry())) << ou;
            EXPECT_LE(fm.horizontalAdvance(vu), place) << ou;
            const QStringList n = ecran::nombres(vu);
            if (k == QLatin1String("Msg")) {
                EXPECT_EQ(n, ecran::nombres(tout).mid(0, n.size())) << ou;
            } else {
                EXPECT_EQ(n, ecran::nombres(tout)) << ou;
            }
        }
    }
};

} // namespace

// The caret in column 20 of "Cadre 1", then in a row frame of the group
// "Lignes": at 640 x 512 and narrower, the caret panel shows the line and
// the column (and the row number) whole.
TEST_F(PanneauEcran, TheCaretPanelShowsWholeNumbersAtAnyWidth)
{
    SUR_ECRAN();
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    const int f = ajouterCadre(w, 1, 300, 300, 6000, 600, QString());
    const int r = ajouterCadre(w, 1, 300, 1200, 6000, 600, QString());
    ClaCadre* rang = w->x_Doc->Cadres().Item(r);
    rang->setRowGroup(QStringLiteral("Lignes"));
    rang->setRowNum(1);
    w->fm_Libeller_identifiant_cadre(int16_t(r));
    QGraphicsView* v = w->pic_Espace;
    const auto ecranDe = [&](int idx) {
        return v->viewport()->mapToGlobal(v->mapFromScene(w->TX_Cadre[idx]->mapToScene(QPointF(8, 10))));
    };

    ASSERT_TRUE(ecran::clicEcran(ecranDe(f)));
    ASSERT_TRUE(ecran::taperDans(main.get(), QStringLiteral("abcdefghijklmnopqrs")));
    ASSERT_EQ(main->panneau("Ligne"), QStringLiteral(" Cadre 1  Li 1  Col 20 "));
    ecran::photo(QStringLiteral("barre-etat-640-cadre"));
    verifier(QStringLiteral("640, Cadre 1"));

    ASSERT_TRUE(ecran::clicEcran(ecranDe(r)));
    ASSERT_TRUE(ecran::taper(QStringLiteral("abc")));
    ASSERT_EQ(main->panneau("Ligne"), QStringLiteral(" Cadre 2  (Lignes #1)  Li 1  Col 4 "));
    ecran::photo(QStringLiteral("barre-etat-640-ligne"));
    verifier(QStringLiteral("640, Cadre 2"));

    // Narrower, as far as the window lets itself be made.
    for (int largeur : {560, 480, 400, 320, 240}) {
        main->resize(largeur, 512);
        // The window manager gave the width, and the window laid its status
        // bar out along it.
        ASSERT_TRUE(testsupport::attendre([&] {
            return main->width() == std::max(largeur, main->minimumWidth())
                   && main->statusBar()->width() == main->width();
        })) << largeur << " : " << main->width();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        verifier(QString::number(main->width()));
        ecran::photo(QStringLiteral("barre-etat-%1").arg(largeur));
    }
}
