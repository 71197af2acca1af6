// Figures of the rules engine: evaluator calls per second on a calculated
// field of ten operators, walks per second of a ten-condition chain, and the
// load time of a large catalogue against a bare line split of the same file.

#include "bench/BenchSupport.h"
#include "platform/DataFile.h"
#include "platform/MsgBox.h"
#include "rules/ClaCat.h"
#include "rules/ClaScript.h"
#include "rules/ColConds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Runs body in batches of 1000, reading the clock only between batches; at least one batch runs,
// and the rate divides the count by the time actually spent, which can pass seconds.
template <class F>
double perSecond(F&& body, double seconds = 1.0)
{
    QElapsedTimer timer;
    timer.start();
    long long n = 0;
    while (timer.nsecsElapsed() < qint64(seconds * 1e9)) {
        for (int i = 0; i < 1000; ++i)
            body();
        n += 1000;
    }
    return double(n) / (double(timer.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    banc::reglagesPrives();
    QCoreApplication app(argc, argv);
    // Every message box is answered with a default reply, so no error waits for a user.
    msgbox::setHandler([](const msgbox::Request&) { return msgbox::Reply{}; });

    // 1. Evaluator: ten operators, parentheses, decimals, "mod", "\" and "^".
    const QString expr = QStringLiteral("(12.5 + 3) * 2 - 7 / 4 + 100 mod 7 - 2^3 + 1.25 * (4 - 1) \\ 2");
    ClaScript script;
    // Checked once before timing, so a parse error stops the bench with its description instead of
    // being timed.
    if (!script.ExpressionEval(expr)) {
        std::printf("evaluation failed: %s\n", qPrintable(script.ErrDesc()));
        return 1;
    }
    const double evals = perSecond([&] { script.ExpressionEval(expr); });
    // ResultText is that of the last timed evaluation of the same expression.
    std::printf("evaluator: %s = %s\n", qPrintable(expr), qPrintable(script.ResultText()));
    std::printf("evaluator: %.0f evaluations per second (target 1000000)\n", evals);

    const QString simple = QStringLiteral("1+2*3-4/5+6-7*8+9-10/11");
    const double evals2 = perSecond([&] { script.ExpressionEval(simple); });
    std::printf("evaluator: %.0f evaluations per second for %s\n", evals2, qPrintable(simple));

    // 2. A chain of ten numeric conditions: fill, evaluate, walk.
    ColConds conds;
    // Ten conditions on MONTANT against 10, 20 ... 100, both outcomes naming the next condition
    // and the last naming none, so the route does not depend on the results.
    for (int i = 1; i <= 10; ++i) {
        ClaCond* c = conds.Add();
        c->setExp1(QStringLiteral("MONTANT"));
        c->setDataType(QStringLiteral("N"));
        c->setOpe(OperateurCond::Superieur);
        c->setExp2(QString::number(i * 10));
        const QString next = i < 10 ? QStringLiteral("Cond %1").arg(i + 1) : QString();
        c->setNextKey(0, next);
        c->setNextKey(1, next);
    }
    int applied = 0;
    const double walks = perSecond([&] {
        // Each timed walk clears, fills, evaluates and walks again, so the rate covers all four
        // steps; applied keeps the last walk's count.
        conds.Clear();
        conds.Fill(QStringLiteral("MONTANT"), QStringLiteral("55.5"));
        conds.Evaluate();
        applied = conds.Walk([](ClaCond&, int) {});
    });
    std::printf("conditions: %.0f walks per second of a %d-condition chain (fill, evaluate, walk)\n", walks,
                applied);

    // 3. Catalogue load against a bare line split.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.cbn"));
    {
        ClaCat cat;
        cat.setTitle(QStringLiteral("Banc d'essai"));
        // 100 groups of 300 variables: 30,000 variables in all under 100 group nodes.
        for (int g = 0; g < 100; ++g) {
            const QString node = QStringLiteral("GROUPE%1").arg(g);
            ClaVariable* n = cat.Variables().Add(QString(), node, false, g % 2 == 0);
            n->setTitle(QStringLiteral("Groupe numéro %1").arg(g));
            for (int v = 0; v < 300; ++v) {
                ClaVariable* var = cat.Variables().Add(node, QStringLiteral("V%1_%2").arg(g).arg(v), true, false);
                var->setLabel(QStringLiteral("Libellé %1").arg(v));
                var->setTitle(QStringLiteral("Titre de la variable %1 du groupe %2").arg(v).arg(g));
                var->setDesc(QStringLiteral("Description assez longue, avec une virgule, pour %1").arg(v));
                // Every third variable, v % 3 == 0, is numeric with format 0.00; the others are
                // alphanumeric with no format.
                var->setDataType(v % 3 ? QStringLiteral("A") : QStringLiteral("N"));
                var->setLength(int16_t(v % 40));
                var->setFormatStr(v % 3 ? QString() : QStringLiteral("0.00"));
            }
        }
        // Saved inside its own scope, so that catalogue is gone before the timed loads.
        cat.FilePath = path;
        cat.Save();
    }
    const qint64 size = QFileInfo(path).size();
    QElapsedTimer t;
    const int rounds = 5;
    qint64 loadNs = 0, splitNs = 0;
    int lines = 0;
    for (int r = 0; r < rounds; ++r) {
        // The split's time includes opening, reading and the Latin-1 conversion of each line.
        t.start();
        {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            const QByteArray all = f.readAll();
            QList<QString> split;
            for (const QByteArray& line : all.split('\n'))
                split.append(QString::fromLatin1(line));
            // A file ending in a newline gives one empty last piece, counted among the lines.
            lines = int(split.size());
        }
        splitNs += t.nsecsElapsed();
        {
            ClaCat cat;
            cat.FilePath = path;
            // The timer starts after the catalogue is made, so only Load is counted.
            t.start();
            cat.Load();
            loadNs += t.nsecsElapsed();
        }
    }
    // Averages over the five rounds; the ratio is load time over split time.
    std::printf("catalogue: %lld bytes, %d lines; load %.1f ms, bare line split %.1f ms, ratio %.2f (target 5)\n",
                size, lines, loadNs / 1e6 / rounds, splitNs / 1e6 / rounds, double(loadNs) / double(splitNs));
    return 0;
}
