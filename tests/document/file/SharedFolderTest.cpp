// Saves in a folder that other machines share: another machine saving the
// same document or another one in the folder, or one whose clock runs ahead,
// never removes what a save under way is writing; a save whose temporary
// file is removed or replaced under it fails and changes nothing.
//
// The other machine is the program's own save run by a process in a process
// namespace of its own (it cannot see this test's processes, as a machine
// cannot see another's), started at a chosen moment of this process's save.

#include "DocFileSupport.h"

#include "platform/FileFault.h"
#include "platform/SafeSave.h"
#include "rules/ClaCat.h"
#include "tests/common/TestSupport.h"
#include "tests/common/VerrouTenu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


using namespace filetest;

namespace {

const QStringList kOwnNamespace = {QStringLiteral("--pid"), QStringLiteral("--fork"),
                                   QStringLiteral("--map-root-user")};

// Why no process namespace can be made here (empty when one can).
QString whyNoNamespace()
{
    static const QString why = [] {
        QProcess p;
        p.start(QStringLiteral("unshare"), kOwnNamespace + QStringList{QStringLiteral("true")});
        if (!p.waitForFinished(testsupport::kGarde))
            return QStringLiteral("unshare could not be run");
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("this machine refuses a process namespace: ")
                   + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return QString();
    }();
    return why;
}

// The library that moves a process's clock (scripts/setup installs it).
QString fakeTimeLibrary()
{
    for (const char* p : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                          "/usr/lib/faketime/libfaketime.so.1"})
        if (QFileInfo::exists(QString::fromLatin1(p)))
            return QString::fromLatin1(p);
    return QString();
}

// The file that orders the saves of `path`.
QString saveLockOf(const QString& path)
{
    const QFileInfo fi(path);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".verrou");
}

// How the other machine reaches the folder: its file system carries locks,
// as this one's (Locks), or every lock call there fails with ENOLCK (an NFS
// client whose lock manager does not answer; a mount that keeps no locks) or
// with EIO.
enum class Reach { Locks, FailsNoLock, FailsIo };

const char* lockFailureOf(Reach reach)
{
    return reach == Reach::FailsNoLock ? "ENOLCK" : reach == Reach::FailsIo ? "EIO" : nullptr;
}

// The reason the system gives, in French, for a lock call's failure.
QString frenchReasonOf(Reach reach)
{
    return reach == Reach::FailsIo ? QStringLiteral("Erreur d'entrée/sortie") : QStringLiteral("Aucun verrou disponible");
}

