// Model file throughput: a model of 50 sheets and 1,000 frames of 5 fields
// each (every field with one condition), saved and loaded whole (text part
// and one rich-text block per frame), beside reading the same file and
// splitting it into lines with no parsing, measured in the same run.
// Prints milliseconds per save and per load, the file size and the ratios.

#include "bench/BenchSupport.h"
#include "platform/MemoryTuning.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColChamps.h"
#include "document/DocFile.h"
#include "platform/MsgBox.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCond.h"
#include "rules/ColConds.h"
#include "services/global.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// Builds a model in memory with sheets, frames, fields and conditions, and gives each frame a
// rich-text control through Stores. Over kRounds rounds it saves the model with saveDocument,
// reads the same file bare, then loads it back into a fresh ClaDoc and a fresh Stores. Load
// returns the end offset of the text part, and loadFrameBlocks needs that offset to read the frame
// blocks that follow. The medians and the best rounds are printed with their ratios to the bare
// read. kRounds is 7, so each median is the fourth sorted value.
constexpr int kSheets = 50, kFrames = 1000, kFields = 5, kRounds = 7;

// Owns one TXTextControl per index and a TXStore wrapping it. Index 0 is created as well, so
// Stores(kFrames) holds 1,001 pairs.
struct Stores {
    std::vector<std::unique_ptr<TXTextControl>> tx;
    std::vector<std::unique_ptr<docfile::TXStore>> st;
    explicit Stores(int n)
    {
        for (int i = 0; i <= n; ++i) {
            tx.push_back(std::make_unique<TXTextControl>(i));
            st.push_back(std::make_unique<docfile::TXStore>(tx.back().get()));
        }
    }
    // The returned lambda captures this, so it must not outlive the Stores. An index at or past
    // the vector's size gives nullptr.
    docfile::StoreOf storeOf()
    {
        return [this](int i) -> docfile::ContentStore* { return i < int(st.size()) ? st[size_t(i)].get() : nullptr; };
    }
};

// Frame f goes on sheet f % kSheets + 1, so each of the 50 sheets carries 20 frames. Frame 0 goes
// on sheet 1, frame 49 on sheet 50, and frame 50 back on sheet 1.
void build(ClaDoc& doc, Stores& stores)
{
    doc.FileName = QStringLiteral("Bench");
    doc.setTitle(QStringLiteral("Modèle de mesure"));
    doc.setCatalogue(QStringLiteral("Ventes"));
    for (int s = 0; s < kSheets; ++s)
        doc.NewPage(false)->setTitle(QStringLiteral("Feuille %1").arg(s + 1));
    for (int f = 0; f < kFrames; ++f) {
        ClaCadre* c = doc.Cadres().Add(int16_t(f % kSheets + 1), QString());
        // Left cycles through 7 values and top through 11. For example, frame 12 gets left 100 +
        // 5*10 = 150 and top 200 + 1*10 = 210.
        c->setGeometryValues(100 + f % 7 * 10, 200 + f % 11 * 10, 3000, 600);
        c->setTitle(QStringLiteral("Cadre de mesure %1").arg(f + 1));
        QString text;
        for (int k = 1; k <= kFields; ++k) {
            ClaChamp* ch = c->Champs.Add(int16_t(k), QStringLiteral("Variable%1").arg(k));
            ch->setLabel(QStringLiteral("Libellé du champ %1").arg(k));
            ch->setFormatStr(QStringLiteral("# ##0,00"));
            // Each field gets one condition, which compares the field's own variable with the
            // constant 0.
            ClaCond* cond = ch->Conds.Add();
            cond->setExp1(QStringLiteral("Variable%1").arg(k));
            cond->setExp2(QStringLiteral("0"));
            text += QStringLiteral("Champ %1 : valeur\n").arg(k);
        }
        // Control f + 1 takes the text of the frame built at step f, so control 0 is never given
        // text.
        stores.tx[size_t(f + 1)]->setText(text);
    }
}

// Times reading the whole file into memory and splitting it on '\n', with no parsing, as the
// baseline for the load ratios. The count comes from the split, so a file ending with a newline
// adds one empty piece.
double bareRead(const QString& path, qsizetype* lines)
{
    QElapsedTimer t;
    t.start();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray all = f.readAll();
    const QList<QByteArray> split = all.split('\n');
    *lines = split.size();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The same allocator setting as the program itself.
    memorytuning::keepFreedMemory();
    banc::reglagesPrives();
    QApplication app(argc, argv);
    msgbox::setHandler([](const msgbox::Request& r) {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.prompt));
        return msgbox::Reply{};
    });
    // The list is cleared before "/" is appended, so "/" is its only entry.
    g_Lecteurs_locaux.clear();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Bench.dbn"));
    g_Lecteurs_locaux.append(QStringLiteral("/")); // read in place when "/" is the mount point

    ClaDoc doc;
    Stores stores(kFrames);
    build(doc, stores);
    doc.FilePath = path;

    std::vector<double> save, loadText, loadAll, bare;
    qsizetype lines = 0;
    qint64 textPart = 0;
    // Each round saves the same document to the same path, then loads it into new objects, so no
    // load reuses the state of an earlier round.
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        if (!docfile::saveDocument(doc, stores.storeOf()))
            return 1;
        save.push_back(t.nsecsElapsed() / 1e6);

        bare.push_back(bareRead(path, &lines));

        ClaDoc back;
        back.FilePath = path;
        back.FileName = QStringLiteral("Bench");
        Stores loaded(kFrames);
        // The timer is restarted here, so loadText covers Load alone. loadAll is read later from
        // the same timer, so it covers Load plus the frame blocks.
        t.restart();
        qint64 off = back.Load();
        loadText.push_back(t.nsecsElapsed() / 1e6);
        // Only the last round's offset is kept. It is printed as the size of the text part.
        textPart = off;
        // An offset of zero or less, or a non-zero return from loadFrameBlocks, ends the bench
        // with exit code 1.
        if (off <= 0 || docfile::loadFrameBlocks(back, path, off, loaded.storeOf()) != 0)
            return 1;
        loadAll.push_back(t.nsecsElapsed() / 1e6);
    }
    // v is taken by value, so sorting it leaves the round vectors untouched for min_element. With
    // 7 entries it returns index 3.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double b = median(bare);
    std::printf("model: %d sheets, %d frames, %d fields each; file %lld bytes, %lld lines\n", kSheets, kFrames,
                kFields, static_cast<long long>(QFileInfo(path).size()), static_cast<long long>(lines));
    std::printf("text part: %lld bytes\n", static_cast<long long>(textPart));
    std::printf("save (text part and blocks):  %8.1f ms\n", median(save));
    std::printf("load text part:               %8.1f ms\n", median(loadText));
    std::printf("load text part and blocks:    %8.1f ms\n", median(loadAll));
    std::printf("bare read and line split:     %8.2f ms\n", b);
    // The best rounds, steadier than the medians on a busy machine.
    const double bestText = *std::min_element(loadText.begin(), loadText.end());
    const double bestBare = *std::min_element(bare.begin(), bare.end());
    // This ratio uses the fastest round on each side rather than the medians.
    std::printf("best rounds: text part %.1f ms, bare %.2f ms, ratio %.1f x\n", bestText, bestBare,
                bestText / bestBare);
    std::printf("ratio whole load / bare:      %8.1f x\n", median(loadAll) / b);
    // A ratio of 5 means the text-part load took five times as long as the bare read and split.
    std::printf("ratio text part load / bare:  %8.1f x (target 5 x)\n", median(loadText) / b);
    return 0;
}
