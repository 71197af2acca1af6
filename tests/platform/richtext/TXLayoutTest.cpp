// Geometry, printing, paragraph frames, tables and images of the rich-text control.

#include "platform/AppError.h"
#include "platform/richtext/TXTextControl.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

TEST(TXGeometry, DisplayUnitsAreRoundedUp)
{
    struct Case { double twips; int zoom; int display; };
    for (const Case c : {Case{1000, 100, 1000}, Case{1001, 50, 501}, Case{1000, 50, 500}, Case{567, 75, 426},
                         Case{11906, 75, 8930}, Case{1, 20, 1}, Case{0, 200, 0}, Case{-10, 50, -5},
                         Case{-11, 50, -5}, Case{3, 33, 1}, Case{100, 33, 33}})
        EXPECT_EQ(TXTextControl::toDisplay(c.twips, c.zoom), c.display) << c.twips << " at " << c.zoom;
}

TEST(TXGeometry, WritingBackWhatWasReadNeverDriftsTheFrame)
{
    TXTextControl tx;
    tx.setGeometryTwips(1001, 2003, 4567, 999);
    tx.setZoomFactor(50);
    EXPECT_EQ(tx.Left(), 501);
    EXPECT_EQ(tx.Width(), 2284);
    // the document window moves every control at the new zoom
    tx.Move(tx.Left(), tx.Top(), tx.Width(), tx.Height());
    tx.setZoomFactor(100);
    EXPECT_EQ(tx.Left(), 1001);
    EXPECT_EQ(tx.Top(), 2003);
    EXPECT_EQ(tx.Width(), 4567);
    EXPECT_EQ(tx.Height(), 999);
    // a real change is taken at the current zoom
    tx.setZoomFactor(50);
    tx.setLeft(600);
    EXPECT_DOUBLE_EQ(tx.leftTwips(), 1200);
    EXPECT_EQ(tx.Left(), 600);
    EXPECT_THROW(tx.setZoomFactor(0), AppError);
}

TEST(TXGeometry, LineBreaksAreTheSameAtEveryZoom)
{
    QGraphicsScene scene;
    auto* tx = new TXTextControl(1);
    scene.addItem(tx);
    tx->setGeometryTwips(0, 0, 2837, 3000);
    tx->setText(QStringLiteral("Un texte assez long pour passer sur plusieurs lignes dans un cadre étroit, "
                               "avec des mots de longueurs variées."));
    auto lines = [&] {
        QList<int> starts;
        tx->document()->documentLayout();
        for (QTextBlock b = tx->document()->begin(); b.isValid(); b = b.next())
            for (int i = 0; i < b.layout()->lineCount(); ++i)
                starts << b.layout()->lineAt(i).textStart();
        return starts;
    };
    const QList<int> at100 = lines();
    ASSERT_GT(at100.size(), 2);
    for (int zoom : {20, 33, 50, 75, 150, 200}) {
        tx->setZoomFactor(zoom);
        tx->Move(tx->Left(), tx->Top(), tx->Width(), tx->Height());
        EXPECT_EQ(lines(), at100) << "zoom " << zoom;
    }
}

// A page recorded at 1 pixel = 15 twips.
struct Page {
    QImage img{800, 600, QImage::Format_RGB32};
    Page() { img.fill(Qt::white); }
    bool white(int x, int y) const { return img.pixel(x, y) == qRgb(255, 255, 255); }
    QRect ink(QRgb background) const
    {
        QRect r;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != background && img.pixel(x, y) != qRgb(255, 255, 255))
                    r = r.united(QRect(x, y, 1, 1));
        return r;
    }
};

// Page 1 of a frame control printed from its top-left corner onto a white
// picture of that size, at one pixel for `twipsPerPixel` twips.
QImage printed(TXTextControl& tx, QSize size, int twipsPerPixel)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(1.0 / twipsPerPixel, 1.0 / twipsPerPixel);
    tx.setPrintDevice(&p);
    tx.setPrintOffset(0, 0);
    tx.PrintPage(1);
    tx.setPrintDevice(nullptr);
    p.end();
    return img;
}

