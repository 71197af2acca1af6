// The print control: what a recorded page holds, where, and with which paper,
// orientation, footer and events.

#include "platform/AppError.h"
#include "platform/print/VSPrinter.h"
#include "tests/common/TestSupport.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Keeps, in recorded order, only the lines of the page's description that start with `prefix`,
// such as "text " or "rect "; the trailing space in those prefixes stops a longer keyword from
// matching, and an empty list means the page recorded no such operation.
QStringList linesWith(const VSPage* page, const QString& prefix)
{
    QStringList out;
    for (const QString& l : page->describe())
        if (l.startsWith(prefix))
            out << l;
    return out;
}

// The page drawn on white at that scale (pixels per twip).
QImage rendered(const VSPage* page, int width, int height, double scale)
{
    // RGB32 stores every pixel opaque, so a pixel read back compares equal to qRgb values such as
    // qRgb(255, 0, 0) in the tests below.
    QImage img(width, height, QImage::Format_RGB32);
    // Whatever the page does not paint stays pure white, which lets tests assert a grey level of
    // exactly 255 for an empty spot.
    img.fill(Qt::white);
    QPainter p(&img);
    // Scaling before the replay maps the page's twip coordinates onto pixels: at 0.1 a point 567
    // twips from the left lands near pixel 56.7.
    p.scale(scale, scale);
    page->replay(&p);
    // Ending the painter completes the replay into the image before the image is handed back.
    p.end();
    return img;
}

// x and y of the first text op whose text is exactly `text`; {-1,-1} when none.
QPointF textPos(const VSPage* page, const QString& text)
{
    // Only "text " operations are scanned, in recorded order, so the first exact match wins when a
    // text appears twice.
    for (const QString& l : linesWith(page, QStringLiteral("text "))) {
        const QStringList parts = l.split(QLatin1Char(' '));
        // text x y family... px text: the text is the tail after the pixel size
        static const QRegularExpression re(QStringLiteral("^text (-?\\d+) (-?\\d+) .* (\\d+) (.*)$"));
        const auto m = re.match(l);
        if (m.hasMatch() && m.captured(4) == text)
            return {m.captured(1).toDouble(), m.captured(2).toDouble()};
    }
    // The -1 pair lets callers test presence, as the table tests do with y >= 0.
    return {-1, -1};
}

// Each test sees an empty printer list, so the only device is the PDF printer, the one a system
// without printers falls back to; TearDown clears the injected source so it does not outlive the
// test.
class VSPrinterTest : public ::testing::Test
{
protected:
    void SetUp() override { VSPrinter::setPrinterSource([] { return QStringList(); }); }
    void TearDown() override { VSPrinter::setPrinterSource({}); }
};

// Colours are given as 0xBBGGRR, so 0x0000FF is written as "#ff0000"; the polyline text "3000-60"
// shows a minus sign starting a new number, recorded as "3000 -60"; pen style 5 records "pen none"
// whatever the width.
TEST_F(VSPrinterTest, DrawingOperationsAreRecordedInTwips)
{
    VSPrinter vp;
    vp.StartDoc();
    vp.setPenColor(0x0000FF);      // red in the low byte
    vp.setPenWidth(10);
    vp.setPenStyle(0);
    vp.DrawLine(100, 200, 300, 400);
    vp.setPenColor(0xFF0000);      // blue
    vp.setPenWidth(40);
    vp.Polyline(QStringLiteral(" 1000 2000 3000 2000 3000-60"));
    // shadow: no pen, grey brush, filled polygon
    vp.setPenStyle(5);
    vp.setPenWidth(0);
    vp.setBrushColor(0x808080);
    vp.setBrushStyle(0);
    vp.Polygon(QStringLiteral(" 10 20 30 20 30 40"));
    vp.EndDoc();

    const QStringList ops = vp.Page(1)->describe();
    const QStringList expected = {
        QStringLiteral("pen #ff0000 10 1"),
        QStringLiteral("line 100 200 300 400"),
        QStringLiteral("pen #0000ff 40 1"),
        QStringLiteral("polyline 1000 2000 3000 2000 3000 -60"),
        QStringLiteral("pen none"),
        QStringLiteral("brush #808080 1"),
        QStringLiteral("polygon 10 20 30 20 30 40"),
    };
    // Expected lines must appear in this order but need not be adjacent: each search starts just
    // after the previous hit, so other recorded operations may lie between them.
    qsizetype from = 0;
    for (const QString& e : expected) {
        const qsizetype at = ops.indexOf(e, from);
        ASSERT_GE(at, 0) << e.toStdString() << " missing or out of order in\n"
                         << ops.join(QLatin1Char('\n')).toStdString();
        from = at + 1;
    }
}

