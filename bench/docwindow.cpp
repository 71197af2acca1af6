// Opening a model of 50 sheets and 1,000 frames in a document window and
// painting its first sheet, beside the bare file load (text part and frame
// blocks into rich-text controls) of the same file, in the same run.
//
// Usage: docwindow [runs]   (default 5; the best run of each is printed)

#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/DocFile.h"
#include "editor/frmDoc.h"
#include "platform/MsgBox.h"
#include "platform/richtext/TXTextControl.h"
#include "shell/frmMain.h"
#include "services/global.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGraphicsView>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kFeuilles = 50;
constexpr int kCadresParFeuille = 20;

// Writes the model: 50 sheets, 20 frames each in a 4 x 5 grid, each frame
// with two lines of text and one field label.
QString ecrireModele(const QString& dossier)
{
    ClaDoc doc;
    doc.FileName = QStringLiteral("Banc");
    doc.FilePath = dossier + QStringLiteral("/Banc.dbn");
    doc.setPageFormat(QStringLiteral("A4"));
    doc.setWidth(11906);
    doc.setHeight(16837);
    std::vector<std::unique_ptr<TXTextControl>> controles;
    std::vector<std::unique_ptr<docfile::TXStore>> stores;
    for (int p = 1; p <= kFeuilles; ++p) {
        doc.NewPage(false);
        for (int k = 0; k < kCadresParFeuille; ++k) {
            ClaCadre* f = doc.Cadres().Add(int16_t(p), QString());
            f->setLeft(int16_t(600 + (k % 4) * 2700));
            f->setTop(int16_t(600 + (k / 4) * 3100));
            f->setWidth(2500);
            f->setHeight(2800);
            auto tx = std::make_unique<TXTextControl>(doc.Cadres().Count());
            tx->setProgramEditing(true);
            tx->setText(QStringLiteral("Feuille %1, cadre %2\nLigne de texte ordinaire ").arg(p).arg(k + 1));
            tx->setSelStart(tx->TextLength());
            const int n = tx->FieldInsert(QStringLiteral("[Client]"));
            f->Champs.Add(int16_t(n), QStringLiteral("Client"));
            stores.push_back(std::make_unique<docfile::TXStore>(tx.get()));
            controles.push_back(std::move(tx));
        }
    }
    const bool ok = docfile::saveDocument(doc, [&stores](int i) -> docfile::ContentStore* {
        return i >= 1 && i <= int(stores.size()) ? stores[i - 1].get() : nullptr;
    });
    return ok ? doc.FilePath : QString();
}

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
double fenetre(frmMain& main, const QString& path, double* peinture)
{
    QElapsedTimer t;
    t.start();
    frmDoc* w = main.fa_Main_Ouvrir_document(path, 0);
    if (!w)
        return -1;
    QElapsedTimer p;
    p.start();
    QImage image(w->pic_Espace->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    QPainter painter(&image);
    w->pic_Espace->render(&painter);
    painter.end();
    *peinture = p.nsecsElapsed() / 1e6;
    const double total = t.nsecsElapsed() / 1e6;
    w->x_Doc->setLocked(true);
    for (QMdiSubWindow* s : main.mdiArea()->subWindowList())
        delete s;
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and temporary files of this run stay in a folder of its own.
    QTemporaryDir home;
    for (const char* n : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(n, (home.path() + QLatin1Char('/') + QString::fromLatin1(n).toLower()).toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Korvan Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Brivalin"));
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    msgbox::setHandler([](const msgbox::Request& r) {
        std::fprintf(stderr, "boîte : %s\n", qPrintable(r.prompt));
        return msgbox::Reply{msgbox::defaultAnswer(r.style), {}};
    });

    QTemporaryDir dir;
    g_Racine_Documents = dir.path();
    g_Racine_Catalogues = dir.path();
    g_DefPoste = 100;
    QElapsedTimer t;
    t.start();
    const QString path = ecrireModele(dir.path());
    if (path.isEmpty())
        return 1;
    std::printf("modèle : %d feuilles, %d cadres, %lld octets, écrit en %.0f ms\n", kFeuilles,
                kFeuilles * kCadresParFeuille, QFileInfo(path).size(), t.nsecsElapsed() / 1e6);

    frmMain main;
    main.resize(1280, 900);
    main.show();
    double bestLoad = 1e9, bestWin = 1e9, bestPaint = 1e9;
    for (int r = 0; r < runs; ++r) {
        bestLoad = std::min(bestLoad, chargementSeul(path));
        double paint = 0;
        const double w = fenetre(main, path, &paint);
        if (w < 0)
            return 1;
        bestWin = std::min(bestWin, w);
        bestPaint = std::min(bestPaint, paint);
    }
    std::printf("chargement du fichier seul : %8.1f ms\n", bestLoad);
    std::printf("fenêtre ouverte et peinte  : %8.1f ms (dont peinture de la 1re feuille %.1f ms)\n", bestWin, bestPaint);
    std::printf("rapport fenêtre / fichier  : %8.2f (objectif : 3 au plus, et moins de 1000 ms)\n", bestWin / bestLoad);
    return 0;
}