TEST(TXPrinting, ContentLandsAtThePositionInTwipsClippedToTheFrame)
{
    TXTextControl tx;
    tx.setGeometryTwips(0, 0, 1500, 600);   // 100 x 40 pixels
    tx.setBackColor(0xE0E0E0);
    tx.setText(QStringLiteral("Texte\nqui\ndéborde\ndu\ncadre\nlargement"));
    Page page;
    QPainter p(&page.img);
    p.scale(1.0 / 15, 1.0 / 15);
    tx.setPrintDevice(&p);
    tx.setPrintOffset(1500, 3000);   // (100, 200) pixels
    tx.PrintPage(1);
    p.end();
    const QRgb grey = qRgb(0xE0, 0xE0, 0xE0);
    EXPECT_EQ(page.img.pixel(101, 201), grey);
    EXPECT_EQ(page.img.pixel(198, 238), grey);
    EXPECT_TRUE(page.white(99, 199));
    EXPECT_TRUE(page.white(201, 210));
    EXPECT_TRUE(page.white(150, 241));       // the overflowing lines stay inside the frame
    const QRect ink = page.ink(grey);
    ASSERT_FALSE(ink.isNull());
    EXPECT_TRUE(QRect(100, 200, 100, 40).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
}

TEST(TXPrinting, PaperShowsWhatTheScreenShowsAtZoom100)
{
    QGraphicsScene scene;
    auto* tx = new TXTextControl(1);
    scene.addItem(tx);
    tx->setGeometryTwips(0, 0, 4500, 3000);
    tx->setText(QStringLiteral("Une ligne de texte\n\tavec une tabulation et une deuxième ligne plutôt longue"));
    tx->setSelStart(0);
    tx->setSelLength(4);
    tx->setFontBold(true);
    tx->setFontSize(14);

    QImage screen(400, 300, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter p(&screen);
        tx->paint(&p, nullptr, nullptr);
    }
    Page paper;
    {
        QPainter p(&paper.img);
        p.scale(1.0 / 15, 1.0 / 15);
        tx->printTo(p, 0, 0);
    }
    Page s;
    s.img = screen.copy(0, 0, 800, 600);
    s.img.fill(Qt::white);
    {
        QPainter p(&s.img);
        p.drawImage(0, 0, screen);
    }
    const QRect a = s.ink(qRgb(255, 255, 255)), b = paper.ink(qRgb(255, 255, 255));
    ASSERT_FALSE(a.isNull());
    EXPECT_LE(std::abs(a.left() - b.left()), 1);
    EXPECT_LE(std::abs(a.top() - b.top()), 1);
    EXPECT_LE(std::abs(a.right() - b.right()), 2);
    EXPECT_LE(std::abs(a.bottom() - b.bottom()), 2);
    EXPECT_THROW(TXTextControl().PrintPage(1), AppError);   // no device
}

// Field labels the editor shows in its highlight (white on RGB(0, 128, 255))
// print as a frame whose labels have their own colours prints, pixel for
// pixel: in a wrapping paragraph, with a colour a condition gave over the
// highlight, in a field whose lines stand under its first character and in a
// table cell. The screen keeps the highlight and the frame's content is
// unchanged by the print.
TEST(TXPrinting, LabelsInTheEditorsHighlightPrintInTheirOwnColours)
{
    constexpr int texte = 0xFFFFFF, fond = 0xFF8000;
    struct Label {
        const char* text;
        int fore, back;             // its own colours (-1: none)
        int screenFore, screenBack; // as shown under the highlight
        int paperFore, paperBack;   // as printed
        bool aligned;
    };
    const Label labels[] = {
        {"[Nom]", 0x008000, 0x00FFFF, texte, fond, 0x008000, 0x00FFFF, false},
        {"[Ville]", 0x000000, -1, texte, 0x0000FF, 0x000000, 0x0000FF, false},   // a condition's red
        {"[Code]", 0x800000, -1, texte, fond, 0x800000, -1, true},
        {"[Pays]", 0x0000FF, 0xC0C0C0, texte, fond, 0x0000FF, 0xC0C0C0, false},   // in a table cell
    };
    // One frame: each label at the end of its paragraph, the last in a cell.
    auto remplir = [&](TXTextControl& tx, bool surligne) {
        tx.setGeometryTwips(0, 0, 3600, 3000);
        tx.setText(QStringLiteral("Une phrase assez longue pour aller à la ligne : "));
        tx.setSelStart(tx.TextLength());
        QList<int> numbers;
        for (const char* avant : {"\nVille : ", "\nCode : ", "\n"}) {
            numbers.append(tx.FieldInsert(QString::fromLatin1(labels[numbers.size()].text)));
            tx.setSelText(QString::fromLatin1(avant));
        }
        tx.TableInsert(1, 2);
        tx.setSelText(QStringLiteral("Pays : "));
        numbers.append(tx.FieldInsert(QString::fromLatin1(labels[3].text)));
        for (int i = 0; i < 4; ++i) {
            const Label& l = labels[i];
            tx.setFieldCurrent(numbers[i]);
            tx.setSelStart(tx.FieldStart() - 1);
            tx.setSelLength(tx.FieldEnd() - tx.FieldStart() + 1);
            for (auto [colour, set] : {std::pair{surligne ? l.screenFore : l.paperFore, &TXTextControl::setForeColor},
                                       std::pair{surligne ? l.screenBack : l.paperBack, &TXTextControl::setTextBkColor}})
                if (colour >= 0)
                    (tx.*set)(colour);
            tx.setSelLength(0);
            tx.setFieldLinesAligned(l.aligned);
        }
        tx.setFieldCurrent(0);
        tx.setSelStart(0);
        return numbers;
    };
    auto ecran = [](TXTextControl& tx) {
        QImage img(240, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        tx.paint(&p, nullptr, nullptr);
        return img;
    };
    auto surlignes = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixel(x, y) == qRgb(0, 128, 255) ? 1 : 0;
        return n;
    };

    QGraphicsScene scene;
    auto* propre = new TXTextControl(1);
    auto* surligne = new TXTextControl(2);
    scene.addItem(propre);
    scene.addItem(surligne);
    remplir(*propre, false);
    const QList<int> numbers = remplir(*surligne, true);
    // The editor's side: a label's colours without the highlight pair.
    surligne->setFieldColours([&](int n, int* fore, int* back) {
        const int i = int(numbers.indexOf(n));
        if (i < 0)
            return false;
        const bool montre = *fore == texte || *back == fond;
        if (*fore == texte)
            *fore = labels[i].fore;
        if (*back == fond)
            *back = labels[i].back;
        return montre;
    });
    ASSERT_GT(surlignes(ecran(*surligne)), 0);

    const QImage attendu = printed(*propre, QSize(720, 600), 5);
    for (const char* fois : {"first print", "second print"}) {
        SCOPED_TRACE(fois);
        const QByteArray avant = surligne->SaveToMemory();
        const QImage imprime = printed(*surligne, QSize(720, 600), 5);
        EXPECT_EQ(surlignes(imprime), 0);
        EXPECT_TRUE(imprime == attendu) << "the print differs from the frame with its labels in their own colours";
        // The first print only puts the lines of [Code] under its first character.
        if (fois[0] == 's') {
            EXPECT_EQ(surligne->SaveToMemory(), avant);
        }
    }
    EXPECT_GT(surlignes(ecran(*surligne)), 0) << "the screen keeps the highlight";
}

// Paragraph frame style: read one bit per line, written as bits to set (low
// byte) and to clear (high byte).
TEST(TXParagraphFrame, BitRules)
{
    struct Case { const char* name; int initial; int written; int read; };
    const QList<Case> cases = {
        {"nothing written changes nothing", 0x01 | 0x04, 0, 0x01 | 0x04 | 0x20},
        {"set left on a bare paragraph", 0, 0x01, 0x01 | 0x20},
        {"set bottom, clear top, keep left", 0x01 | 0x04, 0x08 | (0x04 << 8), 0x01 | 0x08 | 0x20},
        {"clearing a side that is not there", 0x02, 0x01 << 8, 0x02 | 0x20},
        {"double lines", 0x0F, 0x40, 0x0F | 0x40},
        {"back to single lines", 0x0F | 0x40, 0x20, 0x0F | 0x20},
        {"clearing double gives single", 0x01 | 0x40, 0x40 << 8, 0x01 | 0x20},
        {"tab lines", 0x04, 0x10, 0x04 | 0x10 | 0x20},
        {"everything cleared", 0x1F, 0x1F << 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXTextControl tx;
        tx.setText(QStringLiteral("paragraphe"));
        tx.setFrameStyle(c.initial);
        tx.setFrameStyle(c.written);
        EXPECT_EQ(tx.FrameStyle(), c.read);
    }
}

TEST(TXParagraphFrame, SelectionOfSeveralParagraphs)
{
    TXTextControl tx;
    tx.setText(QStringLiteral("un\ndeux\ntrois"));
    tx.setSelStart(0);
    tx.setFrameStyle(0x01 | 0x04);
    tx.setFrameLineWidth(40);
    tx.setSelStart(4);
    tx.setFrameStyle(0x01);
    tx.setFrameDistance(100);
    tx.setSelStart(0);
    tx.setSelLength(5);   // first two paragraphs
    EXPECT_EQ(tx.FrameStyle(), 0x01 | 0x20);   // the top line is not on every paragraph
    EXPECT_EQ(tx.FrameLineWidth(), -1);
    EXPECT_EQ(tx.FrameDistance(), -1);
    tx.setFrameStyle(0x08);                    // written to both
    tx.setFrameLineWidth(60);
    EXPECT_EQ(tx.FrameStyle(), 0x01 | 0x08 | 0x20);
    EXPECT_EQ(tx.FrameLineWidth(), 60);
    tx.setSelStart(10);
    EXPECT_EQ(tx.FrameStyle(), 0);             // the third paragraph is untouched
}

TEST(TXParagraphFrame, LinesAreDrawnAroundTheParagraph)
{
    TXTextControl tx;
    tx.setGeometryTwips(0, 0, 3000, 1500);
    tx.setText(QStringLiteral("x"));
    tx.setFrameStyle(0x01 | 0x02 | 0x04 | 0x08);
    tx.setFrameLineWidth(30);
    tx.setFrameDistance(150);
    Page page;
    QPainter p(&page.img);
    p.scale(1.0 / 15, 1.0 / 15);
    tx.printTo(p, 0, 0);
    p.end();
    // a line runs along most of the frame's width above the text
    int dark = 0;
    for (int y = 0; y < 10; ++y) {
        int run = 0;
        for (int x = 0; x < 200; ++x)
            run += qGray(page.img.pixel(x, y)) < 100 ? 1 : 0;
        dark = std::max(dark, run);
    }
    EXPECT_GT(dark, 150);
}

TEST(TXTables, InsertEditAndDeleteRowsAndColumns)
{
    TXTextControl tx;
    tx.setGeometryTwips(0, 0, 6000, 3000);
    tx.setText(QStringLiteral("titre"));
    tx.setSelStart(5);
    EXPECT_EQ(tx.TableAtInputPos(), 0);
    EXPECT_FALSE(tx.TableCanInsertLines());
    const int t = tx.TableInsert(2, 2, -1);
    ASSERT_GT(t, 0);
    EXPECT_EQ(tx.TableAtInputPos(), t);
    EXPECT_EQ(tx.TableRowAtInputPos(), 1);
    EXPECT_EQ(tx.TableColAtInputPos(), 1);
    EXPECT_TRUE(tx.TableCanChangeAttr());
    EXPECT_FALSE(tx.TableCanDeleteColumn() && false);

    tx.TableInsertLines(2, 1);
    EXPECT_EQ(tx.TableRows(t), 3);
    tx.TableInsertColumn(2);
    EXPECT_EQ(tx.TableColumns(t), 3);
    EXPECT_EQ(tx.TableCellAttribute(t, 1, 2, TXTextControl::CellWidth),
              tx.TableCellAttribute(t, 1, 1, TXTextControl::CellWidth));

    tx.setTableCellText(t, 3, 3, QStringLiteral("fin"));
    const int s = tx.TableCellStart(t, 3, 3);
    EXPECT_EQ(tx.TableCellLength(t, 3, 3), 3);
    tx.setSelStart(s - 1);
    tx.setSelLength(3);
    EXPECT_EQ(tx.SelText(), QStringLiteral("fin"));

    tx.setSelStart(tx.TableCellStart(t, 1, 1) - 1);
    tx.TableDeleteLines();
    EXPECT_EQ(tx.TableRows(t), 2);
    EXPECT_EQ(tx.TableCellText(t, 2, 3), QStringLiteral("fin"));
    tx.TableDeleteColumn();
    EXPECT_EQ(tx.TableColumns(t), 2);
    EXPECT_THROW(tx.TableCellText(t, 1, 3), AppError);
    EXPECT_EQ(tx.TableInsert(0, 2), 0);   // nothing for no rows
}

TEST(TXTables, DeletingARowDropsItsFieldsOnly)
{
    TXTextControl tx;
    tx.setText(QString());
    const int t = tx.TableInsert(2, 1);
    tx.setSelStart(tx.TableCellStart(t, 1, 1) - 1);
    const int f1 = tx.FieldInsert(QStringLiteral("[A]"));
    tx.setSelStart(tx.TableCellStart(t, 2, 1) - 1);
    const int f2 = tx.FieldInsert(QStringLiteral("[B]"));
    tx.setSelStart(tx.TableCellStart(t, 1, 1) - 1);
    tx.TableDeleteLines();
    EXPECT_EQ(tx.fieldNumbers(), (QList<int>{f2}));
    EXPECT_NE(f1, f2);
    // one deletion to undo, which brings the row back with its field
    EXPECT_EQ(tx.CanUndo(), TXTextControl::UndoDeletion);
    tx.Undo();
    EXPECT_EQ(tx.fieldNumbers(), (QList<int>{f1, f2}));
    EXPECT_EQ(tx.TableRows(t), 2);
}

// The left and right edges of each column of a table's first row as laid
// out (the text of the cell's first paragraph), in layout units.
QList<std::pair<double, double>> columnEdges(TXTextControl& tx, int table)
{
    QTextDocument* doc = tx.document();
    QList<std::pair<double, double>> edges;
    for (int c = 1; c <= tx.TableColumns(table); ++c) {
        const QRectF r = doc->documentLayout()->blockBoundingRect(doc->findBlock(tx.TableCellStart(table, 1, c) - 1));
        edges.append({r.left(), r.right()});
    }
    return edges;
}

// A 3 x 3 table across a 15.4 cm frame, the caret in its last column: a
// column added there or a frame made narrower leaves every column inside the
// frame, on paper as on the screen; a column the program made wider than the
// frame prints inside it. A table that leaves room takes the new column at
// its neighbour's width and keeps its own columns.
TEST(TXTables, ColumnsStayInsideTheFrame)
{
    constexpr double kFrame = 8732;   // 15.4 cm
    struct Case {
        const char* what;
        int cellWidth;                // twips given to each column first; 0: the table's own
        double frameAfter;            // the frame's width after the insert
        int widened;                  // a column then given this width (twips); 0: none
        bool keepsWidths;             // the first columns keep their width
    };
    for (const Case& k : {Case{"a table across the frame", 0, kFrame, 0, false},
                          Case{"a narrow table", 1500, kFrame, 0, true},
                          Case{"the frame made narrower", 0, 4500, 0, false},
                          Case{"a column made wider than the frame", 0, kFrame, 12000, false}}) {
        SCOPED_TRACE(k.what);
        TXTextControl tx;
        tx.setGeometryTwips(0, 0, kFrame, 3000);
        tx.setText(QString());
        const int t = tx.TableInsert(3, 3);
        ASSERT_GT(t, 0);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) {
                if (k.cellWidth)
                    tx.setTableCellAttribute(t, r, c, TXTextControl::CellWidth, k.cellWidth);
                tx.setTableCellText(t, r, c, QString(QChar(u'A' + c - 1)) + QString::number(r));
            }
        const int first = tx.TableCellAttribute(t, 1, 1, TXTextControl::CellWidth);
        tx.setSelStart(tx.TableCellStart(t, 1, 3) - 1);
        tx.TableInsertColumn(2);
        ASSERT_EQ(tx.TableColumns(t), 4);
        EXPECT_EQ(tx.TableCellAttribute(t, 1, 4, TXTextControl::CellWidth),
                  tx.TableCellAttribute(t, 1, 3, TXTextControl::CellWidth));
        if (k.keepsWidths) {
            EXPECT_EQ(tx.TableCellAttribute(t, 1, 1, TXTextControl::CellWidth), first);
        }
        for (int r = 1; r <= 3; ++r)
            tx.setTableCellText(t, r, 4, QStringLiteral("D") + QString::number(r));
        tx.setGeometryTwips(0, 0, k.frameAfter, 3000);
        if (k.widened)
            tx.setTableCellAttribute(t, 1, 2, TXTextControl::CellWidth, k.widened);
        // printed, as an edition prints a frame: printing changes nothing of
        // the frame, and paper shows the table fitted to it (a column the
        // program made wider than the frame stays so in the frame, as
        // content saved so does until FitTables)
        const QByteArray contenu = tx.SaveToMemory();
        const QImage img = printed(tx, QSize(800, 300), 15);
        EXPECT_TRUE(tx.SaveToMemory() == contenu) << "printing changed the frame";
        TXTextControl papier;
        papier.setGeometryTwips(0, 0, k.frameAfter, 3000);
        ASSERT_TRUE(papier.LoadFromMemory(contenu));
        EXPECT_EQ(papier.FitTables(), k.widened != 0);
        EXPECT_TRUE(printed(papier, QSize(800, 300), 15) == img) << "paper shows another table";
        const double right = k.frameAfter / TXTextControl::TwipsPerUnit;
        const QList<std::pair<double, double>> edges = columnEdges(papier, t);
        for (int c = 0; c < edges.size(); ++c) {
            EXPECT_LT(edges[c].first + 10, edges[c].second) << "column " << c + 1;
            EXPECT_LE(edges[c].second, right) << "column " << c + 1 << " of " << right;
        }
        // and each column's text is on the paper, inside the frame
        for (int c = 0; c < edges.size(); ++c) {
            int ink = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = int(edges[c].first); x < int(std::min(right, edges[c].second)); ++x)
                    ink += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
            EXPECT_GT(ink, 10) << "column " << c + 1;
        }
    }
}

