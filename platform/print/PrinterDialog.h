#pragma once
// The printer dialog of the print control. Tests install a handler that
// answers it; without a display it is answered at once with the proposed
// printer and pages (and logged), so a print station never waits. What the
// dialog offers reaches the print: the printer, the pages, the copies and
// their order, both sides, odd or even pages, the printer's own options;
// what a print cannot honour (a range of separate pages, another paper or
// orientation than the document's, other margins) is not offered. Its texts
// are French, with an access letter for each of its own buttons.

#include <QPageSize>
#include <QString>
#include <QStringList>
#include <functional>

class QPrintDialog;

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
    // The document's paper and orientation (its first page's), which the
    // printer's properties show: each page prints on its own, so they
    // offer no other.
    QPageSize paper;
    bool landscape = false;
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
    // Printing on both sides of the sheet (a printer's own), turned on its
    // long or its short edge.
    enum Sides { OneSided, LongEdge, ShortEdge };
    Sides sides = OneSided;
    // Which pages of the range: all, or those of odd or of even number
    // (the document's numbers).
    enum PageSet { AllPages, OddPages, EvenPages };
    PageSet pageSet = AllPages;
    // The other job options of the printer chosen in the dialog (its
    // properties), as CUPS names them: name, value, name, value...
    QStringList options;
};

using Handler = std::function<Reply(const Request&)>;

// Shows the dialog (or asks the handler) and returns the answer.
Reply ask(const Request& request);
// True when a dialog asked now would be answered by somebody: a user at a
// display (no Unattended guard holds boxes back), or a test's handler or
// driver; false where it would be accepted unseen with the proposed printer.
bool answered();
// Replaces the way the dialog is answered; an empty handler restores it.
// Returns the previous handler.
Handler setHandler(Handler handler);

// Tests that work Qt's dialog itself: while one is set (and no handler),
// the dialog is shown, even without a display, and given to it to work its
// controls and accept or reject; one it leaves open is rejected. An empty
// function restores the normal behaviour; the previous one is returned.
using Driver = std::function<void(QPrintDialog&)>;
Driver setDriver(Driver driver);

// The property of a printer's print engine (QPrintEngine::PrintEnginePropertyKey)
// that holds its CUPS job options, name, value, name, value...: the key
// Qt's printer dialog and its CUPS print engine share.
inline constexpr int kCupsOptionsKey = 0xfe00;

} // namespace printerdialog