// The environment of a station that reaches the folder so: the program's
// with the NFS-locks library loaded where its lock calls fail, in French.
QProcessEnvironment stationEnvironment(Reach reach)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (const char* failure = lockFailureOf(reach)) {
        QStringList preload;
        if (env.contains(QStringLiteral("LD_PRELOAD")))
            preload << env.value(QStringLiteral("LD_PRELOAD"));
        preload << QStringLiteral(BRIVALIN_VERROUS_NFS_LIB);
        env.insert(QStringLiteral("LD_PRELOAD"), preload.join(QLatin1Char(':')));
        env.insert(QStringLiteral("BRIVALIN_SANS_VERROUS"), QString::fromLatin1(failure));
        env.remove(QStringLiteral("BRIVALIN_NFS"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8"));
    }
    return env;
}

// Another machine saves a model or a catalogue ("modele", "catalogue") at
// `path`, its clock `clockAhead` ahead of this one's ("+2h"; empty: the
// same); with `ownNamespace` false, another program of this machine. Its
// save runs whole, or until it waits for a save of this process to end
// (its lock): see runUntilEndOrWaiting and end.
class OtherMachine
{
public:
    OtherMachine(const char* kind, const QString& path, const QString& title, const QString& clockAhead = {},
                 bool ownNamespace = true, Reach reach = Reach::Locks)
        : m_path(path)
    {
        QProcessEnvironment env = stationEnvironment(reach);
        QStringList preload;
        if (env.contains(QStringLiteral("LD_PRELOAD")))
            preload << env.value(QStringLiteral("LD_PRELOAD"));
        if (!clockAhead.isEmpty()) {
            preload << fakeTimeLibrary();
            env.insert(QStringLiteral("FAKETIME"), clockAhead);
            // The files' dates come from the file server, not from its clock.
            env.insert(QStringLiteral("NO_FAKE_STAT"), QStringLiteral("1"));
            env.insert(QStringLiteral("DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        }
        if (!preload.isEmpty())
            env.insert(QStringLiteral("LD_PRELOAD"), preload.join(QLatin1Char(':')));
        m_process.setProcessEnvironment(env);
        const QStringList saver{QStringLiteral(BRIVALIN_AUTRE_POSTE), QString::fromLatin1(kind), path, title};
        if (ownNamespace)
            m_process.start(QStringLiteral("unshare"), kOwnNamespace + saver);
        else
            m_process.start(saver.first(), saver.mid(1));
    }
    ~OtherMachine() { end(); }

    // Lets the save run until it ends or waits for the lock of this
    // process's save of the same file (its log says so once it has waited a
    // second): true when it waits.
    bool runUntilEndOrWaiting()
    {
        QElapsedTimer waited;
        waited.start();
        const QString waiting = QStringLiteral("Attente du verrou ") + saveLockOf(m_path);
        while (waited.elapsed() < testsupport::kGarde) {
            if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(20))
                return false;
            m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
            if (m_errors.contains(waiting))
                return true;
        }
        ADD_FAILURE() << "the other machine neither ended nor waited";
        return false;
    }

    // Its exit code once it has ended: 0 when its save went through.
    int end()
    {
        if (m_ended)
            return m_code;
        m_ended = true;
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(testsupport::kGarde)) {
            m_process.kill();
            m_process.waitForFinished();
            ADD_FAILURE() << "the other machine did not end";
            return m_code = -1;
        }
        m_errors += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_code = m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    const QString& errors() const { return m_errors; }

private:
    QString m_path;
    QProcess m_process;
    bool m_ended = false;
    int m_code = -1;
    QString m_errors;
};

// Another machine's save run whole at once; its exit code (0: it went
// through).
int otherMachineSaves(const char* kind, const QString& path, const QString& title, const QString& clockAhead = {},
                      bool ownNamespace = true, Reach reach = Reach::Locks)
{
    OtherMachine other(kind, path, title, clockAhead, ownNamespace, reach);
    const int code = other.end();
    if (code != 0)
        ADD_FAILURE() << "the other machine: " << qPrintable(other.errors());
    return code;
}

// A frame's store that runs `before` once, just before its block is written
// into the save's temporary file (whose path it is given).
struct PausingStore final : docfile::ContentStore {
    docfile::ContentStore* inner = nullptr;
    std::function<void(const QString& temp)> before;
    qint64 saveContent(const QString& path, qint64 offset) override
    {
        if (before)
            std::exchange(before, {})(path);
        return inner->saveContent(path, offset);
    }
    qint64 loadContent(const QString& path, qint64 offset) override { return inner->loadContent(path, offset); }
    void setRetry(bool on) override { inner->setRetry(on); }
    bool isEmpty() const override { return inner->isEmpty(); }
};

// A model or a catalogue saved once under `path` with the title "Avant",
// then saved again with `title` while `during` runs at `moment`: a step of
// the save ("temporaire ecrit", "sauvegarde liee"), or "blocs" (models
// only), just before the first frame's block is written. `during` is given
// the path of the save's temporary file.
struct Document {
    const char* kind;     // as the other machine names it
    const char* name;     // file name
    const char* bakName;  // its backup's name
    bool hasBlocks;
};
const Document kDocuments[] = {
    {"modele", "Facture.dbn", "Facture.bak", true},
    {"catalogue", "Ventes.cbn", "Ventes.cbn.bak", false},
};

struct Saving {
    const Document& document;
    QString path;
    ClaDoc doc;
    TextStores stores;
    ClaCat cat;

    Saving(const Document& d, const QString& folder) : document(d), path(folder + QLatin1Char('/') + QLatin1String(d.name))
    {
        if (d.hasBlocks) {
            buildDoc(doc);
            doc.FilePath = path;
            stores.control(1)->setText(QStringLiteral("premier cadre"));
            stores.control(3)->setText(QStringLiteral("troisième cadre"));
        } else {
            cat.FilePath = path;
            cat.FileName = QFileInfo(path).completeBaseName();
        }
    }

    bool save(const QString& title, const QString& moment = {}, const std::function<void(const QString&)>& during = {})
    {
        QString temp;
        filefault::setStepHook([&](const char* step) {
            if (during && QString::fromLatin1(step) == moment) {
                const QStringList temps = QDir(QFileInfo(path).absolutePath())
                                              .entryList({QLatin1Char('.') + QLatin1String(document.name) + QStringLiteral(".*.tmp")},
                                                         QDir::Files | QDir::Hidden);
                during(temps.isEmpty() ? QString() : QFileInfo(path).absolutePath() + QLatin1Char('/') + temps.first());
            }
        });
        bool ok;
        if (document.hasBlocks) {
            doc.setTitle(title);
            doc.NeedUpdate(true);
            PausingStore pausing;
            const docfile::StoreOf inner = stores.storeOf();
            pausing.inner = inner(1);
            if (moment == QLatin1String("blocs"))
                pausing.before = during;
            ok = docfile::saveDocument(doc, [&](int i) { return i == 1 ? &pausing : inner(i); });
        } else {
            cat.setTitle(title);
            ok = cat.Save() > 0;
        }
        filefault::setStepHook({});
        return ok;
    }

    // The title of the file as it reads back ("?" when it does not).
    QString titleOnDisk() const
    {
        testsupport::MsgBoxRecorder boxes;
        if (document.hasBlocks) {
            ClaDoc back;
            back.FilePath = path;
            back.FileName = doc.FileName;
            return back.Load() > 0 ? back.Title() : QStringLiteral("?");
        }
        ClaCat back;
        back.FilePath = path;
        back.FileName = cat.FileName;
        return back.Load() > 0 ? back.Title() : QStringLiteral("?");
    }

    // The file reads back whole (every frame's block too) with this title.
    void expectWhole(const QString& title) const
    {
        EXPECT_TRUE(readAll(path).startsWith(document.hasBlocks ? "[Document Brivalin]" : "[Catalogue Brivalin]"));
        testsupport::MsgBoxRecorder boxes;
        if (document.hasBlocks) {
            ClaDoc back;
            back.FilePath = path;
            back.FileName = doc.FileName;
            qint64 offset = back.Load();
            ASSERT_GT(offset, 0);
            EXPECT_EQ(back.Title(), title);
            TextStores read;
            EXPECT_EQ(docfile::loadFrameBlocks(back, path, offset, read.storeOf()), 0);
            EXPECT_EQ(read.control(1)->Text(), QStringLiteral("premier cadre"));
        } else {
            ClaCat back;
            back.FilePath = path;
            back.FileName = cat.FileName;
            ASSERT_GT(back.Load(), 0);
            EXPECT_EQ(back.Title(), title);
        }
        EXPECT_TRUE(boxes.boxes.isEmpty());
    }
};

QStringList tempFilesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Another machine saves while this one's save is under way: the same
// document (its save clears that document's leftovers), another document of
// the folder while this save's backup is a second name of the old file
// dated long ago, or another document from a machine whose clock runs two
// hours ahead. Both saves go through, and the file is whole. A save of the
// same document that comes once this one keeps its backup waits for it, and
// then keeps this one's version as its own backup; one that came before
// is this save's backup.
TEST(SharedFolder, AnotherMachineSavingMeanwhileLeavesTheSaveUnderWayWhole)
{
    if (const QString why = whyNoNamespace(); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    enum class Holds { Before, Ours, Others };
    struct Case {
        const char* label;
        const char* moment;
        bool sameDocument;   // else a document of the other kind, in the same folder
        bool fileDatedLongAgo;
        const char* clockAhead;
        Holds file;
        Holds bak;
    };
    const Case cases[] = {
        {"même document, pendant l'écriture", "blocs", true, false, "", Holds::Ours, Holds::Others},
        {"même document, écrit", "temporaire ecrit", true, false, "", Holds::Ours, Holds::Others},
        // The other save waits until this one has its backup, then keeps
        // this one's version as its own.
        {"même document, sauvegarde liée", "sauvegarde liee", true, false, "", Holds::Others, Holds::Ours},
        {"autre document, sauvegarde liée à un fichier ancien", "sauvegarde liee", false, true, "", Holds::Ours,
         Holds::Before},
        {"autre document, horloge en avance, pendant l'écriture", "blocs", false, false, "+2h", Holds::Ours,
         Holds::Before},
        {"autre document, horloge en avance, écrit", "temporaire ecrit", false, false, "+2h", Holds::Ours,
         Holds::Before},
    };
    for (const Document& d : kDocuments) {
        for (const Case& c : cases) {
            if (!d.hasBlocks && QLatin1String(c.moment) == QLatin1String("blocs"))
                continue;
            if (*c.clockAhead && fakeTimeLibrary().isEmpty()) {
                ADD_FAILURE() << "libfaketime is missing (scripts/setup installs it)";
                continue;
            }
            SCOPED_TRACE(std::string(d.kind) + " : " + c.label);
            QTemporaryDir dir;
            testsupport::MsgBoxRecorder boxes;
            Saving s(d, dir.path());
            ASSERT_TRUE(s.save(QStringLiteral("Avant")));
            if (c.fileDatedLongAgo) {
                ASSERT_TRUE(age(s.path, 3600));
            }
            const QByteArray before = readAll(s.path);
            const Document& other = c.sameDocument ? d : kDocuments[&d == &kDocuments[0] ? 1 : 0];
            const QString otherPath = dir.filePath(QString::fromLatin1(other.name));
            std::unique_ptr<OtherMachine> otherMachine;
            bool sawTemp = false;
            EXPECT_TRUE(s.save(QStringLiteral("Notre version"), QString::fromLatin1(c.moment), [&](const QString& temp) {
                sawTemp = !temp.isEmpty();
                otherMachine = std::make_unique<OtherMachine>(other.kind, otherPath, QStringLiteral("Autre poste"),
                                                              QString::fromLatin1(c.clockAhead));
                otherMachine->runUntilEndOrWaiting();
            }));
            EXPECT_TRUE(sawTemp);
            ASSERT_TRUE(otherMachine);
            EXPECT_EQ(otherMachine->end(), 0) << qPrintable(otherMachine->errors());
            EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.isEmpty() ? QString() : boxes.boxes[0].prompt);
            const QString fileTitle = c.file == Holds::Ours ? QStringLiteral("Notre version") : QStringLiteral("Autre poste");
            if (c.sameDocument && c.file == Holds::Others)
                EXPECT_EQ(s.titleOnDisk(), fileTitle);
            else
                s.expectWhole(fileTitle);
            const QByteArray bak = readAll(dir.filePath(QString::fromLatin1(d.bakName)));
            switch (c.bak) {
            case Holds::Before: EXPECT_EQ(bak, before); break;
            case Holds::Ours: EXPECT_TRUE(bak.contains("Notre version")); break;
            case Holds::Others: EXPECT_TRUE(bak.contains("Autre poste")); break;
            }
            if (!c.sameDocument) {
                EXPECT_TRUE(readAll(otherPath).contains("Autre poste"));
            }
            EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty()) << qPrintable(tempFilesIn(dir.path()).join(u' '));
        }
    }
}

// Another whole save of the same document, by another machine, at each step
// of this one's save: every save reported done is the file or its backup
// (none is lost between them), and no temporary file is left.
TEST(SharedFolder, EverySaveReportedDoneIsTheFileOrItsBackupWhateverStepAnotherRunsAt)
{
    const bool ownNamespace = whyNoNamespace().isEmpty();
    for (const Document& d : kDocuments) {
        for (const char* step : {"blocs", "temporaire ecrit", "sauvegarde liee", "fichier renomme", "fichier remplace"}) {
            if (!d.hasBlocks && QLatin1String(step) == QLatin1String("blocs"))
                continue;
            SCOPED_TRACE(std::string(d.kind) + " : " + step);
            QTemporaryDir dir;
            testsupport::MsgBoxRecorder boxes;
            Saving s(d, dir.path());
            ASSERT_TRUE(s.save(QStringLiteral("Avant")));
            std::unique_ptr<OtherMachine> other;
            const bool oursDone = s.save(QStringLiteral("Notre version"), QString::fromLatin1(step), [&](const QString&) {
                other = std::make_unique<OtherMachine>(d.kind, s.path, QStringLiteral("Autre poste"), QString(),
                                                       ownNamespace);
                other->runUntilEndOrWaiting();
            });
            ASSERT_TRUE(other);
            const bool othersDone = other->end() == 0;
            const QString file = s.titleOnDisk();
            QString bak;
            {
                // The backup read as the file it was.
                const QString bakPath = dir.filePath(QString::fromLatin1(d.bakName));
                const QString copy = dir.filePath(QStringLiteral("relu-") + QString::fromLatin1(d.name));
                ASSERT_TRUE(QFile::copy(bakPath, copy));
                Saving back(d, dir.path());
                back.path = copy;
                bak = back.titleOnDisk();
                QFile::remove(copy);
            }
            EXPECT_TRUE(oursDone || othersDone);
            if (oursDone) {
                EXPECT_TRUE(file == QStringLiteral("Notre version") || bak == QStringLiteral("Notre version"))
                    << "fichier : " << qPrintable(file) << ", .bak : " << qPrintable(bak);
            }
            if (othersDone) {
                EXPECT_TRUE(file == QStringLiteral("Autre poste") || bak == QStringLiteral("Autre poste"))
                    << "fichier : " << qPrintable(file) << ", .bak : " << qPrintable(bak);
            }
            EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty()) << qPrintable(tempFilesIn(dir.path()).join(u' '));
        }
    }
}

// Two programs save one document again and again at the same moments, as
// two stations whose folder is one: after each round, every save reported
// done is the file or its backup.
TEST(SharedFolder, TwoProgramsSavingOneDocumentInALoopLoseNoSaveReportedDone)
{
    for (const Document& d : kDocuments) {
        SCOPED_TRACE(d.kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(d.name));
        QProcess programs[2];
        for (QProcess& p : programs) {
            p.start(QStringLiteral(BRIVALIN_AUTRE_POSTE), {QString::fromLatin1(d.kind), path, QStringLiteral("--boucle")});
            ASSERT_TRUE(p.waitForStarted(testsupport::kGarde));
        }
        Saving reader(d, dir.path());
        const QString bakPath = dir.filePath(QString::fromLatin1(d.bakName));
        const QString copy = dir.filePath(QStringLiteral("relu-") + QString::fromLatin1(d.name));
        int lost = 0;
        int done = 0;
        for (int round = 1; round <= 150; ++round) {
            QString titles[2];
            for (int i = 0; i < 2; ++i) {
                titles[i] = QStringLiteral("Poste %1 tour %2").arg(i + 1).arg(round);
                programs[i].write((titles[i] + QLatin1Char('\n')).toUtf8());
            }
            // Both lines sent before either answer is awaited.
            for (QProcess& p : programs)
                p.waitForBytesWritten(testsupport::kGarde);
            bool told[2] = {false, false};
            for (int i = 0; i < 2; ++i) {
                while (!programs[i].canReadLine())
                    ASSERT_TRUE(programs[i].waitForReadyRead(testsupport::kGarde)) << "program " << i << " did not answer";
                told[i] = programs[i].readLine().trimmed() == "OK";
            }
            const QString file = reader.titleOnDisk();
            QString bak;
            if (QFile::exists(bakPath)) {
                QFile::remove(copy);
                ASSERT_TRUE(QFile::copy(bakPath, copy));
                Saving back(d, dir.path());
                back.path = copy;
                bak = back.titleOnDisk();
            }
            for (int i = 0; i < 2; ++i) {
                if (!told[i])
                    continue;
                ++done;
                if (file != titles[i] && bak != titles[i]) {
                    ++lost;
                    ADD_FAILURE() << "round " << round << ": " << qPrintable(titles[i]) << " reported done, file "
                                  << qPrintable(file) << ", .bak " << qPrintable(bak);
                }
            }
            if (lost > 3)
                break;
        }
        for (QProcess& p : programs) {
            p.closeWriteChannel();
            if (!p.waitForFinished(testsupport::kGarde))
                p.kill();
        }
        EXPECT_EQ(lost, 0);
        EXPECT_GT(done, 0);
        QFile::remove(copy);
        EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty()) << qPrintable(tempFilesIn(dir.path()).join(u' '));
    }
}

