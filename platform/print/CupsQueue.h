#pragma once
// What the print system says of its printers: the list of queues, the
// default one, a queue's state (stopped, refusing jobs, its reasons), its
// driver, the papers it takes, and the answer the server gave to the last
// request of this thread. Nothing here draws or prints: the print control
// (VSPrinter) asks, and decides.

#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinterInfo;

namespace cupsqueue {

// The system's printers sorted by name (case ignored), without "PDF".
QStringList printers();
// The system's default printer; "" without one (or with a test's list).
QString systemDefault();
// Replaces the list of system printers (tests); an empty function restores it.
using PrinterSource = std::function<QStringList()>;
void setPrinterSource(PrinterSource source);
// True while a test's list stands for the system's printers.
bool hasPrinterSource();

// Whether the print server answers. `None` is a machine without a print
// server at all: none named (no CUPS_SERVER, no ServerName in the user's or
// the machine's client.conf) and none installed (no cupsd.conf in CUPS's
// settings folder, CUPS_SERVERROOT or /etc/cups). A server named or
// installed that does not answer is `Away`, whatever its name ("localhost"
// is also what CUPS asks when the local server is stopped).
struct Server {
    enum State { Answers, Away, None };
    State state = Answers;
    QString name;       // the server CUPS asks (a socket's path, a host and
                        // its port when Away)
    QString reason;     // Away: what a connection to it meets, in French
                        // ("aucun service d'impression n'écoute à cette adresse")
};
Server server();

// A queue's reasons, then its administrator's message, each when given.
QString reasonsAndMessage(const QString& reasons, const QString& message);
// CUPS's reasons for a queue's state (printer-state-reasons keywords, then
// the administrator's message) as a person reads them, in French.
QString reasonsInFrench(const QStringList& keywords, const QString& message);

// What CUPS says of a queue now (its printer attributes); `known` false
// when the server does not know it (gone, or a name of a test's own list)
// or cannot be asked.
struct State {
    bool known = false;
    bool gone = false;          // the server answered that it does not exist
    bool stopped = false;
    bool accepting = true;
    QStringList reasonKeywords; // printer-state-reasons, "none" left out
    QString message;            // printer-state-message
    QString mediaDefault;       // media-default: the paper a job gets when its own is not there

    // The keywords, then the message, as CUPS gives them.
    QString reasons() const { return reasonsAndMessage(reasonKeywords.join(QLatin1Char(',')), message); }
};
State state(const QString& name);

// True when the queue would not print a job now: CUPS reports it stopped
// or refusing jobs.
bool holds(const QString& name);

// The name a person gives a paper of CUPS ("na_letter_8.5x11in": Letter);
// "" for a name CUPS does not know.
QString paperOfCups(const QString& media);

// The sheet a page goes out on when the queue lacks its paper: the queue's
// own default (CUPS's media-default, which a user's own default in
// ~/.cups/lpoptions does not change), else its driver's, each only when it
// is one of the queue's papers; `size` invalid when the queue names none.
struct Sheet {
    QPageSize size;     // one of info.supportedPageSizes()
    QString name;       // as a person names it: "Letter", "A4"
};
Sheet sheetForLackingJobs(const QString& name, const QPrinterInfo& info);

// The driver (make and model) of a queue; "CUPS" for a queue without one,
// "" for a printer the system does not have.
QString driver(const QString& name);

// The sizes of the user's that a printer's driver takes, in points (width
// and height of the sheet): Qt's range where it has one, else the driver's
// *MinMediaWidth/Height and *MaxMediaWidth/Height, else up to its largest
// paper; `min` empty when the driver gives no least size.
struct PaperRange {
    QSizeF min;
    QSizeF max;
};
PaperRange customRange(const QString& name, const QPrinterInfo& info);

// True when the printer `name` (described by `info`) takes that paper: one
// of its own, or, when its driver takes sizes of the user's, a size within
// customRange(), the sheet fed either way. A queue without a driver takes
// any paper.
bool takes(const QString& name, const QPrinterInfo& info, const QPageSize& size);
// True when the printer has that paper among its own; false for a printer
// the system does not have.
bool hasPaper(const QString& name, QPageSize::PageSizeId id);
// True when the printer's driver takes sizes of the user's.
bool takesCustomSizes(const QString& name);

// The answer of the last request this thread made to the print server (a
// job's creation included).
struct Answer {
    bool ok = true;
    bool notFound = false;      // no such printer
    bool notAccepting = false;  // the queue does not accept jobs
    bool unavailable = false;   // the service cannot take the request now
    bool lost = false;          // the request did not reach the server whole
                                // (its connection broke, CUPS's own errors)
    QString text;               // CUPS's own words
};
Answer lastAnswer();

// The server CUPS asks (a socket's path, a host), without asking it.
QString serverName();

// The highest id of this user's jobs on a queue under that title, ended or
// not; 0 for none, or when the server cannot be asked.
int lastJobId(const QString& queue, const QString& title);

// What became of a job handed over, followed for a short time.
struct JobFate {
    enum State {
        Unknown,    // the server could not be asked, or no job
        Printed,    // completed: the printer took it
        Waiting,    // still pending or processing at the end of the wait,
                    // held, or waiting on a stopped queue
        Cancelled,  // cancelled (by the system, the printer or a person)
        Aborted,    // aborted by the system
        Stopped,    // processing stopped
    };
    int id = 0;
    State state = Unknown;
    QString reasons;            // job-state-reasons, then the printer's message
};
// Follows job `id` by its id, for at most `ms` milliseconds: returns at once
// when it has ended (printed or not), stopped, is held, or waits on a
// stopped queue.
JobFate followJob(int id, int ms);

} // namespace cupsqueue
