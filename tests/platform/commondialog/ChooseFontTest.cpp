/*
 * Tests commondialog::chooseFont against a handler installed with setHandler: it sends a Font
 * request titled "Police" that carries the current font, and copies the reply's font back only
 * when the reply is accepted. A second test calls it with whatever handler is in place for the
 * process; it returns false, leaves the font as it was and writes one line naming "Police" to the
 * msgbox log sink.
 */
#include "platform/CommonDialog.h"
#include "platform/MsgBox.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
commondialog::FontChoice arial()
{
    commondialog::FontChoice f;
    f.name = QStringLiteral("Arial");
    f.size = 10;
    f.bold = true;
    f.underline = true;
    f.color = 0x0000FF;
    return f;
}
} // namespace

TEST(ChooseFont, AsksTheFontDialogAndTakesOnlyAConfirmedAnswer)
{
    commondialog::Request vue;
    bool confirmer = true;
    // The handler records the request and answers as confirmer says; the previous handler is kept
    // in prec and put back at the end.
    auto prec = commondialog::setHandler([&](const commondialog::Request& r) {
        vue = r;
        commondialog::Reply reply;
        reply.accepted = confirmer;
        reply.font.name = QStringLiteral("Courier New");
        reply.font.size = 12.5;
        reply.font.strikeOut = true;
        reply.font.color = 0x00FF00;
        return reply;
    });
    commondialog::FontChoice f = arial();
    EXPECT_TRUE(commondialog::chooseFont(f));
    EXPECT_EQ(vue.kind, commondialog::Kind::Font);
    EXPECT_EQ(vue.title, QStringLiteral("Police"));
    EXPECT_EQ(vue.font.name, QStringLiteral("Arial"));
    EXPECT_TRUE(vue.font.bold && vue.font.underline);
    EXPECT_EQ(vue.font.color, 0x0000FF);
    EXPECT_EQ(f.name, QStringLiteral("Courier New"));
    EXPECT_EQ(f.size, 12.5);
    // The reply's font replaces the choice whole: bold was set before, the reply leaves it unset,
    // and it comes back false.
    EXPECT_FALSE(f.bold);
    EXPECT_TRUE(f.strikeOut);
    EXPECT_EQ(f.color, 0x00FF00);

    // Cancelled: the font is left exactly as it was.
    confirmer = false;
    f = arial();
    EXPECT_FALSE(commondialog::chooseFont(f));
    EXPECT_EQ(f.name, QStringLiteral("Arial"));
    EXPECT_TRUE(f.bold);
    EXPECT_EQ(f.color, 0x0000FF);
    commondialog::setHandler(std::move(prec));
}

TEST(ChooseFont, WithoutADisplayNothingWaitsAndNothingChanges)
{
    QStringList journal;
    msgbox::setLogSink([&](const QString& l) { journal << l; });
    commondialog::FontChoice f = arial();
    EXPECT_FALSE(commondialog::chooseFont(f));
    // The sink is cleared right after the call, since it refers to the local journal.
    msgbox::setLogSink({});
    EXPECT_EQ(f.name, QStringLiteral("Arial"));
    EXPECT_EQ(f.size, 10);
    ASSERT_EQ(journal.size(), 1);
    EXPECT_TRUE(journal[0].contains(QStringLiteral("Police")));
}
