// The barcode fonts draw the coded texts as symbols that read back: Data
// Matrix through the dmtxread decoder, Code 128 by its bar widths.

#include "edition/ModCodeBarre.h"
#include "platform/Cp1252.h"
#include "platform/barcode/BarcodeFonts.h"
#include "platform/barcode/Code128Encoder.h"
#include "platform/barcode/DataMatrixEncoder.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/barcode/BarcodeTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

using barcode::Code128Encoder;
using barcode::DataMatrixEncoder;

namespace {

// Registers the barcode fonts before each use, since registering twice is harmless; NoFontMerging
// keeps Qt from drawing a missing glyph from another font, which would put stray shapes into a
// symbol.
QFont police(const char* famille, int pixels)
{
    EXPECT_TRUE(barcode::registerBarcodeFonts());
    QFont f(QString::fromLatin1(famille));
    f.setPixelSize(pixels);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// Draws the lines of a font text on a painter, each line where a text
// layout puts it.
void poser(QPainter& p, const QString& texte, const QFont& f, QPointF origine)
{
    // Metrics are taken for the painter's own device, so on the 300 dpi PDF writer the line
    // spacing is measured in the same dots the painter draws in.
    const QFontMetricsF fm(f, p.device());
    p.setFont(f);
    p.setPen(Qt::black);
    // Coder texts separate their lines with \r\n; each line's baseline sits at origin + i × line
    // spacing + ascent, so consecutive lines touch, and for Data Matrix, where a line is four
    // modules tall, the module rows join without a gap.
    const QStringList lignes = texte.split(QStringLiteral("\r\n"));
    for (int i = 0; i < lignes.size(); ++i)
        p.drawText(origine + QPointF(0, i * fm.lineSpacing() + fm.ascent()), lignes.at(i));
}

// The font text drawn alone on a white image.
QImage dessiner(const QString& texte, const QFont& f, int marge)
{
    const QFontMetricsF fm(f);
    const QStringList lignes = texte.split(QStringLiteral("\r\n"));
    qreal largeur = 0;
    for (const QString& l : lignes)
        largeur = std::max(largeur, fm.horizontalAdvance(l));
    // The width is the widest line rounded up and the height is the line count times the line
    // spacing, plus the margin on each side: a 12-module Data Matrix at 16 pixels gives 14
    // characters of 4 px by four lines of 16 px, 56 by 64 px.
    QImage img(int(std::ceil(largeur)) + 2 * marge, int(std::ceil(lignes.size() * fm.lineSpacing())) + 2 * marge,
               QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    poser(p, texte, f, QPointF(marge, marge));
    return img;
}

// Decodes a Data Matrix image with dmtxread; sets *present false when the
// decoder is not installed.
QString dmtxread(const QImage& img, bool* present)
{
    // A missing decoder is reported through *present, not as a failure, so the caller can skip.
    const QString prog = QStandardPaths::findExecutable(QStringLiteral("dmtxread"));
    *present = !prog.isEmpty();
    if (prog.isEmpty())
        return {};
    // The image goes to a PNG in a scratch directory that QTemporaryDir removes on return, and the
    // decoder reads it by path.
    QTemporaryDir dir(testsupport::tempRoot() + QStringLiteral("/dmtx-XXXXXX"));
    const QString chemin = dir.filePath(QStringLiteral("symbole.png"));
    EXPECT_TRUE(img.save(chemin));
    QProcess proc;
    proc.start(prog, {QStringLiteral("-m"), QStringLiteral("20000"), QStringLiteral("-N"), QStringLiteral("1"), chemin});
    EXPECT_TRUE(proc.waitForFinished(testsupport::kGarde));
    // The output goes through cp1252::decode, so the accented letters and the euro sign of the
    // tested texts compare equal to their source strings.
    return cp1252::decode(proc.readAllStandardOutput());
}

} // namespace

TEST(BarcodeFonts, RegisteredWithMetricsOfTheirModules)
{
    ASSERT_TRUE(barcode::registerBarcodeFonts());
    ASSERT_TRUE(barcode::registerBarcodeFonts()); // twice is harmless
    const QStringList familles = QFontDatabase::families();
    EXPECT_TRUE(familles.contains(QString::fromLatin1(barcode::PoliceCode128)));
    EXPECT_TRUE(familles.contains(QString::fromLatin1(barcode::PoliceDataMatrix)));

    // Data Matrix: one character is one module wide, a line four modules tall.
    const QFontMetricsF dm(police(barcode::PoliceDataMatrix, 40));
    // At 40 pixels a module is 10 px: one character wide and a quarter of the line spacing, so a
    // module is a quarter of the pixel size.
    EXPECT_DOUBLE_EQ(dm.horizontalAdvance(QStringLiteral("A")), 10.0);
    EXPECT_DOUBLE_EQ(dm.lineSpacing(), 40.0);
    // Code 128: 11 modules a value, start and stop with their quiet zones.
    const QFontMetricsF c(police(barcode::PoliceCode128, 32));
    // At 32 pixels a Code 128 module is 2 px: a value character spans 11 modules (22 px), the
    // start 21 modules (42 px) and the stop 23 modules (46 px), each adding ten quiet modules to
    // its 11- or 13-module pattern.
    EXPECT_DOUBLE_EQ(c.horizontalAdvance(QStringLiteral("A")), 22.0);
    EXPECT_DOUBLE_EQ(c.horizontalAdvance(QString(QChar(182))), 42.0);
    EXPECT_DOUBLE_EQ(c.horizontalAdvance(QString(QChar(196))), 46.0);
}

TEST(DataMatrix, SymbolSizesAndTextShape)
{
    struct Cas { const char* nom; QString texte; int cote; };
    const Cas cas[] = {
        {"one letter", "A", 10},
        {"digits pack two by two", "12345678", 12},
        {"a word", "Brivalin", 14},
        {"long value", QString("Commande 2026/").repeated(36), 80},
        {"long digits", QString("0123456789").repeated(100), 88},
    };
    for (const Cas& c : cas) {
        const auto m = DataMatrixEncoder::modules(c.texte);
        // The symbol is square: 10 modules for one letter, 12 for eight digits.
        ASSERT_EQ(int(m.size()), c.cote) << c.nom;
        ASSERT_EQ(int(m.front().size()), c.cote) << c.nom;
        // The finder: left column and bottom row dark, top row alternating.
        for (int i = 0; i < c.cote; ++i) {
            EXPECT_TRUE(m[i][0]) << c.nom;
            EXPECT_TRUE(m[c.cote - 1][i]) << c.nom;
            EXPECT_EQ(m[0][i], i % 2 == 0) << c.nom;
        }
        const QString texte = fa_App_Coder_DataMatrix(c.texte);
        const QStringList lignes = texte.split(QStringLiteral("\r\n"));
        // Each text line carries four module rows and each character one module column, with a
        // quiet module added on every side: a 14-module symbol is 16 rows, so (16 + 3) / 4 = 4
        // lines of 16 characters.
        EXPECT_EQ(lignes.size(), (c.cote + 2 + 3) / 4) << c.nom;
        for (const QString& l : lignes) {
            EXPECT_EQ(l.size(), c.cote + 2) << c.nom;
            EXPECT_EQ(l.front(), QChar('A')) << c.nom; // quiet zone
            EXPECT_EQ(l.back(), QChar('A')) << c.nom;
        }
    }
}

TEST(DataMatrix, CodingContract)
{
    struct Cas { const char* nom; QString texte; };
    const Cas cas[] = {
        {"empty value", ""},
        {"too long for the largest symbol", QString(1600, QChar('x'))},
        {"character outside the code page", QStringLiteral("\u03a9")},
    };
    for (const Cas& c : cas) {
        // On failure the encoder returns a null QString and the coder falls back to the value
        // itself, unchanged.
        EXPECT_EQ(DataMatrixEncoder().encode(c.texte), QString()) << c.nom;
        EXPECT_EQ(fa_App_Coder_DataMatrix(c.texte), c.texte) << c.nom;
    }
}

TEST(DataMatrix, RenderedSymbolDecodesBack)
{
    const QString textes[] = {
        QStringLiteral("A"),
        QStringLiteral("Brivalin"),
        QStringLiteral("Édition à 12 € — n° 7"),
        QString("Commande 2026/").repeated(36),
        QString("0123456789").repeated(100),
    };
    for (const QString& t : textes) {
        const QString code = fa_App_Coder_DataMatrix(t);
        // The coded text must differ from its value, or the decode below would be reading plain
        // letters drawn in the barcode font.
        ASSERT_NE(code, t);
        // Whole and fractional module widths (4 and 4.5 pixels).
        for (int pixels : {16, 18}) {
            bool present = true;
            // No margin is added, so the only white around the symbol is the quiet zone the coded
            // text carries.
            const QString lu = dmtxread(dessiner(code, police(barcode::PoliceDataMatrix, pixels), 0), &present);
            // The first absence skips the whole test.
            if (!present)
                GTEST_SKIP() << "dmtxread is not installed";
            EXPECT_EQ(lu, t) << pixels;
        }
    }
}

TEST(DataMatrix, RenderedThroughATextDocument)
{
    const QString t = QStringLiteral("Facture 2026-0042 / Client 123");
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(police(barcode::PoliceDataMatrix, 24));
    // QTextDocument breaks paragraphs on \n, so each \r\n is reduced to \n before the text goes
    // in.
    doc.setPlainText(fa_App_Coder_DataMatrix(t).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // At 24 pixels a module is 6 px; the 12 extra pixels and the 6-pixel shift leave one more
    // module of white on each side of the document.
    QImage img(doc.size().toSize() + QSize(12, 12), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.translate(6, 6);
        doc.drawContents(&p);
    }
    bool present = true;
    const QString lu = dmtxread(img, &present);
    if (!present)
        GTEST_SKIP() << "dmtxread is not installed";
    EXPECT_EQ(lu, t);
}

TEST(Code128Fonts, RenderedBarsMatchThePatternTable)
{
    struct Cas { const char* nom; QString texte; QString code; };
    const Cas cas[] = {
        {"auto, letters and a digit run", "AB123456", fa_App_Coder_code128auto("AB123456")},
        {"auto, shift and accent", QStringLiteral("a\tb é"), fa_App_Coder_code128auto(QStringLiteral("a\tb é"))},
        {"set B with spaces", "Brivalin 2026 ~", fa_App_Coder_code128B("Brivalin 2026 ~")},
        {"set B, check character 197..205", "}", fa_App_Coder_code128B("}")},
    };
    // The font's pixel size is 16 modules, so 48 px gives the 3-px module that the bar reader
    // divides by.
    const int module = 3;
    const QFont f = police(barcode::PoliceCode128, 16 * module);
    for (const Cas& c : cas) {
        const QImage img = dessiner(c.code, f, 0);
        int avant = 0, apres = 0;
        // Widths are read along the middle row; avant and apres receive the white pixels before
        // the first bar and after the last.
        const QList<int> w = bctest::largeurs(img, img.height() / 2, module, &avant, &apres);
        ASSERT_FALSE(w.isEmpty()) << c.nom;
        EXPECT_GE(avant, 10 * module) << c.nom; // quiet zones drawn by the font
        EXPECT_GE(apres, 10 * module) << c.nom;
        // The widths go back to values through the pattern table, then through the scanner reader,
        // which checks the start, the check value and the stop.
        const QList<int> valeurs = bctest::valeursDesBarres(w);
        EXPECT_EQ(bctest::lire(valeurs), c.texte) << c.nom;
    }
}

TEST(BarcodeFonts, PrintedToPdfTheSymbolsReadBack)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // Both tools are needed; without either the test is skipped before anything is written.
    if (pdftoppm.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("dmtxread")).isEmpty())
        GTEST_SKIP() << "pdftoppm or dmtxread is not installed";
    QTemporaryDir dir(testsupport::tempRoot() + QStringLiteral("/pdf-XXXXXX"));
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    const QString matrice = QStringLiteral("Édition n° 2026-0042");
    const QString ligne = QStringLiteral("REF-12345678-B");
    {
        // 300 dots per inch: the Data Matrix module is 6 dots (0.5 mm), the
        // Code 128 module 3 dots (0.25 mm).
        QPdfWriter w(pdf);
        w.setResolution(300);
        w.setPageSize(QPageSize(QPageSize::A5));
        // Zero margins put the painter's origin at the page corner, so after rendering at the same
        // 300 dpi the drawing coordinates are PNG pixel rows and the crops below line up.
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&w);
        poser(p, fa_App_Coder_DataMatrix(matrice), police(barcode::PoliceDataMatrix, 24), QPointF(60, 60));
        poser(p, fa_App_Coder_code128auto(ligne), police(barcode::PoliceCode128, 48), QPointF(0, 600));
    }
    QProcess proc;
    // pdftoppm writes the single page as page.png beside the PDF, at the resolution the PDF was
    // drawn in.
    proc.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                          QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(proc.waitForFinished(testsupport::kGarde));
    QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // The conversion makes pixel() return plain RGB values for the red-channel test in largeurs.
    page = page.convertToFormat(QImage::Format_RGB32);

    bool present = true;
    // The top 500 rows hold the Data Matrix drawn at (60, 60) and none of the bars drawn from row
    // 600.
    EXPECT_EQ(dmtxread(page.copy(0, 0, page.width(), 500), &present), matrice);

    // A 48-row band from row 600 holds the Code 128 line; row 24 is its middle, and widths are
    // read in 3-dot modules.
    const QImage bande = page.copy(0, 600, page.width(), 48);
    const QList<int> w = bctest::largeurs(bande, 24, 3);
    const QList<int> valeurs = bctest::valeursDesBarres(w);
    EXPECT_EQ(bctest::lire(valeurs), ligne);
}