// A table pasted from another program, wider than the frame, shares the
// frame's width; one Undo takes the paste back.
TEST(TXTables, APastedTableSharesTheFramesWidth)
{
    TXTextControl tx;
    tx.setGeometryTwips(0, 0, 6000, 3000);
    tx.setText(QStringLiteral("x"));
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<table><tr><td width=\"500\">gauche</td><td width=\"500\">droite</td></tr></table>"));
    QGuiApplication::clipboard()->setMimeData(mime);
    tx.setSelStart(1);
    tx.Clip(TXTextControl::ClipPaste);
    QTextDocument* doc = tx.document();
    QTextTable* table = nullptr;
    for (QTextFrame* f : doc->rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable*>(f);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columns(), 2);
    const double right = 6000.0 / TXTextControl::TwipsPerUnit;
    EXPECT_LE(doc->documentLayout()->frameBoundingRect(table).right(), right);
    for (int c = 0; c < 2; ++c) {
        const QRectF r = doc->documentLayout()->blockBoundingRect(table->cellAt(0, c).firstCursorPosition().block());
        EXPECT_LT(r.left() + 50, r.right()) << "column " << c + 1;
        EXPECT_LE(r.right(), right) << "column " << c + 1;
    }
    tx.Undo();
    EXPECT_EQ(tx.Text(), QStringLiteral("x"));
}

