// The container: markers and blocks, temporary file, backups, failures and
// bad input.

#include "DocFileSupport.h"

#include "tests/common/TestSupport.h"
#include "document/ModFichier.h"
#include "platform/AppError.h"
#include "platform/AppFolders.h"
#include "platform/LocalDrives.h"
#include "services/global.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace filetest;

namespace {

// Lists only the regular files of the application's temp folder, so a test can compare the list
// before and after a load and see whether a local copy was left behind.
QStringList tempFiles()
{
    return QDir(appfolders::tempFolder()).entryList(QDir::Files);
}

// A document with one sheet and n frames, each holding one field.
void smallDoc(ClaDoc& doc, int frames)
{
    doc.FileName = QStringLiteral("Facture");
    // NewPage(false) adds the one sheet the frames go on; each frame is then added on sheet 1 with
    // an empty key and given a single field of index 1 named "Client".
    doc.NewPage(false);
    for (int i = 0; i < frames; ++i)
        doc.Cadres().Add(1, QString())->Champs.Add(int16_t(1), QStringLiteral("Client"));
}

} // namespace

// Each case gives a section name, an index and how many bytes the offset must move. "Cadre" index
// 1 skips the 12 bytes of "[TX Cadre]\r\n", and any later index skips 14, because the \r\n that
// ends the block before it comes first. "TX Cadre" and "Page" leave the offset where it was.
TEST(DocFileMarkers, SkipTable)
{
    const struct { const char* section; int16_t index; int32_t skipped; } cases[] = {
        {"Cadre", 1, 12}, {"Cadre", 2, 14}, {"Cadre", 9, 14}, {"TX Cadre", 1, 0}, {"Page", 2, 0},
    };
    for (const auto& c : cases) {
        // The offset starts at 100 rather than 0, so the check shows the skip is added to the
        // offset it is given.
        int32_t off = 100;
        fa_Fic_Sauter_Marqueur_Section(off, QString::fromLatin1(c.section), c.index);
        EXPECT_EQ(off, 100 + c.skipped) << c.section << " " << c.index;
    }
}

// The function appends to the file and returns its new length. From "abc" (3 bytes), flags (false,
// true) add the 12-byte marker, giving 15. Flags (true, true) add \r\n before the marker, 14
// bytes, giving 29. Flags (true, false) add only the \r\n, giving 31.
TEST(DocFileMarkers, WriteReturnsTheLengthOrReportsFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("m.dbn");
    writeAll(path, "abc");
    EXPECT_EQ(fa_Fic_Ecrire_Marqueur_Section(path, "TX Cadre", false, true), 3 + 12);
    EXPECT_EQ(fa_Fic_Ecrire_Marqueur_Section(path, "TX Cadre", true, true), 3 + 12 + 14);
    EXPECT_EQ(fa_Fic_Ecrire_Marqueur_Section(path, "TX Cadre", true, false), 3 + 12 + 14 + 2);
    EXPECT_EQ(readAll(path), "abc[TX Cadre]\r\n\r\n[TX Cadre]\r\n\r\n");

    // A path under a folder that does not exist cannot be written. The call then returns 0 instead
    // of a length and shows exactly one box naming the path and the section.
    testsupport::MsgBoxRecorder boxes;
    const QString bad = dir.filePath("absent/m.dbn");
    EXPECT_EQ(fa_Fic_Ecrire_Marqueur_Section(bad, "TX Cadre", false, true), 0);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(QStringLiteral("Impossible de sauvegarder ") + bad
                                                 + QStringLiteral(".\r\nErreur ecriture Marqueur Section TX Cadre\r\n")));
}

