#pragma once
// Helpers of the editor tests: a model window filling the main window, and
// mouse gestures on its work area given in display units of a sheet.

#include "tests/shell/window/WindowSupport.h"

#include "document/ClaChamp.h"

#include <QGraphicsView>
#include <QMdiSubWindow>
#include <QTest>

namespace edtest {

class Editeur : public wintest::WindowTest
{
protected:
    frmDoc* modele()
    {
        frmDoc* w = nouveau();
        if (!w)
            return nullptr;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->showMaximized();
        QCoreApplication::processEvents();
        w->fa_Doc_Zoomer_document(QStringLiteral("100"));
        return w;
    }
    // A point of the current sheet (display units) in the view's viewport.
    static QPoint point(frmDoc* w, double x, double y)
    {
        SheetItem* s = w->pic_Page[w->x_Doc->CurrentPageIdx()];
        const double k = TXTextControl::TwipsPerUnit * w->x_Zoom / 100.0;
        return w->pic_Espace->mapFromScene(s->mapToScene(QPointF(x / k, y / k)));
    }
    static void presser(frmDoc* w, Qt::MouseButton b, Qt::KeyboardModifiers m, double x, double y)
    {
        QTest::mousePress(w->pic_Espace->viewport(), b, m, point(w, x, y));
    }
    static void deplacer(frmDoc* w, double x, double y)
    {
        QTest::mouseMove(w->pic_Espace->viewport(), point(w, x, y));
    }
    static void relacher(frmDoc* w, Qt::MouseButton b, Qt::KeyboardModifiers m, double x, double y)
    {
        QTest::mouseRelease(w->pic_Espace->viewport(), b, m, point(w, x, y));
    }
    // A left drag from one point to another, in steps.
    static void glisser(frmDoc* w, Qt::KeyboardModifiers m, QPointF de, QPointF a, int pas = 4)
    {
        presser(w, Qt::LeftButton, m, de.x(), de.y());
        for (int i = 1; i <= pas; ++i)
            deplacer(w, de.x() + (a.x() - de.x()) * i / pas, de.y() + (a.y() - de.y()) * i / pas);
        relacher(w, Qt::LeftButton, m, a.x(), a.y());
    }
    static ClaCadre* dernier(frmDoc* w) { return w->x_Doc->Cadres().Item(w->x_Doc->Cadres().Count()); }
};

} // namespace edtest
