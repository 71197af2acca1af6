// Documents with every kind of object written and read back.

#include "DocFileSupport.h"

#include "tests/common/TestSupport.h"

#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace filetest;

namespace {

struct Loaded {
    ClaDoc doc;
    TextStores stores;
    int32_t textLength = 0;
    qint64 end = 0;
    int failures = -1;
};

void load(Loaded& l, const QString& path)
{
    l.doc.FilePath = path;
    l.doc.FileName = QStringLiteral("Facture");
    l.textLength = l.doc.Load();
    l.end = l.textLength;
    if (l.textLength > 0)
        l.failures = docfile::loadFrameBlocks(l.doc, path, l.end, l.stores.storeOf());
}

} // namespace

TEST(DocFileRoundTrip, ModelReadsBackAndWritesTheSameRecords)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    buildDoc(doc);
    doc.FilePath = dir.filePath("Facture.dbn");
    TextStores stores;
    stores.control(1)->setText(QStringLiteral("Adresse du client"));
    stores.control(3)->setText(QStringLiteral("Ligne d'article"));
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    EXPECT_FALSE(doc.Modified());
    EXPECT_FALSE(doc.Locked());

    Loaded l;
    load(l, doc.FilePath);
    ASSERT_GT(l.textLength, 0);
    EXPECT_EQ(l.failures, 0);
    EXPECT_EQ(l.end + 2, QFileInfo(doc.FilePath).size()); // the file's final CR LF
    EXPECT_TRUE(boxes.boxes.isEmpty());

    ClaDoc& d = l.doc;
    EXPECT_EQ(d.Title(), "Facture \"client\"");
    EXPECT_EQ(d.Catalogue(), "Ventes\\Clients");
    EXPECT_EQ(d.ZoomCode(), "75");
    EXPECT_EQ(d.nbColVirt(), 3);
    EXPECT_EQ(d.BottomBody(), 9000);
    EXPECT_EQ(d.RowBuild(), 2);
    ASSERT_EQ(d.Pages().Count(), 2);
    EXPECT_EQ(d.Pages().Item(1)->Title(), "Recto \"A\"");
    EXPECT_EQ(d.Pages().Item(1)->BodyCount(), 4);
    EXPECT_TRUE(d.Pages().Item(2)->IsCmd());
    // Copies are written in their order.
    ColExemps& ex = d.Pages().Item(2)->Exemps();
    ASSERT_EQ(ex.Count(), 2);
    EXPECT_EQ(ex.Item(1)->Key(), "Exemp 2");
    EXPECT_EQ(ex.Item(2)->Title(), "Copie \"client\"");
    EXPECT_EQ(ex.Item(2)->nbCopyModel(), 3);
    EXPECT_EQ(ex.Item(2)->Conds().Count(), 1);
    // The deleted frame is not written; the others keep key and sheet.
    ASSERT_EQ(d.Cadres().Count(), 2);
    ClaCadre* c1 = d.Cadres().Item(1);
    ClaCadre* c3 = d.Cadres().Item(2);
    EXPECT_EQ(c1->Key(), "Cadre 1");
    EXPECT_EQ(c3->Key(), "Cadre 3");
    EXPECT_EQ(c3->PageIdx(), 2);
    EXPECT_EQ(c3->LeftValue(), 40000);
    EXPECT_EQ(c1->PositionY(), -7);
    EXPECT_EQ(c1->Conds.Count(), 1);
    ASSERT_EQ(c1->Champs.Count(), 2);
    ClaChamp* f1 = c1->Champs.Item(1);
    EXPECT_EQ(f1->Label(), "Nom \"complet\"");
    EXPECT_EQ(f1->Codage(), "code128auto");
    EXPECT_EQ(f1->Reserved2(), -12);
    EXPECT_EQ(f1->Conds.Count(), 1);
    ASSERT_EQ(c1->Exprs.Count(), 1);
    EXPECT_EQ(c1->Exprs.Item(1)->Champs().Item(1)->Variable(), "Montant");
    EXPECT_EQ(l.stores.control(1)->Text(), "Adresse du client");
    EXPECT_EQ(l.stores.control(2)->Text(), "Ligne d'article");

    // Written again, the text part is the same byte for byte.
    d.FilePath = dir.filePath("Copie.dbn");
    ASSERT_TRUE(docfile::saveDocument(d, l.stores.storeOf()));
    EXPECT_EQ(readAll(d.FilePath).left(l.textLength), readAll(doc.FilePath).left(l.textLength));
}

