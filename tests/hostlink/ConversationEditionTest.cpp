// Whose orders reach an edition window: the window a STARTPRINT opens goes
// into the record of the conversation whose message ran it, and the edition
// orders of a message reach only the record of that message's conversation.

#include "PiloteSupport.h"

#include "document/ClaDoc.h"
#include "document/ColPages.h"
#include "editor/frmDoc.h"
#include "hostlink/ModTour.h"
#include "shell/frmMain.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

using namespace pilotetest;

namespace {

using ConversationEdition = FenetreTest;

} // namespace

// Conversation A opens an edition; conversation B, which never sent
// STARTPRINT, sends every edition order: while A's edition is under way, once
// A's on-screen edition has ended, and once A's direct print has kept its
// window for the automatic stop. B's orders are only logged, B's status word
// and spool name stay empty, and A's window keeps its spool name and sheets;
// A goes on with its window as a lone host does.
TEST_F(ConversationEdition, AnotherConversationsOrdersNeverReachTheEditionWindow)
{
    struct Cas {
        const char* nom;
        int mode;
        bool finie;
    };
    const Cas cas[] = {
        {"on-screen edition under way", 1, false},
        {"on-screen edition ended", 1, true},
        {"direct print kept for the automatic stop", 3, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        g_FermetureAuto = c.mode == 3 ? 1 : 0;
        const int a = tour::fa_Nouvelle_conversation();
        const int b = tour::fa_Nouvelle_conversation();
        {
            const tour::Message m(a);
            ordres({"SETDEVICE(PDF)", QStringLiteral("STARTPRINT(Facture,,x,%1)").arg(c.mode), "SETSPOOLNAME(Mien)",
                    "NEWHEADER(F1)", "SETFIELD(Nom,0,Dupont)"});
            if (c.finie) {
                ordres({"ENDPRINT"});
                ASSERT_EQ(panneau->execOk(), QStringLiteral("OK"));
            }
        }
        const QPointer<frmDoc> fenetre = tour::fa_Conversation(a).v_frmDoc;
        ASSERT_NE(fenetre, nullptr);
        ASSERT_NE(fenetre->x_Doc, nullptr);
        const int32_t feuilles = fenetre->x_Doc->Pages().Count();
        {
            const tour::Message m(b);
            lignes().clear();
            ordres({"SETSPOOLNAME(Vol)", "NEWHEADER(V1)", "SETFIELD(Nom,0,Vol)", "NEWROW(Lignes,1)", "NEWPAGE",
                    "ENDPRINT"});
            EXPECT_EQ(lignes(), (QStringList{"ANOMALIE : SetSpoolName dans feuille non initialisée",
                                             "ANOMALIE Nouvelle page dans feuille non initialisée",
                                             "ANOMALIE Charger champ dans feuille non initialisée",
                                             "ANOMALIE Nouvelle ligne dans feuille non initialisée",
                                             "ANOMALIE Nouvelle page dans feuille non initialisée",
                                             "ANOMALIE Imprimer document dans feuille non initialisée"}));
            EXPECT_EQ(panneau->execOk(), QString());
            EXPECT_EQ(panneau->docFinal(), QString());
            ordres({"INITVARLIST", "TRANSVARLIST"});
            EXPECT_EQ(blocs(), QStringList(50, QStringLiteral("End")));
        }
        ASSERT_FALSE(fenetre.isNull());
        EXPECT_EQ(tour::fa_Conversation(a).v_frmDoc, fenetre);
        EXPECT_EQ(tour::fa_Conversation(b).v_frmDoc, nullptr);
        EXPECT_EQ(fenetre->x_Doc->SpoolName(), QStringLiteral("Mien"));
        EXPECT_EQ(fenetre->x_Doc->Pages().Count(), feuilles);
        {
            const tour::Message m(a);
            lignes().clear();
            ordres({"SETFIELD(Nom,0,Durand)", "INITVARLIST", "TRANSVARLIST"});
            EXPECT_FALSE(lignes().join('\n').contains(QStringLiteral("ANOMALIE"))) << lignes().join('\n').toStdString();
            EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
            EXPECT_EQ(panneau->enreg(0), QStringLiteral("[VAR]Numero"));
            if (!c.finie) {
                ordres({"ENDPRINT"});
                EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
            }
            EXPECT_EQ(panneau->docFinal(), QStringLiteral("Mien"));
        }
        fermerFenetres();
        fa_Pil_Reinitialiser();
    }
}
