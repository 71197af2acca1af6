#pragma once
// Tests of the main window on a real X display. A test body starts with
// SUR_ECRAN(): in the ordinary run (offscreen) the test starts a virtual
// display of its own (Xvfb, 1280 x 1024, the size whose half is the main
// window's first-run size 640 x 512) with the openbox window manager, runs
// itself again there in a child process on the xcb platform, and passes
// when the child passes. In the child the body goes on: real windows that a
// real window manager activates, driven with the mouse and the keyboard
// through xdotool. Without Xvfb, openbox or xdotool the test is skipped; with
// them, a display that does not come up (tried three times) fails the test.
//
// With BRIVALIN_CAPTURES naming a folder, photo() writes pictures of the
// screen there.

#include "editor/frmDoc.h"
#include "platform/richtext/TXTextControl.h"
#include "tests/common/TestSupport.h"
#include "tests/shell/window/WindowSupport.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <cstdlib>
#include <functional>
#include <memory>

namespace ecran {

inline const char* kEnfant = "BRIVALIN_TEST_ECRAN";

// True in the child that runs on the virtual display.
inline bool surEcran()
{
    return qEnvironmentVariableIsSet(kEnfant) && QGuiApplication::platformName() == QLatin1String("xcb");
}

// The virtual display with its window manager, for the time of a test.
class Affichage
{
public:
    Affichage()
    {
        for (const char* outil : {"Xvfb", "openbox", "xdotool", "xprop"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(outil)).isEmpty()) {
                manque = QStringLiteral("%1 is missing (scripts/setup installs it)").arg(QString::fromLatin1(outil));
                return;
            }
        installe = true;
        // A loaded machine may let a start fail (a display number taken
        // meanwhile, a window manager slow to name itself): tried again.
        for (int essai = 0; essai < 3; ++essai) {
            if (essai > 0)
                arreter();
            manque = demarrer();
            if (manque.isEmpty())
                return;
        }
    }
    ~Affichage() { arreter(); }
    Affichage(const Affichage&) = delete;
    Affichage& operator=(const Affichage&) = delete;

    bool installe = false;   // Xvfb, openbox and the tools are there
    QString manque;          // why there is no display, "" when there is one
    QString nom;             // ":n"

private:
    // Starts the display and its window manager; "" once both are up, else why not.
    QString demarrer()
    {
        m_x.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        QByteArray sortie;
        QElapsedTimer t;
        t.start();
        while (!sortie.contains('\n') && t.elapsed() < testsupport::kGarde && m_x.state() != QProcess::NotRunning) {
            m_x.waitForReadyRead(200);
            sortie += m_x.readAllStandardOutput();
        }
        bool ok = false;
        const int numero = sortie.trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(sortie + m_x.readAllStandardError());
        nom = QStringLiteral(":") + QString::number(numero);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), nom);
        // The window manager with its home under the test's private one, but
        // the machine's own folders: it finds its theme there, or stops.
        QProcessEnvironment envWm = env;
        envWm.remove(QStringLiteral("XDG_CONFIG_DIRS"));
        envWm.remove(QStringLiteral("XDG_DATA_DIRS"));
        m_wm.setProcessEnvironment(envWm);
        m_wm.setProcessChannelMode(QProcess::MergedChannels);
        m_wm.start(QStringLiteral("openbox"), {"--sm-disable"});
        // The window manager is up once it has named itself on the root window.
        t.restart();
        while (t.elapsed() < testsupport::kGarde && m_wm.state() != QProcess::NotRunning) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
            p.waitForFinished(testsupport::kGarde);
            if (p.readAllStandardOutput().contains("window id"))
                return {};
            QThread::msleep(100);
        }
        m_wm.waitForReadyRead(100);
        return QStringLiteral("openbox did not start: ") + QString::fromLocal8Bit(m_wm.readAll());
    }
    void arreter()
    {
        for (QProcess* p : {&m_wm, &m_x})
            testsupport::processusArrete(*p);
    }

    QProcess m_x;
    QProcess m_wm;
};

// Runs the current test again on a virtual display; records its outcome.
inline void relancerSurEcran()
{
    Affichage affichage;
    // Without the tools the test cannot run here; with them, a display that
    // does not come up is a failure, never a pass in disguise.
    if (!affichage.installe)
        GTEST_SKIP() << affichage.manque.toStdString();
    ASSERT_TRUE(affichage.manque.isEmpty()) << affichage.manque.toStdString();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString nom = QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kEnfant), QStringLiteral("1"));
    env.insert(QStringLiteral("DISPLAY"), affichage.nom);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + nom});
    // Only a guard against a hang: a loaded machine may take minutes.
    const bool fini = p.waitForFinished(540000);
    if (!fini) {
        p.kill();
        p.waitForFinished(5000);
    }
    const QString sortie = QString::fromUtf8(p.readAll());
    EXPECT_TRUE(fini && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
                && sortie.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << sortie.toStdString();
}

