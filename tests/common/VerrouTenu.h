#pragma once
// A save's lock held by another process that stays alive but never lets it
// go: the test machine's other station (tests/outils/AutrePoste.cpp, mode
// "verrou") takes the lock, then is stopped with SIGSTOP, as a station
// stopped by a debugger or a hung network mount would be. It goes on and
// ends when the object goes.

#include "tests/common/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace testsupport {

class VerrouTenu
{
public:
    // `autrePoste`: the path of brivalin_autre_poste; `chemin`: the lock
    // file to hold.
    VerrouTenu(const QString& autrePoste, const QString& chemin)
    {
        m_p.start(autrePoste, {QStringLiteral("verrou"), chemin, QStringLiteral("tenir")});
        QByteArray sortie;
        QElapsedTimer t;
        t.start();
        while (!sortie.contains('\n') && t.elapsed() < testsupport::kGarde && m_p.state() != QProcess::NotRunning) {
            m_p.waitForReadyRead(200);
            sortie += m_p.readAllStandardOutput();
        }
        if (sortie.trimmed() != "TENU")
            return;
        ::kill(pid_t(m_p.processId()), SIGSTOP);
        // Stopped once the system says so ("T" in its status line).
        t.restart();
        while (t.elapsed() < testsupport::kGarde) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(m_p.processId()));
            if (stat.open(QIODevice::ReadOnly)) {
                const QByteArray l = stat.readAll();
                const qsizetype fin = l.lastIndexOf(')');
                if (fin > 0 && l.mid(fin + 2, 1) == "T") {
                    m_tenu = true;
                    return;
                }
            }
            QThread::msleep(10);
        }
    }
    ~VerrouTenu() { liberer(); }
    VerrouTenu(const VerrouTenu&) = delete;
    VerrouTenu& operator=(const VerrouTenu&) = delete;

    // True once the lock is held and its holder stopped.
    bool tenu() const { return m_tenu; }
    qint64 pid() const { return m_p.processId(); }
    // The holder goes on, and ends, letting the lock go.
    void liberer()
    {
        if (m_p.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_p.processId()), SIGCONT);
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(testsupport::kGarde)) {
            m_p.kill();
            m_p.waitForFinished(testsupport::kGarde);
        }
        m_tenu = false;
    }

private:
    QProcess m_p;
    bool m_tenu = false;
};

} // namespace testsupport