// With no frames, a save writes only five records, each ended by \r\n: header, version 9,
// document, format and sheet. Load returns the offset where the text part stops, and here that is
// the whole file.
TEST(DocFileLayout, WithoutFramesTheFileEndsWithTheLastRecord)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    smallDoc(doc, 0);
    doc.FilePath = dir.filePath("Facture.dbn");
    TextStores stores;
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    const QByteArray bytes = readAll(doc.FilePath);
    EXPECT_EQ(bytes,
              "[Document Brivalin]\r\n\"Version\",9\r\n\"Doc\",\"\",\"\",0,\"100\",1,0,\"0000\"\r\n"
              "\"Format\",\"\",0,0,0,0,1,1,0,0,0,0,0,0,0,0\r\n"
              "\"Page\",\"\",\"\",0,0,0,1,0,\"000000\"\r\n");
    // A fresh document reads the file back. Load returning bytes.size() shows nothing follows the
    // text records.
    ClaDoc back;
    back.FilePath = doc.FilePath;
    EXPECT_EQ(back.Load(), bytes.size());
}

// With two frames, the text part ends at the offset Load returns. From there each frame's block
// follows its own "[TX Cadre]" marker and is ended by \r\n, in frame order.
TEST(DocFileLayout, BlocksFollowTheirMarkers)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    smallDoc(doc, 2);
    doc.FilePath = dir.filePath("Facture.dbn");
    TextStores stores;
    stores.control(1)->setText("un");
    stores.control(2)->setText("deux");
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    // SaveToMemory gives the exact bytes each control contributes, so the blocks in the file can
    // be compared byte for byte.
    const QByteArray b1 = stores.control(1)->SaveToMemory();
    const QByteArray b2 = stores.control(2)->SaveToMemory();

    ClaDoc back;
    back.FilePath = doc.FilePath;
    const int32_t off = back.Load();
    const QByteArray bytes = readAll(doc.FilePath);
    ASSERT_GT(off, 0);
    // The last text record is the field that smallDoc gave the last frame: key "TxIdx 1", name
    // "Client".
    EXPECT_TRUE(bytes.left(off).endsWith("\"Champ\",\"TxIdx 1\",\"Client\",\"\",\"A\",0,\"\",\"\",16777215,0,0,\"\",\"000\",0,0\r\n"));
    // Worked layout for two frames: "[TX Cadre]\r\n" + block 1 + "\r\n[TX Cadre]\r\n" + block 2 +
    // "\r\n". So the offset Load returns points at the first marker.
    EXPECT_EQ(bytes.mid(off), "[TX Cadre]\r\n" + b1 + "\r\n[TX Cadre]\r\n" + b2 + "\r\n");
}

