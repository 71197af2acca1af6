// Saves under faults: a full disk at any byte, a process killed between the
// steps of a save, a path that is a folder, text items holding double quotes
// or characters the file's code page lacks.

#include "DocFileSupport.h"

#include "platform/FileFault.h"
#include "platform/SafeSave.h"
#include "rules/ClaCat.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

using namespace filetest;

namespace {

QStringList tempFilesIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

// Removes the test hooks when the test ends.
struct HookGuard {
    ~HookGuard()
    {
        filefault::setWriteHook({});
        filefault::setStepHook({});
    }
};

// A model saved once and then changed, with the two contents it may have.
struct Saved {
    ClaDoc doc;
    TextStores stores;
    QByteArray before; // the file as saved the first time
    QByteArray bak;    // its backup after the second save
};

void prepare(Saved& s, const QString& folder)
{
    buildDoc(s.doc);
    s.doc.FilePath = folder + QStringLiteral("/Facture.dbn");
    s.stores.control(1)->setText(QStringLiteral("premier cadre"));
    s.stores.control(3)->setText(QStringLiteral("troisième cadre"));
    ASSERT_TRUE(docfile::saveDocument(s.doc, s.stores.storeOf()));
    s.doc.setTitle(QStringLiteral("Première"));
    ASSERT_TRUE(docfile::saveDocument(s.doc, s.stores.storeOf()));
    s.bak = readAll(folder + QStringLiteral("/Facture.bak"));
    s.before = readAll(s.doc.FilePath);
    ASSERT_FALSE(s.bak.isEmpty());
    s.doc.setTitle(QStringLiteral("Seconde"));
    s.doc.NeedUpdate(true);
}

// The folders to save in: a temporary folder, and one on another file system
// (shared memory) where the machine has one.
QStringList saveFolders(QTemporaryDir& a, std::unique_ptr<QTemporaryDir>& b)
{
    QStringList folders{a.path()};
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        b = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/brivalin-test-XXXXXX"));
        if (b->isValid() && QStorageInfo(b->path()).device() != QStorageInfo(a.path()).device())
            folders << b->path();
    }
    return folders;
}

} // namespace

// Says a full disk, naming the document (never its hidden temporary file,
// never as a component's or an input/output error). The words are looked
// for in the message without the document's path, whose folder has a
// random name.
static void expectDiskFull(const QString& prompt, const QString& document)
{
    EXPECT_TRUE(prompt.contains(QStringLiteral("Disque plein"))) << qPrintable(prompt);
    EXPECT_TRUE(prompt.contains(document)) << qPrintable(prompt);
    QString words = prompt;
    words.remove(document);
    EXPECT_FALSE(words.contains(QStringLiteral(".tmp"))) << qPrintable(prompt);
    EXPECT_FALSE(words.contains(QStringLiteral("OLE"))) << qPrintable(prompt);
    EXPECT_FALSE(words.contains(QStringLiteral("[57]"))) << qPrintable(prompt);
}

// A disk that fills up at any byte of the save: the save reports the failure
// as a full disk, the file and its backup stay as they were, no temporary
// file is left.
TEST(SaveFaults, FullDiskAtAnyByteFailsAndChangesNothing)
{
    HookGuard guard;
    QTemporaryDir a;
    std::unique_ptr<QTemporaryDir> b;
    for (const QString& folder : saveFolders(a, b)) {
        Saved s;
        testsupport::MsgBoxRecorder boxes;
        prepare(s, folder);
        const qint64 total = s.before.size();
        // In the records, in each marker line, in the first block, at the last CR LF.
        const qint64 marker1 = s.before.indexOf("[TX Cadre]");
        const qint64 marker2 = s.before.indexOf("\r\n[TX Cadre]", marker1 + 1);
        ASSERT_GT(marker1, 0);
        ASSERT_GT(marker2, marker1);
        for (qint64 limit : {qint64(0), qint64(1), qint64(100), marker1 + 4, marker1 + 40, marker2 + 6, total - 2}) {
            boxes.boxes.clear();
            filefault::setWriteHook([&](const QString& path, qint64 offset, qint64 bytes) {
                return !path.endsWith(QLatin1String(".tmp")) || offset + bytes <= limit;
            });
            EXPECT_FALSE(docfile::saveDocument(s.doc, s.stores.storeOf())) << limit;
            filefault::setWriteHook({});
            EXPECT_EQ(readAll(s.doc.FilePath), s.before) << limit;
            EXPECT_EQ(readAll(folder + QStringLiteral("/Facture.bak")), s.bak) << limit;
            EXPECT_TRUE(tempFilesIn(folder).isEmpty()) << limit;
            EXPECT_TRUE(s.doc.Modified());
            ASSERT_EQ(boxes.boxes.size(), 1) << limit;
            expectDiskFull(boxes.boxes[0].prompt, s.doc.FilePath);
        }
        // With room again, the save goes through.
        EXPECT_TRUE(docfile::saveDocument(s.doc, s.stores.storeOf()));
        EXPECT_EQ(readAll(folder + QStringLiteral("/Facture.bak")), s.before);
    }
}

