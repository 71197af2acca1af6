// Zoom codes from outside never stop the program: a code out of range in a
// model opens it at 100 %, any code given to the window keeps the zoom within
// what a frame control takes, and an error that escapes an event handler is
// caught at the top of the event loop.

#include "WindowSupport.h"

#include "document/CodeZoom.h"
#include "platform/AppError.h"
#include "shell/BrivalinApplication.h"

#include <QEvent>

using namespace wintest;

namespace {

class ZoomFaults : public WindowTest
{
};

QString copieFixture(const char* name)
{
    const QString to = g_Racine_Documents + QLatin1Char('/') + QString::fromLatin1(name);
    QFile::remove(to);
    QFile::copy(QStringLiteral(BRIVALIN_FIXTURES "/faults/") + QString::fromLatin1(name), to);
    return to;
}

} // namespace

TEST_F(ZoomFaults, ModelWithAZoomCodeOutOfRangeOpensAtTheDefault)
{
    for (const char* name : {"zoom-99999.dbn", "zoom-99999999999.dbn"}) {
        frmDoc* w = ouvrir(copieFixture(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->x_ZoomCode, QStringLiteral("100")) << name;
        EXPECT_EQ(w->x_Zoom, 100) << name;
    }
    // Blanks inside a code are ignored, as the language reads numbers.
    frmDoc* w = ouvrir(copieFixture("zoom-blancs.dbn"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x_Zoom, 150);
}

TEST_F(ZoomFaults, AnyCodeKeepsTheZoomWithinRange)
{
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* code;
        int zoom;
    } cases[] = {
        {"99999", kZoomCodeMax}, {"99999999999", kZoomCodeMax}, {"1e999", kZoomCodeMax},
        {"1 5 0", 150},          {"-50", 20},                   {"abc", 20},
        {"&H64", 100},
    };
    for (const auto& c : cases) {
        w->fa_Doc_Zoomer_document(QString::fromLatin1(c.code));
        EXPECT_EQ(w->x_Zoom, c.zoom) << c.code;
    }
}

TEST(EventLoopGuard, AnErrorEscapingAHandlerIsLoggedAndTheProgramGoesOn)
{
    QObject target;
    QEvent event(QEvent::User);
    const int before = BrivalinApplication::caughtErrors();
    EXPECT_FALSE(BrivalinApplication::deliver(
        [] () -> bool { throw AppError(10001, QStringLiteral("Facteur de zoom incorrect")); }, &target, &event));
    EXPECT_FALSE(BrivalinApplication::deliver([] () -> bool { throw std::runtime_error("x"); }, &target, &event));
    EXPECT_FALSE(BrivalinApplication::deliver([] () -> bool { throw 42; }, &target, &event));
    EXPECT_TRUE(BrivalinApplication::deliver([] { return true; }, &target, &event));
    EXPECT_EQ(BrivalinApplication::caughtErrors(), before + 3);
}
