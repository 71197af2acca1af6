// Damaged files from outside: counts that do not match their records, zoom
// codes out of range. Every input is a fixture of tests/fixtures/faults.

#include "DocFileSupport.h"

#include "rules/ClaCat.h"
#include "services/global.h"
#include "tests/common/InChild.h"
#include "tests/common/TestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace filetest;

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(BRIVALIN_FIXTURES "/faults/") + QString::fromLatin1(name);
}

struct Refused {
    const char* file;
    int error;
    int record;
    const char* text;
};

// The file is not opened: one box with the record's number and the error.
void expectRefused(const Refused& c)
{
    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    doc.FilePath = fixture(c.file);
    doc.FileName = QStringLiteral("Essai");
    EXPECT_EQ(doc.Load(), 0) << c.file;
    EXPECT_EQ(doc.FileError, c.error) << c.file;
    EXPECT_EQ(doc.FileEnreg, c.record) << c.file;
    EXPECT_EQ(doc.FileDescription, QString::fromUtf8(c.text)) << c.file;
    ASSERT_EQ(boxes.boxes.size(), 1) << c.file;
    EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(QStringLiteral("Impossible de lire ") + doc.FilePath
                                                 + QStringLiteral("\r\nEnregistrement ")
                                                 + QString::number(c.record) + QStringLiteral("\r\n")))
        << c.file;
}

} // namespace

// A frame count that is not a number, negative, empty or lower than the
// records present is a read error with its record number, never a model
// with frames silently missing.
TEST(LoadFaults, FrameCountsThatDoNotMatchTheRecords)
{
    const Refused cases[] = {
        {"count-abc.dbn", 13, 3, "Type incompatible"},
        {"count-minus1.dbn", 10002, 3, "Nombre de feuilles ou de cadres incorrect : 1, -1"},
        {"count-empty.dbn", 10002, 6, "Enregistrement 'Cadre' au-delà du nombre de feuilles et de cadres annoncé"},
        {"count-minus0.dbn", 10002, 6, "Enregistrement 'Cadre' au-delà du nombre de feuilles et de cadres annoncé"},
        {"count-low.dbn", 10002, 7, "Enregistrement 'Cadre' au-delà du nombre de feuilles et de cadres annoncé"},
    };
    for (const auto& c : cases)
        expectRefused(c);
}

// A frame on sheet 0, or on a sheet beyond those of the file, was opened
// onto no sheet the user could see, and every save then failed: the file is
// refused with the frame's record, like the other inconsistent files.
TEST(LoadFaults, FramesOnASheetTheFileLacks)
{
    const Refused cases[] = {
        {"cadre-feuille-0.dbn", 10002, 6, "Feuille 0 du cadre 'Cadre 1' absente du fichier (1 feuille(s))"},
        {"cadre-feuille-2.dbn", 10002, 8, "Feuille 2 du cadre 'Cadre 2' absente du fichier (1 feuille(s))"},
    };
    for (const auto& c : cases)
        expectRefused(c);
}

// A zoom code beyond what a window can show reads as the default "100";
// codes the window takes are kept as written.
TEST(LoadFaults, ZoomCodeOutOfRangeReadsAsTheDefault)
{
    const struct {
        const char* file;
        const char* zoom;
    } cases[] = {
        {"zoom-99999.dbn", "100"},
        {"zoom-99999999999.dbn", "100"},
        {"zoom-blancs.dbn", "1 5 0"},
    };
    for (const auto& c : cases) {
        testsupport::MsgBoxRecorder boxes;
        ClaDoc doc;
        doc.FilePath = fixture(c.file);
        EXPECT_GT(doc.Load(), 0) << c.file;
        EXPECT_EQ(doc.ZoomCode(), QString::fromLatin1(c.zoom)) << c.file;
        EXPECT_TRUE(boxes.boxes.isEmpty()) << c.file;
    }
}

namespace {

struct Opened {
    ClaDoc doc;
    TextStores stores;
    int failed = -1;
    QList<msgbox::Request> boxes;
};

void open(Opened& o, const char* name)
{
    testsupport::MsgBoxRecorder boxes;
    o.doc.FilePath = fixture(name);
    o.doc.FileName = QStringLiteral("Essai");
    qint64 off = o.doc.Load();
    ASSERT_GT(off, 0) << name;
    o.failed = docfile::loadFrameBlocks(o.doc, o.doc.FilePath, off, o.stores.storeOf());
    o.boxes = boxes.boxes;
}

} // namespace