namespace {

// Runs `body` in a child process that sees a small memory file system of its
// own mounted on `folder` (a private mount namespace, and a user namespace
// when the process may not mount otherwise). What the child writes to the
// descriptor it receives comes back; nullopt when the machine does not allow
// such a mount.
std::optional<QByteArray> inSmallFileSystem(const QString& folder, const std::function<void(int fd)>& body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        close(fds[0]);
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWNS) != 0) {
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                _exit(77);
            auto put = [](const char* file, const std::string& text) {
                const int f = open(file, O_WRONLY);
                const bool ok = f >= 0 && write(f, text.data(), text.size()) == ssize_t(text.size());
                if (f >= 0)
                    close(f);
                return ok;
            };
            put("/proc/self/setgroups", "deny");
            if (!put("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1")
                || !put("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
                _exit(77);
        }
        // Nothing mounted here may reach the machine's own namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || mount("brivalin-test", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") != 0)
            _exit(77);
        body(fds[1]);
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    QByteArray out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77)
        return std::nullopt;
    return out;
}

// Fills the file system of `folder` so that `room` bytes stay free.
bool leaveRoom(const QString& folder, qint64 room)
{
    struct statvfs st {};
    if (statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    const qint64 free = qint64(st.f_bavail) * qint64(st.f_frsize);
    QFile filler(folder + QStringLiteral("/plein"));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray page(4096, 'x');
    for (qint64 left = free - room; left > 0; left -= page.size())
        filler.write(page.left(int(std::min<qint64>(left, page.size()))));
    return filler.flush();
}

} // namespace

// A really full disk (a small file system filled up): the model and the
// catalogue are not saved, the failure is said as a full disk naming the file,
// and the file stays as it was, without a temporary file beside it.
TEST(SaveFaults, RealFullDiskIsReportedAsDiskFull)
{
    QTemporaryDir dir;
    const QString model = dir.filePath(QStringLiteral("Facture.dbn"));
    const QString catalogue = dir.filePath(QStringLiteral("Ventes.cbn"));
    const std::optional<QByteArray> out = inSmallFileSystem(dir.path(), [&](int fd) {
        testsupport::MsgBoxRecorder boxes;
        ClaDoc doc;
        buildDoc(doc);
        doc.FilePath = model;
        TextStores stores;
        QRandomGenerator random(7); // a text that does not compress
        QString text;
        for (int i = 0; i < 40000; ++i)
            text += QChar(u'a' + random.bounded(26));
        stores.control(1)->setText(text);
        ClaCat cat;
        cat.FilePath = catalogue;
        cat.FileName = QStringLiteral("Ventes");
        for (int i = 0; i < 1000; ++i)
            cat.Variables().Add(QString(), QStringLiteral("Variable %1").arg(i), true, false);
        const std::function<bool()> saves[] = {
            [&] { return docfile::saveDocument(doc, stores.storeOf()); },
            [&] { return cat.Save() > 0; },
        };
        QStringList report;
        for (const QString& path : {model, catalogue}) {
            const auto& save = saves[path == model ? 0 : 1];
            if (!save())
                return;
            const QByteArray before = readAll(path);
            const qint64 pages = before.size() / 4096;
            // Room for nothing, for some records, for all but the last bytes.
            for (qint64 room : {qint64(0), qint64(8192), (pages - 1) * 4096}) {
                boxes.boxes.clear();
                doc.setTitle(QStringLiteral("Autre %1").arg(room));
                doc.NeedUpdate(true);
                cat.setTitle(QStringLiteral("Autre %1").arg(room));
                if (!leaveRoom(dir.path(), room))
                    return;
                const bool saved = save();
                QFile::remove(dir.filePath(QStringLiteral("plein")));
                report << path + QLatin1Char(' ') + QString::number(room) << QString::number(saved)
                       << QString::number(readAll(path) == before) << QString::number(tempFilesIn(dir.path()).size())
                       << QString::number(boxes.boxes.size())
                       << (boxes.boxes.isEmpty() ? QString() : boxes.boxes[0].prompt);
            }
        }
        const QByteArray bytes = report.join(QStringLiteral("\n====\n")).toUtf8();
        [[maybe_unused]] ssize_t w = write(fd, bytes.constData(), size_t(bytes.size()));
    });
    if (!out)
        GTEST_SKIP() << "no private file system can be mounted here";
    const QStringList r = QString::fromUtf8(*out).split(QStringLiteral("\n====\n"));
    ASSERT_EQ(r.size(), 2 * 3 * 6) << out->constData();
    for (qsizetype i = 0; i + 5 < r.size(); i += 6) {
        SCOPED_TRACE(qPrintable(r[i]));
        EXPECT_EQ(r[i + 1], QStringLiteral("0")) << "enregistré";
        EXPECT_EQ(r[i + 2], QStringLiteral("1")) << "fichier changé";
        EXPECT_EQ(r[i + 3], QStringLiteral("0")) << "fichiers temporaires";
        EXPECT_EQ(r[i + 4], QStringLiteral("1")) << "messages";
        expectDiskFull(r[i + 5], r[i].section(QLatin1Char(' '), 0, 0));
    }
}

