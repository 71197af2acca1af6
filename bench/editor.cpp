// Editing on the 1,000-frame model of the window benchmark: one frame, then
// the first row of a 50-row group, dragged across a sheet with 100 mouse
// moves each (the window repainting as it would on screen), and a frame
// pasted 100 times; beside the time to repaint the sheet once, in the same run.
//
// Usage: editor [runs]   (default 3; the best run of each is printed)

#include "bench/BenchSupport.h"
#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/DocFile.h"
#include "editor/frmDoc.h"
#include "platform/richtext/TXTextControl.h"
#include "shell/frmMain.h"
#include "services/global.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

QPoint ecran(frmDoc* w, double x, double y)
{
    SheetItem* s = w->pic_Page[w->x_Doc->CurrentPageIdx()];
    const double k = TXTextControl::TwipsPerUnit * w->x_Zoom / 100.0;
    return w->pic_Espace->mapFromScene(s->mapToScene(QPointF(x / k, y / k)));
}

void souris(frmDoc* w, QEvent::Type type, QPoint p, Qt::MouseButtons boutons)
{
    QMouseEvent e(type, p, w->pic_Espace->viewport()->mapToGlobal(p),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, boutons, Qt::NoModifier);
    QApplication::sendEvent(w->pic_Espace->viewport(), &e);
}

// Milliseconds per mouse move of a drag of the frame's left border by
// (dx, dy) display units in 100 moves, each followed by the repaint the
// window does on screen.
double glisser(frmDoc* w, int idx, double dx, double dy)
{
    TXTextControl* tx = w->TX_Cadre[idx];
    const double x0 = tx->Left() + 15, y0 = tx->Top() + tx->Height() / 2.0;
    souris(w, QEvent::MouseButtonPress, ecran(w, x0, y0), Qt::LeftButton);
    QImage image(w->pic_Espace->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= 100; ++i) {
        souris(w, QEvent::MouseMove, ecran(w, x0 + dx * i / 100, y0 + dy * i / 100), Qt::LeftButton);
        QPainter painter(&image);
        w->pic_Espace->render(&painter);
    }
    souris(w, QEvent::MouseButtonRelease, ecran(w, x0 + dx, y0 + dy), Qt::NoButton);
    return t.nsecsElapsed() / 1e6 / 100;
}

} // namespace

int main(int argc, char** argv)
{
    banc::Processus processus(argc, argv, false);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString path = banc::ecrireModele(processus.dossier());
    if (path.isEmpty())
        return 1;
    frmMain main;
    main.resize(1280, 900);
    main.show();
    double bestPaint = 1e9, bestMove = 1e9, bestGroup = 1e9, bestPaste = 1e9;
    int supprimes = 0;
    for (int r = 0; r < runs; ++r) {
        frmDoc* w = main.fa_Main_Ouvrir_document(path, 0);
        if (!w)
            return 1;
        supprimes = int(w->x_Rejets.count(QStringLiteral("Champ supprimé")));
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->showMaximized();
        QCoreApplication::processEvents();
        w->fa_Doc_Zoomer_document(QStringLiteral("50"));
        // A group of 50 rows on the first sheet, its first row a new frame.
        w->x_Rect_gauche = 300; w->x_Rect_haut = 150; w->x_Rect_droite = 1500; w->x_Rect_bas = 300;
        w->fm_Creer_cadre(1);
        const int g = w->x_Doc->Cadres().Count();
        ClaCadre* m = w->x_Doc->Cadres().Item(g);
        m->setRowGroup(QStringLiteral("Lignes"));
        m->setRowNum(1);
        m->setRowCount(50);
        w->fm_Creer_cadres_lignes(int16_t(g), 0);
        w->fm_Appliquer_proprietes_cadres();
        w->fa_Doc_Zoomer_document(QStringLiteral("100"));

        double paint = 1e9;
        for (int k = 0; k < 5; ++k)
            paint = std::min(paint, banc::peindreFeuille(w));
        bestPaint = std::min(bestPaint, paint);
        bestMove = std::min(bestMove, glisser(w, 1, 3000, 1500));
        bestGroup = std::min(bestGroup, glisser(w, g, 3000, 0));

        // Paste a frame 100 times with the sheet active.
        w->TX_Cadre[2]->setFocus();
        emit w->TX_Cadre[2]->GotFocus(2);
        w->mnu_CopCadre_Click();
        w->fm_Feuille_active();
        const int avant = w->x_Doc->Cadres().Count();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 100; ++i) {
            w->mnu_ColCadre_Click();
            w->fm_Feuille_active();
        }
        bestPaste = std::min(bestPaste, t.nsecsElapsed() / 1e6 / 100);
        if (w->x_Doc->Cadres().Count() != avant + 100) {
            std::fprintf(stderr, "collage : %d cadres au lieu de 100\n", w->x_Doc->Cadres().Count() - avant);
            return 1;
        }
        w->x_Doc->setLocked(true);
        for (QMdiSubWindow* s : main.mdiArea()->subWindowList())
            delete s;
        g_Cadre_copie = nullptr;
    }
    // The model's catalogue holds its variables: opening it removes no field.
    std::printf("champs supprimés à l'ouverture : %d\n", supprimes);
    std::printf("peinture de la feuille     : %8.2f ms\n", bestPaint);
    std::printf("cadre glissé, par mouvement: %8.2f ms (%.2f peintures ; objectif : 2 au plus)\n", bestMove,
                bestMove / bestPaint);
    std::printf("groupe de 50 lignes glissé : %8.2f ms par mouvement (%.2f peintures ; objectif : 2 au plus)\n",
                bestGroup, bestGroup / bestPaint);
    std::printf("cadre collé                : %8.2f ms (%.2f peintures ; objectif : 5 au plus)\n", bestPaste,
                bestPaste / bestPaint);
    return 0;
}
