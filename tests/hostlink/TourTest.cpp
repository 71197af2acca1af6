// The turn of the hosts' messages: one message at a time, what waits for it
// (a stop, a departed conversation's take-back) runs only once it has
// returned, an open edition holds the other conversations' edition orders,
// and each conversation reads its own status word and spool name.

#include "PiloteSupport.h"

#include "hostlink/ModTour.h"

#include <QCoreApplication>
#include <QObject>

using namespace pilotetest;

namespace {

void laisserTourner()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

TEST_F(PiloteTest, TheTurnHoldsWhatArrivesDuringAMessageUntilItReturns)
{
    const int a = tour::fa_Nouvelle_conversation();
    const int b = tour::fa_Nouvelle_conversation();
    QObject contexte;
    QStringList ordre;
    {
        const tour::Message m(a);
        EXPECT_FALSE(tour::fa_Peut_traiter(b, false));
        tour::fa_Attendre(&contexte, [&] { ordre << "b reprend"; });
        tour::fa_Attendre(&contexte, [&] { ordre << "b reprend deux fois"; });
        tour::fa_Apres_message([&] { ordre << "après le message"; });
        tour::fa_Demander_arret([&] { ordre << "arrêt"; });
        // The message yields: nothing of the above runs inside it.
        laisserTourner();
        EXPECT_TRUE(ordre.isEmpty());
    }
    laisserTourner();
    EXPECT_EQ(ordre, (QStringList{"après le message", "arrêt", "b reprend"}));
    EXPECT_TRUE(tour::fa_Peut_traiter(b, false));
}

TEST_F(PiloteTest, AnOpenEditionHoldsOnlyTheOtherConversationsEditionOrders)
{
    const int a = tour::fa_Nouvelle_conversation();
    const int b = tour::fa_Nouvelle_conversation();
    {
        const tour::Message m(a);
        tour::fa_Ouvrir_edition();
    }
    EXPECT_EQ(tour::fa_Proprietaire_edition(), a);
    EXPECT_TRUE(tour::fa_Peut_traiter(a, true));
    EXPECT_TRUE(tour::fa_Peut_traiter(b, false));
    EXPECT_FALSE(tour::fa_Peut_traiter(b, true));
    // Its conversation's end takes the edition back between two messages.
    int reprises = 0;
    {
        const tour::Message m(b);
        tour::fa_Fin_conversation(a, [&] {
            EXPECT_FALSE(tour::fa_Occupe());
            EXPECT_EQ(tour::fa_Proprietaire_edition(), a);
            ++reprises;
        });
        laisserTourner();
        EXPECT_EQ(reprises, 0);
    }
    laisserTourner();
    EXPECT_EQ(reprises, 1);
    EXPECT_EQ(tour::fa_Proprietaire_edition(), 0);
    EXPECT_TRUE(tour::fa_Peut_traiter(b, true));
    for (const char* mot : {"STARTPRINT", "SETFIELD", "ENDPRINT", "INITVARLIST", "SETDEVICE"})
        EXPECT_TRUE(tour::fa_Ordre_edition(QString::fromLatin1(mot))) << mot;
    for (const char* mot : {"STARTCAT", "TRANSVARLIST", "INITDOCLIST", "STOPBRIVALIN", "setfield"})
        EXPECT_FALSE(tour::fa_Ordre_edition(QString::fromLatin1(mot))) << mot;
}

TEST_F(PiloteTest, EachConversationReadsItsOwnStatusWordAndSpoolName)
{
    const int a = tour::fa_Nouvelle_conversation();
    const int b = tour::fa_Nouvelle_conversation();
    // What the program wrote before any host is the first host's.
    panneau->setDocFinal(QStringLiteral("Avant"));
    {
        const tour::Message m(a);
        EXPECT_EQ(panneau->docFinal(), QStringLiteral("Avant"));
        panneau->setExecOk(QStringLiteral("OK"));
        panneau->setDocFinal(QStringLiteral("LotA"));
    }
    {
        const tour::Message m(b);
        EXPECT_EQ(panneau->execOk(), QString());
        EXPECT_EQ(panneau->docFinal(), QString());
        panneau->setDocFinal(QStringLiteral("LotB"));
    }
    {
        const tour::Message m(a);
        EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
        EXPECT_EQ(panneau->docFinal(), QStringLiteral("LotA"));
    }
    // A conversation that ends leaves nothing for the next one.
    tour::fa_Fin_conversation(a, {});
    laisserTourner();
    const int c = tour::fa_Nouvelle_conversation();
    {
        const tour::Message m(c);
        EXPECT_EQ(panneau->execOk(), QString());
        EXPECT_EQ(panneau->docFinal(), QString());
    }
    {
        const tour::Message m(b);
        EXPECT_EQ(panneau->docFinal(), QStringLiteral("LotB"));
    }
}