// A process killed at any step of a save leaves the file whole, old or new,
// and a whole backup; the next save removes what the killed one left.
TEST(SaveFaults, KillAtAnyStepLeavesAWholeFile)
{
    QTemporaryDir a;
    std::unique_ptr<QTemporaryDir> b;
    for (const QString& folder : saveFolders(a, b)) {
        for (const char* stop : {"temporaire ecrit", "sauvegarde liee", "fichier renomme", "fichier remplace"}) {
            Saved s;
            testsupport::MsgBoxRecorder boxes;
            prepare(s, folder);
            QByteArray after;
            {
                // What the save writes when nothing stops it.
                QTemporaryDir other;
                ClaDoc copy;
                buildDoc(copy);
                copy.setTitle(QStringLiteral("Seconde"));
                copy.FilePath = other.filePath(QStringLiteral("Facture.dbn"));
                ASSERT_TRUE(docfile::saveDocument(copy, s.stores.storeOf()));
                after = readAll(copy.FilePath);
            }
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                filefault::setStepHook([stop](const char* step) {
                    if (qstrcmp(step, stop) == 0)
                        _exit(0);
                });
                docfile::saveDocument(s.doc, s.stores.storeOf());
                _exit(1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << stop;
            const QByteArray file = readAll(s.doc.FilePath);
            EXPECT_TRUE(file == s.before || file == after) << stop;
            const QByteArray bak = readAll(folder + QStringLiteral("/Facture.bak"));
            EXPECT_TRUE(bak == s.bak || bak == s.before) << stop;
            // The killed save's leftovers are hidden, and removed by the saves
            // that follow once they are old (a young one may be a save under
            // way on another machine; a second name of a file that still has
            // its own goes once that file is replaced).
            for (const QString& name : tempFilesIn(folder))
                EXPECT_TRUE(safesave::isTempName(name)) << qPrintable(name);
            EXPECT_TRUE(docfile::saveDocument(s.doc, s.stores.storeOf()));
            for (int again = 0; again < 3 && !tempFilesIn(folder).isEmpty(); ++again) {
                for (const QString& name : tempFilesIn(folder))
                    age(folder + QLatin1Char('/') + name, 3600);
                EXPECT_TRUE(docfile::saveDocument(s.doc, s.stores.storeOf()));
            }
            EXPECT_TRUE(tempFilesIn(folder).isEmpty()) << stop;
            QFile::remove(s.doc.FilePath);
            QFile::remove(folder + QStringLiteral("/Facture.bak"));
        }
    }
}

// Saving to a path that is a folder is refused; the folder stays as it is.
TEST(SaveFaults, PathThatIsAFolderIsRefused)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    const QString path = dir.filePath(QStringLiteral("Facture.dbn"));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/dedans")));
    ClaDoc doc;
    buildDoc(doc);
    doc.FilePath = path;
    EXPECT_FALSE(docfile::saveDocument(doc, TextStores().storeOf()));
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/dedans")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Facture.bak"))));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("[75] "))) << qPrintable(boxes.boxes[0].prompt);

    ClaCat cat;
    cat.FilePath = path;
    cat.FileName = QStringLiteral("Facture");
    EXPECT_EQ(cat.Save(), 0);
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/dedans")).isDir());
    EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty());
}

// A catalogue saved into a folder that does not exist reports error 76.
TEST(SaveFaults, CatalogueIntoAMissingFolderReportsPathNotFound)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaCat cat;
    cat.FilePath = dir.filePath(QStringLiteral("absent/Ventes.cbn"));
    cat.FileName = QStringLiteral("Ventes");
    EXPECT_EQ(cat.Save(), 0);
    EXPECT_EQ(cat.FileError, 76);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt,
              QStringLiteral("Impossible de sauvegarder ") + cat.FilePath
                  + QStringLiteral("\r\n[76] Chemin d'accès introuvable"));
}

// A model and a catalogue of one name in one folder keep their own backups.
TEST(SaveFaults, ModelAndCatalogueOfOneNameKeepTheirBackups)
{
    HookGuard guard;
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    Saved s;
    prepare(s, dir.path());
    ClaCat cat;
    cat.FilePath = dir.filePath(QStringLiteral("Facture.cbn"));
    cat.setTitle(QStringLiteral("un"));
    ASSERT_GT(cat.Save(), 0);
    const QByteArray first = readAll(cat.FilePath);
    cat.setTitle(QStringLiteral("deux"));
    ASSERT_GT(cat.Save(), 0);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Facture.cbn.bak"))), first);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Facture.bak"))), s.bak);

    // A full disk leaves the catalogue and its backup alone too.
    const QByteArray second = readAll(cat.FilePath);
    filefault::setWriteHook([](const QString& path, qint64, qint64) { return !path.endsWith(QLatin1String(".tmp")); });
    cat.setTitle(QStringLiteral("trois"));
    EXPECT_EQ(cat.Save(), 0);
    EXPECT_EQ(readAll(cat.FilePath), second);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("Facture.cbn.bak"))), first);
    EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty());
}

