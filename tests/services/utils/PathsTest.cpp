// Path parts, folder creation, folder scans and local file systems.

#include "platform/AppError.h"
#include "platform/LocalDrives.h"
#include "services/ModComOutils1.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

// fc_Extraire_chemin splits a path into six parts chosen by number: folder with its final slash,
// file name, name without extension, extension in lower case, path without extension, and folder
// without its final slash. Only the last dot of the last part starts an extension, so
// "/a/b.tar.GZ" gives "b.tar" and ".gz". A dot in a folder name ("u.v") or a leading dot
// (".profile") gives no extension, and a final slash is dropped, so "dossier/" is read as a name.
TEST(PathParts, AllSixPartsOfTypicalAndOddPaths)
{
    const struct { const char* path; const char* p[6]; } cases[] = {
        {"/home/u/doc.DBN", {"/home/u/", "doc.DBN", "doc", ".dbn", "/home/u/doc", "/home/u"}},
        {"/x.log", {"/", "x.log", "x", ".log", "/x", "/"}},
        {"/home/u/dossier/", {"/home/u/", "dossier", "dossier", "", "/home/u/dossier", "/home/u"}},
        {"/home/u/.profile", {"/home/u/", ".profile", ".profile", "", "/home/u/.profile", "/home/u"}},
        {"/home/u.v/fichier", {"/home/u.v/", "fichier", "fichier", "", "/home/u.v/fichier", "/home/u.v"}},
        {"/a/b.tar.GZ", {"/a/", "b.tar.GZ", "b.tar", ".gz", "/a/b.tar", "/a"}},
        {"/a/b.", {"/a/", "b.", "b", ".", "/a/b", "/a"}},
        {"doc.txt", {"", "doc.txt", "doc", ".txt", "doc", ""}},
        {"/", {"", "", "", "", "", ""}},
        {"", {"", "", "", "", "", ""}},
    };
    // Every case is checked for all six parts, and a failure names the path and the part.
    for (const auto& c : cases)
        for (int part = 1; part <= 6; ++part)
            EXPECT_EQ(fc_Extraire_chemin(QString::fromUtf8(c.path), int16_t(part)), QString::fromUtf8(c.p[part - 1]))
                << c.path << " part " << part;
    // Part numbers outside 1 to 6 give an empty string, not an error.
    EXPECT_EQ(fc_Extraire_chemin("/a/b.txt", 0), "");
    EXPECT_EQ(fc_Extraire_chemin("/a/b.txt", 7), "");
}

// fc_Changer_extension replaces everything from the last dot of the name, or appends when the name
// has none. ".cfg" counts as a name with no extension, so it becomes ".cfg.bak". The new text is
// taken as it is, spaces and inner dots included.
TEST(PathParts, ChangingTheExtension)
{
    EXPECT_EQ(fc_Changer_extension("/m/doc.dbn", ".bak"), "/m/doc.bak");
    EXPECT_EQ(fc_Changer_extension("/m/doc", ".bak"), "/m/doc.bak");
    EXPECT_EQ(fc_Changer_extension("/m/.cfg", ".bak"), "/m/.cfg.bak");
    EXPECT_EQ(fc_Changer_extension("/m/doc.dbn", " avant maj v1.8.bak"), "/m/doc avant maj v1.8.bak");
}

// The last part is taken as a file name: every folder above it is created, but never the file
// itself. A second call finds all the folders there and must neither fail nor throw.
TEST(CreatingFolders, EveryMissingFolderOfAFilePath)
{
    QTemporaryDir tmp(testsupport::tempRoot() + "/mk-XXXXXX");
    fc_Creer_dossiers(tmp.path() + "/a/b/c/x.log");
    EXPECT_TRUE(QFileInfo(tmp.path() + "/a/b/c").isDir());
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/a/b/c/x.log"));
    fc_Creer_dossiers(tmp.path() + "/a/b/c/x.log");   // all there: nothing to do

    // A plain file named "f" stands where a folder is needed, so the folders cannot be created and
    // the call must throw AppError 75.
    QFile blocker(tmp.path() + "/f");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        fc_Creer_dossiers(tmp.path() + "/f/g/x.log");
        ADD_FAILURE() << "a file in the way must fail";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 75);
    }
}

