#pragma once
// The Alt letters of a window as it shows now: which letter reaches which
// tab, button or box, and the buttons and boxes no letter reaches. A tab
// page that is not shown counts for nothing: its letters are out of reach
// until its tab is brought forward.

#include <QAbstractButton>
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
                    r.lettres[lettreAcces(barre->tabText(i))] << QStringLiteral("onglet ") + barre->tabText(i);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (!lettreAcces(b->text()).isNull())
                r.lettres[lettreAcces(b->text())] << b->text();
            else if (b->focusPolicy() != Qt::NoFocus)
                r.sansLettre << QStringLiteral("bouton ") + b->text();
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            if (l->buddy() && !lettreAcces(l->text()).isNull()) {
                r.lettres[lettreAcces(l->text())] << l->text();
                atteintes << l->buddy();
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (!lettreAcces(g->title()).isNull()) {
                r.lettres[lettreAcces(g->title())] << g->title();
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

} // namespace testsupport
