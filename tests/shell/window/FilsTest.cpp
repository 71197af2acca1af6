// Events and holds of another thread than the GUI thread: they pass
// untouched. A hold taken on another thread keeps nothing from its end, and
// an event delivered there is no user's action: the GUI thread's records are
// its own.

#include "WindowSupport.h"

#include "platform/MsgBox.h"
#include "platform/Yield.h"
#include "shell/BrivalinApplication.h"

#include <QKeyEvent>
#include <QPointer>
#include <future>
#include <thread>

namespace {

// Runs `travail` on another thread; it calls `pret` once it is under way,
// then waits until `vu` is called, then returns.
class AutreFil
{
public:
    template <class F>
    explicit AutreFil(F travail)
    {
        m_fil = std::thread([this, travail] { travail([this] { m_pret.set_value(); }, m_vu.get_future()); });
        m_pret.get_future().wait();
    }
    ~AutreFil() { finir(); }
    void finir()
    {
        if (!m_fil.joinable())
            return;
        if (!m_libere) {
            m_libere = true;
            m_vu.set_value();
        }
        m_fil.join();
    }

private:
    std::promise<void> m_pret;
    std::promise<void> m_vu;
    bool m_libere = false;
    std::thread m_fil;
};

} // namespace

TEST(Fils, AHoldOrADeliveryOnAnotherThreadHoldsNothing)
{
    struct Cas {
        const char* nom;
        bool livraison;   // else a bare hold
    };
    for (const Cas& c : {Cas{"hold", false}, Cas{"delivery", true}}) {
        SCOPED_TRACE(c.nom);
        QPointer<QObject> objet = new QObject;
        const QObject* cible = objet.data();
        AutreFil fil([cible, &c](const std::function<void()>& pret, std::future<void> vu) {
            if (c.livraison) {
                QEvent e(QEvent::User);
                BrivalinApplication::deliver(
                    [&] {
                        pret();
                        vu.wait();
                        return true;
                    },
                    const_cast<QObject*>(cible), &e);
            } else {
                const yield::Hold tenue(cible);
                pret();
                vu.wait();
            }
        });
        // The GUI thread ends the object while the other thread's routine
        // runs: nothing of the GUI thread's holds it, it goes.
        yield::end(objet.data());
        yield::deletePending();
        EXPECT_TRUE(objet.isNull());
        fil.finir();
        delete objet.data();
    }
}

TEST(Fils, AnotherThreadsInputEventIsNoUsersAction)
{
    // A host's order runs unattended on the GUI thread; another thread
    // delivers a key press meanwhile: the order's boxes stay unattended.
    const msgbox::Unattended garde(true);
    ASSERT_TRUE(msgbox::Unattended::active());
    QObject cible;
    bool pendant = false;
    {
        AutreFil fil([&cible](const std::function<void()>& pret, std::future<void> vu) {
            QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            BrivalinApplication::deliver(
                [&] {
                    pret();
                    vu.wait();
                    return true;
                },
                &cible, &e);
        });
        pendant = msgbox::Unattended::active();
        fil.finir();
    }
    EXPECT_TRUE(pendant);
    EXPECT_TRUE(msgbox::Unattended::active());
}
