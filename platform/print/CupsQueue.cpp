/*
 * Answers the program's questions about CUPS print queues: which printers exist, whether the print
 * server can be reached and why not, a queue's state and default paper, which paper sizes a queue
 * takes, and what became of a submitted job. Printer lists come from QPrinterInfo unless a
 * PrinterSource has been set. State, jobs and server checks go to CUPS's default connection over
 * IPP, naming printers and jobs with localhost URIs, and each function builds, sends and deletes
 * its own request. cupsDoRequest frees the request it is given, so only responses are deleted
 * here. lastAnswer() reads CUPS's last error, so it describes only the CUPS call made just before
 * it.
 */
#include "platform/print/CupsQueue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocalSocket>
#include <QPrinterInfo>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cups/cups.h>

namespace cupsqueue {

namespace {
// When set, it replaces QPrinterInfo as the list of printers, and systemDefault() then gives no
// default.
PrinterSource g_printerSource;
}

void setPrinterSource(PrinterSource source)
{
    g_printerSource = std::move(source);
}

QStringList printers()
{
    QStringList names = g_printerSource ? g_printerSource() : QPrinterInfo::availablePrinterNames();
    // Empty names and the queue called "PDF" (in any case) are dropped.
    names.removeIf([](const QString& n) { return n.isEmpty() || n.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0; });
    // Case-insensitive order, with a case-sensitive tie-break so that equal names keep a fixed
    // order: "hp", "HP", "Brother" sort as "Brother", "HP", "hp".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool hasPrinterSource()
{
    return bool(g_printerSource);
}

namespace {

// What a connection to the print server meets, as a person reads it: the
// server is a local socket's path, or a host with or without its port.
QString whyUnreachable(const QString& server)
{
    const QString nobody = QStringLiteral("aucun service d'impression n'écoute à cette adresse");
    // A server named by a path is a local socket. If it accepts a connection it is running but did
    // not answer the request.
    if (server.startsWith(QLatin1Char('/'))) {
        QLocalSocket socket;
        socket.connectToServer(server);
        if (socket.waitForConnected(5000)) {
            socket.abort();
            return QStringLiteral("le service d'impression ne répond pas à ses demandes");
        }
        return nobody;
    }
    QString host = server;
    quint16 port = quint16(ippPort());
    // A trailing ":port" is split off only when it parses as 1..65535 and the name does not end in
    // ']'. So "printhost:8631" gives host printhost and port 8631, while a bracketed IPv6 address
    // with no port keeps the IPP port. Any other text is taken whole as the host.
    if (const qsizetype colon = server.lastIndexOf(QLatin1Char(':')); colon > 0 && !server.endsWith(QLatin1Char(']'))) {
        bool ok = false;
        const uint p = server.mid(colon + 1).toUInt(&ok);
        if (ok && p > 0 && p < 65536) {
            host = server.left(colon);
            port = quint16(p);
        }
    }
    QTcpSocket socket;
    socket.connectToHost(host, port);
    // Waits up to 5 seconds on the calling thread.
    if (socket.waitForConnected(5000)) {
        socket.abort();
        return QStringLiteral("le service d'impression ne répond pas à ses demandes");
    }
    switch (socket.error()) {
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("la machine %1 est inconnue du réseau").arg(host);
    case QAbstractSocket::ConnectionRefusedError:
        return nobody;
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("la machine %1 ne répond pas au bout de 5 secondes").arg(host);
    default:
        return QStringLiteral("la machine %1 ne peut pas être jointe").arg(host);
    }
}

// CUPS's settings folder: CUPS_SERVERROOT, else the system's.
QString settingsFolder()
{
    const QString root = qEnvironmentVariable("CUPS_SERVERROOT");
    return root.isEmpty() ? QStringLiteral("/etc/cups") : root;
}

// True when a client.conf names a server (a "ServerName" line).
bool namesServer(const QString& clientConf)
{
    QFile file(clientConf);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // The length test requires a separator after the keyword, so a bare "ServerName" line, or
        // a word that only starts with ServerName, does not count.
        if (line.size() > 10 && line.startsWith("ServerName") && (line.at(10) == ' ' || line.at(10) == '\t'))
            return true;
    }
    return false;
}

// True when this machine has a print server: one named (CUPS_SERVER, a
// ServerName of the user's or the machine's client.conf), or a local one
// installed (its cupsd.conf in CUPS's settings folder), running or not.
bool serverConfigured()
{
    if (!qEnvironmentVariableIsEmpty("CUPS_SERVER"))
        return true;
    const QString folder = settingsFolder();
    if (QFileInfo::exists(folder + QStringLiteral("/cupsd.conf")))
        return true;
    return namesServer(folder + QStringLiteral("/client.conf"))
           || namesServer(QDir::homePath() + QStringLiteral("/.cups/client.conf"));
}

} // namespace

Server server()
{
    Server s;
    s.name = QString::fromUtf8(cupsServer());
    // CUPS-Get-Default is used only as a cheap question; its answer is discarded.
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    const ipp_status_t status = cupsLastError();
    // Any answer, "no default printer" included, is the server's.
    if (response || status != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
        ippDelete(response);
        return s;
    }
    // A stopped local server and a machine without one both leave CUPS
    // asking "localhost": what tells them apart is whether a server is
    // named or installed here.
    s.state = serverConfigured() ? Server::Away : Server::None;
    if (s.state == Server::None)
        return s;
    // CUPS keeps a host's port apart from its name.
    if (!s.name.startsWith(QLatin1Char('/')))
        s.name += QLatin1Char(':') + QString::number(ippPort());
    // CUPS's own words then are those of whatever system call failed last
    // ("Mauvais descripteur de fichier"): the server is asked again here,
    // to say what happened.
    s.reason = whyUnreachable(s.name);
    return s;
}

QString systemDefault()
{
    // With a printer source set, the system's default may not be among the listed printers, so
    // none is given.
    return g_printerSource ? QString() : QPrinterInfo::defaultPrinterName();
}

QString reasonsAndMessage(const QString& reasons, const QString& message)
{
    // The " : " separator is added only when both parts are present, so "hors ligne" with no
    // message stays "hors ligne".
    if (reasons.isEmpty() || message.isEmpty())
        return reasons + message;
    return reasons + QStringLiteral(" : ") + message;
}

QString reasonsInFrench(const QStringList& keywords, const QString& message)
{
    // The reasons of RFC 8011 and CUPS that a queue usually gives, each
    // with its severity suffix ("-report", "-warning", "-error") left out.
    static const QHash<QString, QString> reasons = {
        {QStringLiteral("paused"), QStringLiteral("mise en pause")},
        {QStringLiteral("moving-to-paused"), QStringLiteral("en train de se mettre en pause")},
        {QStringLiteral("shutdown"), QStringLiteral("arrêt de l'imprimante")},
        {QStringLiteral("stopping"), QStringLiteral("en train de s'arrêter")},
        {QStringLiteral("stopped-partly"), QStringLiteral("arrêtée en partie")},
        {QStringLiteral("offline"), QStringLiteral("hors ligne")},
        {QStringLiteral("timed-out"), QStringLiteral("sans réponse")},
        {QStringLiteral("connecting-to-device"), QStringLiteral("connexion à l'imprimante en cours")},
        {QStringLiteral("media-empty"), QStringLiteral("plus de papier")},
        {QStringLiteral("media-needed"), QStringLiteral("papier à charger")},
        {QStringLiteral("media-low"), QStringLiteral("presque plus de papier")},
        {QStringLiteral("media-jam"), QStringLiteral("bourrage papier")},
        {QStringLiteral("toner-empty"), QStringLiteral("toner vide")},
        {QStringLiteral("toner-low"), QStringLiteral("toner presque vide")},
        {QStringLiteral("marker-supply-empty"), QStringLiteral("encre ou toner épuisé")},
        {QStringLiteral("marker-supply-low"), QStringLiteral("encre ou toner presque épuisé")},
        {QStringLiteral("marker-waste-full"), QStringLiteral("réservoir d'encre usagée plein")},
        {QStringLiteral("cover-open"), QStringLiteral("capot ouvert")},
        {QStringLiteral("door-open"), QStringLiteral("porte ouverte")},
        {QStringLiteral("interlock-open"), QStringLiteral("verrou de sécurité ouvert")},
        {QStringLiteral("input-tray-missing"), QStringLiteral("bac d'alimentation absent")},
        {QStringLiteral("output-tray-missing"), QStringLiteral("bac de sortie absent")},
        {QStringLiteral("output-area-full"), QStringLiteral("bac de sortie plein")},
        {QStringLiteral("spool-area-full"), QStringLiteral("file d'attente pleine")},
        {QStringLiteral("fuser-over-temp"), QStringLiteral("unité de fusion trop chaude")},
        {QStringLiteral("fuser-under-temp"), QStringLiteral("unité de fusion pas encore chaude")},
        {QStringLiteral("cups-missing-filter"), QStringLiteral("filtre d'impression manquant")},
        {QStringLiteral("cups-insecure-filter"), QStringLiteral("filtre d'impression refusé")},
        {QStringLiteral("other"), QStringLiteral("autre raison")},
    };
    QStringList words;
    // Severity suffixes are removed before the lookup. A keyword with no French text is kept
    // exactly as given, suffix included. Texts already present are not repeated. For example,
    // {"media-empty-error", "media-empty-warning", "toner-low-warning"} with the message "Check
    // tray" gives "plus de papier, toner presque vide : Check tray".
    for (const QString& k : keywords) {
        QString base = k;
        for (const char* suffix : {"-report", "-warning", "-error"})
            if (base.endsWith(QLatin1String(suffix))) {
                base.chop(int(qstrlen(suffix)));
                break;
            }
        const QString mot = reasons.value(base);
        if (!words.contains(mot.isEmpty() ? k : mot))
            words << (mot.isEmpty() ? k : mot);
    }
    return reasonsAndMessage(words.join(QStringLiteral(", ")), message);
}

State state(const QString& name)
{
    State state;
    // Only the part before the first '/' names the queue on the server.
    const QByteArray queue = name.section(QLatin1Char('/'), 0, 0).toUtf8();
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", queue.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message",
                                         "printer-is-accepting-jobs", "media-default"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 5, nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    const ipp_status_t status = cupsLastError();
    // Every status above IPP_STATUS_OK_EVENTS_COMPLETE is an error. State is then left unknown,
    // and gone is set only when the server says the queue does not exist.
    if (!response || status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        state.gone = status == IPP_STATUS_ERROR_NOT_FOUND;
        ippDelete(response);
        return state;
    }
    state.known = true;
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        state.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        state.accepting = ippGetBoolean(a, 0) != 0;
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const char* r = ippGetString(a, i, nullptr); r && qstrcmp(r, "none") != 0)
                state.reasonKeywords << QString::fromUtf8(r);
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        if (const char* m = ippGetString(a, 0, nullptr); m && *m)
            state.message = QString::fromUtf8(m);
    // IPP_TAG_ZERO accepts media-default whatever value tag the server gives it.
    if (ipp_attribute_t* a = ippFindAttribute(response, "media-default", IPP_TAG_ZERO))
        if (const char* m = ippGetString(a, 0, nullptr); m && *m)
            state.mediaDefault = QString::fromUtf8(m);
    ippDelete(response);
    return state;
}