// A save whose temporary file is removed, or replaced by another file,
// while it writes it (models: between two frame blocks) or once it has
// written it fails with a box saying so: the file and its backup stay as
// they were, and the other file is left alone.
TEST(SharedFolder, TemporaryFileRemovedOrReplacedUnderTheSaveFailsIt)
{
    for (const Document& d : kDocuments) {
        for (const char* moment : {"blocs", "temporaire ecrit"}) {
            for (bool replaced : {false, true}) {
                if (!d.hasBlocks && QLatin1String(moment) == QLatin1String("blocs"))
                    continue;
                SCOPED_TRACE(std::string(d.kind) + " : " + moment + (replaced ? ", remplacé" : ", supprimé"));
                QTemporaryDir dir;
                testsupport::MsgBoxRecorder boxes;
                Saving s(d, dir.path());
                ASSERT_TRUE(s.save(QStringLiteral("Avant")));
                ASSERT_TRUE(s.save(QStringLiteral("Deuxième")));
                const QByteArray before = readAll(s.path);
                const QString bakPath = dir.filePath(QString::fromLatin1(d.bakName));
                const QByteArray bak = readAll(bakPath);
                QString victim;
                EXPECT_FALSE(s.save(QStringLiteral("Troisième"), QString::fromLatin1(moment), [&](const QString& temp) {
                    victim = temp;
                    ASSERT_TRUE(QFile::remove(temp));
                    if (replaced)
                        writeAll(temp, "un autre fichier");
                }));
                ASSERT_FALSE(victim.isEmpty());
                EXPECT_EQ(readAll(s.path), before);
                EXPECT_EQ(readAll(bakPath), bak);
                if (replaced)
                    EXPECT_EQ(readAll(victim), QByteArray("un autre fichier"));
                else
                    EXPECT_FALSE(QFileInfo::exists(victim));
                EXPECT_EQ(boxes.boxes.size(), 1);
                if (boxes.boxes.isEmpty())
                    continue;
                const QString prompt = boxes.boxes[0].prompt;
                EXPECT_TRUE(prompt.contains(QStringLiteral("Impossible de sauvegarder ") + s.path)) << qPrintable(prompt);
                EXPECT_TRUE(prompt.contains(QStringLiteral("supprimé ou remplacé"))) << qPrintable(prompt);
                if (d.hasBlocks) {
                    EXPECT_TRUE(s.doc.Modified());
                }
            }
        }
    }
}

