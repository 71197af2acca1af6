// Frame outlines drawn on a page of the print control: every combination of
// sides on a normal row and on a continuation row, the four styles, and the
// state of the pen and brush around them.

#include "document/ClaCadre.h"
#include "platform/richtext/TXTextControl.h"
#include "tests/edition/impression/ImpressionSupport.h"

using namespace imptest;

namespace {

// A text control placed in twips plus the frame whose outline settings contour() fills in. The
// default geometry puts the corners at (1000,2000) and (4000,2500), the points every expected
// string below uses.
struct Cadre {
    TXTextControl tx;
    ClaCadre F;
    Cadre(int left = 1000, int top = 2000, int width = 3000, int height = 500)
    {
        tx.setGeometryTwips(left, top, width, height);
    }
    // Outline by sides ("LRTB" letters) or full ("*").
    void contour(const QString& cotes, int16_t style, int16_t rowNum = 0, bool bodyBreak = false)
    {
        // "*" asks for the whole outline (1). Any other string asks for chosen sides (2), each
        // taken from its letter. Letters other than L, R, T and B are ignored, and an empty string
        // gives no side at all.
        if (cotes == QLatin1String("*")) {
            F.setOutLine(1);
        } else {
            F.setOutLine(2);
            F.setOutLineLeft(cotes.contains(u'L'));
            F.setOutLineRight(cotes.contains(u'R'));
            F.setOutLineTop(cotes.contains(u'T'));
            F.setOutLineBottom(cotes.contains(u'B'));
        }
        F.setOutLineStyle(style);
        F.setRowNum(rowNum);
        // A row number above zero puts the frame in the row group "Lignes"; the tests use 2 for a
        // continuation row and 0 for a normal one.
        if (rowNum > 0)
            F.setRowGroup(QStringLiteral("Lignes"));
        F.setBodyBreak(bodyBreak);
        // The thick style expects a pen "#ff0000" from this value.
        F.setOutLineColor(0x0000FF);
        F.Evaluate();
    }
};

class ContourTest : public ::testing::Test
{
protected:
    // Opens a document only when none is open, then sets a known pen (colour 0x123456, width 10,
    // style 0) and brush, so each case can check what the outline drawing leaves behind. Tests
    // call it again by hand after each dessin(), because dessin() ends the document.
    void SetUp() override
    {
        if (!vp()->IsDocOpen())
            vp()->StartDoc();
        vp()->setPenColor(0x123456);
        vp()->setPenWidth(10);
        vp()->setPenStyle(0);
        vp()->setBrushColor(0x808080);
        vp()->setBrushStyle(0);
    }
    void TearDown() override { vp()->EndDoc(); }
    static VSPrinter* vp() { return JobPropre::apercu()->vp; }
    // Ends the document so page 1 is complete before its strokes are read. After it, nothing more
    // can be drawn until SetUp runs again.
    QStringList dessin()
    {
        vp()->EndDoc();
        return traits(vp()->Page(1));
    }
    JobPropre job;
};

// The four sides of the default frame: left at x 1000 and right at x 4000, from y 2000 to 2500;
// top at y 2000 and bottom at y 2500, from x 1000 to 4000.
const QString kG = QStringLiteral("line 1000 2000 1000 2500");
const QString kD = QStringLiteral("line 4000 2000 4000 2500");
const QString kH = QStringLiteral("line 1000 2000 4000 2000");
const QString kB = QStringLiteral("line 1000 2500 4000 2500");
const QString kJoint = kH;   // the joint with the row above covers the same place as the top side
// The polyline for two touching sides, with a third added when fermee is true. Kind 1 is top then
// right, kind 2 right then bottom, kind 3 bottom then left, and any other kind left then top. For
// example, kind 3 open runs (4000,2500) to (1000,2500) to (1000,2000), the "LB" case; closed, it
// goes on along the top to (4000,2000).
QString forme(int kind, bool fermee)
{
    switch (kind) {
    case 1: return fermee ? QStringLiteral("polyline 1000 2000 4000 2000 4000 2500 1000 2500")
                          : QStringLiteral("polyline 1000 2000 4000 2000 4000 2500");
    case 2: return fermee ? QStringLiteral("polyline 4000 2000 4000 2500 1000 2500 1000 2000")
                          : QStringLiteral("polyline 4000 2000 4000 2500 1000 2500");
    case 3: return fermee ? QStringLiteral("polyline 4000 2500 1000 2500 1000 2000 4000 2000")
                          : QStringLiteral("polyline 4000 2500 1000 2500 1000 2000");
    default: return fermee ? QStringLiteral("polyline 1000 2500 1000 2000 4000 2000 4000 2500")
                           : QStringLiteral("polyline 1000 2500 1000 2000 4000 2000");
    }
}
// The closed rectangle runs clockwise from the top-left corner back to it. The open form on a
// continuation row has no top side, and its two ends stop 10 twips above the frame's top at y
// 1990.
const QString kComplet = QStringLiteral("polyline 1000 2000 4000 2000 4000 2500 1000 2500 1000 2000");
const QString kCompletOuvert = QStringLiteral("polyline 4000 1990 4000 2500 1000 2500 1000 1990");

struct CasCotes {
    const char* cotes;
    QStringList normal;
    QStringList suite;   // after the joint line
};

} // namespace

