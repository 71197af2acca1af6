// What CUPS made of the job just handed over: a job the IPP Everywhere
// printer refuses (a paper it lacks, asked for with lp) is cancelled by the
// server, and the print control's question finds it ended, with CUPS's
// reasons; a later job of the same title, which the printer takes, is not
// taken for it.

#include "platform/print/CupsQueue.h"
#include "tests/platform/cups/CupsSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace cupstest;

namespace {

// A job of that title on BrivalinPiloteIPP, on that paper (lp's media).
bool imprimerAvecLp(const QString& titre, const QString& papier)
{
    QProcess p;
    p.start(QStringLiteral("lp"), {QStringLiteral("-d"), QStringLiteral("BrivalinPiloteIPP"), QStringLiteral("-t"), titre,
                                   QStringLiteral("-o"), QStringLiteral("media=") + papier,
                                   QStringLiteral("/usr/share/cups/data/default-testpage.pdf")});
    return p.waitForFinished(testsupport::kGarde) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(CupsTravail, AJobTheServerCancelledIsFoundEnded)
{
    SERVEUR_CUPS_REQUIS();
    const QString titre = QStringLiteral("fin-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(imprimerAvecLp(titre, QStringLiteral("iso_a5_148x210mm")));
    // Once the server has given up the job (a generous guard, not a speed).
    cupsqueue::JobEnd fin;
    for (const QDeadlineTimer limite(testsupport::kGarde); !limite.hasExpired() && !fin.ended; QThread::msleep(100))
        fin = cupsqueue::lastJobEnd(QStringLiteral("BrivalinPiloteIPP"), titre);
    ASSERT_TRUE(fin.ended);
    EXPECT_TRUE(fin.cancelled);
    EXPECT_GT(fin.id, 0);
    EXPECT_FALSE(fin.reasons.isEmpty());

    // The next job of that title is the one asked about, and it is printed.
    ASSERT_TRUE(imprimerAvecLp(titre, QStringLiteral("na_letter_8.5x11in")));
    EXPECT_FALSE(cupsqueue::lastJobEnd(QStringLiteral("BrivalinPiloteIPP"), titre).ended);
    EXPECT_FALSE(attendreTravail(titre).isEmpty());
    EXPECT_FALSE(cupsqueue::lastJobEnd(QStringLiteral("BrivalinPiloteIPP"), titre).ended);
    // Another queue has no job of that title.
    EXPECT_FALSE(cupsqueue::lastJobEnd(QStringLiteral("BrivalinMarges"), titre).ended);
}
