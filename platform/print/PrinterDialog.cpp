#include "platform/print/PrinterDialog.h"

#include "platform/MsgBox.h"
#include "platform/Yield.h"

#include <QCheckBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>

namespace printerdialog {

namespace {
Handler g_handler;
}

Handler setHandler(Handler handler)
{
    Handler previous = std::move(g_handler);
    g_handler = std::move(handler);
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
    if (!msgbox::interactive()) {
        msgbox::log(QStringLiteral("Dialogue d'impression : %1, pages %2 à %3 (accepté)")
                        .arg(request.device).arg(request.fromPage).arg(request.toPage));
        reply.accepted = true;
        return reply;
    }

    const bool pdf = request.device == QLatin1String("PDF");
    QPrinter printer(pdf ? QPrinterInfo() : QPrinterInfo::printerInfo(request.device), QPrinter::HighResolution);
    if (pdf || printer.printerName().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(request.pdfPath);
    }
    printer.setFromTo(request.fromPage, request.toPage);
    QPrintDialog dialog(&printer);
    dialog.setMinMax(request.minPage, request.maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (request.fromPage != request.minPage || request.toPage != request.maxPage)
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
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
    {
        const yield::Scope cession;
        if (dialog.exec() != QDialog::Accepted)
            return reply;
    }

    reply.accepted = true;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        reply.device = QStringLiteral("PDF");
        reply.outputFile = printer.outputFileName();
    } else {
        reply.device = printer.printerName();
    }
    if (dialog.printRange() == QAbstractPrintDialog::PageRange && printer.fromPage() > 0) {
        reply.fromPage = printer.fromPage();
        reply.toPage = printer.toPage();
    } else {
        reply.fromPage = request.minPage;
        reply.toPage = request.maxPage;
    }
    reply.copies = request.offerCopies ? qMax(1, printer.copyCount()) : 1;
    reply.collate = printer.collateCopies();
    reply.lastPageFirst = request.offerCopies && printer.pageOrder() == QPrinter::LastPageFirst;
    return reply;
}

} // namespace printerdialog