TEST_F(ContourTest, SidesOfNormalAndContinuationRows)
{
    // On a continuation row the top side never shows, since the joint takes its place. "TB", for
    // instance, draws kH and kB on a normal row but only kB after the joint.
    const std::vector<CasCotes> cas = {
        {"", {}, {}},
        {"L", {kG}, {kG}},
        {"R", {kD}, {kD}},
        {"LR", {kG, kD}, {kG, kD}},
        {"T", {kH}, {}},
        {"B", {kB}, {kB}},
        {"TB", {kH, kB}, {kB}},
        {"LT", {forme(4, false)}, {kG}},
        {"LB", {forme(3, false)}, {forme(3, false)}},
        {"LTB", {forme(3, true)}, {forme(3, false)}},
        {"RT", {forme(1, false)}, {kD}},
        {"RB", {forme(2, false)}, {forme(2, false)}},
        {"RTB", {forme(1, true)}, {forme(2, false)}},
        {"LRT", {forme(4, true)}, {kG, kD}},
        {"LRB", {forme(2, true)}, {forme(2, true)}},
        {"LRTB", {kComplet}, {kCompletOuvert}},
        {"*", {kComplet}, {kCompletOuvert}},
    };
    for (const CasCotes& c : cas) {
        for (bool suite : {false, true}) {
            SetUp();
            Cadre cadre;
            cadre.contour(QString::fromLatin1(c.cotes), 0, suite ? 2 : 0);
            fm_Imprimer_contour_cadre(cadre.tx, cadre.F);
            QStringList attendu = suite ? c.suite : c.normal;
            // A continuation row draws the joint line before its sides.
            if (suite)
                attendu.prepend(kJoint);
            EXPECT_EQ(dessin(), attendu) << c.cotes << (suite ? " (suite)" : "");
            // The outline is drawn in its own colour, but the pen colour set by SetUp must be back
            // afterwards.
            EXPECT_EQ(vp()->PenColor(), 0x123456) << c.cotes;
        }
    }
}

TEST_F(ContourTest, FirstRowOfAGroupInTheBodyKeepsItsTopSide)
{
    Cadre cadre;
    // Row 3 with a body break still draws its top side, unlike a plain continuation row.
    cadre.contour(QStringLiteral("T"), 0, 3, true);
    fm_Imprimer_contour_cadre(cadre.tx, cadre.F);
    EXPECT_EQ(dessin(), QStringList{kH});
}

TEST_F(ContourTest, DoubleThickAndShadowStyles)
{
    {
        Cadre cadre;
        cadre.contour(QStringLiteral("*"), 2);
        fm_Imprimer_contour_cadre(cadre.tx, cadre.F);
        // Style 2 adds a second rectangle 60 twips outside each side: 1000-60=940, 4000+60=4060,
        // 2000-60=1940, 2500+60=2560.
        EXPECT_EQ(dessin(), (QStringList{kComplet, QStringLiteral("polyline 940 1940 4060 1940 4060 2560 940 2560 940 1940")}));
    }
    {
        SetUp();
        Cadre cadre;
        cadre.contour(QStringLiteral("LB"), 2);
        fm_Imprimer_contour_cadre(cadre.tx, cadre.F);
        // With only some sides, the outer line follows just those sides. Here it runs along the
        // bottom at y 2560 and up the left at x 940, stopping level with the frame's top at 2000.
        EXPECT_EQ(dessin(), (QStringList{forme(3, false), QStringLiteral("polyline 4000 2560 940 2560 940 2000")}));
    }
    {
        SetUp();
        Cadre cadre;
        cadre.contour(QStringLiteral("LB"), 0);
        cadre.F.setOutLineLeft(1);
        cadre.F.setOutLineBottom(0);
        cadre.F.setOutLineRight(1);
        cadre.F.setOutLineStyle(2);
        cadre.F.Evaluate();
        fm_Imprimer_contour_cadre(cadre.tx, cadre.F);
        EXPECT_EQ(dessin(), (QStringList{kG, QStringLiteral("line 940 2000 940 2500"), kD,
                                         QStringLiteral("line 4060 2000 4060 2500")}));
    }
    {
        SetUp();
        Cadre cadre;
        cadre.contour(QStringLiteral("*"), 1);
        fm_Imprimer_contour_cadre(cadre.tx, cadre.F);
        vp()->EndDoc();
        const QStringList ops = vp()->Page(1)->describe();
        // Style 1 draws with a 40-twip pen in the outline colour, and the pen width set by SetUp
        // (10) is restored afterwards.
        EXPECT_TRUE(ops.contains(QStringLiteral("pen #ff0000 40 1"))) << ops.join(u'\n').toStdString();
        EXPECT_EQ(vp()->PenWidth(), 10);
    }
    {
        SetUp();
        Cadre cadre;
        cadre.contour(QStringLiteral("*"), 3);
        vp()->setPenStyle(2);
        vp()->setBrushColor(0x00FF00);
        fm_Imprimer_contour_cadre(cadre.tx, cadre.F);
        EXPECT_EQ(vp()->PenStyle(), 2);
        EXPECT_EQ(vp()->PenWidth(), 10);
        EXPECT_EQ(vp()->BrushColor(), 0x00FF00);
        // Style 3 first fills a shadow polygon offset 90 twips right and down (2500+90=2590,
        // 1000+90=1090), then draws the rectangle. The pen style and brush colour set by the test
        // are left as they were.
        EXPECT_EQ(dessin(), (QStringList{QStringLiteral("polygon 4000 2090 4090 2090 4090 2590 1090 2590 1090 2500 4000 2500 4000 2090"),
                                         kComplet}));
    }
}