// A block carrying a value out of its range (a table border style of 65546,
// a tab stop of type 99) is a damaged block, refused as one: the frame is
// named once, and its control stays usable (copying its text as HTML).
TEST(LoadFaults, BlockValuesOutOfRangeAreRefused)
{
    {
        Opened sound;
        open(sound, "bloc-sain.dbn");
        EXPECT_EQ(sound.failed, 0);
        EXPECT_TRUE(sound.boxes.isEmpty());
        EXPECT_TRUE(sound.stores.control(1)->document()->toHtml().contains(QStringLiteral("Texte du cadre")));
    }
    for (const char* name : {"bordure-65546.dbn", "tabulation-99.dbn"}) {
        Opened o;
        open(o, name);
        EXPECT_EQ(o.failed, 1) << name;
        ASSERT_EQ(o.boxes.size(), 1) << name;
        EXPECT_TRUE(o.boxes[0].prompt.startsWith(QStringLiteral("Fonction fm_Charger_Cadres : Erreur Chargement Cadre 1\r\n")))
            << qPrintable(o.boxes[0].prompt);
        EXPECT_TRUE(o.boxes[0].prompt.endsWith(QStringLiteral("[31001] Bloc de texte illisible")))
            << qPrintable(o.boxes[0].prompt);
        EXPECT_FALSE(o.stores.control(1)->document()->toHtml().isEmpty());
    }
}

// A block whose check sum does not match is always reported, even when its
// content still reads; the text kept is said to be kept.
TEST(LoadFaults, ChecksumMismatchIsReportedOnce)
{
    Opened o;
    open(o, "somme-bit.dbn");
    EXPECT_EQ(o.failed, 0);
    EXPECT_TRUE(o.stores.control(1)->Text().startsWith(QStringLiteral("Uexte du cadre")));
    ASSERT_EQ(o.boxes.size(), 1);
    EXPECT_EQ(o.boxes[0].prompt, QStringLiteral("Fonction fm_Charger_Cadres : Erreur Chargement Cadre 1\r\nà partir du fichier : ")
                                     + o.doc.FilePath
                                     + QStringLiteral("\r\nsomme de contrôle incorrecte : le texte relu a été gardé, "
                                                      "vérifiez-le"));
    EXPECT_EQ(o.boxes[0].title, QStringLiteral("Erreur fichier Essai"));
}