namespace {

// root/ a.DBN B.dbn c.txt Sub0/f.dbn sub1/a.dbn sub1/d.dbn sub1/deep/e.dbn
class FolderScan : public ::testing::Test
{
protected:
    // The tree mixes ".DBN" and ".dbn", "Sub0" and "sub1", a non-matching "c.txt" and a file two
    // levels down. This lets case-insensitive matching, ordering and depth limits all show. The
    // QTemporaryDir member is made fresh for each test.
    void SetUp() override
    {
        root = tmp.path() + "/modeles";
        for (const char* f : {"a.DBN", "B.dbn", "c.txt", "Sub0/f.dbn", "sub1/a.dbn", "sub1/d.dbn", "sub1/deep/e.dbn"})
            touch(root + "/" + f);
    }
    // The parent folders are made first, then an empty file. An ASSERT failure here leaves only
    // this helper, not the test.
    void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The list is seeded with a "restant" entry that no expectation contains, which shows the scan
    // empties the list before filling it.
    QStringList scan(const QString& folder, const QString& ext, int depth, int mode)
    {
        CollFichiers list;
        list.Add("restant", "restant");
        EXPECT_TRUE(fc_RechercherCollFichiers(list, folder, ext, int16_t(depth), int16_t(mode)));
        return list.Items();
    }
    QTemporaryDir tmp{testsupport::tempRoot() + "/scan-XXXXXX"};
    QString root;
};

} // namespace

// Depth 0 means no limit; depth 1 keeps to the top folder. Mode 0 gives names without extension,
// mode 6 gives names with it, and mode 1 gives bare file names. Mode 5 gives sub-folders only, and
// mode 7 gives folders (with a final slash) and names without extension. Sub-folders and their
// contents come before the top folder's files, and "deep/" comes before "a" and "d" inside sub1.
// In modes 1, 3 and 4 the top "a.DBN" is missing once "sub1/a.dbn" has been listed.
TEST_F(FolderScan, ModesDepthsAndOrder)
{
    using L = QStringList;
    const struct { const char* ext; int depth, mode; L expected; } cases[] = {
        {".dbn", 1, 0, L{"a", "B"}},
        {"", 1, 0, L{"a.DBN", "B.dbn", "c.txt"}},
        {".dbn", 0, 7, L{"Sub0/", "Sub0/f", "sub1/", "sub1/deep/", "sub1/deep/e", "sub1/a", "sub1/d", "a", "B"}},
        {".dbn", 0, 1, L{"f.dbn", "e.dbn", "a.dbn", "d.dbn", "B.dbn"}},
        {".dbn", 2, 3, L{"Sub0/f.dbn", "sub1/a.dbn", "sub1/d.dbn", "B.dbn"}},
        {".dbn", 2, 4, L{"Sub0/f", "sub1/a", "sub1/d", "B"}},
        {".dbn", 1, 5, L{"Sub0/", "sub1/"}},
        {".dbn", 0, 5, L{"Sub0/", "sub1/", "sub1/deep/"}},
        {".dbn", 1, 6, L{"a.DBN", "B.dbn"}},
        {".dbn", 0, 6, L{"Sub0/", "Sub0/f.dbn", "sub1/", "sub1/deep/", "sub1/deep/e.dbn", "sub1/a.dbn",
                         "sub1/d.dbn", "a.DBN", "B.dbn"}},
        {".DBN", 1, 0, L{"a", "B"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan(root, c.ext, c.depth, c.mode), c.expected) << c.ext << " depth " << c.depth << " mode " << c.mode;

    // Mode 2 gives full paths. The folder's trailing slash is not doubled in them.
    const QStringList full = scan(root + "/", ".dbn", 1, 2);
    EXPECT_EQ(full, (L{root + "/a.DBN", root + "/B.dbn"}));
}

// Mode 100 puts the modification time before each top-folder name, without seconds: 08:30:12 shows
// as "[2020-05-17 08:30]".
TEST_F(FolderScan, DatePrefixOnlyOnTheFolderAskedFor)
{
    QFile f(root + "/a.DBN");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 5, 17), QTime(8, 30, 12)), QFileDevice::FileModificationTime));
    f.close();
    const QStringList dated = scan(root, ".dbn", 1, 100);
    ASSERT_EQ(dated.size(), 2);
    EXPECT_EQ(dated[0], "[2020-05-17 08:30]a");
    // B's time is whatever the file got when it was made, so only the shape is checked: an
    // 18-character bracket plus "B" makes 19.
    EXPECT_TRUE(dated[1].startsWith("[") && dated[1].endsWith("]B") && dated[1].size() == 19) << dated[1].toStdString();
    // Sub-folders' files never carry it.
    for (const QString& s : scan(root, ".dbn", 2, 100)) {
        // Entries holding a slash come from sub-folders.
        if (s.contains('/')) {
            EXPECT_FALSE(s.startsWith('[')) << s.toStdString();
        }
    }
}

