// Files of older format versions, written by hand from their record layouts.

#include "DocFileSupport.h"

#include "tests/common/TestSupport.h"
#include "services/global.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace filetest;

namespace {

// One fixture of an older format: its file name in the fixtures' docfile folder, the format
// version Load must report for it, and the checks that run once the common checks in the loop
// below have passed.
struct OldFile {
    const char* name;
    int version;
    // Runs only after the loop has asserted one sheet and one frame, so it may take Item(1) of
    // each without checking a count first.
    std::function<void(ClaDoc&)> check;
};

// c is dereferenced without a check, so callers must pass a frame that exists.
void expectCadre(ClaCadre* c, int left, int top, int width, int height)
{
    EXPECT_EQ(c->LeftValue(), left);
    EXPECT_EQ(c->TopValue(), top);
    EXPECT_EQ(c->WidthValue(), width);
    EXPECT_EQ(c->HeightValue(), height);
}

} // namespace

TEST(DocFileOldVersions, EachLayoutReadsIntoTheObjects)
{
    const OldFile files[] = {
        {"version2.dbn", 2, [](ClaDoc& d) {
             EXPECT_EQ(d.Catalogue(), "Ventes");
             EXPECT_EQ(d.VersionCat(), 4);
             EXPECT_EQ(d.Title(), QStringLiteral("Ancien modèle"));
             EXPECT_EQ(d.PageFormat(), "A4");
             EXPECT_EQ(d.LeftMargin(), 500);
             EXPECT_EQ(d.RightMargin(), 600);
             EXPECT_EQ(d.TopMargin(), 700);
             EXPECT_EQ(d.BottomMargin(), 800);
             EXPECT_EQ(d.VirtWidth(), 11906);
             EXPECT_EQ(d.VirtHeight(), 16837);
             EXPECT_EQ(d.Units(), 1);
             EXPECT_EQ(d.RowBuild(), 1);
             // Collections are numbered from 1 here, so Item(1) is the single sheet the loop
             // asserted.
             ClaPage* p = d.Pages().Item(1);
             EXPECT_EQ(p->Header(), QStringLiteral("Entête"));
             EXPECT_FALSE(p->IsFollowing()); // sheet 1 never continues another
             ClaCadre* c = d.Cadres().Item(1);
             expectCadre(c, 100, 50, 500, 200);
             EXPECT_EQ(c->PageIdx(), 1);
             EXPECT_EQ(c->OutLine(), 1); // no border conversion before version 3
             ClaChamp* f = c->Champs.Item(1);
             EXPECT_EQ(f->Key(), "TxIdx 3");
             EXPECT_EQ(f->Label(), "Nom");
             EXPECT_EQ(f->Variable(), "Client");
             EXPECT_EQ(f->Length(), 20);
             EXPECT_EQ(f->ForeColorValue(), 255);
             EXPECT_TRUE(f->CanModify());
             EXPECT_EQ(f->Reserved1(), 7);
             EXPECT_EQ(f->Reserved2(), 8);
         }},
        {"version3.dbn", 3, [](ClaDoc& d) {
             ClaCadre* c = d.Cadres().Item(1);
             EXPECT_EQ(c->RowNum(), 1);
             EXPECT_EQ(c->RowCount(), 6);
             EXPECT_EQ(c->RowGroup(), "Lignes");
             expectCadre(c, 10, 20, 3000, 400);
             EXPECT_EQ(c->OutLine(), 2);
             EXPECT_EQ(c->OutLineTop(), 1);
             EXPECT_EQ(c->OutLineBottom(), 1);
             EXPECT_EQ(c->OutLineLeft(), 0);
             EXPECT_TRUE(c->Champs.Item(1)->IsRow());
         }},
        {"version4.dbn", 4, [](ClaDoc& d) {
             EXPECT_EQ(d.Catalogue(), "Ventes");
             EXPECT_EQ(d.ZoomCode(), "100"); // not stored before version 7
             EXPECT_EQ(d.Orientation(), 1);
             EXPECT_EQ(d.VirtWidth(), 11000);
             EXPECT_EQ(d.TopBody(), 1000);
             EXPECT_EQ(d.BottomBody(), 15000);
             ClaPage* p = d.Pages().Item(1);
             EXPECT_EQ(p->Header(), QStringLiteral("Entête v4"));
             // ASSERT rather than EXPECT, so that Item(1) below is never reached when the sheet
             // holds no copy.
             ASSERT_EQ(p->Exemps().Count(), 1);
             ClaExemp* e = p->Exemps().Item(1);
             EXPECT_EQ(e->Key(), "Exemp 1");
             EXPECT_EQ(e->nbCopy(), 2);
             EXPECT_EQ(e->nbCopyModel(), 2);
             EXPECT_TRUE(e->ActColor());
             ClaCadre* c = d.Cadres().Item(1);
             EXPECT_EQ(c->Title(), "Titre");
             EXPECT_EQ(c->OutLine(), 2);
             EXPECT_EQ(c->OutLineTop(), 1);
             EXPECT_EQ(c->OutLineBottom(), 0);
             ClaChamp* f = c->Champs.Item(1);
             EXPECT_EQ(f->DefaultValue(), "Texte libre");
             EXPECT_EQ(f->FormatStr(), "");
         }},
        {"version5.dbn", 5, [](ClaDoc& d) {
             ClaPage* p = d.Pages().Item(1);
             EXPECT_EQ(p->Title(), "Titre v5");
             EXPECT_EQ(p->LogicalPage(), 3);
             EXPECT_EQ(p->PhysicalPage(), 4);
             EXPECT_EQ(p->nbCopy(), 2);
             ClaCadre* c = d.Cadres().Item(1);
             EXPECT_EQ(c->OutLine(), 1);
             EXPECT_EQ(c->OutLineStyle(), 3);
             EXPECT_EQ(c->HorizLine(), 1);
             ClaChamp* f = c->Champs.Item(1);
             EXPECT_EQ(f->DataType(), "L");                 // kept before version 6
             EXPECT_EQ(f->Label(), "Logo ''officiel''");    // texts taken as stored
         }},
        {"version8.dbn", 8, [](ClaDoc& d) {
             EXPECT_EQ(d.Title(), "Modèle \"v8\"");
             EXPECT_EQ(d.ZoomCode(), "50");
             EXPECT_EQ(d.Units(), 1);
             EXPECT_EQ(d.Pages().Item(1)->BodyCount(), 3);
             ClaCadre* c = d.Cadres().Item(1);
             EXPECT_EQ(c->OutLine(), 4); // no border conversion after version 5
             EXPECT_EQ(c->OutLineTop(), 1);
             EXPECT_EQ(c->PositionX(), 0);
             ClaChamp* f = c->Champs.Item(1);
             EXPECT_EQ(f->DataType(), "I");
             EXPECT_EQ(f->Codage(), "code128auto");
             EXPECT_EQ(f->DefaultValue(), QStringLiteral("défaut"));
         }},
    };
    // Each fixture is loaded into a fresh document with a fresh box recorder, so no state carries
    // over from one version to the next.
    for (const OldFile& f : files) {
        // Failures inside the lambda then carry the fixture's file name.
        SCOPED_TRACE(f.name);
        // A good load raises no message box; when one appears, its prompt is printed with the
        // failure to show why reading stopped.
        testsupport::MsgBoxRecorder boxes;
        ClaDoc doc;
        doc.FilePath = QStringLiteral(BRIVALIN_FIXTURES "/docfile/") + f.name;
        doc.FileName = QStringLiteral("Facture");
        // Load returns the offset where the text part ends, or 0 when it refuses the file.
        const int32_t off = doc.Load();
        EXPECT_TRUE(boxes.boxes.isEmpty()) << (boxes.boxes.isEmpty() ? "" : qPrintable(boxes.boxes[0].prompt));
        // A failed ASSERT returns from the whole test body, so the later fixtures are not tried
        // once one of them fails to load.
        ASSERT_GT(off, 0);
        EXPECT_EQ(off, QFileInfo(doc.FilePath).size()); // no frame block in these files
        EXPECT_EQ(doc.version(), f.version);
        EXPECT_EQ(doc.Edition(), 0);
        // These ASSERTs are what make Item(1) inside the check lambdas reach an existing object.
        ASSERT_EQ(doc.Pages().Count(), 1);
        ASSERT_EQ(doc.Cadres().Count(), 1);
        f.check(doc);
    }
}