// A ".dbn" path swaps that extension for ".bak". Any other extension is kept and ".bak" is added,
// so "Facture.bak" backs up to "Facture.bak.bak". The dot in the folder "v.2" is not taken as an
// extension. The version backup drops ".dbn" or ".bak", keeps ".ebn", and adds " avant maj
// v1.8.bak".
TEST(DocFileBackups, BackupNames)
{
    const struct { const char* path; const char* bak; const char* versionBak; } cases[] = {
        {"/d/Facture.dbn", "/d/Facture.bak", "/d/Facture avant maj v1.8.bak"},
        {"/d/Facture.ebn", "/d/Facture.ebn.bak", "/d/Facture.ebn avant maj v1.8.bak"},
        {"/d/Facture.bak", "/d/Facture.bak.bak", "/d/Facture avant maj v1.8.bak"},
        {"/d/v.2/Facture", "/d/v.2/Facture.bak", "/d/v.2/Facture avant maj v1.8.bak"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(docfile::backupPath(c.path), c.bak);
        EXPECT_EQ(docfile::versionBackupPath(c.path), c.versionBak);
    }
}

// The first save of a new file makes no backup. The second save keeps the first file's bytes as
// Facture.bak and clears the modified state.
TEST(DocFileBackups, EachSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    smallDoc(doc, 1);
    doc.FilePath = dir.filePath("Facture.dbn");
    const QString bak = dir.filePath("Facture.bak");
    TextStores stores;
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    EXPECT_FALSE(QFileInfo::exists(bak));
    // The temporary file is written beside the file, under a hidden name.
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(QFileInfo(doc.FilePath).absolutePath())
                                   + "/\\.Facture\\.dbn\\.\\d+\\.[0-9A-Za-z]{10}\\.tmp$")
                    .match(doc.FileTemp)
                    .hasMatch())
        << qPrintable(doc.FileTemp);
    // Once the save has returned, the temporary file named in FileTemp no longer exists.
    EXPECT_FALSE(QFileInfo::exists(doc.FileTemp));
    const QByteArray first = readAll(doc.FilePath);

    // A new title plus NeedUpdate(true) leaves the document modified, so the second save writes
    // new content and the first file becomes the backup.
    doc.setTitle("Seconde");
    doc.NeedUpdate(true);
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    EXPECT_EQ(readAll(bak), first);
    EXPECT_FALSE(doc.Modified());

    // An edition of the same name keeps its own backup.
    ClaDoc ed;
    smallDoc(ed, 1);
    // Edition 4 saved as Facture.ebn backs up to Facture.ebn.bak. Its two saves therefore leave
    // the model's Facture.bak unchanged, and none of the saves shows a box.
    ed.setEdition(4);
    ed.FilePath = dir.filePath("Facture.ebn");
    ASSERT_TRUE(docfile::saveDocument(ed, stores.storeOf()));
    ASSERT_TRUE(docfile::saveDocument(ed, stores.storeOf()));
    EXPECT_EQ(readAll(bak), first);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Facture.ebn.bak")));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

namespace {

// A store whose save fails like a control that cannot write.
struct FailingStore final : docfile::ContentStore {
    // Every save attempt throws AppError 31002 instead of returning a length. loadContent reads
    // nothing and setRetry ignores its flag.
    qint64 saveContent(const QString&, qint64) override
    {
        throw AppError(31002, QStringLiteral("Impossible d'écrire"));
    }
    qint64 loadContent(const QString&, qint64) override { return 0; }
    void setRetry(bool) override {}
};

} // namespace

// Two saves first produce both the file and its backup. A third save whose store for frame 2
// throws must then leave both files byte for byte, remove its temporary file, keep the document
// modified and unlocked, and show exactly one box.
TEST(DocFileBackups, FailedSaveLeavesFileAndBackupAsTheyWere)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    smallDoc(doc, 2);
    doc.FilePath = dir.filePath("Facture.dbn");
    TextStores stores;
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    const QByteArray file = readAll(doc.FilePath);
    const QByteArray bak = readAll(dir.filePath("Facture.bak"));

    doc.NeedUpdate(true);
    FailingStore failing;
    auto storeOf = stores.storeOf();
    // Only frame index 2 gets the failing store; every other index gets the ordinary store from
    // TextStores.
    EXPECT_FALSE(docfile::saveDocument(doc, [&](int i) -> docfile::ContentStore* {
        return i == 2 ? &failing : storeOf(i);
    }));
    EXPECT_EQ(readAll(doc.FilePath), file);
    EXPECT_EQ(readAll(dir.filePath("Facture.bak")), bak);
    EXPECT_FALSE(QFileInfo::exists(doc.FileTemp)); // a failed save removes its temporary file
    EXPECT_TRUE(doc.Modified());
    EXPECT_FALSE(doc.Locked());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, "Fonction : fm_Ecrire_document");
    // The box puts the AppError's own message after a fixed prefix about an OLE component.
    EXPECT_EQ(boxes.boxes[0].prompt, "Erreur de sauvegarde d'un composant OLE: Impossible d'écrire");
}