// Every text item holding a double quote reads back exactly, and the file
// stays readable after it.
TEST(SaveFaults, DoubleQuotesInEveryTextItemReadBack)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    const QString q = QStringLiteral("a\"b,c\"\"d''e");
    ClaDoc doc;
    buildDoc(doc);
    doc.setCatalogue(q);
    doc.setZoomCode(QStringLiteral("7\"5"));
    doc.setPageFormat(q);
    ClaCadre* c1 = doc.Cadres().Item(1);
    c1->setTitle(q);
    c1->Champs.Item(1)->setCodage(q);
    c1->Conds.Item(1)->setExp1(q);
    c1->Exprs.Item(1)->setParamExpr(QStringLiteral("%1 & \"x\""));
    doc.Cadres().Item(3)->setRowGroup(q);
    doc.FilePath = dir.filePath(QStringLiteral("Facture.dbn"));
    TextStores stores;
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));

    ClaDoc back;
    back.FilePath = doc.FilePath;
    ASSERT_GT(back.Load(), 0) << (boxes.boxes.isEmpty() ? "" : qPrintable(boxes.boxes[0].prompt));
    EXPECT_EQ(back.Catalogue(), q);
    EXPECT_EQ(back.ZoomCode(), QStringLiteral("7\"5"));
    EXPECT_EQ(back.PageFormat(), q);
    EXPECT_EQ(back.Cadres().Item(1)->Title(), q);
    EXPECT_EQ(back.Cadres().Item(1)->Champs.Item(1)->Codage(), q);
    EXPECT_EQ(back.Cadres().Item(1)->Conds.Item(1)->Exp1(), q);
    EXPECT_EQ(back.Cadres().Item(1)->Exprs.Item(1)->ParamExpr(), QStringLiteral("%1 & \"x\""));
    EXPECT_EQ(back.Cadres().Item(2)->RowGroup(), q);
    EXPECT_EQ(back.Cadres().Item(2)->Champs.Count(), 1);

    // A catalogue likewise, its escaped texts included.
    ClaCat cat;
    cat.FilePath = dir.filePath(QStringLiteral("Ventes.cbn"));
    cat.setTitle(q);
    ClaVariable* v = cat.Variables().Add(QString(), QStringLiteral("Client"), true, false);
    ASSERT_TRUE(v);
    v->setFormatStr(q);
    v->setCodage(q);
    v->setLabel(QStringLiteral("Nom \"complet\""));
    ASSERT_GT(cat.Save(), 0);
    ClaCat catBack;
    catBack.FilePath = cat.FilePath;
    ASSERT_GT(catBack.Load(), 0);
    EXPECT_EQ(catBack.Title(), QStringLiteral("a\"b,c\"\"d\"e")); // an escaped text: two apostrophes are a quote
    ClaVariable* w = catBack.Variables().Item(QStringLiteral("Client"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Label(), QStringLiteral("Nom \"complet\""));
    EXPECT_EQ(w->FormatStr(), QStringLiteral("a\"b,c\"\"d\"e"));
    EXPECT_EQ(w->Codage(), QStringLiteral("a\"b,c\"\"d\"e"));
}

// Files written before keep reading as they did: two apostrophes in a frame
// title stay two apostrophes, a quoted item ends at its quote.
TEST(SaveFaults, OlderFilesReadAsBefore)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    const QString path = dir.filePath(QStringLiteral("Ancien.dbn"));
    writeAll(path, "[Document Brivalin]\r\n\"Version\",9\r\n"
                   "\"Doc\",\"T''x\",\"Ventes\",0,\"100\",1,1,\"0000\"\r\n"
                   "\"Format\",\"A4\",11906,16837,11906,16837,1,1,0,0,0,0,0,0,0,0\r\n"
                   "\"Page\",\"P\",\"\",0,0,0,1,0,\"000000\"\r\n"
                   "\"Cadre\",\"Cadre 1\",\"Bloc ''A''\",1,0,0,0,\"\",0,0,0,100,100,1000,1000,16777215,16777215,0,0,"
                   "\"00000000000\",0,0\r\n");
    ClaDoc doc;
    doc.FilePath = path;
    ASSERT_GT(doc.Load(), 0);
    EXPECT_EQ(doc.Title(), QStringLiteral("T\"x"));
    EXPECT_EQ(doc.Cadres().Item(1)->Title(), QStringLiteral("Bloc ''A''"));
}