// xdotool on this display, events running meanwhile (a menu or a modal
// dialog it opens runs its own loop, and xdotool goes on beside it).
inline bool xdo(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(testsupport::kGarde))
        return false;
    const bool fini = testsupport::attendre([&] { return p.state() == QProcess::NotRunning; });
    if (!fini)
        p.kill();
    // A round trip to the display: what it sent back for xdotool's events
    // has arrived, and is handled.
    QGuiApplication::sync();
    QCoreApplication::processEvents();
    return fini && p.exitCode() == 0;
}

// xdotool started now and left to run beside what follows: for a modal
// dialog that a click is about to open, and that this xdotool answers.
inline std::unique_ptr<QProcess> xdoEnSuite(const QStringList& args)
{
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral("xdotool"), args);
    p->waitForStarted(testsupport::kGarde);
    return p;
}

// Waits for an xdotool started by xdoEnSuite; true when it did its work.
inline bool fini(QProcess& p)
{
    const bool ok = testsupport::attendre([&] { return p.state() == QProcess::NotRunning; });
    if (!ok)
        p.kill();
    return ok && p.exitCode() == 0;
}

// A round trip to the display that handles nothing: once it returns, what
// the display sent before it (the keys of an xdotool that has ended) waits
// in the program's queue, for the event loop. Unlike QGuiApplication::sync(),
// it may be called from a timer: a key handled there that opens a dialog
// would run the dialog's loop inside the timer, which Qt then never fires
// again while the dialog is up.
inline void allerRetour()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* c = x11->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Counts the keys the program receives, whichever window they reach.
class CompteTouches : public QObject
{
public:
    CompteTouches() { qApp->installEventFilter(this); }
    ~CompteTouches() override { qApp->removeEventFilter(this); }
    int vues = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            ++vues;
        return false;
    }
};

// Runs `ouvrir`, which shows modal dialogs and returns once they are
// closed. Each time a new dialog is up and has the keyboard, `agir` is
// told it and gives the xdotool commands to run in it, one after the
// other. A dialog still open once its keys are done is closed with
// Escape, so that nothing waits for a user: once the keys sent have come
// back from the display and the program has had them a while (an xdotool
// that has ended has only handed its keys to the display, and the last of
// them may still open a dialog).
inline void auClavier(const std::function<void()>& ouvrir,
                      const std::function<QList<QStringList>(QDialog&)>& agir)
{
    QPointer<QDialog> courant;
    QList<QStringList> reste;
    std::unique_ptr<QProcess> xdo;
    CompteTouches touches;
    // Ticks the dialog has stayed as it is, its keys done, and the keys
    // counted at the last of them.
    int calmes = 0;
    int vues = -1;
    QTimer guet;
    // A dialog that never gets the keyboard would hold its loop for ever:
    // past the guard the test fails, saying what was in front, and the
    // modal windows are closed so that the run goes on.
    QElapsedTimer depuis;
    depuis.start();
    bool abandon = false;
    QObject::connect(&guet, &QTimer::timeout, [&] {
        if (!abandon && depuis.elapsed() > 2 * testsupport::kGarde) {
            abandon = true;
            QWidget* m = QApplication::activeModalWidget();
            ADD_FAILURE() << "no dialog took the keyboard within the guard; modal in front: "
                          << (m ? m->windowTitle().toStdString() : std::string("aucun"))
                          << (m && !m->isActiveWindow() ? " (not active)" : "");
        }
        if (abandon) {
            if (QWidget* m = QApplication::activeModalWidget())
                m->close();
            return;
        }
        if (xdo && xdo->state() != QProcess::NotRunning)
            return;
        xdo.reset();
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || !d->isActiveWindow()) {
            calmes = 0;
            return;
        }
        if (d != courant) {
            courant = d;
            reste = agir(*d);
            calmes = 0;
        }
        if (reste.isEmpty()) {
            // its keys are done: a round trip to the display brings what
            // it still had of them, and the dialog is closed only once no
            // key has come for a few ticks
            allerRetour();
            if (touches.vues != vues) {
                vues = touches.vues;
                calmes = 0;
                return;
            }
            if (++calmes < 3)
                return;
            calmes = 0;
            xdo = xdoEnSuite({"key", "Escape"});
            courant.clear();
            return;
        }
        calmes = 0;
        xdo = xdoEnSuite(reste.takeFirst());
    });
    guet.start(100);
    ouvrir();
    guet.stop();
    if (xdo)
        fini(*xdo);
}

// True when window `fenetre` has the keyboard: shown, active for the window
// manager (_NET_ACTIVE_WINDOW, which xdotool reads) and for Qt, the X input
// focus in it, and the program's focus widget inside it.
inline bool aLeClavier(QWidget* fenetre)
{
    if (!fenetre || !fenetre->isVisible() || !fenetre->isActiveWindow())
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != fenetre)
        return false;
    const QString id = QString::number(fenetre->winId());
    for (const char* quoi : {"getactivewindow", "getwindowfocus"}) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), {QString::fromLatin1(quoi)});
        if (!p.waitForStarted(testsupport::kGarde)
            || !testsupport::attendre([&] { return p.state() == QProcess::NotRunning; })
            || QString::fromUtf8(p.readAllStandardOutput()).trimmed() != id)
            return false;
    }
    return true;
}