TEST(DocFileRoundTrip, EditionKeepsOnlyTheFramesConditions)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    buildDoc(doc, 1);
    doc.FilePath = dir.filePath("Facture.ebn");
    TextStores stores;
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    EXPECT_EQ(doc.Edition(), 4); // an on-screen edition once saved
    EXPECT_TRUE(readAll(doc.FilePath).startsWith("[Edition Brivalin]\r\n"));

    Loaded l;
    load(l, doc.FilePath);
    ASSERT_GT(l.textLength, 0);
    EXPECT_EQ(l.doc.Edition(), 4);
    EXPECT_EQ(l.doc.Pages().Item(2)->Exemps().Item(2)->Conds().Count(), 0);
    EXPECT_EQ(l.doc.Cadres().Item(1)->Champs.Item(1)->Conds.Count(), 0);
    EXPECT_EQ(l.doc.Cadres().Item(1)->Conds.Count(), 1);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A frame key or title holding a double quote reads back exactly, and the
// rest of the file still reads; a title stored with two apostrophes by an
// older save keeps them.
TEST(DocFileRoundTrip, QuoteInAFrameTitleKeepsTheFileReadable)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    buildDoc(doc);
    doc.Cadres().Item(1)->setTitle(QStringLiteral("Bloc \"A\", l''autre"));
    doc.FilePath = dir.filePath("Facture.dbn");
    TextStores stores;
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    Loaded l;
    load(l, doc.FilePath);
    ASSERT_GT(l.textLength, 0);
    EXPECT_EQ(l.doc.Cadres().Item(1)->Title(), "Bloc \"A\", l''autre");
    EXPECT_EQ(l.doc.Cadres().Item(2)->Champs.Count(), 1);
}

// Copies whose orders are not distinct still all get their record, so the
// sheet's count matches what follows it.
TEST(DocFileRoundTrip, CopiesSharingAnOrderAreAllWritten)
{
    QTemporaryDir dir;
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    buildDoc(doc);
    doc.Pages().Item(2)->Exemps().Item(1)->setOrder(1);
    doc.Pages().Item(2)->Exemps().Item(2)->setOrder(1);
    doc.FilePath = dir.filePath("Facture.dbn");
    TextStores stores;
    ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    Loaded l;
    load(l, doc.FilePath);
    ASSERT_GT(l.textLength, 0);
    EXPECT_EQ(l.doc.Pages().Item(2)->Exemps().Count(), 2);
    EXPECT_EQ(l.failures, 0);
}

// A model with conditions on copies, fields and frames whose quantities have
// decimals (0.1, 2.25, 1e-07, -3.75...) opens and saves again byte for byte,
// text part and frame blocks, whatever the regional settings: the suite runs
// it under fr_FR.UTF-8 and again under C.UTF-8.
TEST(DocFileRoundTrip, FixtureWithConditionsAndFractionalQuantitiesIsKeptByteForByte)
{
    const QString fixture = QStringLiteral(BRIVALIN_FIXTURES "/docfile/conditions-quantites.dbn");
    const QByteArray original = readAll(fixture);
    ASSERT_FALSE(original.isEmpty());
    for (const char* quantity : {",2.25,", ",0.5,", ",0.1,", ",1e-07,", ",1234567.125,", ",-3.75,", ",99.99,"})
        ASSERT_TRUE(original.contains(quantity)) << quantity;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Conditions.dbn"));
    ASSERT_TRUE(QFile::copy(fixture, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    testsupport::MsgBoxRecorder boxes;
    Loaded l;
    load(l, path);
    ASSERT_GT(l.textLength, 0);
    ASSERT_EQ(l.failures, 0);
    const ClaCond* c = l.doc.Pages().Item(2)->Exemps().Item(2)->Conds().Item(1);
    EXPECT_EQ(c->Quantity(0), 2.25);
    EXPECT_EQ(c->Quantity(1), 0.5);
    EXPECT_EQ(l.doc.Cadres().Item(1)->Champs.Item(1)->Conds.Item(1)->Quantity(0), 1e-07);
    ASSERT_TRUE(docfile::saveDocument(l.doc, l.stores.storeOf()));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    const QByteArray saved = readAll(path);
    EXPECT_EQ(saved.size(), original.size());
    EXPECT_TRUE(saved == original) << "first difference at byte "
                                   << std::mismatch(saved.begin(), saved.end(), original.begin(), original.end()).first
                                          - saved.begin();
}
