// A printed list sent to a real CUPS queue (the private cupsd that
// scripts/test starts, BRIVALIN_CUPS_SERVER naming its socket) carries the
// page range chosen in the printer dialog and is printed once: the dialog
// asks for no number of copies, and a count it still returns is not passed
// on, so the server's page log counts each chosen page once.

#include "edition/ModImpression.h"
#include "tests/edition/impression/ImpressionSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace imptest;

namespace {

// The pages the server counted for a job, copies included ("total n" of its
// page log); -1 while it has not counted them.
int pagesComptees(const QString& journal, const QString& travail)
{
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QString& ligne : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QStringList mots = ligne.split(u' ', Qt::SkipEmptyParts);
        const int total = int(mots.indexOf(QStringLiteral("total")));
        if (total > 0 && total + 1 < mots.size() && mots.contains(travail))
            return mots.at(total + 1).toInt();
    }
    return -1;
}

} // namespace

TEST(CupsCopies, APrintedListReachesTheQueueWithItsRangeOnly)
{
    const QByteArray server = qgetenv("BRIVALIN_CUPS_SERVER");
    if (server.isEmpty())
        GTEST_SKIP() << "Pas de serveur CUPS privé (scripts/test en démarre un avec scripts/cups-private)";
    qputenv("CUPS_SERVER", server);
    // scripts/cups-private keeps its page log beside its socket.
    const QString journal = QFileInfo(QString::fromLocal8Bit(server)).dir().filePath(QStringLiteral("log/page_log"));

    JobPropre job({QStringLiteral("BrivalinPDF")});
    DialogueImprimante dlg;
    testsupport::MsgBoxRecorder boxes;
    struct Cas { int pages; int de; int a; int copies; int compte; };
    const Cas cas[] = {
        {1, 1, 1, 3, 1},
        {3, 2, 3, 2, 2},   // the range reaches the queue, the copies do not
    };
    for (const Cas& c : cas) {
        const QString travail = QStringLiteral("brivalin-copies-%1-%2").arg(QCoreApplication::applicationPid()).arg(c.copies);
        SCOPED_TRACE(qPrintable(travail));
        printerdialog::Reply r;
        r.accepted = true;
        r.device = QStringLiteral("BrivalinPDF");
        r.fromPage = c.de;
        r.toPage = c.a;
        r.copies = c.copies;
        dlg.replies.push_back(r);
        ASSERT_TRUE(fa_Imp_Creer_fichier_liste(travail));
        for (int p = 1; p <= c.pages; ++p) {
            if (p > 1)
                job.apercu()->vp->NewPage();
            fa_Imp_Imprimer_ligne_liste(QStringLiteral("Page %1").arg(p), 0, 0);
        }
        fa_Imp_Terminer_impression_liste();
        ASSERT_EQ(dlg.requests.size(), size_t(&c - cas + 1));
        EXPECT_FALSE(dlg.requests.back().offerCopies);
        EXPECT_EQ(job.apercu()->vp->PageCount(), c.pages);

        int compte = -1;
        const QDeadlineTimer fin(testsupport::kGarde);
        while (compte < 0 && !fin.hasExpired()) {
            compte = pagesComptees(journal, travail);
            if (compte < 0)
                QThread::msleep(100);
        }
        EXPECT_EQ(compte, c.compte) << "page log " << qPrintable(journal);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}
