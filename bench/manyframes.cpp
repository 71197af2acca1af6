// Memory of a model of many small frames: 20,661 frames of one character
// each over 21 sheets, opened in a document window as a designer does,
// beside the file's size. Prints the resident memory before and after the
// opening and its ratio to the file's size.
//
// Usage: manyframes [frames | model file]   (default 20661 frames)

#include "bench/BenchSupport.h"
#include "document/ColPages.h"
#include "platform/MemoryTuning.h"
#include "shell/frmMain.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

long memoireKo()
{
    return banc::memoireProcessusKo("VmRSS:");
}

} // namespace

int main(int argc, char** argv)
{
    // The same allocator setting as the program itself.
    memorytuning::keepFreedMemory();
    banc::Processus processus(argc, argv, false);
    const QString donne = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool fichier = donne.endsWith(QLatin1String(".dbn"));
    int cadres = !fichier && argc > 1 ? std::max(1, atoi(argv[1])) : 20661;
    const QString path = fichier ? donne : banc::ecrireModeleUnCaractere(processus.dossier(), QStringLiteral("Cadres"), cadres);
    if (path.isEmpty())
        return 1;
    const qint64 taille = QFileInfo(path).size();
    frmMain main;
    main.resize(1280, 900);
    main.show();
    QCoreApplication::processEvents();
    const long avant = memoireKo();
    QElapsedTimer t;
    t.start();
    frmDoc* w = main.fa_Main_Ouvrir_document(path, 0);
    if (!w)
        return 1;
    cadres = w->x_Doc->Cadres().Count();
    banc::peindreFeuille(w);
    const double ms = t.nsecsElapsed() / 1e6;
    const long apres = memoireKo();
    const double mo = (apres - avant) / 1024.0;
    std::printf("modèle : %d cadres, %.2f Mo ; ouvert en %.0f ms\n", cadres, taille / 1048576.0, ms);
    std::printf("mémoire : %.0f Mo avant, %.0f Mo après (+%.0f Mo, %.1f Ko par cadre), %.0f fois la taille du fichier\n",
                avant / 1024.0, apres / 1024.0, mo, (apres - avant) / double(cadres), mo * 1048576.0 / taille);
    int faits = 0, etiquettes = 0;
    for (TXTextControl* tx : w->TX_Cadre)
        faits += tx && tx->hasDocument();
    for (TXTextControl* tag : w->TX_Idcadre)
        etiquettes += tag && tag->hasDocument();
    std::printf("documents faits : %d contrôles de cadre, %d étiquettes\n", faits, etiquettes);
    w->x_Doc->setLocked(true);
    for (QMdiSubWindow* s : main.mdiArea()->subWindowList())
        delete s;
    return 0;
}