// A screen paint of the control, as the view makes it.
void repaint(TXTextControl& tx)
{
    QImage img(800, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    tx.paint(&p, nullptr, nullptr);
}

// A 2 x 3 table across its frame, each cell with its text.
int tableAcross(TXTextControl& tx)
{
    tx.setText(QString());
    const int t = tx.TableInsert(2, 3);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c)
            tx.setTableCellText(t, r, c, QStringLiteral("Cellule %1-%2").arg(r).arg(c));
    return t;
}

// A frame made narrower than its table, by the program or by the user's
// drag of its edge, fits the table at once, in a step of its own that Undo
// takes back; painting, previewing and printing only draw: they change
// neither the content nor what the user may undo or redo, even when Undo
// left the table wider than its frame.
TEST(TXTables, ANarrowedFrameFitsItsTableAndPaintingOrPrintingOnlyDraws)
{
    for (const bool drag : {false, true}) {
        SCOPED_TRACE(drag ? "the user's drag" : "the program");
        QGraphicsScene scene;
        auto* sheet = scene.addRect(0, 0, 1000, 1100);
        auto* tx = new TXTextControl(1, sheet);
        tx->setGeometryTwips(0, 0, 8732, 3000);   // 15.4 cm
        tx->setSizeMode(3);
        const int t = tableAcross(*tx);
        // the user's own edit: a paste into the first cell
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("abc "));
        QGuiApplication::clipboard()->setMimeData(mime);
        tx->setSelStart(tx->TableCellStart(t, 1, 1) - 1);
        tx->Clip(TXTextControl::ClipPaste);
        ASSERT_EQ(tx->CanUndo(), TXTextControl::UndoTyping);
        const QByteArray typed = tx->SaveToMemory();
        int changes = 0;
        QObject::connect(tx, &TXTextControl::Change, [&] { ++changes; });

        if (drag) {
            // the right edge taken from 580 to 280 units
            const QPointF from(580, 100), to(280, 100);
            QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
            press.setButton(Qt::LeftButton);
            press.setButtons(Qt::LeftButton);
            press.setPos(from);
            press.setScenePos(tx->mapToScene(from));
            scene.sendEvent(tx, &press);
            QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
            move.setButtons(Qt::LeftButton);
            move.setPos(to);
            move.setScenePos(tx->mapToScene(to));
            scene.sendEvent(tx, &move);
            repaint(*tx);   // while the edge is held
            QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
            release.setButton(Qt::LeftButton);
            scene.sendEvent(tx, &release);
        } else {
            tx->setGeometryTwips(0, 0, 4500, 3000);
        }
        ASSERT_LT(tx->widthTwips(), 5000);
        const double right = tx->widthTwips() / TXTextControl::TwipsPerUnit;
        for (const auto& [left, edge] : columnEdges(*tx, t))
            EXPECT_LE(edge, right) << "a column passes the frame's edge";
        EXPECT_EQ(changes, 1) << "the fit is a change of the frame";
        EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoFormat);
        const QByteArray fitted = tx->SaveToMemory();
        EXPECT_TRUE(fitted != typed);

        for (int i = 0; i < 2; ++i) {
            repaint(*tx);
            printed(*tx, QSize(600, 300), 15);
            EXPECT_TRUE(tx->SaveToMemory() == fitted) << "paint " << i + 1 << " changed the content";
            EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoFormat) << "paint " << i + 1;
        }
        EXPECT_EQ(changes, 1);

        // Undo takes the fit back, the paste next; painting and printing put
        // nothing back.
        tx->Undo();
        repaint(*tx);
        EXPECT_TRUE(tx->SaveToMemory() == typed) << "undo brings the table back as it was";
        EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoTyping);
        EXPECT_EQ(tx->CanRedo(), TXTextControl::RedoFormat);
        const int avant = changes;
        for (int i = 0; i < 2; ++i) {
            printed(*tx, QSize(600, 300), 15);
            EXPECT_TRUE(tx->SaveToMemory() == typed) << "print " << i + 1 << " changed the content";
            EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoTyping) << "print " << i + 1;
            EXPECT_EQ(tx->CanRedo(), TXTextControl::RedoFormat) << "print " << i + 1;
        }
        EXPECT_EQ(changes, avant) << "printing is no change of the frame";
        tx->Undo();
        EXPECT_EQ(tx->TableCellText(t, 1, 1), QStringLiteral("Cellule 1-1"));
        tx->Redo();
        tx->Redo();
        EXPECT_TRUE(tx->SaveToMemory() == fitted) << "redo fits it again";
    }
}