// Characters the file's code page lacks are written as "?", and the save
// says which items lost characters.
TEST(SaveFaults, LostCharactersAreReported)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    buildDoc(doc);
    doc.setTitle(QStringLiteral("Prix en € → TTC")); // "€" has a byte, the arrow has none
    doc.Cadres().Item(1)->setTitle(QStringLiteral("Ω"));
    doc.FilePath = dir.filePath(QStringLiteral("Facture.dbn"));
    TextStores stores;
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    ASSERT_EQ(boxes.boxes.size(), 1);
    const QString& text = boxes.boxes[0].prompt;
    EXPECT_TRUE(text.contains(QStringLiteral("Enregistrement 3 (Doc), élément 2"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("(Cadre), élément 3"))) << qPrintable(text);
    ClaDoc back;
    back.FilePath = doc.FilePath;
    ASSERT_GT(back.Load(), 0);
    EXPECT_EQ(back.Title(), QStringLiteral("Prix en € ? TTC"));

    // Nothing is said when nothing is lost.
    boxes.boxes.clear();
    doc.setTitle(QStringLiteral("Prix en €"));
    doc.Cadres().Item(1)->setTitle(QStringLiteral("Adresse"));
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A model reached through a symbolic link is saved into the file the link
// points to; the link stays a link.
TEST(SaveFaults, SaveThroughALinkKeepsTheLink)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    buildDoc(doc);
    const QString real = dir.filePath(QStringLiteral("reel.dbn"));
    const QString link = dir.filePath(QStringLiteral("Facture.dbn"));
    doc.FilePath = real;
    ASSERT_TRUE(docfile::saveDocument(doc, TextStores().storeOf()));
    if (::symlink(QFile::encodeName(real).constData(), QFile::encodeName(link).constData()) != 0
        && (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS))
        GTEST_SKIP() << "ce dossier n'a pas de liens symboliques (exFAT)";
    ASSERT_TRUE(QFileInfo(link).isSymLink());
    doc.FilePath = link;
    doc.setTitle(QStringLiteral("Par le lien"));
    ASSERT_TRUE(docfile::saveDocument(doc, TextStores().storeOf()));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    ClaDoc back;
    back.FilePath = real;
    ASSERT_GT(back.Load(), 0);
    EXPECT_EQ(back.Title(), QStringLiteral("Par le lien"));
    EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty());
}

namespace {

// The two files saved through a temporary file: a model and a catalogue, each
// saved with a title that the file then holds.
struct Saver {
    const char* kind;
    const char* name;    // file name
    const char* bakName; // its backup's name
    bool (*save)(const QString& path, const QString& title);
};

bool saveModel(const QString& path, const QString& title)
{
    ClaDoc doc;
    buildDoc(doc);
    doc.setTitle(title);
    doc.FilePath = path;
    doc.NeedUpdate(true);
    const bool ok = docfile::saveDocument(doc, TextStores().storeOf());
    EXPECT_EQ(doc.Modified(), !ok);
    return ok;
}

bool saveCatalogue(const QString& path, const QString& title)
{
    ClaCat cat;
    cat.setTitle(title);
    cat.FilePath = path;
    cat.FileName = QFileInfo(path).completeBaseName();
    return cat.Save() > 0;
}

const Saver kSavers[] = {
    {"modèle", "Facture.dbn", "Facture.bak", saveModel},
    {"catalogue", "Ventes.cbn", "Ventes.cbn.bak", saveCatalogue},
};

bool holds(const QString& path, const char* title)
{
    return readAll(path).contains(title);
}

} // namespace

// A save through a chain of links writes the file the chain ends at (which
// may not exist yet); every link stays a link.
TEST(SaveTargets, ChainOfLinksIsFollowedToItsEnd)
{
    for (const Saver& s : kSavers) {
        for (bool endExists : {true, false}) {
            SCOPED_TRACE(std::string(s.kind) + (endExists ? " existant" : " nouveau"));
            QTemporaryDir dir;
            testsupport::MsgBoxRecorder boxes;
            const QString end = dir.filePath(QStringLiteral("sous/reel"));
            const QString middle = dir.filePath(QStringLiteral("milieu"));
            const QString path = dir.filePath(QString::fromUtf8(s.name));
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("sous"))));
            if (endExists) {
                ASSERT_TRUE(s.save(end, QStringLiteral("Avant")));
            }
            ASSERT_TRUE(QFile::link(QStringLiteral("sous/reel"), middle)); // relative
            ASSERT_TRUE(QFile::link(middle, path));                         // absolute
            ASSERT_TRUE(s.save(path, QStringLiteral("Par la chaine")));
            EXPECT_TRUE(QFileInfo(path).isSymLink());
            EXPECT_TRUE(QFileInfo(middle).isSymLink());
            EXPECT_TRUE(holds(end, "Par la chaine"));
            EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty());
            EXPECT_TRUE(tempFilesIn(dir.filePath(QStringLiteral("sous"))).isEmpty());
            EXPECT_TRUE(boxes.boxes.isEmpty());
        }
    }
}