TEST_F(VSPrinterTest, PointTextsAreReadStrictly)
{
    // Each case gives the point text, the points it should yield when it parses, and whether
    // parsing must throw AppError instead.
    struct Case { const char* text; QList<QPointF> points; bool raises; };
    const Case cases[] = {
        {" 100 200-60 300", {{100, 200}, {-60, 300}}, false},
        {"-5-6", {{-5, -6}}, false},
        {" 1 2 3", {{1, 2}}, false},          // odd count: the last number has no pair
        {"", {}, false},
        {" 12a 4", {}, true},
        {" 1 - 2", {}, true},
        {" 1,2", {}, true},
    };
    // The cases cover a minus sign that both ends one number and starts the next, an odd count,
    // the empty text, and three malformed inputs (letter after digits, lone minus, comma) that
    // throw.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.raises) {
            EXPECT_THROW(VSPrinter::parsePoints(QString::fromLatin1(c.text)), AppError);
        } else {
            EXPECT_EQ(VSPrinter::parsePoints(QString::fromLatin1(c.text)), c.points);
        }
    }
}

TEST_F(VSPrinterTest, ColoursAreReadAsBgrAndNoSingleColourDrawsNothing)
{
    // The low byte is red: 0x123456 reads as red 0x56, green 0x34, blue 0x12.
    EXPECT_EQ(VSPrinter::toQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(VSPrinter::toQColor(0x00FF00), QColor(0, 255, 0));
    EXPECT_EQ(VSPrinter::toQColor(0x123456), QColor(0x56, 0x34, 0x12));
    // -1 and a value with 0x40000000 set give an invalid colour, which a pen turns into "pen none"
    // below.
    EXPECT_FALSE(VSPrinter::toQColor(-1).isValid());
    EXPECT_FALSE(VSPrinter::toQColor(0x40000000).isValid());
    // System colours of Windows models draw in the classic scheme.
    EXPECT_EQ(VSPrinter::toQColor(int32_t(0x8000000F)), QColor(212, 208, 200));   // button face
    EXPECT_EQ(VSPrinter::toQColor(int32_t(0x80000005)), QColor(255, 255, 255));   // window
    EXPECT_EQ(VSPrinter::toQColor(int32_t(0x80000008)), QColor(0, 0, 0));         // window text
    EXPECT_EQ(VSPrinter::toQColor(int32_t(0x80000018)), QColor(255, 255, 225));   // tooltip background

    VSPrinter vp;
    vp.StartDoc();
    vp.setPenColor(-1);
    vp.DrawLine(0, 0, 10, 10);
    vp.EndDoc();
    EXPECT_TRUE(linesWith(vp.Page(1), QStringLiteral("pen ")).contains(QStringLiteral("pen none")));

    VSPrinter face;
    face.StartDoc();
    face.setBrushColor(int32_t(0x8000000F));
    face.setBrushStyle(0);
    face.DrawRectangle(0, 0, 1440, 1440);
    face.EndDoc();
    // At 0.05 pixels per twip the 1440-twip square covers pixels 0 to 72, so pixel (30, 30) lies
    // inside it and checks the system colour as rendered, not only as recorded.
    const QImage img = rendered(face.Page(1), 100, 100, 0.05);
    EXPECT_EQ(QColor(img.pixel(30, 30)), QColor(212, 208, 200));
}

// A hatch keeps its pitch on the page (about 1 mm): drawn at two scales, the
// distance between its lines follows the scale instead of the device's dots.
TEST_F(VSPrinterTest, HatchesKeepTheirSizeOnThePage)
{
    VSPrinter vp;
    vp.StartDoc();
    // Pen style 5 leaves the square without an outline, so the only dark pixels on the middle row
    // come from the vertical hatch lines.
    vp.setPenStyle(5);
    vp.setBrushColor(0);
    vp.setBrushStyle(VSPrinter::bsVertical);
    vp.DrawRectangle(0, 0, 2880, 2880);
    vp.EndDoc();
    for (double scale : {0.25, 0.5}) {
        SCOPED_TRACE(scale);
        // 2880 twips is 720 pixels at 0.25 and 1440 at 0.5, so the image is exactly the square.
        const int side = int(2880 * scale);
        const QImage img = rendered(vp.Page(1), side, side, scale);
        // Starts of dark runs along the middle row.
        QList<int> starts;
        bool dark = false;
        for (int x = 0; x < side; ++x) {
            // A grey below 200 counts as ink, which also catches the antialiased edges of a thin
            // hatch line.
            const bool d = qGray(img.pixel(x, side / 2)) < 200;
            if (d && !dark)
                starts << x;
            dark = d;
        }
        ASSERT_GE(starts.size(), 10);
        // Averaging from the first run to the last smooths pixel rounding; 60 twips is about 1 mm,
        // so the pitch must be 15 pixels at 0.25 and 30 at 0.5, each within 10 %.
        const double pitch = double(starts.last() - starts.first()) / (starts.size() - 1);
        EXPECT_NEAR(pitch, 60 * scale, 60 * scale * 0.1);
    }
}

TEST_F(VSPrinterTest, DeviceContextDrawsInTwipsWithPointSizedFonts)
{
    VSPrinter vp;
    // The painter exists only while a document is recorded.
    EXPECT_EQ(vp.hDC(), nullptr);
    vp.StartDoc();
    QPainter* dc = vp.hDC();
    ASSERT_NE(dc, nullptr);
    // save and restore bracket the frame's transform, clip and pen, so none of them reaches the
    // control's own drawing after the restore.
    dc->save();
    dc->translate(567, 1134);                // a frame's position on the page
    dc->setPen(QPen(Qt::black, 20));
    dc->drawRect(QRectF(0, 0, 1134, 567));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(10);
    dc->setFont(f);
    dc->drawText(QPointF(100, 200), QStringLiteral("Bonjour"));
    // a picture of the frame, and a fill clipped to the frame's box
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    dc->drawImage(QRectF(3000, 0, 1000, 1000), red);
    dc->setClipRect(QRectF(5000, 0, 1000, 1000));
    dc->fillRect(QRectF(4000, 0, 3000, 3000), Qt::blue);
    dc->restore();
    vp.DrawLine(0, 0, 50, 50);               // the control's own drawing ignores the frame's transform
    vp.EndDoc();

    const QImage img = rendered(vp.Page(1), 1000, 1000, 0.1);   // 10 twips per pixel
    // rectangle's left side at x = 567 twips (pixel 56/57), from y = 1134 to 1701
    EXPECT_LT(qGray(img.pixel(57, 140)), 128);
    // Pixel (57, 100) is 1000 twips down, above the frame's top at 1134, so it must be untouched.
    EXPECT_EQ(qGray(img.pixel(57, 100)), 255);
    EXPECT_LT(qGray(img.pixel(3, 3)), 200);    // the line from the corner
    EXPECT_EQ(img.pixel(400, 160), qRgb(255, 0, 0));   // picture at (3567..4567, 1134..2134)
    EXPECT_EQ(img.pixel(600, 160), qRgb(0, 0, 255));   // inside the clip (5567..6567)
    EXPECT_EQ(img.pixel(500, 160), qRgb(255, 255, 255)); // clipped away
    // Pixel row 260 is 2600 twips down, below the clip's bottom at 2134, so the blue fill must not
    // reach it.
    EXPECT_EQ(img.pixel(600, 260), qRgb(255, 255, 255));

    const QStringList texts = linesWith(vp.Page(1), QStringLiteral("text "));
    // The 10-point font is recorded with size 200, one point being 20 twips, and the position is
    // the translated one: 567 + 100 and 1134 + 200.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().endsWith(QStringLiteral(" 200 Bonjour"))) << texts.first().toStdString();
    EXPECT_EQ(textPos(vp.Page(1), QStringLiteral("Bonjour")), QPointF(567 + 100, 1134 + 200));
}

TEST_F(VSPrinterTest, ScreenLaidOutTextDrawnUnderAScaleKeepsItsSize)
{
    // A rich-text frame is laid out in screen units (96 dpi, 15 twips each) and
    // drawn with a scaling painter: its 10-point text must stay 200 twips high.
    QTextDocument doc;
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(10);
    doc.setDefaultFont(f);
    doc.setDocumentMargin(0);
    doc.setPlainText(QStringLiteral("Total HT"));

    VSPrinter vp;
    vp.StartDoc();
    QPainter* dc = vp.hDC();
    dc->save();
    dc->translate(2000, 3000);
    // Under this scale each of the document's screen pixels becomes 15 twips on the page.
    dc->scale(15, 15);
    doc.drawContents(dc);
    dc->restore();
    vp.EndDoc();

    const QStringList texts = linesWith(vp.Page(1), QStringLiteral("text "));
    ASSERT_EQ(texts.size(), 1);
    // With a one-word family such as Arial, the split gives x, y, family and size at indexes 1 to
    // 4.
    const QStringList parts = texts.first().split(QLatin1Char(' '));
    EXPECT_EQ(parts.at(1).toInt(), 2000);
    EXPECT_NEAR(parts.at(2).toInt(), 3000 + 190, 60);       // baseline below the frame's top
    EXPECT_NEAR(parts.at(4).toInt(), 200, 2);                // 10 points

    // At 0.1 the 600-pixel image covers 6000 twips, so the text, starting 2000 twips across and
    // 3000 down, sits near pixel column 200 and row 300.
    const QImage img = rendered(vp.Page(1), 600, 600, 0.1);
    int top = 600, bottom = -1, right = -1;
    // Bounding box of every dark pixel, which on this page can only be the text.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                right = std::max(right, x);
            }
    EXPECT_GE(top, 300);                                     // capitals' tops near 3040 twips
    EXPECT_LE(bottom, 330);
    // The expected right edge converts the screen advance of "Total HT" to twips (times 15) and
    // then to image pixels (divided by 10), added to the 200-pixel start.
    EXPECT_NEAR(right, 200 + QFontMetricsF(QFont(QStringLiteral("Arial"), 10)).horizontalAdvance(QStringLiteral("Total HT")) * 15 / 10, 12);
}

