// Keys typed into a frame of the document window as a person types them, on
// the work area's viewport: Tab stays in the frame, text typed after a field
// label prints in the colours of the text around it, a typing run undoes as
// one step and the field colouring keeps what there is to undo.

#include "EditorSupport.h"

#include "document/ClaCadre.h"
#include "document/ColCadres.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace edtest;

namespace {

class Frappe : public Editeur
{
protected:
    static void cliquerDans(frmDoc* w, TXTextControl* tx)
    {
        presser(w, Qt::LeftButton, Qt::NoModifier, tx->Left() + 150, tx->Top() + 150);
        relacher(w, Qt::LeftButton, Qt::NoModifier, tx->Left() + 150, tx->Top() + 150);
    }
};

TEST_F(Frappe, TabTypedInAFrameStaysInTheFrame)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    main->activateWindow();
    (void)QTest::qWaitForWindowActive(main.get(), testsupport::kGarde);
    glisser(w, Qt::AltModifier, {1005, 1005}, {6000, 2505});
    ASSERT_EQ(w->x_Doc->Cadres().Count(), 1);
    TXTextControl* tx = w->TX_Cadre[1];
    QWidget* viewport = w->pic_Espace->viewport();
    QTest::keyClicks(viewport, QStringLiteral("A"));
    QTest::keyClick(viewport, Qt::Key_Tab);
    QTest::keyClicks(viewport, QStringLiteral("B"));
    QTest::keyClick(viewport, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(viewport, QStringLiteral("C"));
    EXPECT_EQ(tx->Text(), QStringLiteral("A\tBC"));
    EXPECT_EQ(QApplication::focusWidget(), w->pic_Espace);
    EXPECT_EQ(w->pic_Espace->scene()->focusItem(), tx);

    // The cells of a table, one Tab after another.
    QTest::keyClick(viewport, Qt::Key_Return);
    tx->TableInsert(1, 3);
    tx->setSelStart(tx->TableCellStart(1, 1, 1) - 1);
    QTest::keyClicks(viewport, QStringLiteral("1"));
    QTest::keyClick(viewport, Qt::Key_Tab);
    QTest::keyClicks(viewport, QStringLiteral("2"));
    QTest::keyClick(viewport, Qt::Key_Tab);
    QTest::keyClicks(viewport, QStringLiteral("3"));
    EXPECT_EQ(tx->TableCellText(1, 1, 2), QStringLiteral("2"));
    EXPECT_EQ(tx->TableCellText(1, 1, 3), QStringLiteral("3"));
    EXPECT_EQ(w->pic_Espace->scene()->focusItem(), tx);
    photo("frappe-tabulations");
}

// A line of invoice columns typed under the heading of the invoice lines,
// Tab between them: the tabs are kept and lay the columns out.
TEST_F(Frappe, ColumnsTypedWithTabUnderTheInvoiceHeading)
{
    frmDoc* w = facture();
    ASSERT_NE(w, nullptr);
    const int i = cadreAvec(w, QStringLiteral("Quantité"));
    ASSERT_GT(i, 0);
    TXTextControl* tx = w->TX_Cadre[i];
    cliquerDans(w, tx);
    const QString titre = tx->Text().section(QLatin1Char('\n'), 0, 0);
    tx->setSelStart(titre.size());
    QWidget* viewport = w->pic_Espace->viewport();
    QTest::keyClick(viewport, Qt::Key_Return);
    QTest::keyClicks(viewport, QStringLiteral("Vis"));
    QTest::keyClick(viewport, Qt::Key_Tab);
    QTest::keyClicks(viewport, QStringLiteral("12"));
    QTest::keyClick(viewport, Qt::Key_Tab);
    QTest::keyClicks(viewport, QStringLiteral("3"));
    EXPECT_EQ(tx->Text().section(QLatin1Char('\n'), 1, 1), QStringLiteral("Vis\t12\t3"));
    EXPECT_EQ(w->pic_Espace->scene()->focusItem(), tx);
    // each tab takes the next column to a tab position, well past the text before it
    const QTextBlock ligne = tx->document()->begin().next();
    ASSERT_TRUE(ligne.isValid() && ligne.layout());
    auto x = [&](int index) { return ligne.layout()->lineForTextPosition(index).cursorToX(index); };
    EXPECT_GT(x(4) - x(3), 10.0);
    EXPECT_GT(x(7) - x(6), 10.0);
}

// Enter and a word after [Date], with the field colouring on: the word is
// not white on blue, on screen, once saved, nor on paper.
TEST_F(Frappe, TextTypedAfterAFieldPrintsInItsOwnColours)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed (scripts/setup installs poppler-utils)";
    frmDoc* w = facture();
    ASSERT_NE(w, nullptr);
    if (!w->mnu_ColorChamps->isChecked())
        w->mnu_ColorChamps_Click();
    const int i = cadreAvec(w, QStringLiteral("[Date]"));
    ASSERT_GT(i, 0);
    TXTextControl* tx = w->TX_Cadre[i];
    cliquerDans(w, tx);
    const int fin = tx->Text().indexOf(QStringLiteral("[Date]")) + 6;
    tx->setSelStart(fin);
    QWidget* viewport = w->pic_Espace->viewport();
    QTest::keyClick(viewport, Qt::Key_Return);
    QTest::keyClicks(viewport, QStringLiteral("PAYE"));
    ASSERT_EQ(tx->Text().mid(fin, 5), QStringLiteral("\nPAYE"));
    tx->setSelStart(fin + 1);
    tx->setSelLength(4);
    EXPECT_NE(tx->TextBkColor(), int(g_Couleur_fond_champ));
    EXPECT_NE(tx->ForeColor(), int(g_Couleur_texte_champ));
    const int fore = tx->ForeColor();
    tx->setSelLength(0);
    photo("frappe-apres-champ");

