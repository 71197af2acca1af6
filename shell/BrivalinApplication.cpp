#include "shell/BrivalinApplication.h"

#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "platform/Yield.h"
#include "services/ModJournal.h"
#include "shell/frmMain.h"

#include <QEvent>
#include <QThread>

#include <atomic>
#include <exception>
#include <optional>

namespace {
std::atomic<int> g_caught{0};

QString receiverName(QObject* receiver)
{
    if (!receiver)
        return QStringLiteral("?");
    const QString name = receiver->objectName();
    const QString cls = QString::fromLatin1(receiver->metaObject()->className());
    return name.isEmpty() ? cls : cls + QLatin1Char(' ') + name;
}

void trace(QObject* receiver, QEvent* event, const QString& what)
{
    ++g_caught;
    try {
        fa_App_Tracer(QStringLiteral("ERREUR non interceptée (") + receiverName(receiver) + QStringLiteral(", événement ")
                      + QString::number(event ? int(event->type()) : 0) + QStringLiteral(") : ") + what);
    } catch (...) {
    }
}
} // namespace

BrivalinApplication::BrivalinApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool BrivalinApplication::notify(QObject* receiver, QEvent* event)
{
    return deliver(
        [&] {
            // The close box of a minimised document window closes it before
            // anything activates it.
            return DocSubWindow::fa_Clic_fermeture_reduite(receiver, event) || QApplication::notify(receiver, event);
        },
        receiver, event);
}

namespace {
// The events by which a user acts: what they set off is the user's own.
bool actionUtilisateur(const QObject* receiver, const QEvent* event)
{
    switch (event ? event->type() : QEvent::None) {
    // A close asked by the window system (the title bar's close button,
    // Alt+F4) reaches the widget as a spontaneous event. The program's own
    // close() goes through the widget's QWindow, which gets it as a
    // spontaneous event too, but hands it on to the widget as an ordinary one.
    case QEvent::Close:
        return event->spontaneous() && receiver && receiver->isWidgetType();
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}
} // namespace

bool BrivalinApplication::deliver(const std::function<bool()>& delivery, QObject* receiver, QEvent* event)
{
    // Another thread's events are its own: no user's action, no hold (the
    // holds are the GUI thread's), no log line written from that thread.
    if (const QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
        return delivery();
    // A box raised by a user's action is shown to the user, even while a
    // host's order that nobody watches yields to the event loop below it.
    std::optional<msgbox::UserAction> utilisateur;
    if (actionUtilisateur(receiver, event))
        utilisateur.emplace();
    // The receiver (and whatever it belongs to) is not deleted while the
    // event is delivered to it, whatever the delivery lets run.
    const yield::Delivery livraison(receiver);
    try {
        return delivery();
    } catch (const AppError& e) {
        trace(receiver, event, QLatin1Char('[') + QString::number(e.number()) + QStringLiteral("] ") + e.description());
    } catch (const std::exception& e) {
        trace(receiver, event, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        trace(receiver, event, QStringLiteral("erreur inconnue"));
    }
    return false;
}

int BrivalinApplication::caughtErrors()
{
    return g_caught.load();
}
