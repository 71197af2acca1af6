#include "shell/BrivalinApplication.h"

#include "platform/AppError.h"
#include "services/ModJournal.h"

#include <QEvent>

#include <atomic>
#include <exception>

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
    return deliver([&] { return QApplication::notify(receiver, event); }, receiver, event);
}

bool BrivalinApplication::deliver(const std::function<bool()>& delivery, QObject* receiver, QEvent* event)
{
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
