// VSPrinter, the print and the printer's job: PrintDoc (the pages, the
// printer dialog), then the job handed to a printer's queue and what CUPS
// answered of it. The drawing is VSPrinter.cpp, the PDF file VSPrinter_pdf.cpp.

#include "platform/print/VSPrinter.h"
#include "platform/print/VSPrinter_p.h"

#include "platform/MsgBox.h"
#include "platform/print/CupsQueue.h"
#include "platform/print/PrinterDialog.h"

#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

bool VSPrinter::PrintDoc(bool showDialog, int fromPage, int toPage, bool withCopies)
{
    m_Notices.clear();
    m_Error = errNone;
    m_PrintedDevice.clear();
    m_ErrorDevice.clear();
    m_ErrorReason.clear();
    const int count = PageCount();
    if (m_DocOpen || count == 0)
        return false;
    PrintRun run;
    run.from = fromPage <= 0 ? 1 : fromPage;
    run.to = toPage <= 0 || toPage > count ? count : toPage;
    if (run.from > run.to)
        return false;

    QString device = m_Device.isEmpty() ? DefaultDevice() : m_Device;
    QString outputFile;
    if (showDialog) {
        printerdialog::Request req;
        const int devices = NDevices();   // reads the system's list once
        for (int i = 0; i < devices; ++i)
            req.devices << Devices(i);
        req.device = ProposedDevice(device);
        req.fromPage = run.from;
        req.toPage = run.to;
        req.minPage = 1;
        req.maxPage = count;
        req.pdfPath = PdfPath();
        req.offerCopies = withCopies;
        req.paper = vsprint::pageSizeOf(*Page(run.from));
        req.landscape = Page(run.from)->Orientation() == 1;
        const printerdialog::Reply reply = printerdialog::ask(req);
        if (!reply.accepted) {
            RaiseError(errCancelled);
            return false;
        }
        device = reply.device.isEmpty() ? req.device : reply.device;
        run.from = qBound(1, reply.fromPage, count);
        run.to = qBound(run.from, reply.toPage, count);
        run.copies = withCopies ? qMax(1, reply.copies) : 1;
        run.collate = reply.collate;
        run.lastPageFirst = withCopies && reply.lastPageFirst;
        outputFile = reply.outputFile;
        run.sides = reply.sides;
        run.pageSet = reply.pageSet;
        run.options = reply.options;
    }

    m_PrintedDevice = outputFile.isEmpty() ? device : PdfDevice();
    if (device == PdfDevice() || !outputFile.isEmpty())
        return printToPdf(outputFile.isEmpty() ? PdfPath() : outputFile, run);
    return printToQueue(device, run);
}