// The backup's temporary second name removed once the new file is in place
// (by a program that took it for a leftover): the backup is written from
// the old file the save holds open, and the save goes through; the previous
// version is never lost.
TEST(SharedFolder, BackupsTemporaryNameRemovedMidSaveStillKeepsThePreviousVersion)
{
    for (const Document& d : kDocuments) {
        SCOPED_TRACE(d.kind);
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        Saving s(d, dir.path());
        ASSERT_TRUE(s.save(QStringLiteral("Avant")));
        const QByteArray before = readAll(s.path);
        QStringList removed;
        EXPECT_TRUE(s.save(QStringLiteral("Après"), QStringLiteral("fichier remplace"), [&](const QString&) {
            for (const QString& name : tempFilesIn(dir.path()))
                if (name.startsWith(QLatin1Char('.') + QLatin1String(d.bakName)) && QFile::remove(dir.filePath(name)))
                    removed << name;
        }));
        EXPECT_EQ(removed.size(), 1);
        EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.isEmpty() ? QString() : boxes.boxes[0].prompt);
        EXPECT_EQ(readAll(dir.filePath(QString::fromLatin1(d.bakName))), before);
        s.expectWhole(QStringLiteral("Après"));
        EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty());
    }
}

// Another program that takes no lock (a program of its own, or an older
// version of this one) puts its file at the name just after this save's
// rename, before this save has checked the name: its file is left in place,
// whole, and the backup as it was; this save fails and says so, never that
// nothing was replaced, and leaves no temporary file.
TEST(SharedFolder, AnotherSaveReplacingTheFileAsThisOneDoesIsLeftInPlace)
{
    for (const Document& d : kDocuments) {
        SCOPED_TRACE(d.kind);
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        Saving s(d, dir.path());
        ASSERT_TRUE(s.save(QStringLiteral("Avant")));
        ASSERT_TRUE(s.save(QStringLiteral("Encore avant")));
        const QString bakPath = dir.filePath(QString::fromLatin1(d.bakName));
        const QByteArray bak = readAll(bakPath);
        // The other program's file, written whole elsewhere in the folder.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ailleurs")));
        const QString others = dir.filePath(QStringLiteral("ailleurs/") + QString::fromLatin1(d.name));
        ASSERT_EQ(otherMachineSaves(d.kind, others, QStringLiteral("Autre poste"), {}, false), 0);
        EXPECT_FALSE(s.save(QStringLiteral("Notre version"), QStringLiteral("fichier renomme"), [&](const QString&) {
            EXPECT_EQ(::rename(QFile::encodeName(others).constData(), QFile::encodeName(s.path).constData()), 0);
        }));
        EXPECT_EQ(s.titleOnDisk(), QStringLiteral("Autre poste"));
        EXPECT_EQ(readAll(bakPath), bak);
        EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty()) << qPrintable(tempFilesIn(dir.path()).join(u' '));
        ASSERT_EQ(boxes.boxes.size(), 1);
        const QString prompt = boxes.boxes[0].prompt;
        EXPECT_TRUE(prompt.contains(QStringLiteral("Impossible de sauvegarder ") + s.path)) << qPrintable(prompt);
        EXPECT_TRUE(prompt.contains(QStringLiteral("a remplacé le fichier au moment où cette sauvegarde le "
                                                   "remplaçait")))
            << qPrintable(prompt);
        EXPECT_TRUE(prompt.contains(QStringLiteral("cette sauvegarde n'a pas changé la sauvegarde .bak")))
            << qPrintable(prompt);
        EXPECT_FALSE(prompt.contains(QStringLiteral("Rien n'a été remplacé"))) << qPrintable(prompt);
        if (d.hasBlocks) {
            EXPECT_TRUE(s.doc.Modified());
        }
    }
}

