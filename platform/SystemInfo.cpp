#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace systeminfo {

QString versionName()
{
    const QString n = QSysInfo::prettyProductName();
    return n.isEmpty() ? QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion() : n;
}

QString userName()
{
    QString n = qEnvironmentVariable("USERNAME");
    if (n.isEmpty())
        n = qEnvironmentVariable("USER");
    // A program started without a login environment (by a service, or a
    // host with an emptied environment) still names its account.
    if (n.isEmpty())
        n = accountName();
    return n;
}

QString accountName()
{
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString();
}

QString sessionName()
{
    return qEnvironmentVariable("SESSIONNAME");
}

int32_t sessionNumber()
{
    bool ok = false;
    const int id = qEnvironmentVariable("XDG_SESSION_ID").toInt(&ok);
    if (ok && id >= 0)
        return id;
    QFile f(QStringLiteral("/proc/self/sessionid"));
    if (f.open(QIODevice::ReadOnly)) {
        const qlonglong v = f.readAll().trimmed().toLongLong(&ok);
        // 4294967295 means "no audit session".
        if (ok && v >= 0 && v < 0x7fffffff)
            return int32_t(v);
    }
    return 0;
}

int32_t processId()
{
    return int32_t(QCoreApplication::applicationPid());
}

} // namespace systeminfo
