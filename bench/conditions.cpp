// Loading a field of many conditions: a model whose one field announces
// 4,000 to 32,767 conditions (the most its 16-bit count holds), each with
// its actions record, unchained or every one naming the next as a chain.
// Prints the milliseconds of each load (the best of three) and how much
// longer 32,767 take than 4,000 (8.2 times as many: a linear load stays near
// 8, the duplicate-key search over every condition read so far gave ~40).

#include "bench/BenchSupport.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/ColChamps.h"
#include "platform/MsgBox.h"
#include "rules/ColConds.h"
#include "services/global.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

QByteArray model(int count, bool chain)
{
    QByteArray b = "[Document Brivalin]\r\n"
                   "\"Version\",9\r\n"
                   "\"Doc\",\"Conditions\",\"\",0,\"100\",1,1,\"0000\"\r\n"
                   "\"Format\",\"A4\",11906,16837,11906,16837,1,1,0,0,0,0,0,0,0,0\r\n"
                   "\"Page\",\"P\",\"\",0,0,0,1,0,\"000000\"\r\n"
                   "\"Cadre\",\"Cadre 1\",\"\",1,1,0,0,\"\",0,0,0,100,100,3000,1000,16777215,16777215,0,0,"
                   "\"00000000000\",0,0\r\n";
    b += "\"Champ\",\"TxIdx 1\",\"Client\",\"\",\"A\",0,\"\",\"\",16777215,0," + QByteArray::number(count)
         + ",\"\",\"000\",0,0\r\n";
    b.reserve(b.size() + qsizetype(count) * 200);
    for (int i = 1; i <= count; ++i) {
        const QByteArray next = chain && i < count ? "Cond " + QByteArray::number(i + 1) : QByteArray();
        b += "\"Cond\",\"Cond " + QByteArray::number(i) + "\",\"Condition " + QByteArray::number(i)
             + "\",\"Client\",\"Dupont\",1,\"A\",\"" + next + "\",\"" + next
             + "\",\"0000000000000000000000\"\r\n"
               "\"Act\",\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0,\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0\r\n";
    }
    return b;
}

// Milliseconds of the best of three loads; -1 when the model does not load.
double load(const QString& path, int count)
{
    double best = -1;
    for (int round = 0; round < 3; ++round) {
        ClaDoc doc;
        doc.FilePath = path;
        doc.FileName = QStringLiteral("Conditions");
        QElapsedTimer t;
        t.start();
        const bool ok = doc.Load() > 0;
        const double ms = t.nsecsElapsed() / 1e6;
        if (!ok || doc.Cadres().Item(1)->Champs.Item(1)->Conds.Count() != count)
            return -1;
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    banc::reglagesPrives();
    QApplication app(argc, argv);
    msgbox::setHandler([](const msgbox::Request& r) {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.prompt));
        return msgbox::Reply{};
    });
    g_Lecteurs_locaux = {QStringLiteral("/")}; // read in place
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Conditions.dbn"));
    const int counts[] = {4000, 8000, 16000, 32767};
    for (const bool chain : {false, true}) {
        double first = 0;
        for (const int count : counts) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 1;
            f.write(model(count, chain));
            f.close();
            const double ms = load(path, count);
            if (ms < 0)
                return 1;
            if (count == counts[0])
                first = ms;
            std::printf("%-10s %6d conditions: %9.1f ms  (%.1f x the time of %d)\n", chain ? "chain" : "unchained",
                        count, ms, ms / first, counts[0]);
        }
    }
    return 0;
}
