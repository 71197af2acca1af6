#pragma once
// The private CUPS server that scripts/test starts (scripts/cups-private;
// BRIVALIN_CUPS_SERVER names its socket) and what its queues printed:
// BrivalinMarges, a printer whose driver (cups-filters' generic PDF printer)
// declares hardware margins, keeps the document it hands to the printer as
// <server folder>/marges/<job id>-<title>.pdf; BrivalinRefus refuses jobs.
// The pages of such a document are read back with poppler-utils.

#include "tests/edition/impression/ImpressionSupport.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <cups/cups.h>
#include <gtest/gtest.h>

namespace cupstest {

using imptest::outil;

// The server's socket, "" when no private server runs. Points this process's
// CUPS client at it, and the programs it starts: the client keeps the server
// it first asked (an earlier test's printer list), so it is told again.
inline QByteArray serveur()
{
    const QByteArray server = qgetenv("BRIVALIN_CUPS_SERVER");
    if (!server.isEmpty()) {
        qputenv("CUPS_SERVER", server);
        cupsSetServer(server.constData());
    }
    return server;
}

#define SERVEUR_CUPS_REQUIS()                                                                                         \
    if (::cupstest::serveur().isEmpty())                                                                               \
    GTEST_SKIP() << "Pas de serveur CUPS privé (scripts/test en démarre un avec scripts/cups-private)"

inline QString dossierServeur()
{
    return QFileInfo(QString::fromLocal8Bit(qgetenv("BRIVALIN_CUPS_SERVER"))).absolutePath();
}

// A private CUPS server of a test's own (scripts/cups-private, the same
// queues), beside the shared one, which the test stops while it prints (as
// a service restart leaves it); `socket` "" when it did not start.
class ServeurPropre
{
public:
    ServeurPropre() : m_dossier(QFileInfo(dossierServeur()).absolutePath() + QStringLiteral("/absent-XXXXXX"))
    {
        QProcess p;
        p.start(script(), {QStringLiteral("start"), m_dossier.path()});
        if (p.waitForFinished(testsupport::kGarde) && p.exitCode() == 0)
            socket = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }
    ~ServeurPropre() { arreter(); }
    void arreter()
    {
        QProcess p;
        p.start(script(), {QStringLiteral("stop"), m_dossier.path()});
        p.waitForFinished(testsupport::kGarde);
    }
    QString socket;
    // The server's folder (its settings are root/).
    QString dossier() const { return m_dossier.path(); }

private:
    static QString script() { return QStringLiteral(BRIVALIN_SOURCE_DIR "/scripts/cups-private"); }
    QTemporaryDir m_dossier;
};

// Where BrivalinMarges and BrivalinRefus leave their jobs.
inline QString dossierTravaux()
{
    return dossierServeur() + QStringLiteral("/marges");
}

// Where the IPP Everywhere printer behind BrivalinPiloteIPP (ippeveprinter) keeps
// the document of each job it received, as <its job id>-<title>.pdf.
inline QString dossierIpp()
{
    return dossierServeur() + QStringLiteral("/ipp");
}

// True once the queue holds no job still to end: its backend has written
// what it writes whole and gone.
inline bool fileVide(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), file});
    return p.waitForFinished(testsupport::kGarde) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
           && p.readAllStandardOutput().trimmed().isEmpty();
}

