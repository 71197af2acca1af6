#pragma once
// The printer dialog of the print control. Tests install a handler that
// answers it; without a display it is answered at once with the proposed
// printer and pages (and logged), so a print station never waits.

#include <QString>
#include <QStringList>
#include <functional>

namespace printerdialog {

struct Request {
    QStringList devices;   // printers offered, "PDF" last
    QString device;        // proposed printer
    int fromPage = 1;      // proposed range
    int toPage = 1;
    int minPage = 1;       // pages of the document
    int maxPage = 1;
    QString pdfPath;       // file written when "PDF" is chosen
    bool offerCopies = true; // false: the number of copies is not asked
};

struct Reply {
    bool accepted = false;
    QString device;        // chosen printer
    int fromPage = 1;
    int toPage = 1;
    int copies = 1;
    bool collate = true;   // several copies: each whole in turn, not page by page
    bool lastPageFirst = false; // the pages in reverse order
    QString outputFile;    // non-empty: print into this PDF file instead
};

using Handler = std::function<Reply(const Request&)>;

// Shows the dialog (or asks the handler) and returns the answer.
Reply ask(const Request& request);
// Replaces the way the dialog is answered; an empty handler restores it.
// Returns the previous handler.
Handler setHandler(Handler handler);

} // namespace printerdialog
