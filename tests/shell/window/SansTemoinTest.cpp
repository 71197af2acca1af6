// On a station nobody watches, a host's message runs with its boxes
// answered unseen, and yields to the event loop as it goes. What the user
// does meanwhile (a click, a key, closing a window through the window
// manager) is the user's own: its boxes are shown to the user; a host's order
// that runs inside that action is unattended again.

#include "platform/MsgBox.h"
#include "shell/BrivalinApplication.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

TEST(SansTemoin, TheGuardCoversTheBoxesOfTheOrderUnderWayOnly)
{
    QWidget cible;
    EXPECT_FALSE(msgbox::Unattended::active());
    const msgbox::Unattended message(true);   // a host's message under way
    ASSERT_TRUE(msgbox::Unattended::active());

    QMouseEvent clic(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QKeyEvent touche(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QTimerEvent minuterie(1);
    // A close that the window manager asks for (title bar, Alt+F4) reaches
    // the widget as a spontaneous event; the program's own close() reaches
    // the widget's QWindow as a spontaneous one, and the widget as an
    // ordinary one.
    QCloseEvent fermetureDemandee;
    QSpontaneKeyEvent::setSpontaneous(&fermetureDemandee);
    QCloseEvent fermetureParLeProgramme;
    QCloseEvent fermetureDeSaFenetre;
    QSpontaneKeyEvent::setSpontaneous(&fermetureDeSaFenetre);
    QWindow fenetre;
    struct Cas {
        const char* nom;
        QEvent* evenement;
        QObject* receveur;
        bool utilisateur;
    };
    for (const Cas& c : {Cas{"clic", &clic, &cible, true}, Cas{"touche", &touche, &cible, true},
                         Cas{"minuterie", &minuterie, &cible, false},
                         Cas{"fermeture demandée au gestionnaire de fenêtres", &fermetureDemandee, &cible, true},
                         Cas{"fermeture par le programme", &fermetureParLeProgramme, &cible, false},
                         Cas{"fermeture par le programme, sa QWindow", &fermetureDeSaFenetre, &fenetre, false}}) {
        SCOPED_TRACE(c.nom);
        bool sansTemoinPourLui = true;
        bool sansTemoinPourUnOrdre = false;
        BrivalinApplication::deliver(
            [&] {
                sansTemoinPourLui = msgbox::Unattended::active();
                const msgbox::Unattended ordre(true);   // a host's order run inside it
                sansTemoinPourUnOrdre = msgbox::Unattended::active();
                return true;
            },
            c.receveur, c.evenement);
        EXPECT_EQ(sansTemoinPourLui, !c.utilisateur);
        EXPECT_TRUE(sansTemoinPourUnOrdre);
        // Back in the host's message, its guard holds again.
        EXPECT_TRUE(msgbox::Unattended::active());
    }
}