// A stopped save's temporary file named with a process number that runs
// here (a process of another process namespace, a container's, had it) is
// removed by the next save once no lock is held on it and it is ten minutes
// old; one on which a lock is held (its save runs, wherever) stays.
TEST(SharedFolder, ALeftoverIsJudgedByItsLockNotByItsProcessNumber)
{
    for (const Document& d : kDocuments) {
        SCOPED_TRACE(d.kind);
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        Saving s(d, dir.path());
        ASSERT_TRUE(s.save(QStringLiteral("Avant")));
        // The number of a process that runs here: this test's parent.
        const QString stem = dir.filePath(QLatin1Char('.') + QLatin1String(d.name) + QLatin1Char('.')
                                          + QString::number(::getppid()) + QLatin1Char('.'));
        const QString abandoned = stem + QStringLiteral("abcdefghij.tmp");
        const QString held = stem + QStringLiteral("klmnopqrst.tmp");
        for (const QString& f : {abandoned, held}) {
            writeAll(f, "une sauvegarde arrêtée");
            ASSERT_TRUE(age(f, 3600));
        }
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(safesave::lockOpenFile(fd, false));
        EXPECT_TRUE(s.save(QStringLiteral("Après")));
        EXPECT_FALSE(QFileInfo::exists(abandoned));
        EXPECT_TRUE(QFileInfo::exists(held));
        ::close(fd);
    }
}

