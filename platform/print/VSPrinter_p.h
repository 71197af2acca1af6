#pragma once
// Private to the VSPrinter*.cpp files: what a print sends (the pages, the
// copies and their order, the printer's options), and the page helpers
// that more than one of those files needs. The interface is VSPrinter.h.

#include "platform/print/PrinterDialog.h"
#include "platform/print/VSPrinter.h"

#include <QPageSize>
#include <QStringList>

// The pages a PrintDoc sends and how, once the printer dialog (if any) is
// answered.
struct VSPrinter::PrintRun {
    int from = 1;               // the document's pages from..to
    int to = 1;
    int copies = 1;
    bool collate = true;        // each copy whole in turn
    bool lastPageFirst = false;
    printerdialog::Reply::Sides sides = printerdialog::Reply::OneSided;
    printerdialog::Reply::PageSet pageSet = printerdialog::Reply::AllPages;
    QStringList options;        // the printer's own options, name, value...
};

namespace vsprint {

// The paper of a recorded page: a named size for the papers of the
// control's table, else the page's own size, exactly.
QPageSize pageSizeOf(const VSPage& page);
// The scale a page is drawn at on a sheet of another paper, in the page's
// orientation, from the sheet's corner: 1 when the page fits on it, else
// reduced until its whole width and height do.
double fitOn(const VSPage& page, const QPageSize& sheet);

} // namespace vsprint