// Waits until window `fenetre` has the keyboard (see aLeClavier), in two
// looks in a row; the window must come forward by itself. A key sent before
// goes to the window that had the keyboard, or to none.
inline bool attendreClavier(QWidget* fenetre, int ms = testsupport::kGarde)
{
    int fois = 0;
    return testsupport::attendre([&] { return aLeClavier(fenetre) ? ++fois >= 2 : (fois = 0, false); }, ms);
}

// Keys (xdotool key names) pressed in `fenetre` once it has the keyboard.
inline bool touchesDans(QWidget* fenetre, const QStringList& t)
{
    return attendreClavier(fenetre) && xdo(QStringList{"key", "--delay", "120"} + t);
}

// A text typed in `fenetre` once it has the keyboard.
inline bool taperDans(QWidget* fenetre, const QString& texte)
{
    return attendreClavier(fenetre) && xdo({"type", "--delay", "40", texte});
}

// The mouse moved to a point of the screen and clicked.
inline bool clicEcran(const QPoint& g, int fois = 1)
{
    // (A move with --sync onto the point where the pointer already is waits
    // for a motion that never comes.)
    if (QCursor::pos() != g && !xdo({"mousemove", "--sync", QString::number(g.x()), QString::number(g.y())}))
        return false;
    return xdo({"click", "--repeat", QString::number(fois), "--delay", "80", "1"});
}

// The mouse moved to a point of a widget (its own coordinates) and clicked.
inline bool clic(const QWidget* w, const QPoint& p, int fois = 1)
{
    return clicEcran(w->mapToGlobal(p), fois);
}

inline bool clic(const QWidget* w, int fois = 1)
{
    return clic(w, w->rect().center(), fois);
}

inline bool taper(const QString& texte)
{
    return xdo({"type", "--delay", "40", texte});
}

inline bool touches(const QStringList& t)
{
    return xdo(QStringList{"key", "--delay", "120"} + t);
}

// The screen point of a point of a frame control (its own units).
inline QPoint ecranDe(frmDoc* w, TXTextControl* tx, QPointF local)
{
    QGraphicsView* v = w->pic_Espace;
    return v->viewport()->mapToGlobal(v->mapFromScene(tx->mapToScene(local)));
}

// Opens a menu of a document window with a click on its title in the menu
// bar, once no other menu is open (a click while one is open closes it).
inline bool ouvrir(frmDoc* w, QMenu* menu)
{
    QMenuBar* barre = w->menuBar();
    if (!barre || !barre->isVisible())
        return false;
    if (!testsupport::attendre([] { return QApplication::activePopupWidget() == nullptr; }))
        return false;
    return clic(barre, barre->actionGeometry(menu->menuAction()).center())
           && testsupport::attendre([&] { return menu->isVisible(); });
}

// Closes the open menus with Escape, one level at a time, each gone before
// the next key.
inline bool fermerMenus()
{
    while (QWidget* ouvert = QApplication::activePopupWidget()) {
        const QPointer<QWidget> menu(ouvert);
        if (!xdo({"key", "Escape"})
            || !testsupport::attendre([&] { return !menu || !menu->isVisible(); }))
            return false;
    }
    return true;
}

// A picture of the whole screen into BRIVALIN_CAPTURES, when it names a folder.
inline void photo(const QString& nom)
{
    const QString dossier = qEnvironmentVariable("BRIVALIN_CAPTURES");
    if (dossier.isEmpty())
        return;
    QDir().mkpath(dossier);
    // What waits to be painted is painted, and has reached the display.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QGuiApplication::sync();
    if (QScreen* s = QGuiApplication::primaryScreen())
        s->grabWindow(0).save(QDir(dossier).filePath(nom + QStringLiteral(".png")));
}

// The numbers a text shows, in order.
inline QStringList nombres(const QString& texte)
{
    QStringList n;
    static const QRegularExpression chiffres(QStringLiteral("\\d+"));
    for (auto it = chiffres.globalMatch(texte); it.hasNext();)
        n << it.next().captured();
    return n;
}

// The main window of the window tests (private folders, design station),
// active on the display; in the ordinary run, where the test only starts
// itself again on the display, nothing is made.
class TestEcran : public wintest::WindowTest
{
protected:
    void SetUp() override
    {
        if (!surEcran())
            return;
        WindowTest::SetUp();
        main->activateWindow();
        // A guard only: a loaded machine may take long to show it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), testsupport::kGarde));
    }
    void TearDown() override
    {
        if (surEcran())
            WindowTest::TearDown();
    }
};

} // namespace ecran

// Runs the rest of the test body on the virtual display (see above).
#define SUR_ECRAN()                                                                                                    \
    if (!ecran::surEcran()) {                                                                                          \
        ecran::relancerSurEcran();                                                                                     \
        return;                                                                                                        \
    }
