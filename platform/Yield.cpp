// Yields, holds and the one end of the objects a yielding routine reads
// again: the bookkeeping behind platform/Yield.h.

#include "platform/Yield.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <vector>

namespace yield {

namespace {

// The objects held, in the order the holds began.
struct Tenue {
    quint64 numero = 0;
    QPointer<const QObject> objet;
};
std::vector<Tenue>& tenues()
{
    static std::vector<Tenue> v;
    return v;
}
quint64 s_dernierNumero = 0;

// The objects ended and not yet deleted; `postee` once Qt's deletion is posted.
struct Fin {
    QPointer<QObject> objet;
    bool postee = false;
};
std::vector<Fin>& fins()
{
    static std::vector<Fin> v;
    return v;
}

// The parts that belong to an owner other than their parent.
QHash<const QObject*, QPointer<QObject>>& proprietaires()
{
    static QHash<const QObject*, QPointer<QObject>> h;
    return h;
}

// Read by Hold::ended() on any thread.
std::atomic<bool> s_finProgramme{false};
int s_bouclesPrincipales = 0;

// True on the GUI thread (the application's), the only one whose holds count.
bool filPrincipal()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// The object `o` belongs to: the owner it is attached to, else its parent.
const QObject* suivant(const QObject* o)
{
    const auto& h = proprietaires();
    const auto it = h.constFind(o);
    if (it != h.constEnd() && it.value())
        return it.value().data();
    return o->parent();
}

// True when `e` is `o` or an object `o` belongs to.
bool appartient(const QObject* o, const QObject* e)
{
    // A chain of owners is short; the bound only guards against a loop.
    int pas = 0;
    for (const QObject* x = o; x && pas < 1000; x = suivant(x), ++pas)
        if (x == e)
            return true;
    return false;
}

// True while a routine of `e` (or of something that belongs to it) runs.
bool tenu(const QObject* e)
{
    for (const Tenue& t : tenues())
        if (t.objet && appartient(t.objet.data(), e))
            return true;
    return false;
}

void poster(Fin& f)
{
    f.postee = true;
    f.objet->deleteLater();
}

// The ended objects that nothing holds any more go to Qt's deletion.
void posterLibres()
{
    auto& v = fins();
    std::erase_if(v, [](const Fin& f) { return !f.objet; });
    for (Fin& f : v)
        if (!f.postee && !tenu(f.objet.data()))
            poster(f);
}

} // namespace

void processEvents()
{
    Scope cession;
    QCoreApplication::processEvents();
}

Hold::Hold(const QObject* o) : m_objet(o)
{
    // Another thread's routine holds nothing: the records below are the GUI
    // thread's own.
    if (!o || !filPrincipal())
        return;
    m_numero = ++s_dernierNumero;
    tenues().push_back({m_numero, m_objet});
}

Hold::~Hold()
{
    if (m_numero == 0)
        return;
    auto& v = tenues();
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        if (it->numero == m_numero) {
            v.erase(std::next(it).base());
            break;
        }
    }
    if (!fins().empty())
        posterLibres();
}

bool Hold::ended() const
{
    if (s_finProgramme)
        return true;
    if (m_numero == 0)
        return false;
    return !m_objet || yield::ended(m_objet.data());
}

Delivery::Delivery(const QObject* receiver) : m_hold(receiver) {}

Delivery::~Delivery() = default;

void end(QObject* o)
{
    if (!o || !filPrincipal())
        return;
    auto& v = fins();
    for (const Fin& f : v)
        if (f.objet == o)
            return;
    v.push_back({o, false});
    if (!tenu(o))
        poster(v.back());
}

bool ended(const QObject* o)
{
    if (!filPrincipal())
        return false;
    for (const Fin& f : fins())
        if (f.objet && appartient(o, f.objet.data()))
            return true;
    return false;
}

void attach(QObject* part, QObject* owner)
{
    if (!part || !filPrincipal())
        return;
    if (!owner) {
        proprietaires().remove(part);
        return;
    }
    const bool nouveau = !proprietaires().contains(part);
    proprietaires().insert(part, owner);
    if (nouveau)
        QObject::connect(part, &QObject::destroyed, [part] { proprietaires().remove(part); });
}

void endProgram()
{
    // Outside the program's main loop (a test that closes a main window of
    // its own) nothing ends.
    if (s_finProgramme || s_bouclesPrincipales == 0)
        return;
    s_finProgramme = true;
    // Every loop returns: the modal ones at once, the main one once the
    // routines on the stack have returned to it.
    QCoreApplication::exit(0);
}

bool programEnding()
{
    return s_finProgramme;
}

MainLoop::MainLoop()
{
    ++s_bouclesPrincipales;
}

MainLoop::~MainLoop()
{
    if (--s_bouclesPrincipales == 0)
        s_finProgramme = false;
}

void deletePending()
{
    if (!filPrincipal() || QThread::currentThread()->loopLevel() > 0)
        return;
    posterLibres();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace yield
