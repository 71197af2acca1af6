// What CUPS makes of a job handed over, found by its id and followed: a job
// the IPP Everywhere printer refuses (a paper it lacks, asked for with lp)
// is cancelled by the server, with CUPS's reasons; a later job of the same
// title has a newer id, and is printed.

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

TEST(CupsTravail, AJobIsFoundByItsIdAndFollowedToItsEnd)
{
    SERVEUR_CUPS_REQUIS();
    const QString titre = QStringLiteral("fin-%1").arg(QCoreApplication::applicationPid());
    EXPECT_EQ(cupsqueue::lastJobId(QStringLiteral("BrivalinPiloteIPP"), titre), 0);
    ASSERT_TRUE(imprimerAvecLp(titre, QStringLiteral("iso_a5_148x210mm")));
    const int refuse = cupsqueue::lastJobId(QStringLiteral("BrivalinPiloteIPP"), titre);
    ASSERT_GT(refuse, 0);
    // Followed until the server gives it up (a generous guard, not a speed).
    const cupsqueue::JobFate fin = cupsqueue::followJob(refuse, int(testsupport::kGarde));
    EXPECT_EQ(fin.state, cupsqueue::JobFate::Cancelled);
    EXPECT_EQ(fin.id, refuse);
    EXPECT_FALSE(fin.reasons.isEmpty());

    // The next job of that title is a newer one, and it is printed.
    ASSERT_TRUE(imprimerAvecLp(titre, QStringLiteral("na_letter_8.5x11in")));
    const int imprime = cupsqueue::lastJobId(QStringLiteral("BrivalinPiloteIPP"), titre);
    EXPECT_GT(imprime, refuse);
    EXPECT_EQ(cupsqueue::followJob(imprime, int(testsupport::kGarde)).state, cupsqueue::JobFate::Printed);
    EXPECT_FALSE(attendreTravail(titre).isEmpty());
    // Another queue has no job of that title.
    EXPECT_EQ(cupsqueue::lastJobId(QStringLiteral("BrivalinMarges"), titre), 0);
}
