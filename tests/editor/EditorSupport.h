#pragma once
// Helpers of the editor tests: a model window filling the main window, and
// mouse gestures on its work area given in display units of a sheet.

#include "tests/shell/window/WindowSupport.h"

#include "conditions/frmListeVar.h"
#include "dialogs/frmFtCadre.h"
#include "dialogs/frmFtPara.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "platform/ModalDialog.h"

#include <QTreeWidget>

#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QTest>

namespace edtest {

// The variable chooser answers with these keys in turn ("" or an unknown key:
// nothing chosen), then cancels.
class ChoixVariables
{
public:
    explicit ChoixVariables(QStringList keys) : m_keys(std::move(keys))
    {
        m_previous = frmListeVar::setPilote([this](frmListeVar& w) {
            const QString key = m_keys.isEmpty() ? QString() : m_keys.takeFirst();
            QTreeWidgetItem* n = key.isEmpty() ? nullptr : w.noeud(key);
            if (n) {
                w.tvw_Arbo->setCurrentItem(n);
                w.fm_Choisir();
            } else {
                w.fm_Annuler();
            }
        });
    }
    ~ChoixVariables() { frmListeVar::setPilote(std::move(m_previous)); }
    void ajouter(const QString& key) { m_keys << key; }

private:
    QStringList m_keys;
    frmListeVar::Pilote m_previous;
};

// The frame and table dialogs are confirmed as they open; others cancelled.
class DialoguesConfirmes
{
public:
    DialoguesConfirmes()
    {
        m_previous = modaldialog::setHandler([](QDialog& d) {
            if (auto* c = qobject_cast<frmFtCadre*>(&d))
                c->Btn_OK_Click();
            else if (auto* t = qobject_cast<frmTableau*>(&d))
                t->btnOK_Click();
            else
                d.reject();
        });
    }
    ~DialoguesConfirmes() { modaldialog::setHandler(std::move(m_previous)); }

private:
    modaldialog::Handler m_previous;
};

class Editeur : public wintest::WindowTest
{
protected:
    // Each test starts with the program's clipboard empty.
    void SetUp() override
    {
        wintest::WindowTest::SetUp();
        g_Cadre_copie = nullptr;
        g_Champ_copie = nullptr;
        g_Expr_champ_copie = nullptr;
        g_Contenu_cadre_copie.clear();
        g_Copie_champ = 0;
    }
    // A new model, its window maximized at 100 %.
    frmDoc* modele()
    {
        frmDoc* w = nouveau();
        return w ? enGrand(w) : nullptr;
    }
    // The Facture model, opened as from the File menu, maximised.
    frmDoc* facture()
    {
        const QString path = g_Racine_Documents + "/Facture.dbn";
        if (!QFile::exists(path) && !QFile::copy(QStringLiteral(BRIVALIN_FIXTURES) + "/Facture.dbn", path))
            return nullptr;
        frmDoc* w = ouvrir(path);
        return w ? enGrand(w) : nullptr;
    }
    // The frame of the current sheet whose text holds the label.
    static int cadreAvec(frmDoc* w, const QString& label)
    {
        for (int i = 1; i <= w->x_Doc->Cadres().Count(); ++i) {
            ClaCadre* f = w->x_Doc->Cadres().Item(i);
            if (f->IsActive() && f->PageIdx() == w->x_Doc->CurrentPageIdx() && w->TX_Cadre[i]
                && w->TX_Cadre[i]->Text().contains(label))
                return i;
        }
        return 0;
    }
    // The document window maximized and zoomed to 100 %.
    static frmDoc* enGrand(frmDoc* w)
    {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
            sub->showMaximized();
        QCoreApplication::processEvents();
        w->fa_Doc_Zoomer_document(QStringLiteral("100"));
        return w;
    }
    // With BRIVALIN_CAPTURES set to a folder, a picture of the screen there
    // (of the main window without a display).
    void photo(const char* name)
    {
        const QString dir = qEnvironmentVariable("BRIVALIN_CAPTURES");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QTest::qWait(100);
        const QPixmap p = QGuiApplication::platformName() == QLatin1String("offscreen")
                              ? main->grab()
                              : QGuiApplication::primaryScreen()->grabWindow(0);
        p.save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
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
