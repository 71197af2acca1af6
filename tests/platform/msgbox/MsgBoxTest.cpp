#include "platform/AppError.h"
#include "platform/Excerpt.h"
#include "platform/MsgBox.h"
#include "tests/common/TestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

TEST(MsgBox, HeadlessBoxAnswersItsDefaultButton)
{
    struct Case { int style; int answer; };
    const Case cases[] = {
        {msgbox::OKOnly, msgbox::OK},
        {msgbox::YesNo, msgbox::Yes},
        {msgbox::YesNo | msgbox::DefaultButton2, msgbox::No},
        {msgbox::YesNoCancel | msgbox::DefaultButton3, msgbox::Cancel},
        {msgbox::AbortRetryIgnore | msgbox::DefaultButton2, msgbox::Retry},
        {msgbox::OKCancel | msgbox::DefaultButton3, msgbox::OK}, // no third button: the first
    };
    QStringList logged;
    msgbox::setLogSink([&](const QString& l) { logged << l; });
    for (const auto& c : cases)
        EXPECT_EQ(msgbox::show("Question ?", c.style | msgbox::Question), c.answer) << c.style;
    msgbox::setLogSink({});
    ASSERT_EQ(logged.size(), int(std::size(cases)));
    EXPECT_TRUE(logged[0].contains("[Brivalin]"));
    EXPECT_TRUE(logged[0].contains("Question ?"));
}

TEST(MsgBox, TrappedErrorShowsFunctionTitleAndGivesNeutralValue)
{
    testsupport::MsgBoxRecorder rec;
    const int r = trapErrors(QStringLiteral("fc_Essai"), 0, []() -> int {
        throw AppError(10002, QStringLiteral("Ce fichier n'est pas un fichier Brivalin"));
    }, msgbox::Information);
    EXPECT_EQ(r, 0);
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes[0].title, QStringLiteral("Fonction : fc_Essai"));
    EXPECT_EQ(rec.boxes[0].prompt, QStringLiteral("Ce fichier n'est pas un fichier Brivalin"));
    EXPECT_EQ(rec.boxes[0].style & 0x70, int(msgbox::Information));
}

TEST(MsgBox, RecorderAnswersInputBoxes)
{
    testsupport::MsgBoxRecorder rec;
    rec.answerText("Clients");
    EXPECT_EQ(msgbox::input("Nom ?", "", "x"), QStringLiteral("Clients"));
    EXPECT_EQ(msgbox::input("Nom ?"), QString()); // nothing queued: cancelled
    EXPECT_EQ(rec.boxes.size(), 2);
}

TEST(MsgBox, HeadlessLogLineKeepsPercentMarkersOfTitleAndPrompt)
{
    QStringList logged;
    msgbox::setLogSink([&](const QString& l) { logged << l; });
    msgbox::show("Paramètre %1 absent", msgbox::YesNo | msgbox::DefaultButton2, "Fonction : Clone (%2)");
    msgbox::setLogSink({});
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], QString("Message [Fonction : Clone (%2)] : Paramètre %1 absent (réponse ")
                             + QString::number(msgbox::No) + ")");
}

// A NUL read from a damaged file (here in a catalogue name) is logged as
// "\0" and the rest of the box follows it: the line reaches the console
// whole, where a C string would stop at the NUL.
TEST(MsgBox, HeadlessLogLineShowsANulAndGoesOnAfterIt)
{
    QStringList logged;
    msgbox::setLogSink([&](const QString& l) { logged << l; });
    const QString nom = QStringLiteral("Ventes") + QChar(0) + QStringLiteral("Clients");
    msgbox::show(QStringLiteral("Catalogue introuvable : ") + nom + QStringLiteral(" (fin)"), msgbox::OKOnly,
                 QStringLiteral("Fichier ") + nom);
    msgbox::log(QStringLiteral("a") + QChar(0) + QChar(0) + QStringLiteral("b"));
    msgbox::setLogSink({});
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[0], QStringLiteral("Message [Fichier Ventes\\0Clients] : Catalogue introuvable : Ventes\\0Clients (fin) (réponse 1)"));
    EXPECT_EQ(logged[1], QStringLiteral("a\\0\\0b"));
    EXPECT_EQ(qstrlen(logged[0].toLocal8Bit().constData()), logged[0].toLocal8Bit().size());
}

