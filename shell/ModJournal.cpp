/*
 * Log lines go to Qt's info output, stamped with the time of day.
 */
#include "shell/ModJournal.h"

#include <QDebug>
#include <QTime>

void fa_App_Tracer(const QString& text)
{
    qInfo().noquote() << QStringLiteral("[") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ") + text;
}