// A queue whose state cannot be read is never reported as holding jobs.
bool holds(const QString& name)
{
    const State s = state(name);
    return s.known && (s.stopped || !s.accepting);
}

// The name is tried as a PWG name, then as a legacy name, then as a PPD name. A PPD name found
// that way is preferred. Otherwise the PWG size, in hundredths of a millimetre, is matched to the
// nearest Qt page size name. An unknown name gives "".
QString paperOfCups(const QString& media)
{
    const QByteArray name = media.toUtf8();
    const pwg_media_t* m = pwgMediaForPWG(name.constData());
    if (!m)
        m = pwgMediaForLegacy(name.constData());
    if (!m)
        m = pwgMediaForPPD(name.constData());
    if (!m)
        return QString();
    if (m->ppd && *m->ppd)
        return QString::fromUtf8(m->ppd);
    return QPageSize(QSizeF(m->width / 100.0, m->length / 100.0), QPageSize::Millimeter, QString(),
                     QPageSize::FuzzyMatch).name();
}

// The queue's media-default is used only when one of the printer's own sizes matches it within
// half a millimetre in the same orientation; otherwise Qt's default page size is used under the
// same test. The name comes from CUPS, then from Qt's default, then from the matched size. A sheet
// with an invalid size means neither matched. It costs one IPP request through state().
Sheet sheetForLackingJobs(const QString& name, const QPrinterInfo& info)
{
    Sheet sheet;
    const QList<QPageSize> sizes = info.supportedPageSizes();
    // A size within half a millimetre of another is the same paper.
    const auto among = [&sizes](const QSizeF& mm) {
        for (const QPageSize& s : sizes) {
            const QSizeF own = s.size(QPageSize::Millimeter);
            if (qAbs(own.width() - mm.width()) <= 0.5 && qAbs(own.height() - mm.height()) <= 0.5)
                return s;
        }
        return QPageSize();
    };
    const QByteArray media = state(name).mediaDefault.toUtf8();
    const pwg_media_t* m = media.isEmpty() ? nullptr : pwgMediaForPWG(media.constData());
    if (!m && !media.isEmpty())
        m = pwgMediaForLegacy(media.constData());
    if (!m && !media.isEmpty())
        m = pwgMediaForPPD(media.constData());
    if (m) {
        sheet.size = among(QSizeF(m->width / 100.0, m->length / 100.0));
        if (sheet.size.isValid())
            sheet.name = paperOfCups(QString::fromUtf8(media));
    }
    if (!sheet.size.isValid() && info.defaultPageSize().isValid()) {
        sheet.size = among(info.defaultPageSize().size(QPageSize::Millimeter));
        if (sheet.size.isValid())
            sheet.name = info.defaultPageSize().name();
    }
    if (sheet.size.isValid() && sheet.name.isEmpty())
        sheet.name = sheet.size.name();
    return sheet;
}