// When the temporary file cannot be put in place, the file comes back from
// its backup.
TEST(DocFileBackups, FailedReplacementPutsTheFileBack)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    smallDoc(doc, 0);
    doc.FilePath = dir.filePath("Facture.dbn");
    // Save with no argument writes the file and returns a positive value on success; this first
    // save has no earlier file to back up.
    ASSERT_GT(doc.Save(), 0);
    const QByteArray file = readAll(doc.FilePath);
    doc.setTitle("Autre");
    doc.NeedUpdate(true);
    // Save runs the given callback with the temporary file's path. Removing that file makes
    // putting it in place fail, so Save returns 0, the file gets its earlier bytes back and the
    // document stays modified.
    EXPECT_EQ(doc.Save([](const QString& temp, int32_t) { return QFile::remove(temp); }), 0);
    EXPECT_EQ(readAll(doc.FilePath), file);
    EXPECT_TRUE(doc.Modified());
    ASSERT_EQ(boxes.boxes.size(), 1);
    // The temporary file went under the save: said so, as an access error.
    EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(QStringLiteral("Impossible de sauvegarder ") + doc.FilePath
                                                 + QStringLiteral("\r\nEnregistrement 5\r\n[75] ")));
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("supprimé ou remplacé"))) << qPrintable(boxes.boxes[0].prompt);
    EXPECT_TRUE(boxes.boxes[0].prompt.endsWith(QStringLiteral("\r\nCopie temporaire->réel")));
    EXPECT_EQ(boxes.boxes[0].title, "Erreur fichier Facture");
}

// ---------------------------------------------------------------- bad input

namespace {

// A minimal readable document of seven records. The two numbers after the zoom code "100" are the
// counts of sheets and frames: the cases below raise the second to 2 to announce a frame the file
// lacks, and the first to 40000 to overflow it.
const QByteArray kGood =
    "[Document Brivalin]\r\n"
    "\"Version\",9\r\n"
    "\"Doc\",\"T\",\"Cat\",1,\"100\",1,1,\"0000\"\r\n"
    "\"Format\",\"A4\",11906,16837,11906,16837,1,1,0,0,0,0,0,0,0,0\r\n"
    "\"Page\",\"P\",\"\",0,0,0,1,0,\"000000\"\r\n"
    "\"Cadre\",\"Cadre 1\",\"\",1,1,0,0,\"\",0,0,0,100,100,1000,1000,16777215,16777215,0,0,\"00000000000\",0,0\r\n"
    "\"Champ\",\"TxIdx 1\",\"Client\",\"\",\"A\",0,\"\",\"\",16777215,0,0,\"\",\"000\",0,0\r\n";

// QByteArray::replace changes every occurrence in the copy, and kGood itself stays intact for the
// next case.
QByteArray replaced(const char* from, const char* to)
{
    QByteArray b = kGood;
    return b.replace(from, to);
}

// kGood with its field holding two conditions of the keys given.
QByteArray twoConditions(const QByteArray& first, const QByteArray& second)
{
    // An "Act" record follows each "Cond" record; its fields are all empty or zero.
    const QByteArray act = "\"Act\",\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0,\"\",\"\",\"\",0,0,0,\"\",0,0,0,0,0,0,0\r\n";
    // In the field record, the value after 16777215,0 goes from 0 to 2, which announces two
    // conditions. The two Cond/Act pairs appended become records 8 to 11.
    QByteArray b = replaced("16777215,0,0,\"\",\"000\"", "16777215,0,2,\"\",\"000\"");
    for (const QByteArray& key : {first, second})
        b += "\"Cond\",\"" + key + "\",\"T\",\"Client\",\"x\",1,\"A\",\"\",\"\",\"0000000000000000000000\"\r\n" + act;
    return b;
}

} // namespace