namespace {

// The identity of the file a path names (0 when none).
qulonglong inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qulonglong(st.st_ino) : 0;
}

// The messages written to the log while it lives.
struct LogLines {
    QStringList lines;
    LogLines() { msgbox::setLogSink([this](const QString& l) { lines << l; }); }
    ~LogLines() { msgbox::setLogSink({}); }
    QString all() const { return lines.join(u'\n'); }
};

} // namespace

// A station whose lock calls fail (an NFS client whose lock manager does not
// answer, while the others' locks work: ENOLCK; EIO; or a mount that keeps
// no locks at all) saves a document: alone, or while this save holds its
// lock, a third station's save then waiting for this one. It tries again
// until the wait's limit, then fails, its log naming the lock and the
// system's reason, and changes nothing: the lock file this save holds stays,
// the file and its backup are as the stations that lock made them.
TEST(SharedFolder, AStationWhoseLockCallsFailTriesUntilTheLimitThenFailsAndChangesNothing)
{
    const bool ownNamespace = whyNoNamespace().isEmpty();
    enum class Others { None, Holder, HolderAndThird };
    struct Case {
        const Document& document;
        Reach reach;
        Others others;
    };
    const Case cases[] = {
        {kDocuments[0], Reach::FailsNoLock, Others::HolderAndThird},
        {kDocuments[1], Reach::FailsIo, Others::Holder},
        {kDocuments[1], Reach::FailsNoLock, Others::None},
    };
    for (const Case& c : cases) {
        const Document& d = c.document;
        SCOPED_TRACE(std::string(d.kind) + " : " + lockFailureOf(c.reach)
                     + (c.others == Others::None ? ", seul" : c.others == Others::Holder ? ", un poste tient le verrou"
                                                                                         : ", un troisième attend"));
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        Saving s(d, dir.path());
        ASSERT_TRUE(s.save(QStringLiteral("Avant")));
        ASSERT_TRUE(s.save(QStringLiteral("Encore avant")));
        const QString bakPath = dir.filePath(QString::fromLatin1(d.bakName));
        const QByteArray fileBefore = readAll(s.path), bakBefore = readAll(bakPath);
        const QString lock = saveLockOf(s.path);
        std::unique_ptr<OtherMachine> third;
        int failing = -1;
        QString failingLog;
        QByteArray fileThen, bakThen;
        auto runFailing = [&] {
            OtherMachine station(d.kind, s.path, QStringLiteral("Sans verrou"), QString(), false, c.reach);
            failing = station.end();
            failingLog = station.errors();
            fileThen = readAll(s.path);
            bakThen = readAll(bakPath);
        };
        if (c.others == Others::None) {
            runFailing();
        } else {
            EXPECT_TRUE(s.save(QStringLiteral("Tenant"), QStringLiteral("sauvegarde liee"), [&](const QString&) {
                const qulonglong held = inodeOf(lock);
                EXPECT_NE(held, 0u);
                runFailing();
                EXPECT_EQ(inodeOf(lock), held) << "the lock file this save holds was removed";
                if (c.others == Others::HolderAndThird) {
                    third = std::make_unique<OtherMachine>(d.kind, s.path, QStringLiteral("Troisième"), QString(),
                                                           ownNamespace);
                    EXPECT_TRUE(third->runUntilEndOrWaiting()) << "the third save did not wait for the lock";
                }
            }));
        }
        EXPECT_EQ(failing, 1) << qPrintable(failingLog);
        EXPECT_TRUE(failingLog.contains(QStringLiteral("Sauvegarde de ") + s.path + QStringLiteral(" abandonnée : le verrou ")
                                        + lock + QStringLiteral(" n'a pas pu être pris (") + frenchReasonOf(c.reach)))
            << qPrintable(failingLog);
        EXPECT_TRUE(failingLog.contains(QStringLiteral("Rien n'a été remplacé"))) << qPrintable(failingLog);
        EXPECT_EQ(fileThen, fileBefore);
        EXPECT_EQ(bakThen, bakBefore);
        EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.isEmpty() ? QString() : boxes.boxes[0].prompt);
        if (c.others == Others::HolderAndThird) {
            ASSERT_TRUE(third);
            EXPECT_EQ(third->end(), 0) << qPrintable(third->errors());
        }
        Saving bak(d, dir.path());
        bak.path = dir.filePath(QStringLiteral("relu-") + QString::fromLatin1(d.name));
        ASSERT_TRUE(QFile::copy(bakPath, bak.path));
        switch (c.others) {
        case Others::None:
            EXPECT_EQ(s.titleOnDisk(), QStringLiteral("Encore avant"));
            EXPECT_EQ(bak.titleOnDisk(), QStringLiteral("Avant"));
            break;
        case Others::Holder:
            s.expectWhole(QStringLiteral("Tenant"));
            EXPECT_EQ(bak.titleOnDisk(), QStringLiteral("Encore avant"));
            break;
        case Others::HolderAndThird:
            EXPECT_EQ(s.titleOnDisk(), QStringLiteral("Troisième"));
            EXPECT_EQ(bak.titleOnDisk(), QStringLiteral("Tenant"));
            break;
        }
        QFile::remove(bak.path);
        EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty()) << qPrintable(tempFilesIn(dir.path()).join(u' '));
    }
}