// A frame with bullets and numbers whose block is damaged in its lists (a
// count of 2 lists flipped to 0, with its check sum then wrong; 1 of 2
// lists with a sum that agrees; the first form's header on a payload with
// lists) never opens empty: the block is refused as unreadable, the frame
// keeps it unread and the box says so; the next frame still reads, and a
// save writes the block back as it was. The sound model opens with its lists.
TEST(LoadFaults, DamagedListsLeaveTheFrameUnreadNeverEmpty)
{
    {
        Opened sound;
        testsupport::MsgBoxRecorder boxes;
        sound.doc.FilePath = QStringLiteral(BRIVALIN_FIXTURES "/docfile/puces.dbn");
        qint64 off = sound.doc.Load();
        ASSERT_GT(off, 0);
        EXPECT_EQ(docfile::loadFrameBlocks(sound.doc, sound.doc.FilePath, off, sound.stores.storeOf()), 0);
        EXPECT_TRUE(boxes.boxes.isEmpty());
        int listed = 0;
        for (QTextBlock b = sound.stores.control(1)->document()->begin(); b.isValid(); b = b.next())
            listed += b.textList() != nullptr;
        EXPECT_EQ(listed, 4);
    }
    for (const char* name : {"puces-compte-0.dbn", "puces-1-liste-sur-2.dbn", "puces-entete-v1.dbn"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Puces.dbn"));
        ASSERT_TRUE(QFile::copy(fixture(name), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray original = readAll(path);
        const QByteArray marker = "[TX Cadre]\r\n";
        const qsizetype from = original.indexOf(marker) + marker.size();
        const QByteArray block = original.mid(from, original.indexOf("\r\n[TX Cadre]", from) - from);

        testsupport::MsgBoxRecorder boxes;
        ClaDoc doc;
        doc.FilePath = path;
        doc.FileName = QStringLiteral("Puces");
        TextStores stores;
        qint64 off = doc.Load();
        ASSERT_GT(off, 0);
        EXPECT_EQ(docfile::loadFrameBlocks(doc, path, off, stores.storeOf()), 1);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Fonction fm_Charger_Cadres : Erreur Chargement Cadre 1\r\n"
                                                        "à partir du fichier : ")
                                             + path + QStringLiteral("\r\n[31001] Bloc de texte illisible"));
        EXPECT_EQ(doc.Cadres().Item(1)->UnreadBlock(), block);
        EXPECT_EQ(stores.control(2)->Text(), QStringLiteral("Fin"));
        ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
        EXPECT_TRUE(readAll(path).contains(marker + block + "\r\n"));
    }
}

// Tables nested 32 deep in a 2 KB model took hours to lay out, when the
// model was opened and when a host printed it (both read the block the same
// way): such a block is refused as damaged, and the frame lays out and
// paints (the child's 30 s only guard against a hang).
TEST(LoadFaults, TablesNestedTooDeepAreRefusedAtOnce)
{
    Opened o;
    open(o, "tableaux-imbriques-32.dbn");
    EXPECT_EQ(o.failed, 1);
    EXPECT_EQ(o.boxes.size(), 1);
    if (!o.boxes.isEmpty()) {
        EXPECT_TRUE(o.boxes[0].prompt.endsWith(QStringLiteral("[31001] Bloc de texte illisible")))
            << qPrintable(o.boxes[0].prompt);
    }
    TXTextControl* tx = o.stores.control(1);
    const testsupport::ChildRun run = testsupport::runInChild([tx] {
        tx->document()->documentLayout()->documentSize();
        QImage page(400, 400, QImage::Format_ARGB32);
        QPainter painter(&page);
        tx->printTo(painter, 0, 0);
        return 0;
    });
    EXPECT_TRUE(run.ended) << "still laying out after " << run.seconds << " s";
    EXPECT_EQ(run.code, 0);
}

// A frame whose block could not be read (tables nested too deep) keeps it:
// each save writes the block back unchanged, so that after two saves it is
// in the file and in its backup, and the file opens as before. Once the
// frame received content, the save is refused rather than lose the block;
// emptied again, the frame saves its block again.
TEST(LoadFaults, UnreadBlockIsWrittenBackBySaves)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Imbriques.dbn"));
    ASSERT_TRUE(QFile::copy(fixture("tableaux-imbriques-32.dbn"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray original = readAll(path);
    const QByteArray marker = "[TX Cadre]\r\n";
    const qsizetype at = original.indexOf(marker);
    ASSERT_GT(at, 0);
    ASSERT_TRUE(original.endsWith("\r\n"));
    const QByteArray block = original.mid(at + marker.size()).chopped(2);
    ASSERT_GT(block.size(), 1000);

    testsupport::MsgBoxRecorder boxes;
    ClaDoc doc;
    doc.FilePath = path;
    doc.FileName = QStringLiteral("Imbriques");
    TextStores stores;
    qint64 off = doc.Load();
    ASSERT_GT(off, 0);
    ASSERT_EQ(docfile::loadFrameBlocks(doc, path, off, stores.storeOf()), 1);
    ASSERT_EQ(boxes.boxes.size(), 1);
    for (int save = 1; save <= 2; ++save) {
        ASSERT_TRUE(docfile::saveDocument(doc, stores.storeOf())) << save;
        EXPECT_TRUE(readAll(path).endsWith(marker + block + "\r\n")) << save;
        EXPECT_TRUE(readAll(docfile::backupPath(path)).endsWith(marker + block + "\r\n")) << save;
    }
    EXPECT_EQ(boxes.boxes.size(), 1);

    {
        ClaDoc back;
        back.FilePath = path;
        back.FileName = QStringLiteral("Imbriques");
        TextStores backStores;
        qint64 backOff = back.Load();
        ASSERT_GT(backOff, 0);
        EXPECT_EQ(docfile::loadFrameBlocks(back, path, backOff, backStores.storeOf()), 1);
        EXPECT_EQ(back.Cadres().Item(1)->UnreadBlock(), block);
    }

    const QByteArray saved = readAll(path);
    const QByteArray backup = readAll(docfile::backupPath(path));
    stores.control(1)->setText(QStringLiteral("Texte tapé depuis"));
    boxes.boxes.clear();
    EXPECT_FALSE(docfile::saveDocument(doc, stores.storeOf()));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("Le texte du cadre Cadre 1 n'a pas pu être lu")))
        << qPrintable(boxes.boxes[0].prompt);
    EXPECT_EQ(readAll(path), saved);
    EXPECT_EQ(readAll(docfile::backupPath(path)), backup);

    stores.control(1)->ResetContents();
    EXPECT_TRUE(docfile::saveDocument(doc, stores.storeOf()));
    EXPECT_TRUE(readAll(path).endsWith(marker + block + "\r\n"));
}

// A model or a catalogue named by a host may be a FIFO or a link to a
// device: it is refused at once (75, "Erreur d'accès au chemin/fichier",
// with the usual box), read neither in place nor through a local copy.
TEST(LoadFaults, ModelsAndCataloguesAreOnlyReadFromRegularFiles)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("Facture.dbn"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString cat = dir.filePath(QStringLiteral("Ventes.cbn"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/stdin"), cat));
    const QStringList saved = g_Lecteurs_locaux;
    for (const bool local : {true, false}) {
        g_Lecteurs_locaux = local ? QStringList{QStringLiteral("/")} : QStringList{};
        const testsupport::ChildRun run = testsupport::runInChild([&] {
            testsupport::MsgBoxRecorder boxes;
            ClaDoc doc;
            doc.FilePath = fifo;
            doc.FileName = QStringLiteral("Facture");
            ClaCat catalogue;
            catalogue.FilePath = cat;
            const bool refused = doc.Load() == 0 && doc.FileError == 75 && catalogue.Load() == 0
                                 && catalogue.FileError == 75;
            return refused && boxes.boxes.size() == 2 ? 0 : 1;
        });
        EXPECT_TRUE(run.ended) << (local ? "local" : "copied");
        EXPECT_EQ(run.code, 0) << (local ? "local" : "copied");
    }
    g_Lecteurs_locaux = saved;
}