// Each case damages kGood and gives the record where reading stops, plus the error number and
// text. The box must read exactly "Impossible de lire <path>\r\nEnregistrement <n>\r\n[<error>]
// <text>", and the file must be left as written.
TEST(DocFileBadInput, EachFaultGivesItsRecordNumberAndError)
{
    const struct {
        const char* what;
        QByteArray bytes;
        // Records count from 1 at the header, so kGood's field is 7. "more frames announced" stops
        // at 8, where the second frame's record would start. "duplicate frame" appends the frame
        // and its field as 8 and 9, and the clash shows at 9. The condition cases show it at 11,
        // the second pair's Act record.
        int record;
        int error;
        QString text;
    } cases[] = {
        {"other program", replaced("[Document", "[Catalogue"), 1, 10002, "Ce fichier n'est pas un fichier Brivalin"},
        {"header case", replaced("[Document Brivalin]", "[document brivalin]"), 1, 10002, "Ce fichier n'est pas un fichier Brivalin"},
        {"empty file", QByteArray(), 1, 62, "Lecture au-delà de la fin du fichier"},
        {"version too recent", replaced("\"Version\",9", "\"Version\",10"), 2, 10002, "Version du fichier trop récente"},
        {"version missing", replaced("\"Version\",9", "\"Versions\",9"), 2, 10002, "Version du fichier non trouvée"},
        {"format missing", replaced("\"Format\"", "\"Formats\""), 4, 10002, "Données format doc non trouvées"},
        {"word out of place", replaced("\"Page\"", "\"Cadre\""), 5, 10002, "Type enregistrement 'Cadre' au lieu de 'Page'"},
        {"field word", replaced("\"Champ\"", "\"champ\""), 7, 10002, "Type enregistrement 'champ' au lieu de 'Champ'"},
        {"frame word", replaced("\"Cadre\",\"Cadre 1\"", "Cadres,\"Cadre 1\""), 6, 10002,
         "Type enregistrement 'Cadres' au lieu de 'Cadre'"},
        // The whole record is read before its word is checked.
        {"field word, record cut", replaced("\"Champ\"", "\"champ\"").left(kGood.indexOf("\"Champ\"") + 20), 7, 62,
         "Lecture au-delà de la fin du fichier"},
        {"count overflow", replaced("\"100\",1,1", "\"100\",40000,1"), 3, 6, "Dépassement de capacité"},
        {"geometry overflow", replaced(",100,100,1000,1000,", ",100,100,99999999999,1000,"), 6, 6, "Dépassement de capacité"},
        {"truncated", kGood.left(kGood.indexOf("\"Champ\"") + 20), 7, 62, "Lecture au-delà de la fin du fichier"},
        {"more frames announced", replaced("\"100\",1,1", "\"100\",1,2"), 8, 62, "Lecture au-delà de la fin du fichier"},
        {"duplicate frame", replaced("\"100\",1,1", "\"100\",1,2") + kGood.mid(kGood.indexOf("\"Cadre\"")), 9, 457,
         "Cette clé est déjà associée à un élément de cette collection"},
        // Condition keys are compared without regard to case.
        {"duplicate condition", twoConditions("Cond 1", "COND 1"), 11, 457,
         "Cette clé est déjà associée à un élément de cette collection"},
        {"duplicate condition, accents", twoConditions("Cond \xe9t\xe9", "COND \xc9T\xc9"), 11, 457,
         "Cette clé est déjà associée à un élément de cette collection"},
        {"version below the first", replaced("\"Version\",9", "\"Version\",-1"), 2, 10002,
         "Version du fichier incorrecte : -1"},
        {"version 0", replaced("\"Version\",9", "\"Version\",0"), 2, 10002, "Version du fichier incorrecte : 0"},
    };
    // One folder serves every case; each case rewrites Facture.dbn before loading it, so no case
    // reads the bytes of the one before.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("Facture.dbn");
        writeAll(path, c.bytes);
        testsupport::MsgBoxRecorder boxes;
        ClaDoc doc;
        doc.FilePath = path;
        doc.FileName = QStringLiteral("Facture");
        // Every fault makes Load return 0, and the last box shown must carry the record and the
        // error.
        EXPECT_EQ(doc.Load(), 0);
        ASSERT_FALSE(boxes.boxes.isEmpty());
        EXPECT_EQ(boxes.boxes.last().prompt, QStringLiteral("Impossible de lire ") + path + QStringLiteral("\r\nEnregistrement ")
                                                 + QString::number(c.record) + QStringLiteral("\r\n[")
                                                 + QString::number(c.error) + QStringLiteral("] ") + c.text)
            << qPrintable(boxes.boxes.last().prompt);
        EXPECT_EQ(boxes.boxes.last().title, "Erreur fichier Facture");
        EXPECT_EQ(readAll(path), c.bytes);
        // This check passes when no copy was made (FileTemp empty), and when one was made, only if
        // it was removed.
        EXPECT_FALSE(!doc.FileTemp.isEmpty() && QFileInfo::exists(doc.FileTemp)); // local copy removed
    }
}

