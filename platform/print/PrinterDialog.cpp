#include "platform/print/PrinterDialog.h"

#include "platform/MsgBox.h"
#include "platform/Yield.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>

namespace printerdialog {

namespace {
Handler g_handler;
Driver g_driver;
}

Handler setHandler(Handler handler)
{
    Handler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

Driver setDriver(Driver driver)
{
    Driver previous = std::move(g_driver);
    g_driver = std::move(driver);
    return previous;
}

Reply ask(const Request& request)
{
    if (g_handler)
        return g_handler(request);

    Reply reply;
    reply.device = request.device;
    reply.fromPage = request.fromPage;
    reply.toPage = request.toPage;
    if (!g_driver && !msgbox::interactive()) {
        msgbox::log(QStringLiteral("Dialogue d'impression : %1, pages %2 à %3 (accepté)")
                        .arg(request.device).arg(request.fromPage).arg(request.toPage));
        reply.accepted = true;
        return reply;
    }

    const bool pdf = request.device == QLatin1String("PDF");
    QPrinter printer(pdf ? QPrinterInfo() : QPrinterInfo::printerInfo(request.device), QPrinter::HighResolution);
    auto versPdf = [&] {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(request.pdfPath);
    };
    const bool fichier = pdf || printer.printerName().isEmpty();
    if (fichier)
        versPdf();
    printer.setFromTo(request.fromPage, request.toPage);
    QPrintDialog dialog(&printer);
    // Qt's dialog, as it is made, puts its printer on the first printer of
    // its list: the PDF file proposed is proposed again.
    if (fichier)
        versPdf();
    dialog.setMinMax(request.minPage, request.maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (request.fromPage != request.minPage || request.toPage != request.maxPage)
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    // Separate pages ("1,3-5") would reach the printer as a range of the
    // document the print no longer holds whole: the dialog offers the range
    // from one page to another only.
    if (auto* pages = dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"))) {
        pages->setChecked(false);
        pages->setEnabled(false);
        pages->hide();
        if (auto* texte = dialog.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit")))
            texte->hide();
    }
    if (!request.offerCopies) {
        // Qt's dialog has no option for it: its copies box is found by name
        // and greyed at 1, with the collation and the reverse order beside
        // it, so the dialog never asks for what is not printed.
        if (auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"))) {
            copies->setValue(1);
            copies->setEnabled(false);
        }
        if (auto* collate = dialog.findChild<QCheckBox*>(QStringLiteral("collate")))
            collate->setEnabled(false);
        if (auto* reverse = dialog.findChild<QCheckBox*>(QStringLiteral("reverse"))) {
            reverse->setChecked(false);
            reverse->setEnabled(false);
        }
    }
    int resultat = QDialog::Rejected;
    if (g_driver) {
        QPointer<QPrintDialog> garde(&dialog);
        dialog.show();
        Driver d = g_driver;
        d(dialog);
        if (garde && dialog.isVisible())
            dialog.reject();
        resultat = dialog.result();
    } else {
        const yield::Scope cession;
        resultat = dialog.exec();
    }
    if (resultat != QDialog::Accepted)
        return reply;

    reply.accepted = true;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        reply.device = QStringLiteral("PDF");
        reply.outputFile = printer.outputFileName();
    } else {
        reply.device = printer.printerName();
    }
    const bool intervalle = dialog.printRange() == QAbstractPrintDialog::PageRange && printer.fromPage() > 0;
    if (intervalle) {
        reply.fromPage = printer.fromPage();
        reply.toPage = printer.toPage();
    } else {
        reply.fromPage = request.minPage;
        reply.toPage = request.maxPage;
    }
    reply.copies = request.offerCopies ? qMax(1, printer.copyCount()) : 1;
    reply.collate = printer.collateCopies();
    reply.lastPageFirst = request.offerCopies && printer.pageOrder() == QPrinter::LastPageFirst;
    if (reply.outputFile.isEmpty()) {
        switch (printer.duplex()) {
        case QPrinter::DuplexLongSide:
        case QPrinter::DuplexAuto: reply.sides = Reply::LongEdge; break;
        case QPrinter::DuplexShortSide: reply.sides = Reply::ShortEdge; break;
        default: reply.sides = Reply::OneSided; break;
        }
        // The job options the dialog set: its odd or even pages are told of
        // the job's pages, which start at the range's first page (the
        // dialog turns them round when that page is even); the print is
        // told of the document's pages.
        const QStringList options = printer.printEngine()->property(QPrintEngine::PrintEnginePropertyKey(kCupsOptionsKey)).toStringList();
        for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
            const QString& nom = options.at(i);
            const QString& valeur = options.at(i + 1);
            if (nom == QLatin1String("page-set")) {
                const bool impaires = valeur == QLatin1String("odd");
                const bool tourne = intervalle && reply.fromPage % 2 == 0;
                reply.pageSet = impaires != tourne ? Reply::OddPages : Reply::EvenPages;
            } else if (nom != QLatin1String("page-ranges")) {
                reply.options << nom << valeur;
            }
        }
    }
    return reply;
}

} // namespace printerdialog
