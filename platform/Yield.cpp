#include "platform/Yield.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <utility>
#include <vector>

namespace yield {

namespace {

int s_profondeur = 0;   // yields under way, one inside another

// The objects waiting for the outermost yield to return.
std::vector<QPointer<QObject>>& enAttente()
{
    static std::vector<QPointer<QObject>> liste;
    return liste;
}

} // namespace

Scope::Scope()
{
    ++s_profondeur;
}

Scope::~Scope()
{
    if (--s_profondeur > 0 || enAttente().empty())
        return;
    const std::vector<QPointer<QObject>> liste = std::exchange(enAttente(), {});
    for (const QPointer<QObject>& o : liste)
        if (o)
            o->deleteLater();
}

void processEvents()
{
    Scope cession;
    QCoreApplication::processEvents();
}

void deleteLater(QObject* o)
{
    if (!o)
        return;
    if (s_profondeur == 0) {
        o->deleteLater();
        return;
    }
    for (const QPointer<QObject>& x : enAttente())
        if (x == o)
            return;
    enAttente().emplace_back(o);
}

} // namespace yield
