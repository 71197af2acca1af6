// Opening a model of 50 sheets and 1,000 frames in a document window and
// painting its first sheet, beside the bare file load (text part and frame
// blocks into rich-text controls) of the same file, in the same run.
//
// Usage: docwindow [runs]   (default 5; the best run of each is printed)

#include "bench/BenchSupport.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/DocFile.h"
#include "editor/frmDoc.h"
#include "platform/richtext/TXTextControl.h"
#include "shell/frmMain.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The bare load: text part, then every block into a control of its own.
double chargementSeul(const QString& path)
{
    QElapsedTimer t;
    t.start();
    ClaDoc doc;
    doc.FilePath = path;
    qint64 offset = doc.Load();
    std::vector<std::unique_ptr<TXTextControl>> controles;
    std::vector<std::unique_ptr<docfile::TXStore>> stores;
    for (int i = 1; i <= doc.Cadres().Count(); ++i) {
        controles.push_back(std::make_unique<TXTextControl>(i));
        stores.push_back(std::make_unique<docfile::TXStore>(controles.back().get()));
    }
    docfile::loadFrameBlocks(doc, path, offset, [&stores](int i) -> docfile::ContentStore* {
        return i >= 1 && i <= int(stores.size()) ? stores[i - 1].get() : nullptr;
    });
    return t.nsecsElapsed() / 1e6;
}

// The window: opened from the menus, first sheet painted.
double fenetre(frmMain& main, const QString& path, double* peinture, int* supprimes)
{
    QElapsedTimer t;
    t.start();
    frmDoc* w = main.fa_Main_Ouvrir_document(path, 0);
    if (!w)
        return -1;
    *peinture = banc::peindreFeuille(w);
    const double total = t.nsecsElapsed() / 1e6;
    *supprimes = int(w->x_Rejets.count(QStringLiteral("Champ supprimé")));
    w->x_Doc->setLocked(true);
    for (QMdiSubWindow* s : main.mdiArea()->subWindowList())
        delete s;
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    banc::Processus processus(argc, argv, true);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QElapsedTimer t;
    t.start();
    const QString path = banc::ecrireModele(processus.dossier());
    if (path.isEmpty())
        return 1;
    std::printf("modèle : %d feuilles, %d cadres, %lld octets, écrit en %.0f ms\n", banc::kFeuilles,
                banc::kFeuilles * banc::kCadresParFeuille, QFileInfo(path).size(), t.nsecsElapsed() / 1e6);

    frmMain main;
    main.resize(1280, 900);
    main.show();
    double bestLoad = 1e9, bestWin = 1e9, bestPaint = 1e9;
    int supprimes = 0;
    for (int r = 0; r < runs; ++r) {
        bestLoad = std::min(bestLoad, chargementSeul(path));
        double paint = 0;
        const double w = fenetre(main, path, &paint, &supprimes);
        if (w < 0)
            return 1;
        bestWin = std::min(bestWin, w);
        bestPaint = std::min(bestPaint, paint);
    }
    // The model's catalogue holds its variables: opening it removes no field.
    std::printf("champs supprimés à l'ouverture : %d\n", supprimes);
    std::printf("chargement du fichier seul : %8.1f ms\n", bestLoad);
    std::printf("fenêtre ouverte et peinte  : %8.1f ms (dont peinture de la 1re feuille %.1f ms)\n", bestWin, bestPaint);
    std::printf("rapport fenêtre / fichier  : %8.2f (objectif : 3 au plus, et moins de 1000 ms)\n", bestWin / bestLoad);
    return 0;
}