// Links planted at the names that a save's temporary file could take are
// never followed: the temporary file is created afresh under a name nobody can
// guess, and the save writes only its own file.
TEST(SaveTargets, TemporaryFileIsCreatedExclusively)
{
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.kind);
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        const QString path = dir.filePath(QString::fromUtf8(s.name));
        const QString victim = dir.filePath(QStringLiteral("victime"));
        // The names of a temporary file made from the time and the process.
        const QDateTime now = QDateTime::currentDateTime();
        for (int sec = -1; sec <= 5; ++sec)
            QFile::link(victim, dir.filePath(QLatin1Char('.') + QString::fromUtf8(s.name) + QLatin1Char('.')
                                             + now.addSecs(sec).toString(QStringLiteral("yyyyMMddHHmmss"))
                                             + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid())
                                             + QStringLiteral(".tmp")));
        ASSERT_TRUE(s.save(path, QStringLiteral("Premier")));
        ASSERT_TRUE(s.save(path, QStringLiteral("Second")));
        EXPECT_FALSE(QFileInfo::exists(victim));
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_TRUE(holds(path, "Second"));
        EXPECT_FALSE(QFileInfo(dir.filePath(QString::fromUtf8(s.bakName))).isSymLink());
    }
    // Two temporary files of one target never share a name.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Facture.dbn"));
    const safesave::TempFile ta(target);
    const safesave::TempFile tb(target);
    const QString a = ta.path(), b = tb.path();
    EXPECT_NE(a, b);
    for (const QString& t : {a, b}) {
        EXPECT_TRUE(safesave::isTempName(QFileInfo(t).fileName())) << qPrintable(t);
        EXPECT_TRUE(QFileInfo(t).isFile() && !QFileInfo(t).isSymLink()) << qPrintable(t);
    }
}

// A read-only file is not saved over: error 75, and the file, its
// permissions and its (absent) backup stay as they were.
TEST(SaveTargets, ReadOnlyFileIsRefused)
{
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.kind);
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        const QString path = dir.filePath(QString::fromUtf8(s.name));
        ASSERT_TRUE(s.save(path, QStringLiteral("Original")));
        const QByteArray before = readAll(path);
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        ASSERT_TRUE(QFile::setPermissions(path, readOnly));
        EXPECT_FALSE(s.save(path, QStringLiteral("Modifie")));
        EXPECT_TRUE(readAll(path) == before);
        EXPECT_FALSE(QFile::permissions(path)
                     & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString::fromUtf8(s.bakName))));
        EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty());
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("[75] Erreur d'accès au chemin/fichier")))
            << qPrintable(boxes.boxes[0].prompt);
        QFile::setPermissions(path, readOnly | QFileDevice::WriteOwner);
    }
}

// A file its user may write but not read (mode 0200) is saved over: the
// checks of what the file system kept look at it without reading it, and
// never take it for a full disk. The new file keeps the mode, the previous
// one is the backup. Under root, run again as an ordinary user, whom
// permissions bind.
TEST(SaveTargets, AFileThatMayBeWrittenButNotReadIsSavedOver)
{
    if (testsupport::ranAsOrdinaryUser())
        return;
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.kind);
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        const QString path = dir.filePath(QString::fromUtf8(s.name));
        const QString bak = dir.filePath(QString::fromUtf8(s.bakName));
        ASSERT_TRUE(s.save(path, QStringLiteral("Original")));
        const QByteArray before = readAll(path);
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
        EXPECT_TRUE(s.save(path, QStringLiteral("Modifie")));
        for (const auto& box : boxes.boxes)
            EXPECT_FALSE(box.prompt.contains(QStringLiteral("Disque plein"))) << qPrintable(box.prompt);
        EXPECT_TRUE(boxes.boxes.isEmpty());
        EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                  QFileDevice::WriteOwner);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::setPermissions(bak, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_TRUE(holds(path, "Modifie"));
        EXPECT_EQ(readAll(bak), before);
        EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty());
    }
}

// A save refused before it wrote anything names, at the end of its message,
// the step it could not take: the file replaced (read-only), the temporary
// file written (a read-only folder), the backup kept (a folder at its name),
// the copy of an older version kept (a read-only folder). Under root, run
// again as an ordinary user, whom permissions bind.
TEST(SaveTargets, ARefusedSaveNamesTheStepItCouldNotTake)
{
    if (!testsupport::inOrdinaryRun() && ::geteuid() == 0) {
        testsupport::OrdinaryUser utilisateur;
        if (!utilisateur.available())
            GTEST_SKIP() << utilisateur.why().toStdString();
        EXPECT_TRUE(utilisateur.runCurrentTest()) << utilisateur.output().toStdString();
        return;
    }
    enum Refus { FichierLecture, DossierLecture, SauvegardeDossier };
    struct Case {
        const char* what;
        bool older;          // a file of format version 8
        Refus refus;
        const char* step;
    };
    const auto lectureSeule = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
    for (const Case& c : {Case{"a read-only file", false, FichierLecture, "Copie temporaire->réel"},
                          Case{"a read-only older file", true, FichierLecture, "Copie temporaire->réel"},
                          Case{"a read-only folder", false, DossierLecture, "Ecriture fichier temporaire"},
                          Case{"a folder at the backup's name", false, SauvegardeDossier, "Sauvegarde fichier .bak"},
                          Case{"an older file in a read-only folder", true, DossierLecture,
                               "Sauvegarde changement de version"}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString dir = root.filePath(QStringLiteral("modeles"));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/Facture.dbn");
        ClaDoc doc;
        doc.FilePath = path;
        doc.FileName = QStringLiteral("Facture");
        if (c.older) {
            writeAll(path, readAll(QStringLiteral(BRIVALIN_FIXTURES "/docfile/version8.dbn")));
            testsupport::MsgBoxRecorder lecture;
            ASSERT_GT(doc.Load(), 0);
        } else {
            buildDoc(doc);
            testsupport::MsgBoxRecorder premiere;
            ASSERT_GT(doc.Save(), 0);
        }
        switch (c.refus) {
        case FichierLecture: ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner)); break;
        case DossierLecture: ASSERT_TRUE(QFile::setPermissions(dir, lectureSeule)); break;
        case SauvegardeDossier: ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/Facture.bak/dedans"))); break;
        }
        testsupport::MsgBoxRecorder boxes;
        doc.NeedUpdate(true);
        EXPECT_EQ(doc.Save(), 0);
        QFile::setPermissions(dir, lectureSeule | QFileDevice::WriteOwner);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(QStringLiteral("Impossible de sauvegarder ") + path))
            << qPrintable(boxes.boxes[0].prompt);
        EXPECT_TRUE(boxes.boxes[0].prompt.endsWith(QStringLiteral("\r\n") + QString::fromUtf8(c.step)))
            << qPrintable(boxes.boxes[0].prompt);
        EXPECT_TRUE(doc.Modified());
    }
}