// Keys that differ beyond case ("ß" is not "SS") are two conditions; the
// first one read heads the chain.
TEST(DocFileBadInput, ConditionKeysThatDifferBeyondCaseAreKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Facture.dbn");
    writeAll(path, twoConditions("Cond \xdf", "COND SS"));
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    doc.FilePath = path;
    // The file loads with no box and the field holds two conditions. The first key read comes
    // first, and Find with "cond ss" in lower case returns the second, so lookups ignore case too.
    ASSERT_GT(doc.Load(), 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    const ColConds& conds = doc.Cadres().Item(1)->Champs.Item(1)->Conds;
    ASSERT_EQ(conds.Count(), 2);
    EXPECT_EQ(conds.FirstKey(), QStringLiteral("Cond ß"));
    EXPECT_EQ(conds.Find(QStringLiteral("cond ss")), conds.Item(2));
}

// A missing file gives error 53, and the box has no record line: only the path and the error.
TEST(DocFileBadInput, MissingFileIsError53)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    doc.FilePath = dir.filePath("Absent.dbn");
    EXPECT_EQ(doc.Load(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Impossible de lire ") + doc.FilePath + "\r\n[53] Fichier introuvable");
}

// A file outside the local file systems is read from a copy in the temp
// folder, removed afterwards; a local one is read in place.
TEST(DocFileLoad, NonLocalPathGoesThroughALocalCopy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Facture.dbn");
    writeAll(path, kGood);
    // g_Lecteurs_locaux lists the mount points taken as local. The loop sets it to nothing, making
    // the path non-local, then to the test folder's mount point, and the saved list is put back
    // after.
    const QStringList saved = g_Lecteurs_locaux;
    for (bool local : {false, true}) {
        SCOPED_TRACE(local);
        g_Lecteurs_locaux = local ? QStringList{localdrives::mountPointOf(path)} : QStringList{};
        testsupport::MsgBoxRecorder boxes;
        ClaDoc doc;
        doc.FilePath = path;
        doc.FileName = QStringLiteral("Facture");
        const QStringList before = tempFiles();
        // Both runs read the whole file. FileTemp is set only when the file was read through a
        // copy, and the temp folder's listing is unchanged afterwards, so that copy was removed.
        EXPECT_EQ(doc.Load(), kGood.size());
        EXPECT_EQ(doc.FileTemp.isEmpty(), local);
        EXPECT_EQ(tempFiles(), before);
    }
    g_Lecteurs_locaux = saved;
}

// ---------------------------------------------------------------- blocks

TEST(DocFileBlocks, UnreadableBlockIsReportedOnceAndTheNextOnesStillLoad)
{
    // Each damage overwrites bytes of the second frame's block: the first four bytes, or the four
    // bytes at offset 8.
    const struct { const char* what; int at; QByteArray bytes; } damages[] = {
        {"not a block", 0, "XXXX"},
        {"length beyond the file", 8, QByteArray("\x7f\xff\xff\xff", 4)},
        {"length too short", 8, QByteArray("\x00\x00\x00\x02", 4)},
    };
    for (const auto& dmg : damages) {
        SCOPED_TRACE(dmg.what);
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        ClaDoc doc;
        smallDoc(doc, 3);
        doc.FilePath = dir.filePath("Facture.dbn");
        TextStores stores;
        stores.control(1)->setText("un");
        stores.control(2)->setText("deux");
        stores.control(3)->setText("trois");
        ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));

        QByteArray bytes = readAll(doc.FilePath);
        // The search starts past the first marker, so it finds the second. Adding 12, the marker's
        // length, gives the first byte of frame 2's block.
        const qsizetype second = bytes.indexOf("[TX Cadre]\r\n", bytes.indexOf("[TX Cadre]\r\n") + 1) + 12;
        bytes.replace(second + dmg.at, dmg.bytes.size(), dmg.bytes);
        writeAll(doc.FilePath, bytes);

        ClaDoc back;
        back.FilePath = doc.FilePath;
        back.FileName = QStringLiteral("Facture");
        qint64 off = back.Load();
        ASSERT_GT(off, 0);
        TextStores loaded;
        // loadFrameBlocks returns how many blocks failed, here 1. Frames 1 and 3 still get their
        // texts, frame 2 keeps its one field, and only one box is shown.
        EXPECT_EQ(docfile::loadFrameBlocks(back, back.FilePath, off, loaded.storeOf()), 1);
        EXPECT_EQ(loaded.control(1)->Text(), "un");
        EXPECT_EQ(loaded.control(3)->Text(), "trois");
        EXPECT_EQ(back.Cadres().Item(2)->Champs.Count(), 1);
        // loadFrameBlocks advances off through all three blocks, up to the final \r\n, 2 bytes
        // before the end of the file.
        EXPECT_EQ(off + 2, bytes.size());
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(
            QStringLiteral("Fonction fm_Charger_Cadres : Erreur Chargement Cadre 2\r\nà partir du fichier : ") + back.FilePath
            + QStringLiteral("\r\n[31001] ")))
            << qPrintable(boxes.boxes[0].prompt);
        EXPECT_EQ(boxes.boxes[0].title, "Erreur fichier Facture");
        // Loading never rewrites the damaged file.
        EXPECT_EQ(readAll(back.FilePath), bytes);
    }
}