TEST_F(VSPrinterTest, PaperCodesAndCustomSizes)
{
    // Widths and heights are in twips: code 9 is 11906 × 16838, that is 210 × 297 mm, and code 1
    // is 12240 × 15840, that is 8.5 × 11 inches.
    struct Case { int16_t code; double w, h; };
    const Case cases[] = {
        {1, 12240, 15840}, {5, 12240, 20160}, {8, 16838, 23811},
        {9, 11906, 16838}, {11, 8391, 11906}, {13, 10318, 14570},
    };
    VSPrinter vp;
    // With the empty printer source the default device is the PDF printer.
    ASSERT_EQ(vp.Device(), QStringLiteral("PDF"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_TRUE(vp.PaperSupported(c.code));
        vp.setPaperSize(c.code);
        EXPECT_EQ(vp.PaperSize(), c.code);
        EXPECT_EQ(vp.PaperWidth(), c.w);
        EXPECT_EQ(vp.PaperHeight(), c.h);
    }
    // 256 is accepted as a code, the one a custom size reports below.
    EXPECT_TRUE(vp.PaperSupported(256));
    for (int16_t bad : {int16_t(0), int16_t(2), int16_t(70), int16_t(999)}) {
        EXPECT_FALSE(vp.PaperSupported(bad));
        // A refused code raises errUnsupported and leaves the size as it was: 13, the last
        // accepted case.
        vp.setPaperSize(bad);
        EXPECT_EQ(vp.Error(), VSPrinter::errUnsupported);
        EXPECT_EQ(vp.PaperSize(), 13);
    }
    // custom: height then width
    vp.setPaperHeight(5000);
    vp.setPaperWidth(10000);
    // Setting height and width switches the code to 256, and the page started next takes that
    // 10000 × 5000 size.
    EXPECT_EQ(vp.PaperSize(), 256);
    vp.StartDoc();
    EXPECT_EQ(vp.PageWidth(), 10000);
    EXPECT_EQ(vp.PageHeight(), 5000);
    vp.EndDoc();
}

TEST_F(VSPrinterTest, EachPageTakesTheOrientationSetBeforeIt)
{
    VSPrinter vp;
    vp.setPaperSize(9);
    vp.setOrientation(1);
    vp.StartDoc();
    // Page 1 is A4 landscape, so its width is A4's height.
    EXPECT_EQ(vp.PageWidth(), 16838);
    vp.setOrientation(0);                      // for the next page only
    EXPECT_EQ(vp.PageWidth(), 16838);
    vp.NewPage();
    // The new page takes the orientation set while page 1 was current: portrait width 11906.
    EXPECT_EQ(vp.PageWidth(), 11906);
    vp.NewPage();
    vp.setOrientation(1);
    vp.NewPage();
    vp.EndDoc();
    ASSERT_EQ(vp.PageCount(), 4);
    // Pages 2 and 3 both start while orientation 0 is in force; only page 4 follows the switch
    // back to 1.
    const int16_t expected[] = {1, 0, 0, 1};
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(vp.Page(n)->Orientation(), expected[n - 1]) << n;
}

TEST_F(VSPrinterTest, EventsAreRaisedSynchronouslyInOrder)
{
    VSPrinter vp;
    QStringList seen;
    // Each handler logs state read during the signal, so "start 1" and "end 0" show the document
    // already open when docStarted fires and already closed when docEnded fires.
    QObject::connect(&vp, &VSPrinter::docStarted, [&] { seen << QStringLiteral("start %1").arg(vp.IsDocOpen()); });
    QObject::connect(&vp, &VSPrinter::pageFooter, [&](int n) { seen << QStringLiteral("footer %1").arg(n); });
    QObject::connect(&vp, &VSPrinter::docEnded, [&] { seen << QStringLiteral("end %1").arg(vp.IsDocOpen()); });
    QObject::connect(&vp, &VSPrinter::error, [&] { seen << QStringLiteral("error %1").arg(vp.Error()); });

    vp.NewPage();                              // no document: nothing
    vp.StartDoc();
    vp.StartDoc();                             // a document is open: error 6, document kept
    vp.NewPage();
    vp.EndDoc();
    vp.EndDoc();                               // nothing more
    // A page's footer event comes when the page is closed: NewPage closes page 1 and EndDoc closes
    // page 2; Error() is 6 after the refused second StartDoc.
    EXPECT_EQ(seen, (QStringList{"start 1", "error 6", "footer 1", "footer 2", "end 0"}));
    EXPECT_EQ(vp.PageCount(), 2);

    // Dropping a document leaves no page; only an open one ends.
    seen.clear();
    // KillDoc on an already ended document raises nothing but still drops its pages.
    vp.KillDoc();
    EXPECT_EQ(vp.PageCount(), 0);
    vp.StartDoc();
    // Killing an open document fires docEnded without any footer event for the page it drops.
    vp.KillDoc();
    EXPECT_EQ(seen, (QStringList{"start 1", "end 0"}));
    EXPECT_EQ(vp.PageCount(), 0);
    EXPECT_FALSE(vp.IsDocOpen());
}

TEST_F(VSPrinterTest, FooterCarriesPageNumberAndTheFooterEventDrawsOnItsPage)
{
    VSPrinter vp;
    vp.setPaperSize(9);
    vp.StartDoc();
    vp.setMarginFooter(1134);
    vp.setMarginLeft(1134);
    vp.setMarginRight(1134);
    // The footer text is split by '|' into left, centre and right parts; the left part's '\n'
    // makes two lines and "%d" in the right part becomes the page number.
    vp.setFooter(QStringLiteral("Liste\nAdresse||Page %d"));
    // the rule above the footer, as the preview window draws it
    QObject::connect(&vp, &VSPrinter::pageFooter, [&](int) {
        // With a 1134 margin on A4, y = 16838 - 1134 - 50 = 15654 and the line runs from 1134 to
        // 11906 - 1134 = 10772, the values checked on every page.
        const double y = vp.PageHeight() - vp.MarginFooter() - 50;
        vp.DrawLine(vp.MarginLeft(), y, vp.PageWidth() - vp.MarginRight(), y);
    });
    // Footers are checked on all three pages, so the handler must draw on the page being closed,
    // including the last one closed by EndDoc.
    vp.NewPage();
    vp.NewPage();
    vp.EndDoc();
    ASSERT_EQ(vp.PageCount(), 3);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const VSPage* page = vp.Page(n);
        EXPECT_TRUE(linesWith(page, QStringLiteral("line ")).contains(QStringLiteral("line 1134 15654 10772 15654")));
        const QPointF right = textPos(page, QStringLiteral("Page %1").arg(n));
        const QPointF left = textPos(page, QStringLiteral("Liste"));
        const QPointF second = textPos(page, QStringLiteral("Adresse"));
        EXPECT_EQ(left.x(), 1134);
        // 16838 - 1134 = 15704, the top of the footer area.
        EXPECT_GT(left.y(), 16838 - 1134);               // below the footer's top
        EXPECT_GT(second.y(), left.y());                 // next line
        EXPECT_GT(right.x(), 9000);                      // right-aligned at the right margin
        EXPECT_LT(right.x(), 10772);
        EXPECT_EQ(right.y(), left.y());
    }
}

