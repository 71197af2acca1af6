// The turn of the hosts' messages: one message at a time, conversations
// taking turns, what waits for it (a stop, a departed conversation's
// take-back) runs only once it has returned, an open edition holds the
// other conversations' edition orders, and each conversation reads its own
// status word, spool name, slots and list transfer.

#include "PiloteSupport.h"

#include "hostlink/ModTour.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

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
        tour::fa_Attendre(b, false, &contexte, [&] { ordre << "b reprend une fois"; });
        tour::fa_Attendre(b, false, &contexte, [&] { ordre << "b reprend"; });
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

// The stop lets events run while it asks its closing question: a
// conversation that asks for its turn meanwhile, and one that ends, wait
// until the stop has returned; nothing of theirs runs inside it.
TEST_F(PiloteTest, AStopUnderWayHoldsEveryConversationUntilItReturns)
{
    const int a = tour::fa_Nouvelle_conversation();
    const int b = tour::fa_Nouvelle_conversation();
    QObject contexte;
    QStringList ordre;
    tour::fa_Demander_arret([&] {
        ordre << "question";
        EXPECT_FALSE(tour::fa_Peut_traiter(b, false));
        tour::fa_Attendre(b, false, &contexte, [&] {
            if (tour::fa_Peut_traiter(b, false))
                ordre << "b reprend";
        });
        tour::fa_Fin_conversation(a, [&] { ordre << "fin de a"; });
        // The question is open: events run.
        laisserTourner();
        ordre << "réponse";
    });
    laisserTourner();
    laisserTourner();
    EXPECT_EQ(ordre, (QStringList{"question", "réponse", "fin de a", "b reprend"}));
    EXPECT_FALSE(tour::fa_Arret_demande());
}

// A host's stop waits for another host's open edition: it runs once that
// edition's ENDPRINT has returned, not before; the host's own edition does
// not hold its stop.
TEST_F(PiloteTest, AHostsStopWaitsForAnotherHostsOpenEdition)
{
    int arrets = 0;
    fa_Pil_Regler_arret([&] { ++arrets; });
    const int a = tour::fa_Nouvelle_conversation();
    const int b = tour::fa_Nouvelle_conversation();
    {
        const tour::Message m(a);
        tour::fa_Ouvrir_edition();
    }
    {
        const tour::Message m(b);
        fa_Pil_Arreter_application();
    }
    laisserTourner();
    EXPECT_EQ(arrets, 0);
    EXPECT_TRUE(lignes().contains("Arrêt de l'application en attente de la fin de l'édition d'un autre hôte"));
    {
        const tour::Message m(a);
        tour::fa_Fermer_edition();
        EXPECT_EQ(arrets, 0);   // its message has not returned yet
    }
    laisserTourner();
    EXPECT_EQ(arrets, 1);
    // The host's own open edition does not hold its stop.
    {
        const tour::Message m(a);
        tour::fa_Ouvrir_edition();
        fa_Pil_Arreter_application();
    }
    laisserTourner();
    EXPECT_EQ(arrets, 2);
    fa_Pil_Regler_arret(nullptr);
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

// Conversations take turns, one message each: one that has another message
// ready goes behind those that wait. A waiter held by another conversation's
// open edition lets the others go.
TEST_F(PiloteTest, ConversationsTakeTurnsOneMessageEach)
{
    const int a = tour::fa_Nouvelle_conversation();
    const int b = tour::fa_Nouvelle_conversation();
    const int c = tour::fa_Nouvelle_conversation();
    QObject contexte;
    const std::map<int, QString> noms{{a, "a"}, {b, "b"}, {c, "c"}};
    std::map<int, int> restants{{a, 3}, {b, 2}, {c, 2}};
    QString suite;
    // As a carrier does: asks for the turn, handles one message, and takes
    // up the next one from the event loop.
    std::function<void(int)> demander = [&](int x) {
        if (restants[x] == 0)
            return;
        if (!tour::fa_Peut_traiter(x, false)) {
            tour::fa_Attendre(x, false, &contexte, [&demander, x] { demander(x); });
            return;
        }
        {
            const tour::Message m(x);
            suite += noms.at(x);
            --restants[x];
            if (suite == "a") {
                // b and c arrive while a's first message is handled.
                demander(b);
                demander(c);
            }
        }
        QTimer::singleShot(0, &contexte, [&demander, x] { demander(x); });
    };
    demander(a);
    laisserTourner();
    for (int i = 0; i < 20 && suite.size() < 7; ++i)
        laisserTourner();
    EXPECT_EQ(suite, QStringLiteral("abcabca"));

    // a's open edition holds b's edition order, not c's message behind it.
    {
        const tour::Message m(a);
        tour::fa_Ouvrir_edition();
        EXPECT_FALSE(tour::fa_Peut_traiter(b, true));
        tour::fa_Attendre(b, true, &contexte, [] {});
    }
    EXPECT_TRUE(tour::fa_Peut_traiter(c, false));
    EXPECT_FALSE(tour::fa_Peut_traiter(b, true));
}

// Each conversation has its own list transfer and its own slots: a host's
// TRANS orders go on with its own INIT, whatever another lists meanwhile,
// and a conversation that has ended leaves none of it behind.
TEST_F(PiloteTest, EachConversationListsAndReadsItsOwn)
{
    for (const char* n : {"Alpha", "Zeta"}) {
        QFile f(g_Racine_Documents + "/" + QString::fromLatin1(n) + ".dbn");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const int a = tour::fa_Nouvelle_conversation();
    const int b = tour::fa_Nouvelle_conversation();
    const auto dans = [](int c, const std::function<void()>& f) {
        const tour::Message m(c);
        f();
    };
    dans(a, [&] { ordres({"INITDOCLIST(,A*)"}); });
    dans(b, [&] {
        ordres({"INITDOCLIST(,Z*)", "TRANSDOCLIST"});
        EXPECT_EQ(panneau->enreg(0), QStringLiteral("Zeta"));
    });
    dans(a, [&] {
        EXPECT_EQ(panneau->enreg(0), QString());
        ordres({"TRANSDOCLIST"});
        EXPECT_EQ(blocs().mid(0, 2), (QStringList{"Alpha", "End"}));
        panneau->setEnreg(7, QStringLiteral("de a"));
    });
    dans(b, [&] {
        EXPECT_EQ(panneau->enreg(0), QStringLiteral("Zeta"));
        EXPECT_EQ(panneau->enreg(7), QStringLiteral("End"));
        // Its own transfer goes on: the next block is past its one model.
        ordres({"TRANSDOCLIST"});
        EXPECT_EQ(panneau->enreg(0), QStringLiteral("End"));
    });
    tour::fa_Fin_conversation(a, [a] { fa_Pil_Reprendre_conversation(a); });
    laisserTourner();
    const int c = tour::fa_Nouvelle_conversation();
    dans(c, [&] {
        EXPECT_EQ(panneau->enreg(0), QString());
        lignes().clear();
        ordres({"TRANSDOCLIST"});
        EXPECT_TRUE(logue("Bloc .dbn non transféré - autre transfert en cours : "));
    });
}