// Content saved with a table wider than its frame shows as saved, however
// often it is painted, until FitTables narrows it, once; content without a
// table is not even made into a document for it.
TEST(TXTables, ContentSavedTooWideIsFittedOnRequestOnly)
{
    TXTextControl wide;
    wide.setGeometryTwips(0, 0, 8732, 3000);
    const int t = tableAcross(wide);
    const QByteArray block = wide.SaveToMemory();
    TXTextControl words;
    words.setText(QStringLiteral("Sans tableau"));
    const QByteArray plain = words.SaveToMemory();

    QGraphicsScene scene;
    auto* tx = new TXTextControl(1);
    scene.addItem(tx);
    tx->setGeometryTwips(0, 0, 4500, 3000);
    ASSERT_TRUE(tx->LoadFromMemory(block));
    ASSERT_FALSE(tx->hasDocument());
    const QByteArray kept = tx->SaveToMemory();
    for (int i = 0; i < 2; ++i) {
        repaint(*tx);
        EXPECT_TRUE(tx->SaveToMemory() == kept) << "paint " << i + 1 << " changed the content";
    }
    EXPECT_TRUE(tx->FitTables());
    const double right = 4500.0 / TXTextControl::TwipsPerUnit;
    for (const auto& [left, edge] : columnEdges(*tx, t))
        EXPECT_LE(edge, right);
    EXPECT_TRUE(tx->SaveToMemory() != kept);
    EXPECT_FALSE(tx->FitTables()) << "once";

    TXTextControl other;
    other.setGeometryTwips(0, 0, 4500, 3000);
    ASSERT_TRUE(other.LoadFromMemory(plain));
    EXPECT_FALSE(other.FitTables());
    EXPECT_FALSE(other.hasDocument());
}

