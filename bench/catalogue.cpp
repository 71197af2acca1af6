// A catalogue of 30,000 variables in 2,000 nodes: its load from the file,
// then opening the variable chooser with its tree and list filled, and one
// search in the list view, each beside the load time of the same run. Then
// deep catalogues, each node the child of the one before (as a host's
// STARTCAT, n nested ADDNODE and ENDCAT build them): building, saving and
// loading, and the time per entry of each, which stays flat when the work
// grows in proportion to the depth.
//
// Usage: catalogue [runs] [depth...]   (default 5 runs, the best of each
// printed; depths 6000 10000 20000)

#include "bench/BenchSupport.h"
#include "conditions/frmListeVar.h"
#include "document/ClaDoc.h"
#include "platform/MsgBox.h"
#include "rules/ClaCat.h"
#include "rules/ColVariables.h"
#include "services/global.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {


// 100 top folders of 19 sub-nodes each (every fifth a multi-line group),
// 15 variables per node.
QString ecrireCatalogue(const QString& dossier)
{
    ClaCat cat;
    cat.setTitle(QStringLiteral("Banc"));
    ColVariables& v = cat.Variables();
    int noeuds = 0, variables = 0;
    auto variablesDe = [&](const QString& node, const QString& nom) {
        for (int k = 0; k < 15; ++k, ++variables) {
            ClaVariable* e = v.Add(node, QStringLiteral("V%1").arg(variables), true, false);
            e->setTitle(QStringLiteral("Variable %1 de %2").arg(variables).arg(nom));
            e->setDataType(k % 3 == 0 ? QStringLiteral("N") : QStringLiteral("A"));
        }
    };
    for (int t = 0; t < 100; ++t) {
        const QString top = QStringLiteral("N%1").arg(t);
        const QString nomTop = QStringLiteral("Dossier %1").arg(t);
        v.Add(QString(), top, false, false)->setTitle(nomTop);
        ++noeuds;
        variablesDe(top, nomTop);
        for (int s = 0; s < 19; ++s) {
            const QString sub = QStringLiteral("N%1_%2").arg(t).arg(s);
            const QString nom = QStringLiteral("Rubrique %1.%2").arg(t).arg(s);
            v.Add(top, sub, false, s % 5 == 0)->setTitle(nom);
            ++noeuds;
            variablesDe(sub, nom);
        }
    }
    cat.FilePath = dossier + QStringLiteral("/Banc.cbn");
    cat.Save();
    std::printf("catalogue: %d nodes, %d variables\n", noeuds, variables);
    return cat.FilePath;
}

// A catalogue whose entries nest depth levels deep, built, saved and read
// back: the best of the runs, in milliseconds.
void profond(int depth, int runs, const QString& dossier)
{
    double bestBuild = 1e12, bestSave = 1e12, bestLoad = 1e12;
    int32_t lus = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        ClaCat cat;
        cat.setTitle(QStringLiteral("Profond"));
        ColVariables& v = cat.Variables();
        QString parent;
        for (int i = 0; i < depth; ++i) {
            const QString code = QStringLiteral("P%1").arg(i);
            v.Add(parent, code, false, i % 50 == 0)->setTitle(QStringLiteral("Niveau %1").arg(i));
            parent = code;
        }
        bestBuild = std::min(bestBuild, t.nsecsElapsed() / 1e6);
        cat.FilePath = dossier + QStringLiteral("/Profond%1.cbn").arg(depth);
        t.restart();
        cat.Save();
        bestSave = std::min(bestSave, t.nsecsElapsed() / 1e6);
        ClaCat back;
        back.FilePath = cat.FilePath;
        t.restart();
        back.Load();
        bestLoad = std::min(bestLoad, t.nsecsElapsed() / 1e6);
        lus = back.Variables().ActivesCount();
    }
    std::printf("deep %d (%d read back): build %.1f ms, save %.1f ms, load %.1f ms; per entry %.2f / %.2f / %.2f us\n",
                depth, lus, bestBuild, bestSave, bestLoad, bestBuild * 1e3 / depth, bestSave * 1e3 / depth,
                bestLoad * 1e3 / depth);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    banc::reglagesPrives();
    QApplication app(argc, argv);
    msgbox::setHandler([](const msgbox::Request&) { return msgbox::Reply{}; });
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    const QString path = ecrireCatalogue(dir.path());

    double bestLoad = 1e9, bestOpen = 1e9, bestSearch = 1e9;
    ClaDoc doc;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        auto cat = std::make_unique<ClaCat>();
        cat->FilePath = path;
        t.start();
        cat->Load();
        bestLoad = std::min(bestLoad, t.nsecsElapsed() / 1e6);

        g_Cat = cat.get();
        g_Doc = &doc;
        frmListeVar* f = frmListeVar::charger();
        f->x_Select = QStringLiteral("V");
        f->x_RowGroup.clear();
        double open = 0, search = 0;
        frmListeVar::setPilote([&](frmListeVar& w) {
            open = t.nsecsElapsed() / 1e6;
            w.x_Vue_liste = 1;
            w.fm_Basculer_vue();
            w.cbo_Recherche->setEditText(QStringLiteral("rubrique 42.7"));
            QElapsedTimer s;
            s.start();
            w.fm_Rechercher();
            search = s.nsecsElapsed() / 1e6;
            w.fm_Nouvelle_recherche();
            w.x_Vue_liste = 0;
            w.fm_Basculer_vue();
            w.fm_Annuler();
        });
        t.restart();
        f->Afficher();
        bestOpen = std::min(bestOpen, open);
        bestSearch = std::min(bestSearch, search);
        frmListeVar::setPilote({});
        g_Cat = nullptr;
    }
    frmListeVar::decharger();
    std::printf("load %.1f ms\nchooser opened %.1f ms (%.2f x load; target <= 2)\nsearch %.1f ms (target < 50)\n",
                bestLoad, bestOpen, bestOpen / bestLoad, bestSearch);
    std::fflush(stdout);

    QList<int> depths;
    for (int a = 2; a < argc; ++a)
        depths << std::max(1, std::atoi(argv[a]));
    if (depths.isEmpty())
        depths = {6000, 10000, 20000};
    for (const int depth : depths)
        profond(depth, std::min(runs, 3), dir.path());
    return 0;
}
