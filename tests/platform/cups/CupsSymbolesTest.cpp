// Barcodes printed through a CUPS queue whose filters rewrite the document
// (the cups-pdf queue of the private server, through Ghostscript; real
// office printers' drivers of cups-filters, with their hardware margins)
// still decode: a Data Matrix symbol (dmtxread) and a Code 128 symbol
// (zbarimg), the page read back as a picture at 300 and at 600 dots per inch.

#include "platform/barcode/BarcodeFonts.h"
#include "platform/barcode/Code128Encoder.h"
#include "platform/barcode/DataMatrixEncoder.h"
#include "platform/print/VSPrinter.h"
#include "platform/richtext/TXTextControl.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/cups/CupsSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

using namespace cupstest;

namespace {

// A frame whose text is one field holding `texte` in a barcode font, its
// lines under its first character, after `avant` in 10 points.
std::unique_ptr<TXTextControl> cadreSymbole(const QString& avant, const QString& texte, const char* police, int taille)
{
    auto tx = std::make_unique<TXTextControl>();
    tx->setGeometryTwips(0, 0, 7000, 5000);
    tx->setProgramEditing(true);
    tx->setText(avant);
    tx->setSelStart(0);
    tx->setSelLength(tx->TextLength());
    tx->setFontSize(10);
    tx->setSelStart(tx->TextLength());
    tx->setSelLength(0);
    const int champ = tx->FieldInsert(QStringLiteral("x"));
    tx->setFieldCurrent(champ);
    tx->setFieldText(texte);
    tx->setSelStart(tx->FieldStart() - 1);
    tx->setSelLength(tx->FieldEnd() - tx->FieldStart() + 1);
    tx->setFontName(QString::fromLatin1(police));
    tx->setFontSize(taille);
    tx->setSelLength(0);
    tx->setFieldCurrent(champ);
    tx->setFieldLinesAligned(true);
    tx->setProgramEditing(false);
    return tx;
}

// What a reader program reads in a picture ("" when it read nothing).
QString lire(const QString& programme, QStringList arguments, const QString& image)
{
    QProcess p;
    arguments << image;
    p.start(programme, arguments);
    EXPECT_TRUE(p.waitForFinished(testsupport::kGarde)) << qPrintable(programme);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(CupsSymboles, BarcodesPrintedThroughACupsPdfQueueDecode)
{
    SERVEUR_CUPS_REQUIS();
    for (const char* programme : {"pdftoppm", "dmtxread", "zbarimg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(programme)).isEmpty())
            GTEST_SKIP() << programme << " n'est pas installé (scripts/setup l'installe)";
    ASSERT_TRUE(barcode::registerBarcodeFonts());

    const QString matrice = QStringLiteral("CLI-2026-0042");
    const QString lineaire = QStringLiteral("Dupont Jean");
    struct Cas { const char* nom; QString avant; int taille; };
    // at its start and after a text; at sizes the screen's whole pixels do
    // not measure exactly
    const Cas cas[] = {
        {"debut12", QString(), 12},
        {"apres11", QStringLiteral("Code : "), 11},
    };
    for (const char* file : {"BrivalinPDF", "BrivalinPiloteFuji", "BrivalinPiloteHP"}) {
        for (const Cas& c : cas) {
            const QString imprimante = QLatin1String(file);
            const QString titre = QStringLiteral("symboles-%1-%2-%3")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(QLatin1String(c.nom), imprimante);
            SCOPED_TRACE(qPrintable(titre));
            auto dm = cadreSymbole(c.avant, barcode::DataMatrixEncoder().encode(matrice), barcode::PoliceDataMatrix, c.taille);
            auto code = cadreSymbole(QString(), barcode::Code128Encoder().encode(lineaire), barcode::PoliceCode128, 14);

            VSPrinter vp;
            vp.setDevice(imprimante);
            vp.setDocName(titre);
            vp.setPaperSize(VSPrinter::PaperA4);
            vp.StartDoc();
            dm->setPrintDevice(vp.hDC());
            dm->setPrintOffset(1440, 1440);
            dm->PrintPage(1);
            code->setPrintDevice(vp.hDC());
            code->setPrintOffset(1440, 8000);
            code->PrintPage(1);
            vp.EndDoc();
            ASSERT_TRUE(vp.PrintDoc(false));

            // cups-pdf's file, or the one the driver hands to the printer
            const QString pdf = imprimante == QLatin1String("BrivalinPDF") ? attendreSortiePdf(titre) : attendreTravail(titre);
            ASSERT_FALSE(pdf.isEmpty()) << "aucun PDF de " << qPrintable(imprimante) << " pour " << qPrintable(titre);
            for (const int dpi : {300, 600}) {
                SCOPED_TRACE(testing::Message() << dpi << " dpi");
                const QString base = testsupport::tempRoot() + QStringLiteral("/%1-%2").arg(titre).arg(dpi);
                // the upper part of the page, where both frames stand (6 x 9.5 in)
                outil(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                                    QStringLiteral("-png"), QStringLiteral("-x"), QStringLiteral("0"),
                                                    QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("-W"),
                                                    QString::number(6 * dpi), QStringLiteral("-H"),
                                                    QString::number(dpi * 19 / 2), QStringLiteral("-singlefile"), pdf, base});
                const QString image = base + QStringLiteral(".png");
                ASSERT_TRUE(QFile::exists(image));
                EXPECT_EQ(lire(QStringLiteral("dmtxread"), {QStringLiteral("-m"), QStringLiteral("60000"),
                                                             QStringLiteral("-N"), QStringLiteral("1")}, image),
                          matrice);
                EXPECT_EQ(lire(QStringLiteral("zbarimg"), {QStringLiteral("-q")}, image), QStringLiteral("CODE-128:") + lineaire);
                QFile::remove(image);
            }
            QFile::remove(pdf);
        }
    }
}