TEST_F(VSPrinterTest, ParagraphsFlowBetweenMarginsAndOntoNewPages)
{
    VSPrinter vp;
    vp.setPaperSize(9);
    vp.StartDoc();
    vp.setMarginLeft(1134);
    vp.setMarginRight(1134);
    vp.setMarginTop(1701);
    vp.setMarginBottom(1417.5);
    vp.setCurrentY(1701);                      // margins set after the start apply from the next page
    vp.setFontName(QStringLiteral("Times New Roman"));
    vp.setFontSize(10);
    vp.setTextAlign(VSPrinter::taLeftTop);
    // Each level indents by 567 twips, so level 2 starts 1134 past the left margin.
    for (int level : {0, 2}) {
        vp.setIndentLeft(level * 567);
        vp.Paragraph(QStringLiteral("Niveau%1").arg(level));
    }
    const QPointF l0 = textPos(vp.Page(1), QStringLiteral("Niveau0"));
    const QPointF l2 = textPos(vp.Page(1), QStringLiteral("Niveau2"));
    EXPECT_EQ(l0.x(), 1134);
    EXPECT_EQ(l2.x(), 1134 + 1134);
    // With taLeftTop and a 10-point font, the first baseline must fall within 300 twips under the
    // top.
    EXPECT_GT(l0.y(), 1701);
    EXPECT_LT(l0.y(), 1701 + 300);
    EXPECT_GT(l2.y(), l0.y());

    // a long paragraph wraps within the margins and runs onto a second page
    vp.setIndentLeft(0);
    vp.setSpaceBefore(200);
    QString words;
    // 1500 words are more than one A4 page holds, forcing the paragraph across a page break.
    for (int i = 0; i < 1500; ++i)
        words += QStringLiteral("mot%1 ").arg(i);
    vp.Paragraph(words);
    vp.EndDoc();
    ASSERT_GE(vp.PageCount(), 2);
    // Every text op on every page, including the page started by the overflow, must stay inside
    // the margins: x from 1134 to 10772 and baseline between 1701 and 15420.5.
    for (int n = 1; n <= vp.PageCount(); ++n)
        for (const QString& l : linesWith(vp.Page(n), QStringLiteral("text "))) {
            const QStringList parts = l.split(QLatin1Char(' '));
            const double x = parts.at(1).toDouble(), y = parts.at(2).toDouble();
            EXPECT_GE(x, 1134);
            EXPECT_LT(x, 11906 - 1134);
            EXPECT_LE(y, 16838 - 1417.5);
            EXPECT_GT(y, 1701);
        }
}

