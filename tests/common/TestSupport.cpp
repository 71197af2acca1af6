/*
 * Implements the shared test helpers: one private temporary root per process, created lazily and
 * named by HOME, the XDG variables and TMPDIR; a free loopback port picker; an environment for
 * starting the program; a frame-text reader; a scoped locale switch; and a message-box recorder.
 * tempRoot and isolateUserFolders share the single global root, and removeTempRoot deletes it and
 * resets the pointer, so a later call makes a new one. The recorder and the locale put back what
 * they replaced in their destructors, so their lifetimes must nest.
 */
#include "tests/common/TestSupport.h"

#include "document/ClaDoc.h"
#include "document/DocFile.h"
#include "platform/richtext/TXTextControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cerrno>
#include <map>
#include <memory>
#include <clocale>
#include <csignal>

namespace testsupport {

namespace {
// Owned here; null until isolateUserFolders runs, and null again after removeTempRoot.
QTemporaryDir* g_root = nullptr;

// Private folders of test processes that have ended without removing theirs.
void removeStaleRoots(const QString& tmp)
{
    // The process id is taken from the name, so "brivalin-test-4321-aB12cd" gives 4321; a folder
    // that matches the glob but not this pattern is left alone.
    static const QRegularExpression name(QStringLiteral("^brivalin-test-(\\d+)-[^-]+$"));
    QDir dir(tmp);
    const QStringList folders = dir.entryList({QStringLiteral("brivalin-test-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders) {
        const auto m = name.match(folder);
        if (!m.hasMatch())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        // The range check keeps the value within pid_t before the cast, and this process's own
        // root is never removed.
        if (pid <= 0 || pid > 0x7fffffff || pid == QCoreApplication::applicationPid())
            continue;
        // Signal 0 only probes; the folder goes only when the probe fails with ESRCH, since EPERM
        // means the process exists under another user.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue; // its process still runs (or is not ours)
        QDir(dir.filePath(folder)).removeRecursively();
    }
}
} // namespace

QString tempRoot()
{
    // Makes the root on first use, so the path returned is never that of a null root.
    if (!g_root)
        isolateUserFolders();
    return g_root->path();
}

void isolateUserFolders()
{
    if (g_root)
        return;
    const QString tmp = QDir::tempPath();
    removeStaleRoots(tmp);
    // The process id in the name is what lets removeStaleRoots of a later run find this folder.
    g_root = new QTemporaryDir(tmp + QStringLiteral("/brivalin-test-")
                               + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX"));
    const QString root = g_root->path();
    const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                           "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "TMPDIR"};
    for (const char* n : names) {
        // Each variable gets its own owner-only subfolder in lower case, so XDG_CONFIG_HOME
        // becomes <root>/xdg_config_home.
        const QString dir = root + QLatin1Char('/') + QString::fromLatin1(n).toLower();
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // TMPDIR is set only after the root was made, so the root itself lies in the previous
        // temporary folder.
        qputenv(n, dir.toLocal8Bit());
    }
    // CUPS's settings: none, the machine of a test has no print server of
    // its own unless the test names one (an installed server's cupsd.conf
    // would make a stopped one a server that does not answer).
    const QString cups = root + QStringLiteral("/cups-serverroot");
    QDir().mkpath(cups);
    qputenv("CUPS_SERVERROOT", cups.toLocal8Bit());
}

void removeTempRoot()
{
    delete g_root;
    g_root = nullptr;
}

quint16 portTcpLibre()
{
    // Static, so the sequence goes on across calls in one process; the random start lies in
    // 20000–31999, and the counter goes back to 20000 once it passes 32000.
    static quint16 suivant = quint16(20000 + QRandomGenerator::global()->bounded(12000));
    for (int essai = 0; essai < 1000; ++essai) {
        const quint16 p = suivant++;
        if (suivant > 32000)
            suivant = 20000;
        QTcpServer s;
        // The server closes when s leaves scope, so the port is known free only at the moment of
        // the probe; 0 is returned after 1000 failed probes.
        if (s.listen(QHostAddress::LocalHost, p))
            return p;
    }
    return 0;
}

QProcessEnvironment programEnvironment(const QString& home)
{
    {
        // The inner scope destroys s, which writes the port to the file before the environment is
        // built.
        QSettings s(home + QStringLiteral("/config/Korvan Software/Brivalin.ini"), QSettings::IniFormat);
        if (!s.contains(QStringLiteral("Configuration/Port_TCP")))
            s.setValue(QStringLiteral("Configuration/Port_TCP"), QString::number(portTcpLibre()));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // A terminal-server session's name moves the program off its configured port.
    env.remove(QStringLiteral("SESSIONNAME"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), home + QStringLiteral("/machine"));
    const QString run = home + QStringLiteral("/run");
    QDir().mkpath(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    return env;
}

QString frameTexts(const QString& path)
{
    ClaDoc doc;
    doc.FilePath = path;
    doc.FileName = QFileInfo(path).completeBaseName();
    // Load returns the end of the text part; zero or a negative value means it could not be read.
    qint64 end = doc.Load();
    if (end <= 0)
        return QStringLiteral("<illisible>");
    std::map<int, std::unique_ptr<TXTextControl>> controls;
    std::map<int, std::unique_ptr<docfile::TXStore>> stores;
    // The callback may come back to the same frame index, so each index gets one control and one
    // store, both reused. The map keeps frames in ascending order for the join, and stores,
    // declared last, are destroyed before the controls they point to.
    docfile::loadFrameBlocks(doc, path, end, [&](int i) -> docfile::ContentStore* {
        auto& c = controls[i];
        if (!c)
            c = std::make_unique<TXTextControl>(i);
        auto& s = stores[i];
        if (!s)
            s = std::make_unique<docfile::TXStore>(c.get());
        return s.get();
    });
    QStringList texts;
    for (auto& [i, c] : controls)
        texts << c->Text();
    return texts.join(QLatin1Char('|'));
}

UserLocale::UserLocale(const char* name)
{
    const char* current = std::setlocale(LC_ALL, nullptr);
    // A null answer from the query is kept as "C".
    m_previousC = current ? current : "C";
    m_active = std::setlocale(LC_ALL, name) != nullptr;
    // "fr_FR.UTF-8" becomes QLocale("fr_FR"); m_previousQt already holds the old default, since
    // members are set up before the body runs.
    if (m_active)
        QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
}

UserLocale::~UserLocale()
{
    std::setlocale(LC_ALL, m_previousC.c_str());
    QLocale::setDefault(m_previousQt);
}

MsgBoxRecorder::MsgBoxRecorder()
{
    // Input boxes draw from the text queue and other boxes from the answer queue, independently;
    // an empty text queue leaves the reply's text at its default.
    m_previous = msgbox::setHandler([this](const msgbox::Request& r) {
        boxes.append(r);
        msgbox::Reply reply;
        if (r.isInput) {
            if (!m_texts.empty()) {
                reply.text = m_texts.front();
                m_texts.pop_front();
            }
        } else if (!m_answers.empty()) {
            reply.answer = m_answers.front();
            m_answers.pop_front();
        } else {
            reply.answer = msgbox::defaultAnswer(r.style);
        }
        return reply;
    });
}

MsgBoxRecorder::~MsgBoxRecorder() { msgbox::setHandler(std::move(m_previous)); }

} // namespace testsupport