QString driver(const QString& name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return QString();
    // An unknown queue gives "". A known queue without a make and model is named "CUPS".
    return info.makeAndModel().isEmpty() ? QStringLiteral("CUPS") : info.makeAndModel();
}

namespace {

// The PPD of a queue as the server gives it, its lines; none for a queue
// without one, or a server that does not answer.
QStringList ppdLines(const QString& name)
{
    // The PPD is written into a temporary file, which is removed when the function returns.
    QTemporaryFile file;
    if (!file.open())
        return {};
    const QByteArray resource = "/printers/" + QUrl::toPercentEncoding(name.section(QLatin1Char('/'), 0, 0)) + ".ppd";
    if (cupsGetFd(CUPS_HTTP_DEFAULT, resource.constData(), file.handle()) != HTTP_STATUS_OK)
        return {};
    file.seek(0);
    // Decoded as Latin-1 and split on '\n' alone, so lines may keep a trailing '\r'. Callers match
    // line starts and trim values, which makes that harmless.
    return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
}

// The number a PPD gives a keyword (`*MaxMediaWidth: "612"`); 0 without one.
double ppdNumber(const QStringList& lines, const QString& keyword)
{
    const QString start = QLatin1Char('*') + keyword + QLatin1Char(':');
    for (const QString& line : lines)
        if (line.startsWith(start)) {
            // Only the first line with the keyword counts. Quotes are removed, and a value that
            // does not parse or is not positive (for example "0") counts as absent.
            QString value = line.mid(start.size()).trimmed();
            value.remove(QLatin1Char('"'));
            bool ok = false;
            const double n = value.toDouble(&ok);
            return ok && n > 0 ? n : 0;
        }
    return 0;
}

} // namespace