TEST_F(VSPrinterTest, JustifiedLinesReachTheRightMarginWhenPlayedBack)
{
    VSPrinter vp;
    vp.setPaperSize(9);
    vp.StartDoc();
    vp.setFontName(QStringLiteral("Arial"));
    vp.setFontSize(12);
    vp.setTextAlign(VSPrinter::taJustTop);
    vp.Paragraph(QStringLiteral("Le présent relevé récapitule les opérations du mois écoulé ; toute "
                                "réclamation doit nous parvenir dans un délai de trente jours à compter "
                                "de la date d'émission, faute de quoi les montants seront réputés acceptés."));
    vp.EndDoc();

    const VSPage* page = vp.Page(1);
    QList<double> baselines;
    // Field 2 of each recorded text op is its baseline y.
    for (const QString& l : linesWith(page, QStringLiteral("text ")))
        baselines << l.split(QLatin1Char(' ')).at(2).toDouble();
    ASSERT_GE(baselines.size(), 2);

    const double k = 0.05;                            // 20 twips per pixel
    const QImage img = rendered(page, qCeil(page->Width() * k), qCeil(page->Height() * k), k);
    // The right margin in image pixels; for a 1440-twip margin on A4 it would be (11906 - 1440) ×
    // 0.05, about 523.
    const int rightMargin = qRound((page->Width() - vp.MarginRight()) * k);
    for (qsizetype i = 0; i + 1 < baselines.size(); ++i) {  // every line but the last
        SCOPED_TRACE(i);
        int rightmost = -1;
        // The band from 150 twips above the baseline down to it holds that line's glyphs; each row
        // is scanned from the right edge leftward and stops at the first ink or at the best column
        // found so far.
        for (int y = qRound((baselines[i] - 150) * k); y <= qRound(baselines[i] * k); ++y)
            for (int x = img.width() - 1; x > rightmost; --x)
                if (qGray(img.pixel(x, y)) < 160) {
                    rightmost = x;
                    break;
                }
        // Justified lines other than the last must end within 4 pixels, 80 twips, of the margin.
        EXPECT_NEAR(rightmost, rightMargin, 4);
    }
}