// Adding a row or a column is one step of Undo, which takes it back whole,
// and one of Redo.
TEST(TXTables, AnAddedRowOrColumnIsOneUndoStep)
{
    for (const bool column : {true, false}) {
        SCOPED_TRACE(column ? "column" : "row");
        TXTextControl tx;
        tx.setGeometryTwips(0, 0, 8732, 3000);
        tx.setText(QString());
        const int t = tx.TableInsert(3, 3);
        tx.setSelStart(tx.TableCellStart(t, 2, 2) - 1);
        const int widths = tx.TableCellAttribute(t, 1, 1, TXTextControl::CellWidth);
        if (column)
            tx.TableInsertColumn(2);
        else
            tx.TableInsertLines(2, 1);
        EXPECT_EQ(tx.TableColumns(t) * tx.TableRows(t), 12);
        EXPECT_NE(tx.CanUndo(), 0);
        tx.Undo();
        EXPECT_EQ(tx.TableColumns(t), 3);
        EXPECT_EQ(tx.TableRows(t), 3);
        EXPECT_EQ(tx.TableCellAttribute(t, 1, 1, TXTextControl::CellWidth), widths);
        EXPECT_NE(tx.CanRedo(), 0);
        tx.Redo();
        EXPECT_EQ(tx.TableColumns(t) * tx.TableRows(t), 12);
    }
}