// A file with two frame blocks as written by this version of the program.
TEST(DocFileBlocks, StoredFileWithBlocksLoads)
{
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    doc.FilePath = QStringLiteral(BRIVALIN_FIXTURES "/docfile/twoframes.dbn");
    qint64 off = doc.Load();
    ASSERT_GT(off, 0);
    EXPECT_EQ(doc.Title(), "Deux cadres");
    TextStores stores;
    // Both blocks of the fixture read with no failure, and off ends 2 bytes before the end of the
    // file, as in the damaged case.
    EXPECT_EQ(docfile::loadFrameBlocks(doc, doc.FilePath, off, stores.storeOf()), 0);
    EXPECT_EQ(stores.control(1)->Text(), "Premier cadre");
    EXPECT_EQ(stores.control(2)->Text(), "Second cadre");
    EXPECT_EQ(off + 2, QFileInfo(doc.FilePath).size());
    EXPECT_TRUE(boxes.boxes.isEmpty()) << (boxes.boxes.isEmpty() ? "" : qPrintable(boxes.boxes[0].prompt));
}

// Inputs the fuzz target found. Each one loads to its end: its text part is
// read or refused with the error box, and a block that cannot be read is
// reported without stopping the others.
// block-image-count.dbn: a block announcing millions of placed images in a
// few bytes, refused at once.
// block-length-kind.dbn: a length of a kind that does not exist in a format.
TEST(DocFileFuzzFound, InputsLoadToTheirEnd)
{
    // Each fixture either fails its text part, with Load returning 0 and one box, or has its
    // blocks loaded. When any block fails there is exactly one box, and every box shown names
    // error 31001 for a text block.
    const char* inputs[] = {"block-image-count.dbn", "block-length-kind.dbn"};
    for (const char* name : inputs) {
        SCOPED_TRACE(name);
        testsupport::MsgBoxRecorder boxes;
        ClaDoc doc;
        doc.FilePath = QStringLiteral(BRIVALIN_FIXTURES "/docfile/fuzz/") + name;
        qint64 off = doc.Load();
        if (off > 0) {
            TextStores stores;
            const int failed = docfile::loadFrameBlocks(doc, doc.FilePath, off, stores.storeOf());
            // One message for the file, however many blocks fail.
            EXPECT_EQ(boxes.boxes.size(), failed > 0 ? 1 : 0);
            for (const auto& box : boxes.boxes)
                EXPECT_TRUE(box.prompt.contains(QStringLiteral("[31001] Bloc de texte "))) << qPrintable(box.prompt);
        } else {
            EXPECT_EQ(boxes.boxes.size(), 1);
        }
    }
}