PaperRange customRange(const QString& name, const QPrinterInfo& info)
{
    PaperRange range;
    const QSizeF qtMin = info.minimumPhysicalPageSize().size(QPageSize::Point);
    const QSizeF qtMax = info.maximumPhysicalPageSize().size(QPageSize::Point);
    // Qt's physical limits in points are used when it gives a maximum. The minimum is kept only
    // when it too is positive.
    if (qtMax.width() > 0 && qtMax.height() > 0) {
        range.max = qtMax;
        if (qtMin.width() > 0 && qtMin.height() > 0)
            range.min = qtMin;
        return range;
    }
    // Qt reads only the range of the driver's *ParamCustomPageSize: many
    // drivers give theirs as the sheet's limits.
    const QStringList ppd = ppdLines(name);
    // PPD sizes are in points, like Qt's, so both limits compare with page sizes in the same unit.
    // A PPD that cannot be fetched gives no lines and falls through.
    const QSizeF ppdMax(ppdNumber(ppd, QStringLiteral("MaxMediaWidth")), ppdNumber(ppd, QStringLiteral("MaxMediaHeight")));
    if (ppdMax.width() > 0 && ppdMax.height() > 0) {
        range.max = ppdMax;
        const QSizeF ppdMin(ppdNumber(ppd, QStringLiteral("MinMediaWidth")), ppdNumber(ppd, QStringLiteral("MinMediaHeight")));
        if (ppdMin.width() > 0 && ppdMin.height() > 0)
            range.min = ppdMin;
        return range;
    }
    // Else up to its largest paper.
    for (const QPageSize& s : info.supportedPageSizes()) {
        const QSizeF points = s.size(QPageSize::Point);
        if (points.width() * points.height() > range.max.width() * range.max.height())
            range.max = points;
    }
    return range;
}

