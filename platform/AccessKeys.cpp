#include "platform/AccessKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

namespace accesskeys {

namespace {

// The letter a caption carries (lower case), a null character when none:
// "&&" is an ampersand written.
QChar letterOf(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

bool plainLetter(QChar c)
{
    const QChar l = c.toLower();
    return (l >= QLatin1Char('a') && l <= QLatin1Char('z')) || (l >= QLatin1Char('0') && l <= QLatin1Char('9'));
}

// The tab page a control lies on (the page itself when it is one), null
// for a control shown whatever tab is brought forward.
QWidget* pageOf(QWidget* w, QWidget* window)
{
    for (QWidget* p = w; p && p != window; p = p->parentWidget()) {
        QWidget* pile = p->parentWidget();
        if (qobject_cast<QStackedWidget*>(pile) && qobject_cast<QTabWidget*>(pile->parentWidget()))
            return p;
    }
    return nullptr;
}

// Every caption of the window that may carry a letter, with its tab page
// and the function that gives it a new caption.
template <typename F> void eachCaption(QWidget* window, F&& f)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window)
            continue;
        QWidget* page = pageOf(w, window);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // a tool button showing its picture alone shows no letter
            auto* outil = qobject_cast<QToolButton*>(b);
            if (outil && outil->toolButtonStyle() == Qt::ToolButtonIconOnly && letterOf(b->text()).isNull())
                continue;
            if (b->focusPolicy() != Qt::NoFocus || !letterOf(b->text()).isNull())
                f(page, b->text(), [b](const QString& t) { b->setText(t); });
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->buddy() || !letterOf(l->text()).isNull())
                f(page, l->text(), [l](const QString& t) { l->setText(t); });
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (!letterOf(g->title()).isNull())
                f(page, g->title(), [](const QString&) {});
        } else if (auto* t = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < t->count(); ++i)
                f(page, t->tabText(i), [](const QString&) {});
        }
    }
}

class UnclaimedAlt : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // What reaches a widget as a key press was taken by no letter,
        // menu or shortcut: those are tried before the widget sees it.
        const Qt::KeyboardModifiers m = k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
        if (m != Qt::AltModifier)
            return false;
        // An open menu (of the bar, or a pop-up) takes its items' letters
        // as key presses: Alt still held chooses the item as without it.
        if (qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            return false;
        // Alt+Retour arrière is no Retour arrière: it deletes nothing.
        if (k->key() == Qt::Key_Backspace) {
            k->accept();
            return true;
        }
        if (k->text().isEmpty() || !k->text().at(0).isPrint())
            return false;
        k->accept();
        return true;
    }
};

} // namespace

QString withLetter(const QString& caption, QString& used)
{
    if (!letterOf(caption).isNull())
        return caption;
    // The first letter of the caption, then the first of each word, then
    // any other; letters and digits of the keyboard's plain keys only.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < caption.size(); ++i)
        if ((i == 0 || caption[i - 1].isSpace()) && plainLetter(caption[i]))
            order << i;
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (plainLetter(caption[i]) && !order.contains(i))
            order << i;
    for (qsizetype i : order) {
        const QChar c = caption[i].toLower();
        if (used.contains(c))
            continue;
        used += c;
        QString t = caption;
        t.insert(i, QLatin1Char('&'));
        return t;
    }
    return caption;
}

void complete(QWidget* window)
{
    if (!window)
        return;
    // The letters taken: by what every tab shows, and by each page.
    QString commun;
    QHash<QWidget*, QString> parPage;
    eachCaption(window, [&](QWidget* page, const QString& caption, auto&&) {
        const QChar c = letterOf(caption);
        if (c.isNull())
            return;
        QString& pris = page ? parPage[page] : commun;
        if (!pris.contains(c))
            pris += c;
    });
    // What every tab shows first, taking no letter of any page; then each
    // page, taking none of what every tab shows.
    QString toutes = commun;
    for (const QString& p : std::as_const(parPage))
        toutes += p;
    eachCaption(window, [&](QWidget* page, const QString& caption, auto&& set) {
        if (page || !letterOf(caption).isNull() || caption.trimmed().isEmpty())
            return;
        const QString t = withLetter(caption, toutes);
        if (t != caption) {
            set(t);
            commun += letterOf(t);
        }
    });
    eachCaption(window, [&](QWidget* page, const QString& caption, auto&& set) {
        if (!page || !letterOf(caption).isNull() || caption.trimmed().isEmpty())
            return;
        QString pris = commun + parPage.value(page);
        const QString t = withLetter(caption, pris);
        if (t != caption) {
            set(t);
            parPage[page] += letterOf(t);
        }
    });
}

void ignoreUnclaimedAltLetters()
{
    static UnclaimedAlt* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new UnclaimedAlt(qApp);
    qApp->installEventFilter(filter);
}

} // namespace accesskeys