// The files of the jobs whose title holds `titre` (the document's name),
// kept by the queues' own backend or received by the IPP printer.
inline QStringList travaux(const QString& titre)
{
    QStringList out;
    for (const QString& dossier : {dossierTravaux(), dossierIpp()}) {
        const QDir d(dossier);
        for (const QString& n : d.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            if (n.contains(titre))
                out << d.filePath(n);
    }
    return out;
}

// The file of the one job whose title holds `titre`, once the queue has
// handed it over whole (the IPP printer writes it as it receives it: once
// BrivalinPiloteIPP has ended its jobs); "" when none came (a generous guard,
// not a speed).
inline QString attendreTravail(const QString& titre, int ms = testsupport::kGarde)
{
    const QDeadlineTimer fin(ms);
    while (!fin.hasExpired()) {
        const QStringList t = travaux(titre);
        if (!t.isEmpty() && (!t.first().startsWith(dossierIpp() + QLatin1Char('/')) || fileVide(QStringLiteral("BrivalinPiloteIPP"))))
            return t.first();
        QThread::msleep(100);
    }
    return QString();
}

// The file that the cups-pdf queue BrivalinPDF wrote for the job whose title
// holds `titre`, into the folder "pdf" beside the server's socket (never the
// user's home), once the queue is done with it; "" when none came (a
// generous guard, not a speed).
inline QString attendreSortiePdf(const QString& titre, int ms = testsupport::kGarde)
{
    const QDir dossier(dossierServeur() + QStringLiteral("/pdf"));
    const QDeadlineTimer fin(ms);
    while (!fin.hasExpired()) {
        for (const QString& n : dossier.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            if (n.contains(titre) && fileVide(QStringLiteral("BrivalinPDF")))
                return dossier.filePath(n);
        QThread::msleep(200);
    }
    return QString();
}

// The attributes a job of the server holds (its name, "sides", "page-set",
// "media"...), as text, of the last job whose name holds `titre`, ended or
// not; none when the server has no such job.
inline QMap<QString, QString> attributsTravail(const QString& titre)
{
    QMap<QString, QString> trouves;
    ipp_t* demande = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(demande, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    ippAddString(demande, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddString(demande, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const voulus[] = {"job-id", "job-name", "sides", "page-set", "media", "copies"};
    ippAddStrings(demande, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 6, nullptr, voulus);
    ipp_t* reponse = cupsDoRequest(CUPS_HTTP_DEFAULT, demande, "/");
    if (!reponse)
        return trouves;
    QMap<QString, QString> courant;
    auto garder = [&] {
        if (courant.value(QStringLiteral("job-name")).contains(titre))
            trouves = courant;
        courant.clear();
    };
    for (ipp_attribute_t* a = ippFirstAttribute(reponse); a; a = ippNextAttribute(reponse)) {
        if (!ippGetName(a)) {   // between two jobs
            garder();
            continue;
        }
        char valeur[1024];
        ippAttributeString(a, valeur, sizeof valeur);
        courant.insert(QString::fromUtf8(ippGetName(a)), QString::fromUtf8(valeur));
    }
    garder();
    ippDelete(reponse);
    return trouves;
}

// One word of a page and its box, in points from the top-left corner of
// the page as a viewer shows it.
struct Mot {
    QString texte;
    QRectF boite;
};

// One page as a printer receives it: its size in points as a person holds
// the printed sheet to read it (a driver may turn a landscape page's drawing
// onto a portrait sheet: the sheet is then read turned), its words and its
// text.
struct Page {
    int largeur = 0;
    int hauteur = 0;
    bool tournee = false;   // the words run down the page a viewer shows
    QList<Mot> mots;
    QString texte;
    const Mot* mot(const QString& t) const
    {
        for (const Mot& m : mots)
            if (m.texte == t)
                return &m;
        return nullptr;
    }
};

inline QList<Page> pages(const QString& pdf)
{
    QList<Page> out;
    const QString boites = outil(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    const QRegularExpression mot(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                                "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (const QString& ligne : boites.split(QLatin1Char('\n'))) {
        if (const auto m = page.match(ligne); m.hasMatch()) {
            Page p;
            p.largeur = qRound(m.captured(1).toDouble());
            p.hauteur = qRound(m.captured(2).toDouble());
            out << p;
        } else if (const auto w = mot.match(ligne); w.hasMatch() && !out.isEmpty()) {
            const QRectF b(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                           QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()));
            out.last().mots << Mot{w.captured(5), b};
        }
    }
    // pdftotext gives the media box's size and the words as a viewer shows
    // the page, its turn (/Rotate) applied.
    const QString info = outil(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                           QStringLiteral("-l"), QStringLiteral("9999"), pdf});
    const QRegularExpression tour(QStringLiteral("^Page\\s+(\\d+) rot:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    for (auto m = tour.globalMatch(info); m.hasNext();) {
        const auto t = m.next();
        const int n = t.captured(1).toInt();
        if (n >= 1 && n <= out.size() && (t.captured(2).toInt() / 90) % 2 == 1)
            std::swap(out[n - 1].largeur, out[n - 1].hauteur);
    }
    for (Page& p : out) {
        int debout = 0, couches = 0;
        for (const Mot& m : p.mots)
            if (m.texte.size() >= 3)
                (m.boite.height() > m.boite.width() ? debout : couches)++;
        p.tournee = debout > couches;
        if (p.tournee)
            std::swap(p.largeur, p.hauteur);
        QStringList t;
        for (const Mot& m : p.mots)
            t << m.texte;
        p.texte = t.join(QLatin1Char(' '));
    }
    return out;
}

inline std::ostream& operator<<(std::ostream& os, const Page& p)
{
    return os << p.largeur << " x " << p.hauteur << " « " << p.texte.toStdString() << " »";
}

// The pages of the one job whose title holds `titre`, read once the queue
// has handed it over, its file then removed; none (a failure) when no job
// came.
inline QList<Page> travailLu(const QString& titre)
{
    const QString pdf = attendreTravail(titre);
    EXPECT_FALSE(pdf.isEmpty()) << "aucun travail " << qPrintable(titre) << " dans " << qPrintable(dossierTravaux());
    if (pdf.isEmpty())
        return {};
    const QList<Page> lues = pages(pdf);
    QFile::remove(pdf);
    return lues;
}

// Each page has the size (points, as the sheet is read) that `feuilles`
// gives, and holds the word that `mots` gives, when it gives one.
inline void feuillesAttendues(const QList<Page>& recues, const QList<QSize>& feuilles, const QStringList& mots = {})
{
    ASSERT_EQ(recues.size(), feuilles.size());
    for (int i = 0; i < recues.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "page " << i + 1 << " : " << recues[i]);
        EXPECT_NEAR(recues[i].largeur, feuilles[i].width(), 1);
        EXPECT_NEAR(recues[i].hauteur, feuilles[i].height(), 1);
        if (i < mots.size()) {
            EXPECT_TRUE(recues[i].mot(mots[i])) << qPrintable(mots[i]);
        }
    }
}

} // namespace cupstest