// Without a display a box is answered by nobody, unless a handler stands in
// for the user.
TEST(MsgBox, AttendedOnlyWithADisplayOrAHandler)
{
    ASSERT_FALSE(msgbox::interactive());
    EXPECT_FALSE(msgbox::attended());
    {
        testsupport::MsgBoxRecorder rec;
        EXPECT_TRUE(msgbox::attended());
    }
    EXPECT_FALSE(msgbox::attended());
}

// A box fits the screen whatever it is given: each line keeps its first 300
// characters and the box its first 30 lines, each cut marked "…"; line ends
// and short texts stay as they are. A quoted item keeps its first 200.
TEST(MsgBox, LongLinesAndManyLinesAreCut)
{
    const QString ligne(1 << 20, QLatin1Char('x'));
    QString lignes;
    for (int i = 1; i <= 1000; ++i)
        lignes += QStringLiteral("Ligne %1\r\n").arg(i);
    QString premieres;
    for (int i = 1; i <= 30; ++i)
        premieres += QStringLiteral("Ligne %1\r\n").arg(i);
    const QString emoji = QString(299, QLatin1Char('e')) + QString::fromUtf8("\xf0\x9f\x98\x80") + QStringLiteral("fin");
    const struct {
        QString given;
        QString shown;
    } cases[] = {
        {QStringLiteral("Court\r\n\r\nfin\r\n"), QStringLiteral("Court\r\n\r\nfin\r\n")},
        {QStringLiteral("Avant\r\n") + ligne + QStringLiteral("\r\nAprès"),
         QStringLiteral("Avant\r\n") + QString(300, QLatin1Char('x')) + QStringLiteral("…\r\nAprès")},
        {lignes, premieres + QStringLiteral("…")},
        // a character of two UTF-16 units is never cut in half
        {emoji, QString(299, QLatin1Char('e')) + QStringLiteral("…")},
    };
    for (const auto& c : cases) {
        testsupport::MsgBoxRecorder rec;
        msgbox::show(c.given);
        ASSERT_EQ(rec.boxes.size(), 1);
        EXPECT_EQ(rec.boxes[0].prompt, c.shown);
    }
    EXPECT_EQ(apperr::excerpt(ligne), QString(200, QLatin1Char('x')) + QStringLiteral("…"));
    EXPECT_EQ(apperr::excerpt(QStringLiteral("court")), QStringLiteral("court"));
}

// Every button of a box, the closing question's "Oui", "Non" and "Annuler"
// among them, has an Alt letter of its own, none shared within its box;
// Échap gives the box's cancel answer.
TEST(MsgBox, EachButtonHasAnAltLetterOfItsOwn)
{
    struct Case { int style; QStringList texts; };
    const Case cases[] = {
        {msgbox::OKOnly, {QStringLiteral("&OK")}},
        {msgbox::OKCancel, {QStringLiteral("&OK"), QStringLiteral("&Annuler")}},
        {msgbox::AbortRetryIgnore, {QStringLiteral("A&bandonner"), QStringLiteral("&Réessayer"), QStringLiteral("&Ignorer")}},
        {msgbox::YesNoCancel, {QStringLiteral("&Oui"), QStringLiteral("&Non"), QStringLiteral("&Annuler")}},
        {msgbox::YesNo, {QStringLiteral("&Oui"), QStringLiteral("&Non")}},
        {msgbox::RetryCancel, {QStringLiteral("&Réessayer"), QStringLiteral("&Annuler")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        msgbox::Request r;
        r.prompt = QStringLiteral("Sauvegarder les modications apportées à : Facture ?");
        r.style = c.style | msgbox::Question;
        r.title = msgbox::defaultTitle();
        const std::unique_ptr<QMessageBox> box = msgbox::makeBox(r);
        QStringList texts;
        QSet<QChar> letters;
        for (QAbstractButton* b : box->buttons()) {
            texts << b->text();
            const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
            ASSERT_GE(amp, 0) << qPrintable(b->text());
            ASSERT_LT(amp + 1, b->text().size());
            letters.insert(b->text().at(amp + 1).toLower());
        }
        std::sort(texts.begin(), texts.end());
        QStringList expected = c.texts;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(letters.size(), c.texts.size()) << "a letter shared by two buttons";
        ASSERT_TRUE(box->escapeButton());
    }
}