// A backup name that the previous version cannot take (a folder there before
// the save, or one that appears during it) fails the save with error 75
// naming the backup; the file keeps its previous version, nothing is lost.
TEST(SaveTargets, BackupThatCannotBeKeptIsReported)
{
    HookGuard guard;
    for (const Saver& s : kSavers) {
        for (bool during : {false, true}) {
            SCOPED_TRACE(std::string(s.kind) + (during ? " pendant" : " avant"));
            QTemporaryDir dir;
            testsupport::MsgBoxRecorder boxes;
            const QString path = dir.filePath(QString::fromUtf8(s.name));
            const QString bak = dir.filePath(QString::fromUtf8(s.bakName));
            ASSERT_TRUE(s.save(path, QStringLiteral("Precedent")));
            const QByteArray before = readAll(path);
            if (during) {
                filefault::setStepHook([&bak](const char* step) {
                    if (qstrcmp(step, "fichier remplace") == 0)
                        QDir().mkpath(bak + QStringLiteral("/dedans"));
                });
            } else {
                ASSERT_TRUE(QDir().mkpath(bak + QStringLiteral("/dedans")));
            }
            EXPECT_FALSE(s.save(path, QStringLiteral("Nouveau")));
            filefault::setStepHook({});
            EXPECT_TRUE(readAll(path) == before);
            EXPECT_TRUE(QFileInfo(bak + QStringLiteral("/dedans")).isDir());
            EXPECT_TRUE(tempFilesIn(dir.path()).isEmpty());
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("[75] Erreur d'accès au chemin/fichier : ") + bak))
                << qPrintable(boxes.boxes[0].prompt);
        }
    }
}

// A link at the backup's name is replaced by the backup, never followed: the
// file it points to keeps its content.
TEST(SaveTargets, LinkAtTheBackupNameIsReplaced)
{
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.kind);
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        const QString path = dir.filePath(QString::fromUtf8(s.name));
        const QString bak = dir.filePath(QString::fromUtf8(s.bakName));
        const QString other = dir.filePath(QStringLiteral("autre"));
        writeAll(other, "autre");
        ASSERT_TRUE(QFile::link(other, bak));
        ASSERT_TRUE(s.save(path, QStringLiteral("Premier")));
        ASSERT_TRUE(s.save(path, QStringLiteral("Second")));
        EXPECT_EQ(readAll(other), QByteArray("autre"));
        EXPECT_FALSE(QFileInfo(bak).isSymLink());
        EXPECT_TRUE(holds(bak, "Premier"));
    }
}