    // Saved and opened again, with the colouring off.
    const QString path = g_Racine_Documents + "/Payee.dbn";
    {
        wintest::DialogScript dlg;
        dlg.choose(path);
        w->mnu_SauverSous_Click();
    }
    frmDoc* r = ouvrir(path);
    ASSERT_NE(r, nullptr);
    if (r->mnu_ColorChamps->isChecked())
        r->mnu_ColorChamps_Click();
    TXTextControl* lu = r->TX_Cadre[i];
    ASSERT_EQ(lu->Text(), tx->Text());
    lu->setSelStart(fin + 1);
    lu->setSelLength(4);
    EXPECT_EQ(lu->ForeColor(), fore);
    lu->setSelLength(0);

    // The frame printed to a PDF: nowhere the highlight's blue.
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(QStringLiteral("cadre.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(1440);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        lu->printTo(p, 0, 0);
    }
    QProcess proc;
    proc.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                          QStringLiteral("-singlefile"), pdf, tmp.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(proc.waitForFinished(testsupport::kGarde));
    QImage page(tmp.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    if (const QString dir = qEnvironmentVariable("BRIVALIN_CAPTURES"); !dir.isEmpty())
        page.copy(0, 0, lu->Width() * 100 / 1440 + 20, lu->Height() * 100 / 1440 + 20)
            .save(dir + QStringLiteral("/frappe-cadre-imprime.png"));
    int bleus = 0, encre = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 60 && c.green() > 90 && c.green() < 170)
                ++bleus;
            if (c.lightness() < 128)
                ++encre;
        }
    EXPECT_EQ(bleus, 0) << "the highlight's blue printed";
    EXPECT_GT(encre, 0) << "the frame's text printed";
}

TEST_F(Frappe, ATypingRunUndoesAsOneStepAndColouringKeepsIt)
{
    frmDoc* w = facture();
    ASSERT_NE(w, nullptr);
    const int i = cadreAvec(w, QStringLiteral("[Date]"));
    ASSERT_GT(i, 0);
    TXTextControl* tx = w->TX_Cadre[i];
    cliquerDans(w, tx);
    const QString avant = tx->Text();
    tx->setSelStart(0);
    QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("Le "));
    ASSERT_EQ(tx->Text(), QStringLiteral("Le ") + avant);
    w->mnu_ColorChamps_Click();
    w->mnu_ColorChamps_Click();
    EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoTyping);
    tx->Undo();
    EXPECT_EQ(tx->Text(), avant);
}

} // namespace
