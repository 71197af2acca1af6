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

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>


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
        if (!p.waitForFinished(30000))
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

// Another machine saves a model or a catalogue ("modele", "catalogue") at
// `path`, its clock `clockAhead` ahead of this one's ("+2h"; empty: the
// same); with `ownNamespace` false, another program of this machine. Its
// exit code: 0 when its save went through.
int otherMachineSaves(const char* kind, const QString& path, const QString& title, const QString& clockAhead = {},
                      bool ownNamespace = true)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!clockAhead.isEmpty()) {
        env.insert(QStringLiteral("LD_PRELOAD"), fakeTimeLibrary());
        env.insert(QStringLiteral("FAKETIME"), clockAhead);
        // The files' dates come from the file server, not from its clock.
        env.insert(QStringLiteral("NO_FAKE_STAT"), QStringLiteral("1"));
        env.insert(QStringLiteral("DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    }
    p.setProcessEnvironment(env);
    const QStringList saver{QStringLiteral(BRIVALIN_AUTRE_POSTE), QString::fromLatin1(kind), path, title};
    if (ownNamespace)
        p.start(QStringLiteral("unshare"), kOwnNamespace + saver);
    else
        p.start(saver.first(), saver.mid(1));
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the other machine did not end";
        return -1;
    }
    if (p.exitCode() != 0)
        ADD_FAILURE() << "the other machine: " << p.readAllStandardError().constData();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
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
// hours ahead. Both saves go through; the file is this save's, whole, and
// its backup the version it replaced.
TEST(SharedFolder, AnotherMachineSavingMeanwhileLeavesTheSaveUnderWayWhole)
{
    if (const QString why = whyNoNamespace(); !why.isEmpty())
        GTEST_SKIP() << qPrintable(why);
    struct Case {
        const char* label;
        const char* moment;
        bool sameDocument;   // else a document of the other kind, in the same folder
        bool fileDatedLongAgo;
        const char* clockAhead;
        bool bakIsOthers; // else the version before both saves
    };
    const Case cases[] = {
        {"même document, pendant l'écriture", "blocs", true, false, "", true},
        {"même document, écrit", "temporaire ecrit", true, false, "", true},
        // Both saves make the backup of the same old file: the second rename
        // onto the backup changes nothing, and its temporary name goes too.
        {"même document, sauvegarde liée", "sauvegarde liee", true, false, "", false},
        {"autre document, sauvegarde liée à un fichier ancien", "sauvegarde liee", false, true, "", false},
        {"autre document, horloge en avance, pendant l'écriture", "blocs", false, false, "+2h", false},
        {"autre document, horloge en avance, écrit", "temporaire ecrit", false, false, "+2h", false},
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
            if (c.fileDatedLongAgo)
                ASSERT_TRUE(age(s.path, 3600));
            const QByteArray before = readAll(s.path);
            const Document& other = c.sameDocument ? d : kDocuments[&d == &kDocuments[0] ? 1 : 0];
            const QString otherPath = dir.filePath(QString::fromLatin1(other.name));
            int otherCode = -1;
            bool sawTemp = false;
            EXPECT_TRUE(s.save(QStringLiteral("Notre version"), QString::fromLatin1(c.moment), [&](const QString& temp) {
                sawTemp = !temp.isEmpty();
                otherCode = otherMachineSaves(other.kind, otherPath, QStringLiteral("Autre poste"),
                                              QString::fromLatin1(c.clockAhead));
            }));
            EXPECT_TRUE(sawTemp);
            EXPECT_EQ(otherCode, 0);
            EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.isEmpty() ? QString() : boxes.boxes[0].prompt);
            s.expectWhole(QStringLiteral("Notre version"));
            // The backup holds the version this save replaced: the other
            // machine's when it saved the same document first.
            const QByteArray bak = readAll(dir.filePath(QString::fromLatin1(d.bakName)));
            if (c.bakIsOthers)
                EXPECT_TRUE(bak.contains("Autre poste"));
            else
                EXPECT_EQ(bak, before);
            if (!c.sameDocument)
                EXPECT_TRUE(readAll(otherPath).contains("Autre poste"));
            EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty()) << qPrintable(tempFilesIn(dir.path()).join(u' '));
        }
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
                if (d.hasBlocks)
                    EXPECT_TRUE(s.doc.Modified());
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

// Another save (another program of this machine, or another machine) puts
// its file at the name just after this save's rename, before this save has
// checked the name: its file is left in place, whole, and the backup as it
// made it (this save's version); this save fails and says so, never that
// nothing was replaced, and leaves no temporary file.
TEST(SharedFolder, AnotherSaveReplacingTheFileAsThisOneDoesIsLeftInPlace)
{
    const bool ownNamespace = whyNoNamespace().isEmpty();
    for (const Document& d : kDocuments) {
        SCOPED_TRACE(d.kind);
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        Saving s(d, dir.path());
        ASSERT_TRUE(s.save(QStringLiteral("Avant")));
        int otherCode = -1;
        EXPECT_FALSE(s.save(QStringLiteral("Notre version"), QStringLiteral("fichier renomme"), [&](const QString&) {
            otherCode = otherMachineSaves(d.kind, s.path, QStringLiteral("Autre poste"), {}, ownNamespace);
        }));
        EXPECT_EQ(otherCode, 0);
        EXPECT_EQ(s.titleOnDisk(), QStringLiteral("Autre poste"));
        EXPECT_TRUE(readAll(dir.filePath(QString::fromLatin1(d.bakName))).contains("Notre version"));
        EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty()) << qPrintable(tempFilesIn(dir.path()).join(u' '));
        ASSERT_EQ(boxes.boxes.size(), 1);
        const QString prompt = boxes.boxes[0].prompt;
        EXPECT_TRUE(prompt.contains(QStringLiteral("Impossible de sauvegarder ") + s.path)) << qPrintable(prompt);
        EXPECT_TRUE(prompt.contains(QStringLiteral("a remplacé le fichier au moment où cette sauvegarde le "
                                                   "remplaçait")))
            << qPrintable(prompt);
        EXPECT_TRUE(prompt.contains(QStringLiteral("gardée comme sauvegarde .bak"))) << qPrintable(prompt);
        EXPECT_FALSE(prompt.contains(QStringLiteral("Rien n'a été remplacé"))) << qPrintable(prompt);
        if (d.hasBlocks) {
            EXPECT_TRUE(s.doc.Modified());
        }
    }
}