bool takes(const QString& name, const QPrinterInfo& info, const QPageSize& size)
{
    const auto sizes = info.supportedPageSizes();
    // A queue without a driver declares no paper: it takes the document as
    // it is sent.
    if (sizes.isEmpty())
        return true;
    // Any size equivalent to one the driver lists is taken, whatever the custom range says.
    if (std::any_of(sizes.begin(), sizes.end(), [&](const QPageSize& s) { return s.isEquivalentTo(size); }))
        return true;
    if (!info.supportsCustomPageSizes())
        return false;
    // A size of the user's within the driver's range, the sheet fed either way.
    const PaperRange range = customRange(name, info);
    const QSizeF points = size.size(QPageSize::Point);
    constexpr double kTolerance = 0.5;
    const auto within = [&](double width, double height) {
        return width <= range.max.width() + kTolerance && height <= range.max.height() + kTolerance
               && width >= range.min.width() - kTolerance && height >= range.min.height() - kTolerance;
    };
    // Either orientation will do, with half a point of slack on each bound. Against a maximum of
    // 150×300 pt, a 300×150 page fails upright but fits when turned.
    return within(points.width(), points.height()) || within(points.height(), points.width());
}

bool hasPaper(const QString& name, QPageSize::PageSizeId id)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    const auto sizes = info.supportedPageSizes();
    // Compares Qt's size ids only, so a custom size of the same dimensions does not count.
    return std::any_of(sizes.begin(), sizes.end(), [id](const QPageSize& s) { return s.id() == id; });
}

bool takesCustomSizes(const QString& name)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    return !info.isNull() && info.supportsCustomPageSizes();
}

// Reads CUPS's last error, so it must come straight after the call it reports on: any later
// request, such as one made by state() or lastJobId(), replaces it. A success status gives the
// default Answer.
Answer lastAnswer()
{
    Answer a;
    const ipp_status_t status = cupsLastError();
    if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return a;
    a.ok = false;
    a.notFound = status == IPP_STATUS_ERROR_NOT_FOUND;
    a.notAccepting = status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
    a.unavailable = status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    a.lost = status == IPP_STATUS_ERROR_INTERNAL;
    a.text = QString::fromUtf8(cupsLastErrorString());
    return a;
}

QString serverName()
{
    return QString::fromUtf8(cupsServer());
}

