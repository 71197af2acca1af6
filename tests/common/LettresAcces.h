#pragma once
// The Alt letters of a window as it shows now: which letter reaches which
// tab, button or box, and the buttons and boxes no letter reaches. A tab
// page that is not shown counts for nothing: its letters are out of reach
// until its tab is brought forward.

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QStringList>
#include <QTabBar>
#include <QTextEdit>
#include <QWidget>

namespace testsupport {

// The access letter of a caption, lower case ("Imprimer &tout": 't'; "&&"
// is an ampersand written); a null character when it has none.
inline QChar lettreAcces(const QString& caption)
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

struct LettresAcces
{
    // letter -> what it reaches ("onglet Général", "bouton OK", "Gauche")
    QMap<QChar, QStringList> lettres;
    // letter -> the controls that show it (a tab's: its tab bar)
    QMap<QChar, QList<const QWidget*>> porteurs;
    // the buttons and boxes shown that no letter reaches
    QStringList sansLettre;
    // the letters that reach more than one thing, with what they reach
    QStringList partagees() const
    {
        QStringList out;
        for (auto it = lettres.cbegin(); it != lettres.cend(); ++it)
            if (it.value().size() > 1)
                out << QString(it.key()) + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
        return out;
    }
};

// The survey of `fenetre` (shown or not: what it would show).
inline LettresAcces lettresAcces(QWidget& fenetre)
{
    LettresAcces r;
    const auto montre = [&](const QWidget* w) { return w->isVisibleTo(&fenetre) && w->window() == &fenetre; };
    const auto boite = [](const QWidget* w) {
        // a box's own line edit counts with its box
        if (qobject_cast<const QLineEdit*>(w))
            return !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) && !qobject_cast<QComboBox*>(w->parentWidget());
        return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)
               || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w);
    };
    QList<const QWidget*> atteintes;
    const QList<QWidget*> tous = fenetre.findChildren<QWidget*>();
    for (QWidget* w : tous) {
        if (!montre(w))
            continue;
        if (auto* barre = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < barre->count(); ++i)
                if (barre->isTabVisible(i) && !lettreAcces(barre->tabText(i)).isNull())
                {
                    r.lettres[lettreAcces(barre->tabText(i))] << QStringLiteral("onglet ") + barre->tabText(i);
                    r.porteurs[lettreAcces(barre->tabText(i))] << barre;
                }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (!lettreAcces(b->text()).isNull()) {
                r.lettres[lettreAcces(b->text())] << b->text();
                r.porteurs[lettreAcces(b->text())] << b;
            }
            else if (b->focusPolicy() != Qt::NoFocus)
                r.sansLettre << QStringLiteral("bouton ") + b->text();
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->buddy() && !lettreAcces(l->text()).isNull()) {
                r.lettres[lettreAcces(l->text())] << l->text();
                r.porteurs[lettreAcces(l->text())] << l;
                atteintes << l->buddy();
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (!lettreAcces(g->title()).isNull()) {
                r.lettres[lettreAcces(g->title())] << g->title();
                r.porteurs[lettreAcces(g->title())] << g;
                // the letter of a group reaches its first box
                for (QWidget* c : g->findChildren<QWidget*>())
                    if (boite(c) && montre(c)) {
                        atteintes << c;
                        break;
                    }
            }
        }
    }
    for (QWidget* w : tous)
        if (boite(w) && montre(w) && w->focusPolicy() != Qt::NoFocus && !atteintes.contains(w))
            r.sansLettre << QStringLiteral("boîte ") + w->metaObject()->className();
    return r;
}

// Alt and each letter `fenetre` (shown, active) shows, pressed as a user
// does: the letters that reach no control showing them, each with what
// shows it and what it reached instead ("j: A&jouter -> rien"). A letter
// reaches a control when the control gets its shortcut; that shortcut is
// held back, so nothing is pressed or opened. Letters of disabled controls
// are not tried.
inline QStringList lettresQuiNeMarchentPas(QWidget& fenetre)
{
    struct Guet : QObject {
        QList<QObject*> atteints;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() != QEvent::Shortcut)
                return false;
            atteints << o;
            return true;
        }
    } guet;
    QStringList r;
    const LettresAcces l = lettresAcces(fenetre);
    qApp->installEventFilter(&guet);
    for (auto it = l.porteurs.cbegin(); it != l.porteurs.cend(); ++it) {
        bool actif = false;
        for (const QWidget* w : it.value())
            actif = actif || w->isEnabled();
        const QChar c = it.key();
        if (!actif || !((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            continue;
        guet.atteints.clear();
        const Qt::Key touche = c.isDigit() ? Qt::Key(Qt::Key_0 + (c.unicode() - '0')) : Qt::Key(Qt::Key_A + (c.unicode() - 'a'));
        QWidget* cible = QApplication::focusWidget() && QApplication::focusWidget()->window() == &fenetre
                             ? QApplication::focusWidget() : &fenetre;
        QTest::keyClick(cible, touche, Qt::AltModifier);
        bool bon = !guet.atteints.isEmpty();
        QStringList vus;
        for (QObject* o : std::as_const(guet.atteints)) {
            bon = bon && it.value().contains(qobject_cast<const QWidget*>(o));
            auto* b = qobject_cast<QAbstractButton*>(o);
            auto* e = qobject_cast<QLabel*>(o);
            vus << (b ? b->text() : e ? e->text() : QString::fromLatin1(o->metaObject()->className()));
        }
        if (!bon)
            r << QString(c) + QStringLiteral(": ") + l.lettres.value(c).join(QStringLiteral(", "))
                     + QStringLiteral(" -> ") + (vus.isEmpty() ? QStringLiteral("rien") : vus.join(QStringLiteral(", ")));
    }
    qApp->removeEventFilter(&guet);
    return r;
}

} // namespace testsupport