bool VSPrinter::printToQueue(const QString& device, const PrintRun& run)
{
    const int from = run.from, to = run.to;
    QString failure;
    QList<Notice> said;
    const QPrinterInfo info = QPrinterInfo::printerInfo(device);
    if (info.isNull()) {
        // A printer the server does not answer for is no print made on the
        // PDF printer: the server is said.
        if (const QString away = ServerAway(); !away.isEmpty()) {
            msgbox::log(QStringLiteral("Impression sur %1 impossible : %2 ; %3").arg(device, away, m_DocName));
            m_ErrorDevice = device;
            m_ErrorReason = away;
        } else if (cupsqueue::state(device).gone) {
            // Removed since it was chosen: said as when it goes while the
            // pages are handed over.
            msgbox::log(QStringLiteral("Impression sur %1 impossible : l'imprimante n'existe plus (%2)")
                            .arg(device, m_DocName));
        }
        RaiseError(errPrinterUnavailable);
        return false;
    }
    // A paper the printer does not know goes out on the one its queue gives
    // a job whose paper it lacks (the queue's own default, CUPS's
    // media-default, which a user's own default in ~/.cups/lpoptions does
    // not change), sent as that paper, the page drawn from its corner and
    // reduced to fit when it is larger: what the line says is what the
    // printer is asked for, and a printer that takes only its own papers
    // (a driverless queue) takes the job. Said once for each such paper,
    // the print goes on. A queue that names no paper of its own for such a
    // job does not print it. Each paper is asked of the printer once (its
    // driver's range may be read from the server).
    QList<QPageSize> taken;
    QList<QPair<QPageSize, QPageSize>> sheets;
    cupsqueue::Sheet chosen;
    const auto among = [](const QList<QPageSize>& list, const QPageSize& size) {
        return std::any_of(list.begin(), list.end(), [&](const QPageSize& u) { return u.isEquivalentTo(size); });
    };
    for (int n = from; n <= to; ++n) {
        const QPageSize size = vsprint::pageSizeOf(*Page(n));
        if (among(taken, size))
            continue;
        if (cupsqueue::takes(device, info, size)) {
            taken << size;
            continue;
        }
        if (!chosen.size.isValid())
            chosen = cupsqueue::sheetForLackingJobs(device, info);
        if (!chosen.size.isValid()) {
            m_ErrorDevice = device;
            m_ErrorReason = QStringLiteral("elle n'a pas le format %1 de la page %2 et ne donne aucun papier pour l'imprimer")
                                .arg(paperName(*Page(n)))
                                .arg(n);
            msgbox::log(QStringLiteral("Impression sur %1 impossible : %2 (%3)").arg(device, m_ErrorReason, m_DocName));
            RaiseError(errPrinterRefused);
            return false;
        }
        taken << size;
        sheets << qMakePair(size, chosen.size);
        const double fit = vsprint::fitOn(*Page(n), chosen.size);
        QString line = QStringLiteral("Impression sur %1 : l'imprimante ne connaît pas le format %2 de la page %3 (%4) ; "
                                      "la page est imprimée sur %5")
                           .arg(device, paperName(*Page(n)))
                           .arg(n)
                           .arg(m_DocName, chosen.name);
        if (fit < 1)
            line += QStringLiteral(", réduite à %1 %").arg(qMax(1, int(fit * 100)));
        said << Notice{Notice::PaperMissing, device, line, QString()};
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(m_DocName);
    printer.setCopyCount(run.copies);
    printer.setCollateCopies(run.collate);
    // The print engine of CUPS does not pass the page order on: the pages
    // are sent in the order asked, and the server makes the copies of them.
    printer.setPageOrder(QPrinter::FirstPageFirst);
    printer.setDuplex(run.sides == printerdialog::Reply::LongEdge    ? QPrinter::DuplexLongSide
                      : run.sides == printerdialog::Reply::ShortEdge ? QPrinter::DuplexShortSide
                                                                 : QPrinter::DuplexNone);
    // Odd or even pages are the server's to choose, of the job's pages,
    // which start at the first page sent: the document's odd pages are the
    // job's odd ones when that page is odd.
    QStringList options = run.options;
    if (run.pageSet != printerdialog::Reply::AllPages) {
        const int first = run.lastPageFirst ? to : from;
        const bool odd = (run.pageSet == printerdialog::Reply::OddPages) == (first % 2 == 1);
        options << QStringLiteral("page-set") << (odd ? QStringLiteral("odd") : QStringLiteral("even"));
    }
    if (!options.isEmpty())
        printer.printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(printerdialog::kCupsOptionsKey), options);
    QList<int> pages;
    for (int i = 0; i <= to - from; ++i)
        pages << (run.lastPageFirst ? to - i : from + i);
    // Qt keeps the id of the job it hands over to itself: the job is the
    // one of this title that appears after the earlier ones.
    const int earlierJob = cupsqueue::lastJobId(device, m_DocName);
    if (!renderTo(printer, device, pages, failure, said, sheets)) {
        RaiseError(failure == QLatin1String("begin") ? errPrinterUnavailable : errPrinterNotResponding);
        return false;
    }
    // The job is handed to CUPS as the printer ends, and Qt keeps no word of
    // the answer: the last request of this thread was that job's creation.
    // A queue that does not accept jobs, or a server that has lost the
    // printer, leaves no job at all, and nothing of what the print would
    // have said.
    if (const cupsqueue::Answer answer = cupsqueue::lastAnswer(); !answer.ok) {
        const QString why = answer.text;
        const cupsqueue::State state = cupsqueue::state(device);
        if (answer.notFound || state.gone) {
            msgbox::log(QStringLiteral("Impression sur %1 impossible : l'imprimante n'existe plus (%2 ; %3)")
                            .arg(device, why, m_DocName));
            RaiseError(errPrinterUnavailable);
            return false;
        }
        // A server that does not answer, or whose connection broke while
        // it was handed the job (CUPS's words are then those of whatever
        // system call failed last: "Aucun fichier ou dossier de ce type"),
        // is said as what happened.
        if (answer.unavailable || answer.lost) {
            QString reason = ServerAway();
            if (reason.isEmpty())
                reason = QStringLiteral("la liaison avec le serveur d'impression %1 a été coupée pendant la remise du travail")
                             .arg(cupsqueue::serverName());
            msgbox::log(QStringLiteral("Impression sur %1 impossible : %2 ; %3").arg(device, reason, m_DocName));
            m_ErrorDevice = device;
            m_ErrorReason = reason;
            RaiseError(errPrinterUnavailable);
            return false;
        }
        msgbox::log(QStringLiteral("Impression sur %1 refusée par CUPS : %2 (%3)").arg(device, why, m_DocName));
        m_ErrorDevice = device;
        if (answer.notAccepting) {
            m_ErrorReason = QStringLiteral("la file d'attente n'accepte pas de travaux");
            if (!state.message.isEmpty())
                m_ErrorReason += QStringLiteral(" (") + state.message + QLatin1Char(')');
        } else {
            m_ErrorReason = why;
        }
        RaiseError(errPrinterRefused);
        return false;
    }
    // The job is followed by its id for a few seconds: one the print system
    // cancels, aborts or stops then (a printer that refuses what it was
    // sent) is no print made. What becomes of it later is not seen.
    if (const int job = cupsqueue::lastJobId(device, m_DocName); job > earlierJob) {
        const cupsqueue::JobFate fate = cupsqueue::followJob(job, kJobFollowMs);
        if (fate.state == cupsqueue::JobFate::Cancelled || fate.state == cupsqueue::JobFate::Aborted
            || fate.state == cupsqueue::JobFate::Stopped) {
            m_ErrorDevice = device;
            m_ErrorReason = QStringLiteral("CUPS a %1 le travail %2")
                                .arg(fate.state == cupsqueue::JobFate::Cancelled ? QStringLiteral("annulé")
                                     : fate.state == cupsqueue::JobFate::Aborted ? QStringLiteral("abandonné")
                                                                                 : QStringLiteral("arrêté"))
                                .arg(job);
            if (!fate.reasons.isEmpty())
                m_ErrorReason += QStringLiteral(" (") + fate.reasons + QLatin1Char(')');
            msgbox::log(QStringLiteral("Impression sur %1 impossible : %2 ; %3").arg(device, m_ErrorReason, m_DocName));
            RaiseError(errPrinterRefused);
            return false;
        }
    }
    for (const Notice& n : said) {
        msgbox::log(n.text);
        m_Notices << n;
    }
    // A stopped queue takes the job and keeps it until it is started again.
    if (const cupsqueue::State state = cupsqueue::state(device); state.known && state.stopped) {
        const QString reasons = cupsqueue::reasonsInFrench(state.reasonKeywords, state.message);
        const QString line = QStringLiteral("Impression sur %1 : la file d'attente est arrêtée (%2) ; CUPS garde le travail "
                                            "%3 et l'imprimera quand elle sera redémarrée")
                                 .arg(device, reasons.isEmpty() ? QStringLiteral("sans raison donnée") : reasons,
                                      m_DocName);
        msgbox::log(line);
        m_Notices << Notice{Notice::QueueStopped, device, line, reasons};
    }
    return true;
}

void VSPrinter::Action(int16_t code)
{
    if (code == paPrint)
        PrintDoc(false);
    else if (code == paChoosePrint)
        PrintDoc(true);
}