TEST_F(ContourTest, RowsOfATableJoinIntoOneWithDoubleSides)
{
    // Three rows of one group, 500 twips high, one under the other.
    std::vector<std::unique_ptr<Cadre>> rows;
    for (int r = 1; r <= 3; ++r) {
        // The three rows stand at y 2000, 2500 and 3000, each 500 high, with horizontal rules in
        // green.
        rows.push_back(std::make_unique<Cadre>(1000, 2000 + 500 * (r - 1), 3000, 500));
        rows.back()->F.setHorizLine(1);
        rows.back()->F.setInLineColor(0x00FF00);
        rows.back()->contour(QStringLiteral("*"), 2, int16_t(r));
        fm_Imprimer_contour_cadre(rows.back()->tx, rows.back()->F);
    }
    const QStringList ops = dessin();
    const QStringList attendu = {
        // row 1: closed rectangle and its outer line
        kComplet, QStringLiteral("polyline 940 1940 4060 1940 4060 2560 940 2560 940 1940"),
        // row 2: joint over row 1's bottom, the outer bottom line cut where the sides run on, the rule
        QStringLiteral("line 1000 2500 4000 2500"), QStringLiteral("line 940 2560 1000 2560"),
        QStringLiteral("line 4000 2560 4060 2560"), QStringLiteral("line 1000 2500 4000 2500"),
        QStringLiteral("polyline 4000 2490 4000 3000 1000 3000 1000 2490"),
        QStringLiteral("polyline 4060 2440 4060 3060 940 3060 940 2440"),
        // row 3
        QStringLiteral("line 1000 3000 4000 3000"), QStringLiteral("line 940 3060 1000 3060"),
        QStringLiteral("line 4000 3060 4060 3060"), QStringLiteral("line 1000 3000 4000 3000"),
        QStringLiteral("polyline 4000 2990 4000 3500 1000 3500 1000 2990"),
        QStringLiteral("polyline 4060 2940 4060 3560 940 3560 940 2940"),
    };
    EXPECT_EQ(ops, attendu);
    // The joint is drawn in the row's background, the outer cut in white, the rule in its colour.
    const QStringList all = vp()->Page(1)->describe();
    // A white pen draws the cut in the outer line and a green pen draws the rule.
    EXPECT_TRUE(all.contains(QStringLiteral("pen #ffffff 10 1")));
    EXPECT_TRUE(all.contains(QStringLiteral("pen #00ff00 10 1")));
}

TEST_F(ContourTest, PointTextsAndNegativeCoordinates)
{
    // Each number is preceded by a space, except a negative one, whose minus sign takes the
    // space's place: " 100 200-60 0".
    EXPECT_EQ(fm_Texte_points({100, 200, -60, 0}), QStringLiteral(" 100 200-60 0"));
    // The outer line of style 2 here is 60 twips outside a frame at (30,20): 30-60=-30 and
    // 20-60=-40, then 30+1000+60=1090 and 20+400+60=480.
    Cadre cadre(30, 20, 1000, 400);
    cadre.contour(QStringLiteral("*"), 2);
    fm_Imprimer_contour_cadre(cadre.tx, cadre.F);
    // Entry 1 is the second stroke, the outer rectangle.
    EXPECT_EQ(dessin().value(1), QStringLiteral("polyline -30 -40 1090 -40 1090 480 -30 480 -30 -40"));
}
