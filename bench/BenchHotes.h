#pragma once
// What the benchmarks that start the program as a process share: its
// folders and settings under a folder of the run, and test hosts for both
// carriers (TCP on the loopback address, the local socket standing in for
// DDE), each waiting for its reply.

#include "bench/BenchSupport.h"
#include "hostlink/frmSocketTCP.h"
#include "platform/Cp1252.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>
#include <cstdio>

namespace banc {

// The folders of a station under `racine` (models with the invoice model,
// catalogues, editions, logs, settings, run), and its settings: folders,
// TCP port, station role and file log. The caller may add settings to
// <racine>/config/Korvan Software/Brivalin.ini before the start.
inline void preparerStation(const QString& racine, quint16 port, const char* poste, bool journal)
{
    for (const char* d : {"modeles", "catalogues", "editions", "journaux", "config", "data", "run"})
        QDir().mkpath(racine + "/" + d);
    QFile::setPermissions(racine + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::copy(QStringLiteral(BRIVALIN_SOURCE_DIR) + "/tests/fixtures/Facture.dbn", racine + "/modeles/Facture.dbn");
    QSettings s(racine + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat);
    s.setValue("Configuration/Racine_Documents", racine + "/modeles");
    s.setValue("Configuration/Racine_Catalogues", racine + "/catalogues");
    s.setValue("Configuration/Racine_Editions", racine + "/editions");
    s.setValue("Configuration/Racine_Journaux", racine + "/journaux");
    s.setValue("Configuration/Port_TCP", QString::number(port));
    s.setValue("Configuration/DefPoste", poste);
    s.setValue("Configuration/Journal", journal ? "1" : "0");
}

// The program started as a station of `racine` (its error output passed on);
// false, said on the output, when it did not start.
inline bool demarrerStation(QProcess& p, const QString& programme, const QString& racine)
{
    p.setProcessEnvironment(environnementProgramme(racine));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programme, {});
    if (p.waitForStarted(10000))
        return true;
    std::printf("the program did not start\n");
    return false;
}

// The path of the local socket of a station of `racine`.
inline QString socketLocal(const QString& racine)
{
    return racine + "/run/brivalin/CnDDE";
}

// A TCP host: one message with its checksum, its 255-character reply.
class HoteTcp
{
public:
    bool connecter(quint16 port)
    {
        for (int i = 0; i < 200; ++i) {
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(1000))
                return true;
            s.abort();
            QThread::msleep(100);
        }
        return false;
    }
    // The reply, trimmed; "(pas de réponse)" when none came within `attenteMs`.
    QString envoyer(const QString& m)
    {
        s.write(cp1252::encode(m + frmSocketTCP::fa_Somme_controle(m)));
        s.flush();
        while (recu.size() < 255) {
            if (!s.waitForReadyRead(attenteMs))
                return QStringLiteral("(pas de réponse)");
            recu += s.readAll();
        }
        const QString r = cp1252::decode(recu.left(255)).trimmed();
        recu.remove(0, 255);
        return r;
    }
    int attenteMs = 60000;
    QTcpSocket s;
    QByteArray recu;
};

// A host over the local socket: framed requests, each waiting for its reply.
class HoteLocal
{
public:
    bool connecter(const QString& chemin, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            s.connectToServer(chemin);
            if (s.waitForConnected(1000))
                return true;
            s.abort();
            QThread::msleep(50);
        }
        return false;
    }
    // The reply; "" when none came within a minute.
    QString requete(const QString& text)
    {
        const QByteArray data = text.toUtf8();
        char n[4];
        qToBigEndian<quint32>(quint32(data.size()), n);
        s.write(QByteArray(n, 4) + data);
        s.flush();
        QByteArray recu;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            if (recu.size() >= 4 && quint32(recu.size()) >= 4 + qFromBigEndian<quint32>(recu.constData()))
                break;
            if (!s.waitForReadyRead(200) && s.state() != QLocalSocket::ConnectedState)
                break;
            recu += s.readAll();
        }
        return recu.size() >= 4 ? QString::fromUtf8(recu.mid(4)) : QString();
    }
    QLocalSocket s;
};

} // namespace banc