// A missing folder makes the scan return false and leave the list empty, seeded entry included. It
// shows one box whose title names the function and the folder without its final slash.
TEST_F(FolderScan, MissingFolderShowsTheBoxAndEmptiesTheList)
{
    testsupport::MsgBoxRecorder boxes;
    CollFichiers list;
    list.Add("restant", "restant");
    EXPECT_FALSE(fc_RechercherCollFichiers(list, root + "/absent/", ".dbn", 1, 0));
    EXPECT_EQ(list.Count(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, "Fonction : fc_RechercherCollFichiers (" + root + "/absent)");
}

// The link points back at root. The 10 entries are the nine of the mode-7 tree plus "sub1/boucle/"
// itself, with nothing listed beneath it.
TEST_F(FolderScan, ALinkBackUpTheTreeIsListedButNotFollowed)
{
    ASSERT_TRUE(QFile::link(root, root + "/sub1/boucle"));
    const QStringList got = scan(root, ".dbn", 0, 7);
    EXPECT_TRUE(got.contains("sub1/boucle/"));
    EXPECT_FALSE(got.contains("sub1/boucle/a"));
    EXPECT_EQ(got.size(), 10);
}

TEST_F(FolderScan, UnreadableSubFolderIsReportedAndTheScanGoesOn)
{
    // permissions do not bind root: run as an ordinary user
    if (testsupport::ranAsOrdinaryUser())
        return;
    // With no permission bits left, Sub0 can no longer be read.
    QFile::setPermissions(root + "/Sub0", QFileDevice::Permissions());
    testsupport::MsgBoxRecorder boxes;
    const QStringList got = scan(root, ".dbn", 0, 7);
    // Owner rights are restored before any ASSERT can leave the test, so the temporary folder can
    // still be removed.
    QFile::setPermissions(root + "/Sub0", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The unreadable folder gives one box, and the files of sub1 and the top folder are still
    // listed after it.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.startsWith("Erreur scan dossier " + root + "/Sub0: "));
    EXPECT_EQ(boxes.boxes[0].title, "Brivalin");
    EXPECT_TRUE(got.contains("sub1/deep/e"));
    EXPECT_TRUE(got.contains("B"));
}

TEST(LocalFileSystems, NetworkTypesAreNotLocal)
{
    const struct { const char* type; bool network; } cases[] = {
        {"nfs", true}, {"nfs4", true}, {"cifs", true}, {"smb3", true}, {"smbfs", true}, {"sshfs", true},
        {"fuse.sshfs", true}, {"9p", true}, {"fuse", true}, {"fuseblk", false}, {"ext4", false},
        {"xfs", false}, {"btrfs", false}, {"overlay", false}, {"tmpfs", false}, {"vfat", false},
    };
    // nfs, cifs, smb, sshfs, 9p and plain "fuse" count as network types; "fuseblk" and disk or
    // memory types do not.
    for (const auto& c : cases) EXPECT_EQ(localdrives::isNetworkType(c.type), c.network) << c.type;
}

TEST(LocalFileSystems, ListAndTest)
{
    QStringList drives{"stale"};
    // The call replaces the list's contents, so "stale" goes and at least one mount point is
    // found.
    fc_RechercherLecteurs(drives);
    ASSERT_FALSE(drives.isEmpty());
    EXPECT_FALSE(drives.contains("stale"));

    const QString here = testsupport::tempRoot();
    const QString mount = localdrives::mountPointOf(here);
    ASSERT_FALSE(mount.isEmpty());
    // A path not created yet lies on its nearest existing folder's file system.
    EXPECT_EQ(localdrives::mountPointOf(here + "/pas/encore/cree.dbn"), mount);

    // The test is true only when the path's mount point is in the list. A "//serveur/partage" path
    // is never local, even against "/" or an empty entry.
    EXPECT_TRUE(fc_TestLecteurLocal(QStringList{mount}, here + "/x.dbn"));
    EXPECT_FALSE(fc_TestLecteurLocal(QStringList{"/nulle/part"}, here + "/x.dbn"));
    EXPECT_FALSE(fc_TestLecteurLocal(QStringList{QString()}, "//serveur/partage/x.dbn"));
    EXPECT_FALSE(fc_TestLecteurLocal(QStringList{"/"}, "//serveur/partage/x.dbn"));
    // For the temporary folder itself, the answer follows exactly whether its mount point was
    // among the drives found.
    EXPECT_EQ(fc_TestLecteurLocal(drives, here), drives.contains(mount));
}