namespace {

// A child process that runs until the end of the test.
struct LiveChild {
    pid_t pid = ::fork();
    LiveChild()
    {
        if (pid == 0) {
            ::pause();
            _exit(0);
        }
    }
    ~LiveChild()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

// A save removes what saves stopped midway left in its folder, whichever
// document they were writing, once no lock is held on it (whatever process
// number its name gives) and it is ten minutes old. A save that may be under
// way (its file is young, or locked), links, second names of other files, folders, names of other
// kinds of file (a user's own hidden files that look alike) and every other
// name stay.
TEST(SaveTargets, LeftOversOfStoppedSavesInTheFolderAreRemoved)
{
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        _exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    LiveChild live;
    ASSERT_GT(live.pid, 0);
    const QString d = QString::number(dead), l = QString::number(live.pid),
                  own = QString::number(QCoreApplication::applicationPid());

    enum Kind { File, Link, Folder, HardLink, Locked };
    struct Case {
        QString name; // "%doc" and "%bak" stand for the saved file's and its backup's names
        int age;      // seconds since it was last written
        Kind kind;
        bool removed;
    };
    const int old = 3600, young = 5;
    const Case cases[] = {
        {".Autre.dbn." + d + ".abcdEFGH12.tmp", old, File, true},
        {".Autre.dbn.20260101120000." + d + ".tmp", old, File, true},  // named by earlier versions
        {".Autre.dbn.ext.dbn." + d + ".a1b2c3d4e5.tmp", old, File, true},
        {".%doc." + d + ".abcdEFGH12.tmp", old, File, true},
        {".%bak." + d + ".abcdEFGH12.tmp", old, File, true},
        // A file written under a hidden name before it takes its own, and
        // the temporary file of its save.
        {"..copie.ebn." + d + ".abcdEFGH12.tmp." + d + ".a1b2c3d4e5.tmp", old, File, true},
        {"..notes.txt." + d + ".abcdEFGH12.tmp." + d + ".a1b2c3d4e5.tmp", old, File, false},
        {".%doc." + d + ".youngYOUNG.tmp", young, File, false},         // on another machine, maybe
        {".%bak." + d + ".youngYOUNG.tmp", young, File, false},
        {".Autre.dbn." + d + ".lockedLOCK.tmp", old, Locked, false},
        {".Autre.dbn." + d + ".hardLINK12.tmp", old, HardLink, false},   // a second name of "victime"
        {".Autre.dbn.99999999.abcdEFGH12.tmp", old, File, false},       // no system has that process
        {".notes.99999999.backup2024.tmp", old, File, false},           // a user's own files
        {".photo.jpg.20240101120000.99999999.tmp", old, File, false},
        {".photo.jpg." + d + ".abcdEFGH12.tmp", old, File, false},
        {".notes.txt.20240101120000." + d + ".tmp", old, File, false},
        {".Autre.dbn." + d + ".youngYOUNG.tmp", young, File, false},
        // A number that runs here, this process's own too, but no lock: the
        // save that made it ran in another process namespace (a container)
        // and is gone; a save under way holds its lock (above).
        {".Autre.dbn." + l + ".abcdEFGH12.tmp", old, File, true},
        {".%doc." + l + ".abcdEFGH12.tmp", old, File, true},
        {".Autre.dbn." + own + ".abcdEFGH12.tmp", old, File, true},
        {".Autre.dbn." + d + ".linkLINK12.tmp", old, Link, false},
        {".Autre.dbn." + d + ".dirDIRdir1.tmp", old, Folder, false},
        {"Autre.dbn." + d + ".abcdEFGH12.tmp", old, File, false},      // not hidden
        {".Autre.dbn." + d + ".abcd.tmp", old, File, false},
        {".Autre.dbn." + d + ".abcdEFGH1-.tmp", old, File, false},
        {".Autre.dbn." + d + ".abcdEFGH12.tmp.bak", old, File, false},
        {".Autre.dbn.x" + d + ".abcdEFGH12.tmp", old, File, false},
        {".notes.tmp", old, File, false},
        {"Autre.dbn", old, File, false},
    };
    for (const Saver& s : kSavers) {
        SCOPED_TRACE(s.kind);
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        const QString path = dir.filePath(QString::fromUtf8(s.name));
        const QString victim = dir.filePath(QStringLiteral("victime"));
        writeAll(victim, "victime");
        ASSERT_TRUE(s.save(path, QStringLiteral("Premier")));
        auto named = [&s](QString name) {
            return name.replace(QStringLiteral("%doc"), QString::fromUtf8(s.name))
                .replace(QStringLiteral("%bak"), QString::fromUtf8(s.bakName));
        };
        std::vector<int> locks;
        for (const Case& c : cases) {
            const QString p = dir.filePath(named(c.name));
            if (c.kind == File || c.kind == Locked)
                writeAll(p, "contenu");
            else if (c.kind == HardLink)
                ASSERT_TRUE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(p).constData()) == 0);
            else if (c.kind == Link)
                ASSERT_TRUE(QFile::link(victim, p));
            else
                ASSERT_TRUE(QDir().mkpath(p));
            if (c.kind == Locked) {
                // Held as a save under way holds its temporary file.
                const int fd = ::open(QFile::encodeName(p).constData(), O_RDWR | O_CLOEXEC);
                struct flock lk {};
                lk.l_type = F_WRLCK;
                lk.l_whence = SEEK_SET;
                ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lk), 0);
                locks.push_back(fd);
            }
            ASSERT_TRUE(age(p, c.age)) << qPrintable(p);
        }
        ASSERT_TRUE(s.save(path, QStringLiteral("Second")));
        for (int fd : locks)
            ::close(fd);
        for (const Case& c : cases) {
            const QFileInfo f(dir.filePath(named(c.name)));
            EXPECT_EQ(f.exists() || f.isSymLink(), !c.removed) << qPrintable(f.fileName());
        }
        EXPECT_EQ(readAll(victim), QByteArray("victime"));
        EXPECT_TRUE(holds(path, "Second"));
        EXPECT_TRUE(boxes.boxes.isEmpty());
    }
}