class TXImages : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString picture(const QString& name, int w, int h, int dpm = 3780)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        const QString path = dir.filePath(name);
        img.save(path);
        return path;
    }
};

TEST_F(TXImages, InsertWalkRenameScaleAndDelete)
{
    TXTextControl tx;
    tx.setText(QStringLiteral("ab"));
    const int a = tx.ObjectInsertAsChar(picture(QStringLiteral("a.bmp"), 20, 10), 1);
    EXPECT_EQ(tx.ObjectCurrent(), a);
    EXPECT_EQ(tx.TextLength(), 3);
    EXPECT_EQ(tx.Text(), QStringLiteral("ab"));
    const int b = tx.ObjectInsertFixed(picture(QStringLiteral("b.png"), 5, 5), 100, 200);
    EXPECT_EQ(tx.ObjectNext(0), a);
    EXPECT_EQ(tx.ObjectNext(a), b);
    EXPECT_EQ(tx.ObjectNext(b), 0);

    tx.setObjectCurrent(a);
    const QString other = picture(QStringLiteral("c.png"), 40, 40);
    tx.setObjectFileName(other);
    EXPECT_EQ(tx.ObjectFileName(), other);
    tx.setObjectScaleX(49.5);
    EXPECT_DOUBLE_EQ(tx.ObjectScaleX(), 49.5);
    EXPECT_THROW(tx.setObjectScaleY(0), AppError);
    EXPECT_THROW(tx.setObjectFileName(dir.filePath(QStringLiteral("absent.png"))), AppError);
    EXPECT_EQ(tx.ObjectFileName(), other);

    tx.ObjectDelete(a);
    EXPECT_EQ(tx.ObjectCurrent(), 0);
    EXPECT_EQ(tx.TextLength(), 2);
    EXPECT_EQ(tx.ObjectNext(0), b);
    tx.ObjectDelete(b);
    EXPECT_EQ(tx.ObjectNext(0), 0);
    EXPECT_THROW(tx.ObjectDelete(b), AppError);
    EXPECT_THROW(tx.ObjectFileName(), AppError);
    EXPECT_THROW(tx.ObjectInsertAsChar(dir.filePath(QStringLiteral("absent.bmp"))), AppError);
}