// Gives the highest id among this user's jobs on the queue, in any state, whose name equals title
// exactly, or 0 when no job matches or the server did not answer. For jobs (12, "Facture"), (15,
// "Devis") and (14, "Facture") with title "Facture", the result is 14.
int lastJobId(const QString& queue, const QString& title)
{
    const QByteArray name = queue.section(QLatin1Char('/'), 0, 0).toUtf8();
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", name.constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char* const wanted[] = {"job-id", "job-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response)
        return 0;
    // The jobs come one after another, each opened by its job-id.
    int id = 0, best = 0;
    QString jobName;
    const auto close = [&] {
        if (id > best && jobName == title)
            best = id;
        id = 0;
        jobName.clear();
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
        // A change of group, whether operation attributes or the separator between jobs, closes
        // the job being read, so id and name never mix across jobs.
        if (ippGetGroupTag(a) != IPP_TAG_JOB) {
            close();
            continue;
        }
        const char* attr = ippGetName(a);
        if (!attr)
            continue;
        if (qstrcmp(attr, "job-id") == 0)
            id = ippGetInteger(a, 0);
        else if (qstrcmp(attr, "job-name") == 0)
            jobName = QString::fromUtf8(ippGetString(a, 0, nullptr));
    }
    // The last job has no group after it, so it is closed here.
    close();
    ippDelete(response);
    return best;
}

namespace {

// What CUPS says of a job now; `known` false when it cannot be asked.
struct JobNow {
    bool known = false;
    // The raw IPP job-state value, 0 when the server gave none.
    int state = 0;
    QStringList reasons;
    QString message;
};

JobNow jobNow(int id)
{
    JobNow now;
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response || cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ippDelete(response);
        return now;
    }
    now.known = true;
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        now.state = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state-reasons", IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const char* r = ippGetString(a, i, nullptr); r && qstrcmp(r, "none") != 0)
                now.reasons << QString::fromUtf8(r);
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT))
        if (const char* m = ippGetString(a, 0, nullptr); m && *m)
            now.message = QString::fromUtf8(m);
    ippDelete(response);
    return now;
}

} // namespace

// Polls the job until it ends, is stopped or held, waits on a stopped queue, or ms milliseconds
// pass, blocking the calling thread throughout. It gives up at once when the id is not positive or
// the job cannot be asked. The reasons are the raw keywords joined by ',' together with the
// message.
JobFate followJob(int id, int ms)
{
    JobFate fate;
    fate.id = id;
    if (id <= 0)
        return fate;
    QElapsedTimer clock;
    clock.start();
    int pause = 20;
    for (;;) {
        const JobNow now = jobNow(id);
        if (!now.known)
            return fate;
        fate.reasons = reasonsAndMessage(now.reasons.join(QLatin1Char(',')), now.message);
        switch (now.state) {
        case IPP_JSTATE_COMPLETED: fate.state = JobFate::Printed; return fate;
        case IPP_JSTATE_CANCELED: fate.state = JobFate::Cancelled; return fate;
        case IPP_JSTATE_ABORTED: fate.state = JobFate::Aborted; return fate;
        case IPP_JSTATE_STOPPED: fate.state = JobFate::Stopped; return fate;
        // A held job waits for someone to release it, so it is reported as waiting without polling
        // further.
        case IPP_JSTATE_HELD: fate.state = JobFate::Waiting; return fate;
        default: break;
        }
        // Pending or processing: still waiting, and polled again unless the time is up.
        fate.state = JobFate::Waiting;
        // A job that waits on a stopped queue waits until it is started again.
        if (now.state == IPP_JSTATE_PENDING && now.reasons.contains(QLatin1String("printer-stopped")))
            return fate;
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return fate;
        // The pause doubles from 20 ms up to 200 ms and never passes the time left. With ms = 100
        // it sleeps about 20, then 40, then the remaining 40 ms, and then returns Waiting.
        QThread::msleep(ulong(qMin<qint64>(pause, left)));
        pause = qMin(pause * 2, 200);
    }
}

} // namespace cupsqueue
