#pragma once
// Helpers of the print tests: a clean print job on the preview window (and a
// fixture of document windows printed through it), a printer list of our
// own, the printer dialog answered by the test, and PDF files read back with
// poppler-utils.

#include "edition/ModImpression.h"
#include "edition/frmApercu.h"
#include "platform/print/PrinterDialog.h"
#include "platform/print/VSPage.h"
#include "platform/print/VSPrinter.h"
#include "services/global.h"
#include "tests/common/TestSupport.h"
#include "tests/shell/window/WindowSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace imptest {

// The printer dialog answered from a queue (accepted on the proposed
// printer once it is empty); every request is kept.
class DialogueImprimante
{
public:
    DialogueImprimante()
    {
        m_previous = printerdialog::setHandler([this](const printerdialog::Request& r) {
            requests.push_back(r);
            if (!replies.empty()) {
                printerdialog::Reply reply = replies.front();
                replies.pop_front();
                return reply;
            }
            printerdialog::Reply reply;
            reply.accepted = true;
            reply.device = r.device;
            reply.fromPage = r.fromPage;
            reply.toPage = r.toPage;
            return reply;
        });
    }
    ~DialogueImprimante() { printerdialog::setHandler(std::move(m_previous)); }
    void repondre(bool accepted, const QString& device = QStringLiteral("PDF"), int from = 1, int to = 9999)
    {
        printerdialog::Reply r;
        r.accepted = accepted;
        r.device = device;
        r.fromPage = from;
        r.toPage = to;
        replies.push_back(r);
    }
    std::vector<printerdialog::Request> requests;
    std::deque<printerdialog::Reply> replies;

private:
    printerdialog::Handler m_previous;
};

// An idle print job on an empty print control, the printers given (PDF
// always comes last), the editions folder a private one.
class JobPropre
{
public:
    explicit JobPropre(QStringList printers = {})
    {
        VSPrinter::setPrinterSource([printers] { return printers; });
        dossier = std::make_unique<QTemporaryDir>(testsupport::tempRoot() + QStringLiteral("/imp-XXXXXX"));
        g_Racine_Editions = dossier->path();
        g_FermetureAuto = 0;
        g_Journal = 0;
        g_arret_suite_imp_directe = false;
        // No document of an earlier test stays in the control.
        apercu()->vp->KillDoc();
        apercu()->hide();
        apercu()->Form_Load();
        apercu()->vp->setDevice(QStringLiteral("PDF"));
    }
    ~JobPropre()
    {
        apercu()->vp->KillDoc();
        apercu()->hide();
        apercu()->Form_Load();
        VSPrinter::setPrinterSource({});
    }
    static frmApercu* apercu() { return frmApercu::instance(); }
    QString pdf(const QString& nom) const { return dossier->path() + QLatin1Char('/') + nom + QStringLiteral(".pdf"); }
    std::unique_ptr<QTemporaryDir> dossier;
};

// Document windows printed through a clean print job, made afresh for each test.
class FenetresImprimees : public wintest::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        job = std::make_unique<JobPropre>();
    }
    void TearDown() override
    {
        job.reset();
        WindowTest::TearDown();
    }
    // Another job in place of this one: the old job is ended first, since
    // its end clears the list of printers the new one gives.
    void nouveauJob(QStringList printers = {})
    {
        job.reset();
        job = std::make_unique<JobPropre>(std::move(printers));
    }
    std::unique_ptr<JobPropre> job;
};

// Output of a poppler tool ("" when it failed).
inline QString outil(const QString& programme, const QStringList& args)
{
    QProcess p;
    p.start(programme, args);
    if (!p.waitForFinished(testsupport::kGarde) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pagesPdf(const QString& path)
{
    const QString info = outil(QStringLiteral("pdfinfo"), {path});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The text of each page (pdftotext -layout), from 1; element 0 unused.
inline QStringList textePages(const QString& path)
{
    QStringList pages{QString()};
    const QString all = outil(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    for (const QString& p : all.split(QChar(0x0C)))
        pages << p;
    if (pages.size() > 1 && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The geometric operations of a recorded page: "line ...", "polyline ...",
// "polygon ...".
inline QStringList traits(const VSPage* page)
{
    QStringList out;
    if (!page)
        return out;
    for (const QString& l : page->describe())
        if (l.startsWith(QLatin1String("line ")) || l.startsWith(QLatin1String("polyline "))
            || l.startsWith(QLatin1String("polygon ")))
            out << l;
    return out;
}

} // namespace imptest
