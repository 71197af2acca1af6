#include "platform/MenuKeyboard.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace menukeyboard {
namespace {

// The watch of one bar, its child: it goes with the bar.
class Veille : public QObject
{
public:
    Veille(QMenuBar* bar, std::function<void()> rendre) : QObject(bar), m_bar(bar), m_rendre(std::move(rendre)) {}

    void menuOuvert()
    {
        // Where the keyboard was (the bar has it when the menu was reached
        // with the arrows from a bar under the keyboard).
        QWidget* fw = QApplication::focusWidget();
        if (fw && fw != m_bar && !qobject_cast<QMenu*>(fw) && fw->window() == m_bar->window())
            m_avant = fw;
    }

    void menuFerme()
    {
        m_enAttente = true;
        QMetaObject::invokeMethod(this, [this] { apres(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // the window active again once the command's dialog is gone
        if (e->type() == QEvent::WindowActivate && m_enAttente)
            QMetaObject::invokeMethod(this, [this] { apres(); }, Qt::QueuedConnection);
        return QObject::eventFilter(o, e);
    }

private:
    void apres()
    {
        if (!m_enAttente)
            return;
        // another menu of the bar took its place
        if (QApplication::activePopupWidget())
            return;
        // the command opened a dialog: once it is gone
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (modal != m_attendu) {
                m_attendu = modal;
                if (auto* d = qobject_cast<QDialog*>(modal))
                    connect(d, &QDialog::finished, this, [this] { menuFerme(); });
                connect(modal, &QObject::destroyed, this, [this] { menuFerme(); });
            }
            return;
        }
        m_attendu = nullptr;
        QWidget* fenetre = m_bar->window();
        if (!fenetre->isActiveWindow()) {
            if (!m_fenetre) {
                m_fenetre = fenetre;
                fenetre->installEventFilter(this);
            }
            return;
        }
        m_enAttente = false;
        // another window's bar shows in its place: its window has the keyboard
        if (!m_bar->isVisible())
            return;
        if (m_rendre) {
            m_rendre();
            return;
        }
        QWidget* fw = QApplication::focusWidget();
        if (fw && fw != m_bar && fw != fenetre)
            return;
        if (m_avant && m_avant->isVisible())
            m_avant->setFocus(Qt::OtherFocusReason);
        else if (fw == m_bar)
            m_bar->clearFocus();
    }

    QMenuBar* m_bar;
    std::function<void()> m_rendre;
    QPointer<QWidget> m_avant;
    QPointer<QWidget> m_attendu;
    QPointer<QWidget> m_fenetre;
    bool m_enAttente = false;
};

} // namespace

void watch(QMenuBar* bar, std::function<void()> giveBack)
{
    if (!bar)
        return;
    auto* veille = new Veille(bar, std::move(giveBack));
    for (QAction* a : bar->actions())
        if (QMenu* m = a->menu()) {
            QObject::connect(m, &QMenu::aboutToShow, veille, [veille] { veille->menuOuvert(); });
            QObject::connect(m, &QMenu::aboutToHide, veille, [veille] { veille->menuFerme(); });
        }
}

} // namespace menukeyboard