// Three stations save one catalogue again and again: two whose locks work
// in rounds, both at the same instants, and one whose lock calls all fail
// (ENOLCK, EIO), sent a save at the start of each round it is free for. After
// each round, every save reported done is the file or its backup; the
// failing station's saves are reported failed and never reach the file or
// the backup.
TEST(SharedFolder, AStationWhoseLockCallsFailLosesNoSaveOfTheStationsThatLock)
{
    const Document& d = kDocuments[1];
    for (const Reach reach : {Reach::FailsNoLock, Reach::FailsIo}) {
        SCOPED_TRACE(lockFailureOf(reach));
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(d.name));
        QProcess programs[3];
        for (int i = 0; i < 3; ++i) {
            programs[i].setProcessEnvironment(stationEnvironment(i == 2 ? reach : Reach::Locks));
            programs[i].start(QStringLiteral(BRIVALIN_AUTRE_POSTE), {QString::fromLatin1(d.kind), path, QStringLiteral("--boucle")});
            ASSERT_TRUE(programs[i].waitForStarted(testsupport::kGarde));
        }
        QProcess& failing = programs[2];
        Saving reader(d, dir.path());
        const QString bakPath = dir.filePath(QString::fromLatin1(d.bakName));
        const QString copy = dir.filePath(QStringLiteral("relu-") + QString::fromLatin1(d.name));
        int lost = 0, done = 0, failingSent = 0, failingDone = 0, failingFailed = 0, failingSeen = 0;
        bool failingBusy = false;
        auto readFailing = [&] {
            const QByteArray answer = failing.readLine().trimmed();
            failingBusy = false;
            (answer == "OK" ? failingDone : failingFailed) += 1;
        };
        for (int round = 1; round <= 150; ++round) {
            QString titles[2];
            for (int i = 0; i < 2; ++i) {
                titles[i] = QStringLiteral("Poste %1 tour %2").arg(i + 1).arg(round);
                programs[i].write((titles[i] + QLatin1Char('\n')).toUtf8());
            }
            if (!failingBusy) {
                failingBusy = true;
                ++failingSent;
                failing.write(QStringLiteral("Sans verrou tour %1\n").arg(round).toUtf8());
            }
            // Every line sent before any answer is awaited.
            for (QProcess& p : programs)
                p.waitForBytesWritten(60000);
            bool told[2] = {false, false};
            for (int i = 0; i < 2; ++i) {
                while (!programs[i].canReadLine())
                    ASSERT_TRUE(programs[i].waitForReadyRead(testsupport::kGarde)) << "program " << i << " did not answer";
                told[i] = programs[i].readLine().trimmed() == "OK";
            }
            failing.waitForReadyRead(0);
            if (failingBusy && failing.canReadLine())
                readFailing();
            const QString file = reader.titleOnDisk();
            QString bak;
            if (QFile::exists(bakPath)) {
                QFile::remove(copy);
                ASSERT_TRUE(QFile::copy(bakPath, copy));
                Saving back(d, dir.path());
                back.path = copy;
                bak = back.titleOnDisk();
            }
            if (file.startsWith(QStringLiteral("Sans verrou")) || bak.startsWith(QStringLiteral("Sans verrou")))
                ++failingSeen;
            for (int i = 0; i < 2; ++i) {
                if (!told[i])
                    continue;
                ++done;
                if (file != titles[i] && bak != titles[i]) {
                    ++lost;
                    ADD_FAILURE() << "round " << round << ": " << qPrintable(titles[i]) << " reported done, file "
                                  << qPrintable(file) << ", .bak " << qPrintable(bak);
                }
            }
            if (lost > 3)
                break;
        }
        for (QProcess& p : programs)
            p.closeWriteChannel();
        while (failingBusy && !failing.canReadLine())
            if (!failing.waitForReadyRead(testsupport::kGarde))
                break;
        if (failingBusy && failing.canReadLine())
            readFailing();
        const QString failingLog = QString::fromLocal8Bit(failing.readAllStandardError());
        for (QProcess& p : programs)
            if (!p.waitForFinished(testsupport::kGarde))
                p.kill();
        EXPECT_EQ(lost, 0);
        EXPECT_GT(done, 0);
        EXPECT_EQ(failingSeen, 0) << "a save of the failing station reached the file or its backup";
        EXPECT_EQ(failingDone, 0);
        EXPECT_EQ(failingFailed, failingSent);
        EXPECT_TRUE(failingLog.contains(QStringLiteral(" n'a pas pu être pris (") + frenchReasonOf(reach)))
            << qPrintable(failingLog);
        QFile::remove(copy);
        EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty()) << qPrintable(tempFilesIn(dir.path()).join(u' '));
    }
}