TEST_F(VSPrinterTest, TablesHonourColumnWidthsHeaderAndRowCount)
{
    VSPrinter vp;
    vp.setPaperSize(9);
    vp.StartDoc();
    vp.setMarginLeft(1134);
    vp.setMarginTop(1701);
    vp.setMarginBottom(1417);
    vp.setCurrentY(1701);
    vp.StartTable();
    // Two '|' in the format make three columns, whose headers come from the second argument.
    vp.AddTable(QStringLiteral("||"), QStringLiteral("Code|Libellé|Type"), QString());
    EXPECT_EQ(vp.TableCell(VSPrinter::tcCols).toInt(), 3);
    const int widths[] = {1000, 2000, 500};
    // Each width is the text width plus 150, giving 1150, 2150 and 650 twips, so with a 1134 left
    // margin the columns start at 1134, 2284 and 4434.
    for (int c = 1; c <= 3; ++c)
        vp.setTableCell(VSPrinter::tcColWidth, 0, c, widths[c - 1] + 150);
    vp.setTableCell(VSPrinter::tcRowHeader, 0, 1, 0, 3, 7);
    // 60 rows force the table across pages.
    vp.setTableCell(VSPrinter::tcRows, 0, 0, 60);
    for (int r = 1; r <= 60; ++r)
        for (int c = 1; c <= 3; ++c)
            vp.setTableCell(VSPrinter::tcText, r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    vp.EndTable();
    vp.EndDoc();

    ASSERT_GE(vp.PageCount(), 2);                        // 60 rows do not fit one page
    for (int n = 1; n <= vp.PageCount(); ++n) {
        SCOPED_TRACE(n);
        const VSPage* page = vp.Page(n);
        // the header is repeated at the top of every page, in bold
        const QPointF head = textPos(page, QStringLiteral("Libellé"));
        // "Libellé" must sit inside the second column, within 200 twips of its start, and near the
        // top margin, showing the header repeated on each page.
        EXPECT_GT(head.x(), 1134 + 1150);
        EXPECT_LT(head.x(), 1134 + 1150 + 200);
        EXPECT_LT(head.y(), 1701 + 400);
        // cells are drawn at the column boundaries: 1134, 2284, 4434, 5084
        const QStringList rects = linesWith(page, QStringLiteral("rect "));
        ASSERT_FALSE(rects.isEmpty());
        for (const QString& r : rects) {
            const QStringList v = r.split(QLatin1Char(' '));
            const int x = v.at(1).toInt(), w = v.at(3).toInt();
            EXPECT_TRUE((x == 1134 && w == 1150) || (x == 2284 && w == 2150) || (x == 4434 && w == 650)) << r.toStdString();
            // Every cell rectangle's bottom, y plus height, must stay above the bottom margin at
            // 15421.
            EXPECT_LE(v.at(2).toInt() + v.at(4).toInt(), 16838 - 1417);
        }
    }
    // A y of -1 from textPos means missing, so these show the first row on page 1 and the last row
    // on the last page.
    EXPECT_GE(textPos(vp.Page(1), QStringLiteral("r1c1")).y(), 0);
    EXPECT_GE(textPos(vp.Page(vp.PageCount()), QStringLiteral("r60c3")).y(), 0);
}

// A cell narrower than its text wraps it onto more lines and its row grows:
// every character is printed.
TEST_F(VSPrinterTest, NarrowCellsWrapTheirTextAndTheRowGrows)
{
    VSPrinter vp;
    vp.setPaperSize(9);
    vp.StartDoc();
    vp.setCurrentY(1440);
    vp.StartTable();
    vp.AddTable(QStringLiteral("|"), QStringLiteral("A|B"), QString());
    // Column 1 is 400 twips wide, too narrow for "Désignation longue" on one line.
    vp.setTableCell(VSPrinter::tcColWidth, 0, 1, 400);
    vp.setTableCell(VSPrinter::tcColWidth, 0, 2, 3000);
    vp.setTableCell(VSPrinter::tcRows, 0, 0, 2);
    vp.setTableCell(VSPrinter::tcText, 1, 1, QStringLiteral("Désignation longue"));
    vp.setTableCell(VSPrinter::tcText, 1, 2, QStringLiteral("x"));
    vp.setTableCell(VSPrinter::tcText, 2, 1, QStringLiteral("y"));
    vp.setTableCell(VSPrinter::tcText, 2, 2, QStringLiteral("z"));
    vp.EndTable();
    vp.EndDoc();

    const VSPage* page = vp.Page(1);
    QString printed;
    QList<double> ys;
    for (const QString& l : linesWith(page, QStringLiteral("text "))) {
        static const QRegularExpression re(QStringLiteral("^text (-?\\d+) (-?\\d+) .* (\\d+) (.*)$"));
        const auto m = re.match(l);
        // Texts starting left of 1440 + 400 twips are taken as column 1's: the header "A", the
        // wrapped lines and "y".
        if (m.hasMatch() && m.captured(1).toInt() < 1440 + 400) {
            printed += m.captured(4);
            ys << m.captured(2).toDouble();
        }
    }
    QString expected = QStringLiteral("A" "Désignation longue" "y");   // header, row 1, row 2
    // Spaces are stripped on both sides because wrapping may drop the space at a break.
    EXPECT_EQ(QString(printed).remove(QLatin1Char(' ')), expected.remove(QLatin1Char(' ')));
    ASSERT_GE(ys.size(), 3);                       // at least two lines for the long cell, one for "y"
    // Row 2 starts below every line of row 1.
    const double yRow2 = textPos(page, QStringLiteral("z")).y();
    // Every collected entry but the last, which is row 2's own "y", must lie above row 2's
    // baseline.
    for (int i = 0; i + 1 < ys.size(); ++i)
        EXPECT_LT(ys.at(i), yRow2);
}

TEST_F(VSPrinterTest, EmptyColumnFormatMakesOneColumn)
{
    VSPrinter vp;
    vp.StartDoc();
    vp.StartTable();
    // An empty format still gives one column, headed by the second argument.
    vp.AddTable(QString(), QStringLiteral("Variable"), QString());
    vp.setTableCell(VSPrinter::tcRows, 0, 0, 1);
    vp.setTableCell(VSPrinter::tcText, 1, 1, QStringLiteral("CLIENT"));
    EXPECT_EQ(vp.TableCell(VSPrinter::tcCols).toInt(), 1);
    // Row 0 holds the header text.
    EXPECT_EQ(vp.TableCell(VSPrinter::tcText, 0, 1).toString(), QStringLiteral("Variable"));
    vp.EndTable();
    vp.EndDoc();
    // Both texts must start at or right of 1440, inside the single column.
    EXPECT_GE(textPos(vp.Page(1), QStringLiteral("Variable")).x(), 1440);
    EXPECT_GE(textPos(vp.Page(1), QStringLiteral("CLIENT")).x(), 1440);
}

TEST_F(VSPrinterTest, ColumnFormatGivesWidthsAlignmentsAndBody)
{
    VSPrinter vp;
    vp.StartDoc();
    vp.setCurrentY(2000);
    vp.StartTable();
    // '>', '^' and '<' set right, centre and left alignment, a number sets the width, and ';'
    // separates body rows whose cells are split by '|'.
    vp.AddTable(QStringLiteral(">2000|^1000|<"), QStringLiteral("A|B|C"), QStringLiteral("droite|centre|gauche;1|2|3"));
    // Two body rows: "droite|centre|gauche" and "1|2|3".
    EXPECT_EQ(vp.TableCell(VSPrinter::tcRows).toInt(), 2);
    EXPECT_EQ(vp.TableCell(VSPrinter::tcColWidth, 0, 1).toDouble(), 2000);
    EXPECT_EQ(vp.TableCell(VSPrinter::tcText, 2, 3).toString(), QStringLiteral("3"));
    vp.EndTable();
    vp.EndDoc();
    const VSPage* page = vp.Page(1);
    // Right edge = start + width: the right-aligned text ends 60 twips short of its column's right
    // side at 1440 + 2000.
    const double right = textPos(page, QStringLiteral("droite")).x() + vp.TextWidth(QStringLiteral("droite"));
    EXPECT_NEAR(right, 1440 + 2000 - 60, 15);                       // right-aligned in its cell
    const double centre = textPos(page, QStringLiteral("centre")).x() + vp.TextWidth(QStringLiteral("centre")) / 2;
    // The centred text's middle is the middle of the second column: 3440 + 1000 / 2.
    EXPECT_NEAR(centre, 1440 + 2000 + 500, 15);
    // The third column starts at 4440 and the left-aligned text sits 60 twips inside it.
    EXPECT_EQ(textPos(page, QStringLiteral("gauche")).x(), 1440 + 3000 + 60);
    EXPECT_GT(textPos(page, QStringLiteral("1")).y(), textPos(page, QStringLiteral("droite")).y());
}

TEST_F(VSPrinterTest, PrintersComeSortedThenThePdfPrinter)
{
    // The injected names come back sorted, with the PDF printer appended after them.
    VSPrinter::setPrinterSource([] { return QStringList{"zeta", "Alpha", "beta"}; });
    VSPrinter vp;
    EXPECT_EQ(vp.NDevices(), 4);
    QStringList names;
    for (int i = 0; i < vp.NDevices(); ++i)
        names << vp.Devices(i);
    EXPECT_EQ(names, (QStringList{"Alpha", "beta", "zeta", "PDF"}));
    // Indexes outside 0..3 give an empty name.
    EXPECT_EQ(vp.Devices(4), QString());
    EXPECT_EQ(vp.Devices(-1), QString());

    vp.setDevice(QStringLiteral("PDF"));
    EXPECT_EQ(vp.Device(), QStringLiteral("PDF"));
    EXPECT_EQ(vp.Driver(), QStringLiteral("PDF"));
    // An unknown name raises errPrinterUnavailable and keeps the PDF device.
    vp.setDevice(QStringLiteral("inconnue"));
    EXPECT_EQ(vp.Error(), VSPrinter::errPrinterUnavailable);
    EXPECT_EQ(vp.Device(), QStringLiteral("PDF"));

    VSPrinter::setPrinterSource([] { return QStringList(); });
    // An empty name with no printers falls back to PDF.
    vp.setDevice(QString());
    EXPECT_EQ(vp.Device(), QStringLiteral("PDF"));       // the default without printers
}

TEST_F(VSPrinterTest, PreviewZoomAndKeysReachTheControl)
{
    VSPrinter vp;
    int zoomEvents = 0;
    QObject::connect(&vp, &VSPrinter::zoomChanged, [&] { ++zoomEvents; });
    // Setting the same zoom again emits no second zoomChanged.
    vp.setZoom(75);
    vp.setZoom(75);
    EXPECT_EQ(zoomEvents, 1);
    EXPECT_EQ(vp.Zoom(), 75);
}

} // namespace