// The version-1 fixture is refused: Load returns 0 and raises exactly one box that says where
// reading stopped and why.
TEST(DocFileOldVersions, VersionOneIsRefusedAtItsField)
{
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    doc.FilePath = QStringLiteral(BRIVALIN_FIXTURES "/docfile/version1.dbn");
    doc.FileName = QStringLiteral("Ancien");
    EXPECT_EQ(doc.Load(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1);
    // The prompt is the path, then two CR LF separated lines: the record where reading stopped (7
    // here) and the coded error.
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Impossible de lire ") + doc.FilePath
                                         + QStringLiteral("\r\nEnregistrement 7\r\n[10003] La version de ce fichier est trop ancienne"));
    // The title is built from FileName, not from the path.
    EXPECT_EQ(boxes.boxes[0].title, "Erreur fichier Ancien");
}

// The first save of a file of an older format copies it once under the
// program's version; the file is then written in the current format.
TEST(DocFileOldVersions, FirstSaveKeepsAVersionBackup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Facture.dbn");
    // The model's path starts out as a copy of the version-8 fixture, so the first save is a save
    // over a file of an older format.
    const QByteArray old = readAll(QStringLiteral(BRIVALIN_FIXTURES "/docfile/version8.dbn"));
    writeAll(path, old);
    // A stale file already holds the version backup's name, so the test can tell whether the first
    // save overwrites it.
    const QString versionBak = dir.filePath("Facture avant maj v1.8.bak");
    writeAll(versionBak, "older copy");

    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    doc.FilePath = path;
    doc.FileName = QStringLiteral("Facture");
    ASSERT_GT(doc.Load(), 0);
    TextStores stores;
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    // The first save replaced the stale content with the file as it was before the save, still in
    // the version-8 format.
    EXPECT_EQ(readAll(versionBak), old);
    // The ordinary backup receives the same pre-save file.
    EXPECT_EQ(readAll(dir.filePath("Facture.bak")), old);
    EXPECT_EQ(doc.version(), 9);
    // The rewritten file opens with the document header and version 9 in the current format.
    EXPECT_TRUE(readAll(path).startsWith("[Document Brivalin]\r\n\"Version\",9\r\n"));

    // Once the file is at version 9, a further save is no longer a save of an older format, so the
    // deleted version backup must not come back.
    QFile::remove(versionBak);
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    EXPECT_FALSE(QFileInfo::exists(versionBak));
    // Neither the load of the old file nor either save raised a message box.
    EXPECT_TRUE(boxes.boxes.isEmpty());
}