// A save behind a lock whose holder stays alive and never lets it go (a
// station stopped by a debugger, a hung mount) gives up at the wait's limit:
// it fails with a box naming the lock, the log names it too, and the file,
// its backup and the folder are as they were. Once the holder has gone, the
// next save goes through.
TEST(SharedFolder, ASaveBehindAStoppedHolderGivesUpAtTheLimitAndChangesNothing)
{
    for (const Document& d : kDocuments) {
        SCOPED_TRACE(d.kind);
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        Saving s(d, dir.path());
        ASSERT_TRUE(s.save(QStringLiteral("Avant")));
        ASSERT_TRUE(s.save(QStringLiteral("Encore avant")));
        const QString bakPath = dir.filePath(QString::fromLatin1(d.bakName));
        const QByteArray file = readAll(s.path), bak = readAll(bakPath);
        const QString lock = saveLockOf(s.path);
        testsupport::VerrouTenu holder(QStringLiteral(BRIVALIN_AUTRE_POSTE), lock);
        ASSERT_TRUE(holder.tenu());
        // Should the save wait for ever, the holder is killed after a minute
        // (its lock goes with it), so that the test fails rather than hangs.
        std::atomic<bool> done{false};
        const pid_t holderPid = pid_t(holder.pid());
        std::thread watchdog([&done, holderPid] {
            for (int i = 0; i < 600 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!done)
                ::kill(holderPid, SIGKILL);
        });
        LogLines log;
        const bool saved = s.save(QStringLiteral("Après"));
        done = true;
        watchdog.join();
        EXPECT_FALSE(saved);
        ASSERT_EQ(boxes.boxes.size(), 1);
        const QString prompt = boxes.boxes[0].prompt;
        EXPECT_TRUE(prompt.contains(QStringLiteral("Permission refusée : le verrou ") + lock)) << qPrintable(prompt);
        // (a box cuts its lines at 300 characters: on a deep folder, the end
        // of this one is read in the log)
        EXPECT_TRUE(log.all().contains(QStringLiteral("sont restés tels quels"))) << qPrintable(log.all());
        EXPECT_TRUE(log.all().contains(QStringLiteral("Sauvegarde de ") + s.path + QStringLiteral(" abandonnée : le verrou ")
                                       + lock + QStringLiteral(" est tenu par un autre enregistrement")))
            << qPrintable(log.all());
        EXPECT_EQ(readAll(s.path), file);
        EXPECT_EQ(readAll(bakPath), bak);
        EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty()) << qPrintable(tempFilesIn(dir.path()).join(u' '));
        EXPECT_TRUE(QFileInfo::exists(lock));
        holder.liberer();
        boxes.boxes.clear();
        EXPECT_TRUE(s.save(QStringLiteral("Après")));
        s.expectWhole(QStringLiteral("Après"));
    }
}