// A frame of a multi-line group stored with a row count below 1 (no dialog
// writes one) reads with the rows its group has in the file, at least one,
// so that no frame of it is taken for a surplus row; ordinary frames keep
// their count of 0.
TEST(DocFileRows, AGroupStoredWithoutItsRowCountReadsWithItsRows)
{
    // matrice is the row count stored for the group's first frame, copie the count stored for each
    // of its copies frames, and attendu the count every group frame must read back. With a matrix
    // and two rows all stored at 0, the three frames read 3. With rows stored at 4, all frames
    // read 4, the matrix included. A stored -3 reads as 1.
    struct Case { const char* nom; int16_t matrice; int16_t copie; int copies; int16_t attendu; };
    const Case cases[] = {
        {"matrix alone, 0", 0, 0, 0, 1},
        {"matrix alone, -3", -3, 0, 0, 1},
        {"matrix and two rows, all 0", 0, 0, 2, 3},
        {"rows that keep their count", 0, 4, 2, 4},
        {"a count already there", 2, 2, 1, 2},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        testsupport::MsgBoxRecorder boxes;
        ClaDoc doc;
        smallDoc(doc, 1);   // an ordinary frame, row count 0
        // The group's first frame takes row number 1 and the count under test; the frames after it
        // are numbered from 2.
        ClaCadre* m = doc.Cadres().Add(1, QString());
        m->setRowGroup(QStringLiteral("Lignes"));
        m->setRowNum(1);
        m->setRowCount(c.matrice);
        for (int k = 0; k < c.copies; ++k) {
            ClaCadre* r = doc.Cadres().Add(1, QString());
            r->setRowGroup(QStringLiteral("Lignes"));
            r->setRowNum(int16_t(k + 2));
            r->setRowCount(c.copie);
        }
        doc.FilePath = dir.filePath("Facture.dbn");
        TextStores stores;
        ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf())) << c.nom;
        ClaDoc back;
        back.FilePath = doc.FilePath;
        ASSERT_GT(back.Load(), 0) << c.nom;
        // Frame 1 is the ordinary frame from smallDoc and reads 0 whatever its group neighbours
        // read.
        EXPECT_EQ(back.Cadres().Item(1)->RowCount(), 0) << c.nom;
        for (int i = 2; i <= back.Cadres().Count(); ++i)
            EXPECT_EQ(back.Cadres().Item(i)->RowCount(), c.attendu) << c.nom << " frame " << i;
    }
    // The sample model as it once was: its invoice-lines frame reads with one row.
    ClaDoc ancien;
    testsupport::MsgBoxRecorder boxes;
    // In this fixture frame 4 is the "Lignes" frame, stored with a count below 1.
    ancien.FilePath = QStringLiteral(BRIVALIN_FIXTURES "/docfile/rowcount0.dbn");
    ASSERT_GT(ancien.Load(), 0);
    EXPECT_EQ(ancien.Cadres().Item(4)->RowGroup(), QStringLiteral("Lignes"));
    EXPECT_EQ(ancien.Cadres().Item(4)->RowCount(), 1);
}