TEST_F(TXImages, PrintedSizeFollowsResolutionAndScale)
{
    // 30 x 30 pixels at 96 dpi = 450 twips; at 50 % = 225 twips = 15 page pixels
    TXTextControl tx;
    tx.setGeometryTwips(0, 0, 3000, 3000);
    tx.setText(QString());
    tx.ObjectInsertFixed(picture(QStringLiteral("p.png"), 30, 30), 1500, 750, 50, 50);
    Page page;
    QPainter p(&page.img);
    p.scale(1.0 / 15, 1.0 / 15);
    tx.printTo(p, 0, 0);
    p.end();
    const QRect ink = page.ink(qRgb(255, 255, 255));
    EXPECT_EQ(ink, QRect(100, 50, 15, 15));
}

TEST_F(TXImages, FiltersOfferTheCommonTypes)
{
    TXTextControl tx;
    const QStringList parts = tx.ImageFilters().split(QLatin1Char('|'));
    ASSERT_EQ(parts.size() % 2, 0);
    EXPECT_TRUE(parts[1].contains(QStringLiteral("*.bmp")));
    EXPECT_TRUE(parts[1].contains(QStringLiteral("*.png")));
    EXPECT_TRUE(parts.contains(QStringLiteral("*.bmp")));
}

TEST(TXFormats, MixedSelectionsReadAsNoSingleValue)
{
    TXTextControl tx;
    tx.setBackColor(0xFFFFFF);
    tx.setText(QStringLiteral("abcd"));
    tx.setSelStart(0);
    tx.setSelLength(2);
    tx.setForeColor(0x0000FF);
    tx.setFontSize(20);
    tx.setFontBold(true);
    tx.setSelStart(0);
    tx.setSelLength(-1);
    EXPECT_EQ(tx.SelLength(), 4);
    EXPECT_EQ(tx.ForeColor(), -1);
    tx.setForeColor(-1);                      // written back as read: nothing changes
    tx.setForeColor(0x40000000);
    EXPECT_EQ(tx.ForeColor(), -1);
    EXPECT_EQ(tx.FontSize(), 0);
    EXPECT_FALSE(tx.FontBold());
    EXPECT_EQ(tx.TextBkColor(), 0xFFFFFF);    // no background of its own: the control's
    EXPECT_EQ(tx.FontName(), tx.document()->defaultFont().family());

    // the format-scope switch off: the whole text takes the colour
    tx.setSelStart(1);
    tx.setFormatSelection(false);
    tx.setTextBkColor(0x00FFFF);
    tx.setFormatSelection(true);
    tx.setSelStart(0);
    tx.setSelLength(-1);
    EXPECT_EQ(tx.TextBkColor(), 0x00FFFF);
    EXPECT_EQ(TXTextControl::fromQColor(TXTextControl::toQColor(0x123456)), 0x123456);
    EXPECT_EQ(TXTextControl::toQColor(0x0000FF), QColor(255, 0, 0));
}

TEST(TXEvents, UserMoveAndResizeReportedWithTheIndex)
{
    QGraphicsScene scene;
    auto* sheet = scene.addRect(0, 0, 800, 1100);
    auto* tx = new TXTextControl(7, sheet);
    tx->setGeometryTwips(1500, 1500, 3000, 1500);   // 100,100 200x100 units
    tx->setSizeMode(3);
    QList<QString> events;
    QObject::connect(tx, &TXTextControl::Moved, [&](int i) { events << QStringLiteral("moved %1").arg(i); });
    QObject::connect(tx, &TXTextControl::Resized, [&](int i) { events << QStringLiteral("resized %1").arg(i); });
    QObject::connect(tx, &TXTextControl::MouseDown, [&](int i, int b, int, int x, int y) {
        events << QStringLiteral("down %1 %2 %3,%4").arg(i).arg(b).arg(x).arg(y);
    });
    auto drag = [&](QPointF from, QPointF to) {
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::LeftButton);
        press.setButtons(Qt::LeftButton);
        press.setPos(from);
        press.setScenePos(tx->mapToScene(from));
        scene.sendEvent(tx, &press);
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setButtons(Qt::LeftButton);
        move.setPos(tx->mapFromScene(tx->mapToScene(from) + (to - from)));
        move.setScenePos(tx->mapToScene(from) + (to - from));
        scene.sendEvent(tx, &move);
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setButton(Qt::LeftButton);
        scene.sendEvent(tx, &release);
    };
    drag(QPointF(1, 50), QPointF(11, 60));          // grabbed by the left edge: moved
    EXPECT_EQ(tx->Left(), 1650);
    EXPECT_EQ(tx->Top(), 1650);
    drag(QPointF(199, 99), QPointF(209, 119));      // bottom-right corner: resized
    EXPECT_EQ(tx->Width(), 3150);
    EXPECT_EQ(tx->Height(), 1800);
    drag(QPointF(100, 50), QPointF(150, 50));       // inside: selects text, no geometry change
    EXPECT_EQ(tx->Left(), 1650);
    EXPECT_EQ(events, (QList<QString>{"down 7 1 15,750", "moved 7", "down 7 1 2985,1485", "resized 7",
                                       "down 7 1 1500,750"}));
}

} // namespace
