// The real program on a virtual display with a window manager (Xvfb and
// openbox), a user at the station while a host prints: what the user does
// through the window manager is the user's own, and the user's preview never
// stays over a document it no longer holds. A termination signal ends the
// program cleanly whatever box or dialog is open.

#include "HoteSupport.h"
#include "rules/ClaCat.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"

#include <QImage>
#include <QMap>
#include <QtEndian>
#include <csignal>
#include <gtest/gtest.h>

using namespace hotetest;

namespace {

// A virtual display with openbox, and xdotool to find windows and press keys.
// openbox runs with folders of its own, in its default settings (Alt+F4
// closes the window that has the focus).
class Bureau : public EcranVirtuel
{
public:
    Bureau() : EcranVirtuel(QStringLiteral("1280x1024x24"), {QStringLiteral("xdotool"), QStringLiteral("openbox"),
                                                            QStringLiteral("xprop")})
    {
        if (affichage.isEmpty()) {
            raison = present ? "Xvfb did not start: " + erreur : QStringLiteral("Xvfb, openbox, xdotool or xprop is missing");
            return;
        }
        const QString maison = dossierWm.path();
        QProcessEnvironment env = environnement();
        // Its default settings and theme are the system's own.
        env.remove("XDG_CONFIG_DIRS");
        env.remove("XDG_DATA_DIRS");
        env.insert("HOME", maison);
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            const QString d = maison + "/" + QString::fromLatin1(v).toLower();
            QDir().mkpath(d);
            env.insert(v, d);
        }
        wm.setProcessEnvironment(env);
        wm.setProcessChannelMode(QProcess::MergedChannels);
        // A loaded machine may keep the window manager from naming itself
        // in time: it is started again, three times at most.
        for (int essai = 0; essai < 3; ++essai) {
            arreterWm();
            wm.start("openbox", {"--sm-disable"});
            wm.waitForStarted(testsupport::kGarde);
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < testsupport::kGarde && wm.state() == QProcess::Running) {
                if (commande("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id")) {
                    pret = amorcerClavier();
                    if (!pret)
                        raison = QStringLiteral("openbox did not answer a request within a minute");
                    return;
                }
                QThread::msleep(100);
            }
            raison = (wm.state() == QProcess::Running ? QStringLiteral("openbox did not come up within a minute: ")
                                                      : QStringLiteral("openbox ended: "))
                     + QString::fromLocal8Bit(wm.readAll());
        }
    }
    // The first key pressed through XTEST moves the server's keyboard to the
    // XTEST device: every client is told that the keyboard map changed, and
    // openbox then drops its key bindings and takes them again (Alt+F4 among
    // them). A chord whose keys fall in between reaches the window as plain
    // keys, which close nothing. That first key is pressed here (Shift, with
    // no program shown yet), then openbox is asked to change the number of
    // desktops and back: it handles events in order, so once it has answered
    // both its bindings are in place again. (openbox counts its desktops a
    // little after naming itself: that is waited for first.)
    bool amorcerClavier() const
    {
        const auto attendre = [](const auto& condition) {
            QElapsedTimer t;
            t.start();
            while (!condition()) {
                if (t.elapsed() > testsupport::kGarde)
                    return false;
                QThread::msleep(50);
            }
            return true;
        };
        const auto nombre = [this] { return xdotool({"get_num_desktops"}).toInt(); };
        if (!attendre([&] { return nombre() >= 1; }))
            return false;
        xdotool({"key", "shift"});
        const int n = nombre();
        for (const int voulu : {n + 1, n}) {
            xdotool({"set_num_desktops", QString::number(voulu)});
            if (!attendre([&] { return nombre() == voulu; }))
                return false;
        }
        return true;
    }
    void arreterWm()
    {
        testsupport::processusArrete(wm);
    }
    ~Bureau() { arreterWm(); }
    QProcessEnvironment environnement() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("WAYLAND_DISPLAY");
        env.remove("XAUTHORITY");
        env.insert("DISPLAY", affichage);
        return env;
    }
    // The settings of a program shown on this display.
    Programme::Reglage reglage(const QString& poste, const QMap<QString, QString>& variables = {}) const
    {
        const QString a = affichage;
        return [a, poste, variables](QSettings& s, QProcessEnvironment& env) {
            s.setValue("Configuration/DefPoste", poste);
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", a);
            for (auto it = variables.begin(); it != variables.end(); ++it)
                env.insert(it.key(), it.value());
        };
    }
    QString commande(const QString& programme, const QStringList& args, int ms = testsupport::kGarde) const
    {
        QProcess p;
        p.setProcessEnvironment(environnement());
        p.start(programme, args);
        p.waitForFinished(ms);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QString xdotool(const QStringList& args) const { return commande("xdotool", args); }
    // The windows shown whose title matches the pattern.
    QStringList fenetres(const QString& motif) const
    {
        return xdotool({"search", "--onlyvisible", "--name", motif}).split('\n', Qt::SkipEmptyParts);
    }
    // A window shown whose title matches, other than those of `deja`; "" when
    // none comes (within two minutes: a guard, a loaded machine starts slowly).
    QString fenetre(const QString& motif, const QStringList& deja = {}, int ms = testsupport::kGarde) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            for (const QString& id : fenetres(motif))
                if (!deja.contains(id))
                    return id;
            QThread::msleep(100);
        }
        return QString();
    }
    // True once the window manager shows the window maximised (a minute at most).
    bool maximisee(const QString& id) const
    {
        QElapsedTimer t;
        t.start();
        do {
            const QString etat = commande("xprop", {"-id", id, "_NET_WM_STATE"});
            if (etat.contains("_NET_WM_STATE_MAXIMIZED_VERT") && etat.contains("_NET_WM_STATE_MAXIMIZED_HORZ"))
                return true;
            QThread::msleep(100);
        } while (t.elapsed() < testsupport::kGarde);
        return false;
    }
    // A key pressed in a window, which the window manager brings forward
    // first; false when the window did not get the keyboard.
    bool touche(const QString& id, const QString& touche) const { return touchesDans(id, {touche}); }
    // A picture of the whole screen, or of one window (xwd), written as PNG
    // in the folder BRIVALIN_CAPTURES names (none without it). A window that
    // has just come shows black in the screen's picture: it is taken alone.
    void photo(const QString& nom, const QString& id = QString()) const
    {
        const QString dossier = qEnvironmentVariable("BRIVALIN_CAPTURES");
        if (dossier.isEmpty())
            return;
        // Taken once what was just shown is painted: not of one colour (a
        // window not painted yet), and the same in two pictures in a row.
        QImage image, avant;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < testsupport::kGarde) {
            image = capture(id);
            if (!image.isNull() && image == avant && !uni(image))
                break;
            avant = image;
            QThread::msleep(100);
        }
        if (!image.isNull() && QDir().mkpath(dossier))
            image.save(dossier + "/" + nom + ".png", "PNG");
    }
    QImage capture(const QString& id) const
    {
        QProcess xwd;
        xwd.setProcessEnvironment(environnement());
        xwd.start("xwd", id.isEmpty() ? QStringList{"-root", "-silent"} : QStringList{"-id", id, "-silent"});
        xwd.waitForFinished(testsupport::kGarde);
        return lireXwd(xwd.readAllStandardOutput());
    }
    static bool uni(const QImage& image)
    {
        const QRgb premier = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != premier)
                    return false;
        return true;
    }
    // A TrueColor XWD picture of 24 or 32 bits a point, as xwd writes the screen.
    static QImage lireXwd(const QByteArray& d)
    {
        if (d.size() < 100)
            return {};
        const auto champ = [&d](int i) { return qFromBigEndian<quint32>(d.constData() + 4 * i); };
        const quint32 entete = champ(0), largeur = champ(4), hauteur = champ(5), ordre = champ(7);
        const quint32 bpp = champ(11), parLigne = champ(12), couleurs = champ(19);
        const quint32 masques[3] = {champ(14), champ(15), champ(16)};
        const qint64 debut = qint64(entete) + qint64(couleurs) * 12;
        if ((bpp != 24 && bpp != 32) || debut + qint64(parLigne) * hauteur > d.size())
            return {};
        QImage image(int(largeur), int(hauteur), QImage::Format_RGB32);
        const auto composante = [](quint32 v, quint32 m) {
            if (!m)
                return 0;
            const int decalage = qCountTrailingZeroBits(m);
            return int(((v & m) >> decalage) * 255 / (m >> decalage));
        };
        for (quint32 y = 0; y < hauteur; ++y) {
            const uchar* ligne = reinterpret_cast<const uchar*>(d.constData()) + debut + qint64(y) * parLigne;
            for (quint32 x = 0; x < largeur; ++x) {
                const uchar* p = ligne + x * (bpp / 8);
                quint32 v = 0;
                for (quint32 k = 0; k < bpp / 8; ++k)
                    v |= quint32(ordre == 0 ? p[k] : p[bpp / 8 - 1 - k]) << (8 * k);
                image.setPixel(int(x), int(y), qRgb(composante(v, masques[0]), composante(v, masques[1]),
                                                    composante(v, masques[2])));
            }
        }
        return image;
    }

    bool pret = false;
    QString raison;   // why it is not ready
    QTemporaryDir dossierWm{testsupport::tempRoot() + "/wm-XXXXXX"};
    QProcess wm;
};

// Skipped without the tools; with them, a display that does not come up fails.
#define BUREAU_REQUIS(b)                                                                                               \
    if (!(b).present)                                                                                                  \
        GTEST_SKIP() << "no virtual display with a window manager: " << (b).raison.toStdString();                      \
    ASSERT_TRUE((b).pret) << "no virtual display with a window manager: " << (b).raison.toStdString()

// How many times the program's logs hold a text.
int fois(const Programme& prog, const QString& texte)
{
    return int(journal(prog).count(texte));
}

} // namespace

// The user's own preview (Fichier > Aperçu avant impression) is open when a
// host prints directly: the host's print takes the print control, so the
// preview closes, and the log says so, rather than stay full screen, grey and
// without pages, its buttons doing nothing. The host's print is made, and
// the user's model stays open.
TEST(HoteBureau, AHostsDirectPrintClosesTheUsersPreview)
{
    PROGRAMME_REQUIS();
    Bureau bureau;
    BUREAU_REQUIS(bureau);
    QTemporaryDir modele(testsupport::tempRoot() + "/modele-XXXXXX");
    const QString copie = modele.path() + "/Facture.dbn";
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRIVALIN_FIXTURES) + "/Facture.dbn", copie));
    // The model opens bound to its catalogue, as the user's own would.
    const Programme::Reglage affichage =
        bureau.reglage("100", {{"BRIVALIN_OUVRIR", copie}, {"BRIVALIN_APERCU", "1"}});
    Programme prog(100, {}, [&affichage](QSettings& s, QProcessEnvironment& env) {
        affichage(s, env);
        QFile::copy(QStringLiteral(BRIVALIN_FIXTURES) + "/catalogues/Facture.cbn",
                    s.value("Configuration/Racine_Catalogues").toString() + "/Facture.cbn");
    });
    const QString apercu = bureau.fenetre(" - Aperçu avant impression$");
    ASSERT_FALSE(apercu.isEmpty()) << journal(prog).toStdString();
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Direct)", "NEWHEADER(D1)",
                          "SETFIELD(Numero,0,D1)", "ENDPRINT"}))
        << journal(prog).toStdString();
    ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    // Whatever the window manager had to do with the preview is done once
    // the program answers again.
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
    bureau.photo("apercu-apres-impression-hote");
    EXPECT_TRUE(bureau.fenetres(" - Aperçu avant impression$").isEmpty()) << journal(prog).toStdString();
    EXPECT_TRUE(journal(prog).contains("Fermeture de l'aperçu de Facture : une nouvelle impression prend sa place"))
        << journal(prog).toStdString();
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Direct.pdf")) << journal(prog).toStdString();
    EXPECT_TRUE(prog.enMarche());
}

// A print-server station with a display: while a host's print runs, yielding
// as it fills its sheets, the user closes the main window with Alt+F4. Its
// closing question about an unsaved on-screen edition is the user's: it is
// shown, not answered unseen; "Annuler" keeps everything open, and the
// host's print goes on to its end.
TEST(HoteBureau, AltF4DuringAHostsPrintAsksTheUser)
{
    PROGRAMME_REQUIS();
    Bureau bureau;
    BUREAU_REQUIS(bureau);
    Programme prog(20, {}, bureau.reglage("20"));
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(Ecran)", "NEWHEADER(E1)", "SETFIELD(Numero,0,E1)",
                          "ENDPRINT"}));
    ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    // A direct print of many pages, queued, then run as one by its ENDPRINT.
    ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Long)", "NEWHEADER(L1)",
                          "SETFIELD(Numero,0,L1)"}));
    QStringList pages;
    for (int i = 0; i < 1200; ++i)
        pages << "NEWPAGE";
    ASSERT_TRUE(h.ordres(pages)) << journal(prog).toStdString();
    const QString principale = bureau.fenetre("^Brivalin");
    ASSERT_FALSE(principale.isEmpty()) << journal(prog).toStdString();
    const QStringList deja = bureau.fenetres("^Brivalin");
    const int phases = fois(prog, "Début phase impression");
    h.s.write(HoteTcp::message("ENDPRINT"));
    h.s.flush();
    // The print is under way: a few of its sheets are printed.
    QElapsedTimer t;
    t.start();
    while (fois(prog, "Début phase impression") < phases + 3 && t.elapsed() < testsupport::kGarde)
        QThread::msleep(20);
    ASSERT_GE(fois(prog, "Début phase impression"), phases + 3) << journal(prog).toStdString();
    ASSERT_TRUE(bureau.touche(principale, "alt+F4")) << journal(prog).toStdString();
    const QString question = bureau.fenetre("^Brivalin$", deja);
    ASSERT_FALSE(question.isEmpty()) << journal(prog).toStdString();
    bureau.photo("question-alt-f4-pendant-impression-hote", question);
    // The question came while the print was still under way, held behind it.
    EXPECT_EQ(fois(prog, ">>> Impression directe"), 0) << journal(prog).toStdString();
    EXPECT_TRUE(prog.enMarche());
    bureau.touche(question, "Escape");
    EXPECT_EQ(h.reponse().trimmed(), QByteArray("OK")) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    EXPECT_TRUE(prog.enMarche());
    EXPECT_FALSE(journal(prog).contains("Message [Brivalin] : Sauvegarder")) << journal(prog).toStdString();
    EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/Facture_E1.ebn"));
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Long.pdf")) << journal(prog).toStdString();
}

namespace {

// The box shown under the title "Brivalin" (the main window bears it too,
// and may be maximised or minimised): the visible window of that title that
// covers less than a quarter of the screen, other than `sauf`; "" when
// none comes.
QString boiteBrivalin(const Bureau& bureau, int ms = testsupport::kGarde, const QString& sauf = QString())
{
    QElapsedTimer t;
    t.start();
    do {
        for (const QString& id : bureau.fenetres("^Brivalin$")) {
            if (id == sauf)
                continue;
            const QString g = bureau.xdotool({"getwindowgeometry", id}).section("Geometry:", 1).trimmed();
            const qint64 aire = qint64(g.section('x', 0, 0).toInt()) * g.section('x', 1, 1).toInt();
            if (aire > 0 && aire < 1280 * 1024 / 4)
                return id;
        }
        QThread::msleep(100);
    } while (t.elapsed() < ms);
    return QString();
}

// Fenêtres > 2, the host's window (Alt+F opens Fichier, Échap closes it
// leaving the bar under the keyboard, and Alt+F again opens Fenêtres):
// each key once the menu before it is shown or gone.
bool fenetresParMenu(const Bureau& bureau, const Programme& prog, const QString& principale)
{
    if (!bureau.attendreClavier(principale))
        return false;
    const qint64 pid = prog.p.processId();
    const QString fichier = bureau.ouvrirPar(pid, "alt+f");
    if (fichier.isEmpty() || !bureau.fermerPar(fichier, "Escape"))
        return false;
    const QString fenetres = bureau.ouvrirPar(pid, "alt+f");
    return !fenetres.isEmpty() && bureau.fermerPar(fenetres, "2");
}

} // namespace

// A designer's station, a host's unsaved on-screen edition, then
// STOPBRIVALIN, in several runs of the program on one display: sent as soon
// as ENDPRINT is answered or seconds later, with the main window minimised,
// and with a local host's order (STARTPRINT, or a stop of its own) sent
// while the question is up. The closing question is on the screen every
// time, and every host waits behind it: the local host's order runs only
// once the user has answered, its stop then asking again. "Annuler" keeps
// the program, nothing is saved, and the TCP carrier says it goes on; at the
// end "Oui" saves the edition and the program ends.
TEST(HoteBureau, StopbrivalinAsksTheClosingQuestionEveryTime)
{
    PROGRAMME_REQUIS();
    Bureau bureau;
    BUREAU_REQUIS(bureau);
    struct Cas {
        const char* nom;
        int pauseMs;           // after ENDPRINT's reply
        bool reduite;          // the user minimised the main window
        const char* ordreLocal;   // a local host's order while the question is up
    };
    const Cas cas[] = {{"aussitôt", 0, false, nullptr},
                       {"deux secondes après", 2000, false, nullptr},
                       {"aussitôt, STARTPRINT local", 0, false, "STARTPRINT(Facture,,x,1)"},
                       {"deux secondes après, STARTPRINT local", 2000, false, "STARTPRINT(Facture,,x,1)"},
                       {"aussitôt, STOPBRIVALIN local", 0, false, "STOPBRIVALIN"},
                       {"fenêtre principale réduite", 2000, true, nullptr}};
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Programme prog(100, {}, bureau.reglage("100"));
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        HoteDde d;
        if (c.ordreLocal) {
            ASSERT_TRUE(d.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
        }
        ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(Ecran)", "NEWHEADER(E1)",
                              "SETFIELD(Numero,0,E1)", "ENDPRINT"}))
            << journal(prog).toStdString();
        if (c.pauseMs > 0)
            QThread::msleep(c.pauseMs);
        if (c.reduite) {
            const QString principale = bureau.fenetre("^Brivalin$");
            ASSERT_FALSE(principale.isEmpty());
            bureau.xdotool({"windowminimize", "--sync", principale});
        }
        EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
        int annulations = 0;
        const QString question = boiteBrivalin(bureau);
        ASSERT_FALSE(question.isEmpty()) << journal(prog).toStdString();
        bureau.photo(QStringLiteral("question-stopbrivalin-%1").arg(++n), question);
        if (c.ordreLocal) {
            d.s.write(HoteDde::trame("EXECUTE [" + QString::fromUtf8(c.ordreLocal) + "]"));
            d.s.flush();
            // The local host waits: its order neither runs nor touches the question.
            EXPECT_FALSE(d.s.waitForReadyRead(2000));
            EXPECT_EQ(boiteBrivalin(bureau, 0), question);
        }
        EXPECT_TRUE(prog.enMarche());
        bureau.touche(question, "Escape");
        ++annulations;
        if (c.ordreLocal) {
            EXPECT_EQ(d.reponse(), QStringLiteral("ACK"));
            if (QString::fromUtf8(c.ordreLocal) == QLatin1String("STOPBRIVALIN")) {
                // Its stop asks in its turn.
                const QString encore = boiteBrivalin(bureau);
                ASSERT_FALSE(encore.isEmpty());
                bureau.touche(encore, "Escape");
                ++annulations;
            }
        }
        EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
        EXPECT_TRUE(prog.enMarche());
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/Facture_E1.ebn"));
        // The last stop, once the local host has left (a stop waits for
        // its open edition): "Oui" saves the edition, then the program ends.
        d.s.disconnectFromServer();
        EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
        const QString derniere = boiteBrivalin(bureau);
        ASSERT_FALSE(derniere.isEmpty()) << journal(prog).toStdString();
        bureau.touche(derniere, "Return");
        ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitCode(), 0);
        EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Facture_E1.ebn"));
        const QString j = journal(prog);
        EXPECT_FALSE(j.contains("Message [Brivalin] : Sauvegarder")) << j.toStdString();
        EXPECT_EQ(j.count("Arrêt de l'application annulé"), annulations) << j.toStdString();
        EXPECT_EQ(j.count("Arrêt annulé : la liaison TCP reprend"), annulations) << j.toStdString();
    }
}

// A designer's station at a display: a host prints one invoice twice on
// screen (the same header, so the same edition name), then STOPBRIVALIN.
// The closing question comes for each edition, the second named as its
// log says; the user's "Oui" to each saves both, the second under the free
// name, and the program ends.
TEST(HoteBureau, TheUsersYesSavesOnScreenEditionsThatShareAName)
{
    PROGRAMME_REQUIS();
    Bureau bureau;
    BUREAU_REQUIS(bureau);
    Programme prog(100, {}, bureau.reglage("100"));
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    for (const char* numero : {"Num-Premier", "Num-Second"})
        ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,1)", "NEWHEADER(E1)", "SETFIELD(Numero,0," + QString(numero) + ")",
                              "ENDPRINT"}))
            << journal(prog).toStdString();
    ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    const QString premiere = boiteBrivalin(bureau);
    ASSERT_FALSE(premiere.isEmpty()) << journal(prog).toStdString();
    bureau.photo("stop-editions-de-meme-nom-1", premiere);
    bureau.touche(premiere, "Return");
    const QString seconde = boiteBrivalin(bureau, 20000, premiere);
    ASSERT_FALSE(seconde.isEmpty()) << journal(prog).toStdString();
    bureau.photo("stop-editions-de-meme-nom-2", seconde);
    bureau.touche(seconde, "Return");
    ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    EXPECT_EQ(prog.p.exitCode(), 0);
    const QString j = journal(prog);
    const QDir editions(prog.dossier("editions"));
    EXPECT_TRUE(j.contains("Edition Facture_E1 nommée Facture_E1 (2) : une autre fenêtre montre déjà "
                           + editions.filePath("Facture_E1.ebn")))
        << j.toStdString();
    EXPECT_TRUE(testsupport::frameTexts(editions.filePath("Facture_E1.ebn")).contains("Num-Premier")) << j.toStdString();
    EXPECT_TRUE(testsupport::frameTexts(editions.filePath("Facture_E1 (2).ebn")).contains("Num-Second"))
        << j.toStdString();
    EXPECT_FALSE(j.contains("Arrêt de l'application annulé")) << j.toStdString();
}

// SIGTERM, SIGINT and SIGHUP (a service stopped, Ctrl+C, a session closed)
// end a designer's station within moments, whatever is open: the box of a
// host's order (ADDVAR with a length that is no number, run by ENDCAT) while two hosts are
// connected, or the user's own dialog (Fichier > Ouvrir). The program ends
// with status 0, no crash; its logs are written whole (the catalogue's log
// file closed with its end line, the signal named); each host reads the end
// of its connection, never a reply to the order cut short.
TEST(HoteBureau, ATerminationSignalEndsTheProgramWhateverIsOpen)
{
    PROGRAMME_REQUIS();
    struct Cas {
        const char* nom;
        int signal;
        const char* signalNom;
        bool boiteHote;   // else the user's own dialog
    };
    for (const Cas& c : {Cas{"boîte d'un ordre, SIGTERM", SIGTERM, "SIGTERM", true},
                         Cas{"boîte d'un ordre, SIGHUP", SIGHUP, "SIGHUP", true},
                         Cas{"dialogue de l'utilisateur, SIGINT", SIGINT, "SIGINT", false}}) {
        SCOPED_TRACE(c.nom);
        Bureau bureau;
        BUREAU_REQUIS(bureau);
        Programme prog(100, {}, bureau.reglage("100"));
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        HoteDde d;
        ASSERT_TRUE(d.connecter(prog.cheminDde())) << journal(prog).toStdString();
        ASSERT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
        QString ouvert;
        if (c.boiteHote) {
            // ADDVAR waits in the queue; ENDCAT runs it, and its box opens.
            const QStringList catalogue = {"STARTCAT(Arret,t,1)", "ADDNODE(,CLIENT,Client,0)",
                                           "ADDVAR(CLIENT,NOM,Nom,Nom,T,abc,,1)"};
            ASSERT_TRUE(h.ordres(catalogue)) << journal(prog).toStdString();
            h.s.write(HoteTcp::message("ENDCAT"));
            h.s.flush();
            ouvert = bureau.fenetre("^Fonction : fm_Commande_AddVar$");
        } else {
            const QString principale = bureau.fenetre("^Brivalin");
            ASSERT_FALSE(principale.isEmpty()) << journal(prog).toStdString();
            // Fichier > Ouvrir: the user's open dialog.
            bureau.touche(principale, "ctrl+o");
            ouvert = bureau.fenetre("^Ouvrir un modèle de document ou un document Brivalin$");
        }
        ASSERT_FALSE(ouvert.isEmpty()) << journal(prog).toStdString();
        bureau.photo(QStringLiteral("arret-signal-%1").arg(c.signalNom), ouvert);
        ASSERT_EQ(::kill(pid_t(prog.p.processId()), c.signal), 0);
        // A generous guard: the end itself takes moments.
        ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit) << journal(prog).toStdString();
        EXPECT_EQ(prog.p.exitCode(), 0) << journal(prog).toStdString();
        const QString j = journal(prog);
        EXPECT_TRUE(j.contains(QStringLiteral("Arrêt demandé (%1)").arg(c.signalNom))) << j.toStdString();
        if (c.boiteHote) {
            // The catalogue's own log file is closed whole.
            QFile cat(prog.dossier("journaux") + "/Arret.log");
            ASSERT_TRUE(cat.open(QIODevice::ReadOnly)) << j.toStdString();
            const QString t = QString::fromUtf8(cat.readAll());
            EXPECT_TRUE(t.contains("ADDVAR(CLIENT,NOM,Nom,Nom,T,abc,,1)")) << t.toStdString();
            EXPECT_TRUE(t.trimmed().endsWith("***** Fin du journal *****")) << t.toStdString();
        }
        // Each host reads the end of its connection, and no reply.
        EXPECT_EQ(h.reponse(10000), QByteArray()) << j.toStdString();
        EXPECT_NE(h.s.state(), QAbstractSocket::ConnectedState);
        EXPECT_EQ(d.reponse(10000), QString()) << j.toStdString();
        EXPECT_NE(d.s.state(), QLocalSocket::ConnectedState);
    }
}

// A local host's on-screen edition: the user saves it with Ctrl+S, types in
// it again, then the host leaves (its local socket closes). The window stays
// the user's, with its unsaved work: closing the main window asks about it.
TEST(HoteBureau, AnOnScreenEditionTheUserSavedStaysWhenItsHostLeaves)
{
    PROGRAMME_REQUIS();
    Bureau bureau;
    BUREAU_REQUIS(bureau);
    Programme prog(10, {}, bureau.reglage("10"));
    QString principale;
    {
        HoteDde d;
        ASSERT_TRUE(d.connecter(prog.cheminDde())) << journal(prog).toStdString();
        ASSERT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
        for (const char* o : {"STARTPRINT(Facture,,x,1)", "NEWHEADER(E1)", "SETFIELD(Numero,0,E1)", "ENDPRINT"})
            ASSERT_EQ(d.requete(QStringLiteral("EXECUTE [%1]").arg(QLatin1String(o))), QStringLiteral("ACK"))
                << o << journal(prog).toStdString();
        ASSERT_EQ(d.requete("REQUEST exec_ok"), QStringLiteral("DATA OK")) << journal(prog).toStdString();
        // The edition shows the main window, maximised: the window manager
        // has done so once the window says it is (the user's click below
        // aims at the place the frame has then).
        principale = bureau.fenetre("^Brivalin$");
        ASSERT_FALSE(principale.isEmpty()) << journal(prog).toStdString();
        ASSERT_TRUE(bureau.maximisee(principale)) << journal(prog).toStdString();
        // Each step of the user's waits for the one before it to be done, as
        // a user watching the screen does: the program has handled what the
        // user did once it answers its host again.
        const auto pret = [&] { return d.requete("REQUEST exec_ok") == QLatin1String("DATA OK"); };
        bureau.touche(principale, "ctrl+s");
        const QString fichier = prog.dossier("editions") + "/Facture_E1.ebn";
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(fichier) && t.elapsed() < testsupport::kGarde)
            QThread::msleep(50);
        ASSERT_TRUE(QFileInfo::exists(fichier)) << journal(prog).toStdString();
        ASSERT_TRUE(pret()) << journal(prog).toStdString();
        // A letter typed into the client's frame, below its lines, in the
        // window in front.
        ASSERT_TRUE(bureau.attendreClavier(principale)) << journal(prog).toStdString();
        bureau.xdotool({"mousemove", "--window", principale, "--sync", "600", "330"});
        bureau.xdotool({"click", "1"});
        ASSERT_TRUE(pret()) << journal(prog).toStdString();
        bureau.xdotool({"type", "x"});
        ASSERT_TRUE(pret()) << journal(prog).toStdString();
        d.s.disconnectFromServer();
    }
    // What the conversation's end does is done once the program answers
    // another host.
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
    }
    bureau.photo("edition-sauvee-apres-depart-hote");
    ASSERT_TRUE(bureau.touche(principale, "alt+F4")) << journal(prog).toStdString();
    const QString question = bureau.fenetre("^Brivalin$", {principale});
    ASSERT_FALSE(question.isEmpty()) << journal(prog).toStdString();
    bureau.photo("question-edition-sauvee-apres-depart-hote", question);
    EXPECT_TRUE(prog.enMarche());
    bureau.touche(question, "Escape");
    EXPECT_FALSE(prog.finiDans(1000));
}

namespace {

QByteArray contenuDe(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The settings of a program that starts with the recovery copies of `dossier`
// in its own recovery folder.
Programme::Reglage avecCopies(const QString& dossier, const Programme::Reglage& autres = {})
{
    return [dossier, autres](QSettings& s, QProcessEnvironment& env) {
        if (autres)
            autres(s, env);
        const QString ici = env.value("XDG_DATA_HOME") + "/Korvan Software/Brivalin/recuperation";
        QDir().mkpath(ici);
        for (const QString& n : QDir(dossier).entryList(QDir::Files | QDir::Hidden))
            QFile::copy(dossier + "/" + n, ici + "/" + n);
    };
}

// The lists of recovery copies for the next start in the folder `dossier`.
QStringList listes(const QString& dossier)
{
    return QDir(dossier).entryList({QStringLiteral(".a-signaler*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// A designer types into a model opened from its file and into a new model,
// saves neither, and the session ends by SIGTERM: the program ends with
// status 0, each model is kept whole as a recovery copy in the user's own
// folder (read back, it holds what was typed), the model's own file is as it
// was and has no backup, and the log names each copy. The next start on a
// display tells the user once, in a box, where the copies are.
TEST(HoteBureau, ASignalsEndKeepsTheUsersUnsavedModelsAsRecoveryCopies)
{
    PROGRAMME_REQUIS();
    Bureau bureau;
    BUREAU_REQUIS(bureau);
    const Programme::Reglage affichage = bureau.reglage("100");
    Programme prog(100, {}, [&affichage](QSettings& s, QProcessEnvironment& env) {
        affichage(s, env);
        env.insert("BRIVALIN_OUVRIR", s.value("Configuration/Racine_Documents").toString() + "/Facture.dbn");
        QFile::copy(QStringLiteral(BRIVALIN_FIXTURES) + "/catalogues/Facture.cbn",
                    s.value("Configuration/Racine_Catalogues").toString() + "/Facture.cbn");
    });
    const QString modele = prog.dossier("modeles") + "/Facture.dbn";
    const QByteArray avant = contenuDe(modele);
    const QString principale = bureau.fenetre("^Brivalin");
    ASSERT_FALSE(principale.isEmpty()) << journal(prog).toStdString();
    // The invoice is open once the program answers a host.
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8")) << journal(prog).toStdString();
    // A frame inserted by the menu (Insertion > Cadre), a text typed in it;
    // then a new model (Ctrl+N), the same.
    const qint64 pid = prog.p.processId();
    ASSERT_TRUE(bureau.attendreClavier(principale)) << journal(prog).toStdString();
    QString menu = bureau.ouvrirPar(pid, "alt+i");
    ASSERT_FALSE(menu.isEmpty()) << journal(prog).toStdString();
    ASSERT_TRUE(bureau.fermerPar(menu, "a")) << journal(prog).toStdString();
    bureau.xdotool({"type", "--delay", "60", "Texte garde facture"});
    ASSERT_TRUE(bureau.touche(principale, "ctrl+n")) << journal(prog).toStdString();
    // The program has handled the key once it answers its host again.
    ASSERT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8")) << journal(prog).toStdString();
    menu = bureau.ouvrirPar(pid, "alt+i");
    ASSERT_FALSE(menu.isEmpty()) << journal(prog).toStdString();
    ASSERT_TRUE(bureau.fermerPar(menu, "a")) << journal(prog).toStdString();
    bureau.xdotool({"type", "--delay", "60", "Texte garde nouveau"});
    bureau.photo("arret-recuperation-saisie");
    ASSERT_EQ(::kill(pid_t(prog.p.processId()), SIGTERM), 0);
    ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.p.exitCode(), 0);
    const QString j = journal(prog);

    const QString dossier = prog.dossier("data") + "/Korvan Software/Brivalin/recuperation";
    const QStringList facture = QDir(dossier).entryList({"Facture ???\?-?\?-?? ?\?-?\?-??.dbn"}, QDir::Files);
    ASSERT_EQ(facture.size(), 1) << j.toStdString();
    EXPECT_TRUE(testsupport::frameTexts(dossier + "/" + facture[0]).contains("Texte garde facture"))
        << testsupport::frameTexts(dossier + "/" + facture[0]).toStdString();
    EXPECT_TRUE(j.contains("Arrêt : modifications non enregistrées de Facture (" + modele + ") gardées dans " + dossier
                           + "/" + facture[0]))
        << j.toStdString();
    QStringList nouveaux;
    for (const QString& n : QDir(dossier).entryList({QStringLiteral("Modèle de document *.dbn")}, QDir::Files))
        if (testsupport::frameTexts(dossier + "/" + n).contains("Texte garde nouveau"))
            nouveaux << n;
    EXPECT_EQ(nouveaux.size(), 1) << j.toStdString();
    EXPECT_TRUE(j.contains(" (+) gardées dans " + dossier + "/Modèle de document ")) << j.toStdString();
    // The model's own file is untouched: no save went over it.
    EXPECT_EQ(contenuDe(modele), avant);
    EXPECT_FALSE(QFileInfo::exists(prog.dossier("modeles") + "/Facture.bak"));

    // The next start, with those copies and their list in the user's folder
    // (the start takes the list at once).
    ASSERT_FALSE(listes(dossier).isEmpty());
    Programme suivant(100, {}, avecCopies(dossier, affichage));
    const QString ici = suivant.dossier("data") + "/Korvan Software/Brivalin/recuperation";
    // The main window and the box both have the title "Brivalin": the box
    // is the smaller.
    QElapsedTimer t;
    t.start();
    while (bureau.fenetres("^Brivalin$").size() < 2 && t.elapsed() < testsupport::kGarde)
        QThread::msleep(100);
    QString avis;
    qint64 aire = -1;
    for (const QString& id : bureau.fenetres("^Brivalin$")) {
        const QString g = bureau.xdotool({"getwindowgeometry", id}).section("Geometry:", 1).trimmed();
        const qint64 a = qint64(g.section('x', 0, 0).toInt()) * g.section('x', 1, 1).toInt();
        if (aire < 0 || a < aire) {
            aire = a;
            avis = id;
        }
    }
    ASSERT_EQ(bureau.fenetres("^Brivalin$").size(), 2) << journal(suivant).toStdString();
    bureau.photo("recuperation-avis", avis);
    EXPECT_TRUE(listes(ici).isEmpty()) << "the notice is given once";
    bureau.touche(avis, "Return");
    t.restart();
    while (bureau.fenetres("^Brivalin$").size() > 1 && t.elapsed() < testsupport::kGarde)
        QThread::msleep(100);
    EXPECT_EQ(bureau.fenetres("^Brivalin$").size(), 1) << "Entrée closes the notice";
    EXPECT_TRUE(suivant.enMarche());
    EXPECT_TRUE(journal(suivant).contains("Documents non enregistrés à l'arrêt gardés dans " + ici + " : Facture "))
        << journal(suivant).toStdString();
    EXPECT_TRUE(QFileInfo::exists(ici + "/" + facture[0]));
}

// A print server without a display, a host's on-screen edition left open
// (the user has not saved it) when the service stops: the edition is kept
// as a recovery copy in the edition format, with the value the host gave;
// the next start only logs the copies (nobody answers a box there).
TEST(HoteBureau, ASignalsEndKeepsAHostsOnScreenEditionAtAPrintServer)
{
    PROGRAMME_REQUIS();
    Programme prog(20);
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(Ecran)", "NEWHEADER(E1)",
                          "SETFIELD(Numero,0,Garde-E1)", "ENDPRINT"}))
        << journal(prog).toStdString();
    ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
    ASSERT_EQ(::kill(pid_t(prog.p.processId()), SIGTERM), 0);
    ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    EXPECT_EQ(prog.p.exitCode(), 0);
    const QString j = journal(prog);
    const QString dossier = prog.dossier("data") + "/Korvan Software/Brivalin/recuperation";
    const QStringList copies = QDir(dossier).entryList({"*.ebn"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << j.toStdString();
    EXPECT_TRUE(testsupport::frameTexts(dossier + "/" + copies[0]).contains("Garde-E1"))
        << testsupport::frameTexts(dossier + "/" + copies[0]).toStdString();
    EXPECT_TRUE(j.contains(" gardées dans " + dossier + "/" + copies[0])) << j.toStdString();
    EXPECT_TRUE(QDir(prog.dossier("editions")).entryList({"*.ebn"}, QDir::Files).isEmpty());

    Programme suivant(20, {}, avecCopies(dossier));
    HoteTcp h2;
    ASSERT_TRUE(h2.connecter(suivant.port)) << journal(suivant).toStdString();
    EXPECT_EQ(h2.envoyer("GETVAR version"), QStringLiteral("1.8"));
    const QString ici = suivant.dossier("data") + "/Korvan Software/Brivalin/recuperation";
    QElapsedTimer t;
    t.start();
    while (!listes(ici).isEmpty() && t.elapsed() < testsupport::kGarde)
        QThread::msleep(100);
    EXPECT_TRUE(listes(ici).isEmpty());
    const QString j2 = journal(suivant);
    EXPECT_TRUE(j2.contains("Documents non enregistrés à l'arrêt gardés dans " + ici + " : " + copies[0]))
        << j2.toStdString();
    EXPECT_FALSE(j2.contains("Message [Brivalin] : Des documents non enregistrés")) << j2.toStdString();
}

namespace {

// The size of the program's log files.
qint64 tailleJournaux(const Programme& prog)
{
    qint64 n = 0;
    const QDir d(prog.dossier("journaux"));
    for (const QFileInfo& f : d.entryInfoList(QDir::Files))
        n += f.size();
    return n;
}

// The count of the orders dropped, read from the log line that says so; -1
// without that line.
qint64 ordresAbandonnes(const QString& journal)
{
    const QString debut = QStringLiteral("ANOMALIE fenêtre de l'édition fermée avant sa fin : ");
    const qsizetype i = journal.indexOf(debut);
    if (i < 0)
        return -1;
    return journal.mid(i + debut.size()).section(' ', 0, 0).toLongLong();
}

} // namespace

// A host's direct print of thousands of invoices, queued, runs as its
// ENDPRINT fills the edition; meanwhile the user closes the host's window:
// with Ctrl+F4 (the window activated through the Fenêtres menu), with the
// close box of the window as it is, minimised, or by closing the main window
// (Alt+F4, nothing to save). The orders left for that edition are dropped at
// once, in one log line, none runs against the closed window, and nothing is
// printed. After Ctrl+F4 or the close box the ENDPRINT is answered and the
// host reads exec_ok "ERREUR"; the main window's close answers the ENDPRINT
// "ERREUR", then the program ends with status 0. The log grows by little
// once the window is closed. The close box closes the minimised window
// without bringing it forward: the user's model stays as it was.
TEST(HoteBureau, ClosingAHostsEditionWindowDuringItsFillEndsThatEditionAtOnce)
{
    PROGRAMME_REQUIS();
    constexpr int kEntetes = 2000;
    enum Porte { CtrlF4, CaseReduite, AltF4 };
    for (const Porte porte : {CtrlF4, CaseReduite, AltF4}) {
        SCOPED_TRACE(porte == CtrlF4       ? "Ctrl+F4 sur la fenêtre de l'hôte"
                     : porte == CaseReduite ? "case de fermeture de la fenêtre réduite de l'hôte"
                                            : "Alt+F4 sur la fenêtre principale");
        Bureau bureau;
        BUREAU_REQUIS(bureau);
        Programme prog(100, {}, bureau.reglage("100"));
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        QStringList ordres = {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Long)"};
        for (int i = 1; i <= kEntetes; ++i)
            ordres << QStringLiteral("NEWHEADER(H%1)").arg(i) << QStringLiteral("SETFIELD(Numero,0,N%1)").arg(i)
                   << QStringLiteral("SETFIELD(Nom,0,Client %1)").arg(i) << "NEWROW(Lignes,1)"
                   << QStringLiteral("SETFIELD(Article,1,Art %1)").arg(i) << "NEWROW(Lignes,2)"
                   << QStringLiteral("SETFIELD(Article,2,Vis %1)").arg(i);
        ASSERT_TRUE(h.ordres(ordres)) << journal(prog).toStdString();
        const QString principale = bureau.fenetre("^Brivalin");
        ASSERT_FALSE(principale.isEmpty()) << journal(prog).toStdString();
        if (porte == CtrlF4) {
            ASSERT_TRUE(fenetresParMenu(bureau, prog, principale)) << journal(prog).toStdString();
            bureau.photo("edition-hote-activee-par-le-menu-fenetres");
            ASSERT_EQ(bureau.fenetres("^Brivalin$").size(), 1) << "no menu or box left open";
        }
        h.s.write(HoteTcp::message("ENDPRINT"));
        h.s.flush();
        // The fill is under way: some headers have run.
        QElapsedTimer t;
        t.start();
        while (fois(prog, "Traitement FIFO : (") < 200 && t.elapsed() < testsupport::kGarde)
            QThread::msleep(20);
        ASSERT_GE(fois(prog, "Traitement FIFO : ("), 200) << journal(prog).toStdString();
        const qint64 tailleAvant = tailleJournaux(prog);
        if (porte == AltF4) {
            ASSERT_TRUE(bureau.touche(principale, "alt+F4")) << journal(prog).toStdString();
        } else if (porte == CtrlF4) {
            ASSERT_TRUE(bureau.touche(principale, "ctrl+F4")) << journal(prog).toStdString();
        } else {
            // The minimised window lies at the bottom left of the document
            // area, its close box the last of its title bar's buttons, just
            // above the status bar.
            const QString g = bureau.xdotool({"getwindowgeometry", principale}).section("Geometry:", 1).trimmed();
            const int hauteur = g.section('x', 1, 1).toInt();
            ASSERT_GT(hauteur, 100) << g.toStdString();
            bureau.xdotool({"mousemove", "--window", principale, "180", QString::number(hauteur - 34), "click", "1"});
        }
        // A generous guard: the reply itself comes at once.
        const QByteArray reponse = h.reponse().trimmed();
        if (porte == AltF4) {
            // "OK" here: the edition ran to its end, the main window was
            // never asked to close (the window manager did not act on the key).
            EXPECT_EQ(reponse, QByteArray("ERREUR"))
                << "Alt+F4 was pressed while the main window " << principale.toStdString()
                << " had the keyboard; the window manager's active window is now « "
                << bureau.fenetreActive().toStdString() << " »\n"
                << journal(prog).toStdString();
            ASSERT_TRUE(prog.finiDans())
                << "windows shown:\n" << bureau.fenetresNommees(prog.p.processId()).toStdString()
                << journal(prog).right(20000).toStdString();
            EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(prog.p.exitCode(), 0);
        } else {
            EXPECT_EQ(reponse, QByteArray("OK")) << journal(prog).toStdString();
            EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
            EXPECT_TRUE(prog.enMarche());
            if (porte == CaseReduite)
                bureau.photo("fenetre-reduite-hote-fermee");
        }
        const QString j = journal(prog);
        // Most of the edition's orders had not run: they were dropped at once.
        EXPECT_GT(ordresAbandonnes(j), kEntetes) << j.right(4000).toStdString();
        EXPECT_EQ(j.count("ANOMALIE fenêtre de l'édition fermée avant sa fin"), 1);
        EXPECT_TRUE(j.contains("ERREUR édition non imprimée : sa fenêtre a été fermée")) << j.right(4000).toStdString();
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/Long.pdf"));
        EXPECT_LT(tailleJournaux(prog) - tailleAvant, 8 * 1024 * 1024);
    }
}

namespace {

// The user closes the host's edition window: Fenêtres > 2 activates it (the
// designer's model is the first), then Ctrl+F4. Waits for the close's log
// line.
bool fermerEditionHote(const Bureau& bureau, const Programme& prog, const QString& principale)
{
    const QString ligne = QStringLiteral("ANOMALIE fenêtre de l'édition fermée avant sa fin");
    const int avant = fois(prog, ligne);
    if (!fenetresParMenu(bureau, prog, principale) || !bureau.touche(principale, "ctrl+F4"))
        return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < testsupport::kGarde) {
        if (fois(prog, ligne) > avant)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// The entries of a saved catalogue, each with whether it is a copy
// variable: "Code" or "Code*".
QStringList entrees(const Programme& prog, const QString& nom)
{
    ClaCat cat;
    cat.FilePath = prog.dossier("catalogues") + "/" + nom + ".cbn";
    cat.FileName = nom;
    if (cat.Load() <= 0)
        return {"(illisible)"};
    QStringList lues;
    for (const auto& e : cat.Variables())
        if (e->Key() != QLatin1String("$") && e->NodeParent() != QLatin1String("$"))
            lues << e->Key() + (e->IsExemp() ? "*" : "");
    return lues;
}

// The archived log of the edition published as `spool` ("" when none).
QString archive(const Programme& prog, const QString& spool)
{
    const QDir d(prog.dossier("journaux"));
    const QStringList n = d.entryList({spool + "." + QString::number(prog.port) + ".*.log"}, QDir::Files);
    if (n.size() != 1)
        return {};
    QFile f(d.filePath(n[0]));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// A host builds a catalogue while its edition is open, and the user closes
// that edition's window: only the orders that fill the edition are dropped.
// Over TCP the catalogue's entries queued at the close, and a copy block
// (SELECTCOPY, ADDVAR, ENDSELECTCOPY) sent after it, run in their place;
// over the local socket the copy mode on at the close is left as it was,
// and a copy block after it declares copy variables. Each catalogue is
// saved whole; each ENDPRINT reads "ERREUR", its edition's lines in its own
// log, archived under the spool name its host gave. A TCP client that
// leaves after such a close leaves nothing of it to the next client.
TEST(HoteBureau, AClosedEditionWindowDropsOnlyThatEditionsOrders)
{
    PROGRAMME_REQUIS();
    Bureau bureau;
    BUREAU_REQUIS(bureau);
    Programme prog(100, {}, bureau.reglage("100"));
    const QString principale = bureau.fenetre("^Brivalin");
    ASSERT_FALSE(principale.isEmpty()) << journal(prog).toStdString();
    {
        SCOPED_TRACE("TCP");
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        // STARTCAT runs the edition's first orders; the catalogue's entries
        // and the next header wait in the queue.
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Avant)", "NEWHEADER(H1)",
                              "SETFIELD(Numero,0,N1)", "STARTCAT(Construit,Titre,1)", "ADDNODE(,Client,Client,0)",
                              "ADDVAR(Client,Nom,Nom,,A,30,,0)", "ADDVAR(Client,Ville,Ville,,A,30,,0)",
                              "NEWHEADER(H2)", "SETFIELD(Numero,0,N2)"}))
            << journal(prog).toStdString();
        ASSERT_TRUE(fermerEditionHote(bureau, prog, principale)) << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres({"SELECTCOPY(1)", "ADDVAR(,Copie,Copie,,A,10,,0)", "ENDSELECTCOPY",
                              "ADDVAR(,Simple,Simple,,A,10,,0)", "SETSPOOLNAME(FermeTcp)", "NEWHEADER(H3)", "ENDCAT"}))
            << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QString()) << journal(prog).toStdString();
        EXPECT_EQ(entrees(prog, "Construit"), QStringList({"Client", "Nom", "Ville", "Copie*", "Simple"}))
            << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres({"ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR"));
        const QString a = archive(prog, "FermeTcp");
        EXPECT_TRUE(a.contains("] ANOMALIE fenêtre de l'édition fermée avant sa fin : 2 commande(s)")) << journal(prog).toStdString();
        EXPECT_TRUE(a.contains("] ERREUR édition non imprimée : sa fenêtre a été fermée (1 commande(s)"))
            << journal(prog).toStdString();
        QFile cat(prog.dossier("journaux") + "/Construit.log");
        ASSERT_TRUE(cat.open(QIODevice::ReadOnly)) << journal(prog).toStdString();
        EXPECT_FALSE(QString::fromUtf8(cat.readAll()).contains("fenêtre")) << journal(prog).toStdString();
    }
    {
        SCOPED_TRACE("client TCP suivant");
        {
            HoteTcp h;
            ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
            ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,3)", "NEWHEADER(P1)"})) << journal(prog).toStdString();
            ASSERT_TRUE(fermerEditionHote(bureau, prog, principale)) << journal(prog).toStdString();
        }
        HoteTcp suivant;
        ASSERT_TRUE(suivant.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(suivant.ordres({"ENDPRINT"}));
        EXPECT_EQ(suivant.envoyer("GETVAR exec_ok"), QString()) << journal(prog).toStdString();
        EXPECT_EQ(fois(prog, "sa fenêtre a été fermée, son hôte est parti sans ENDPRINT"), 1) << journal(prog).toStdString();
    }
    {
        SCOPED_TRACE("socket local");
        HoteDde d;
        ASSERT_TRUE(d.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
        ASSERT_TRUE(d.executer({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(FermeDde)", "NEWHEADER(H1)",
                                "STARTCAT(ConstruitDde,Titre,1)", "SELECTCOPY(1)", "ADDVAR(,CopieAvant,C,,A,10,,0)"}))
            << journal(prog).toStdString();
        ASSERT_TRUE(fermerEditionHote(bureau, prog, principale)) << journal(prog).toStdString();
        ASSERT_TRUE(d.executer({"ADDVAR(,CopiePendant,C,,A,10,,0)", "ENDSELECTCOPY", "NEWHEADER(H2)", "SELECTCOPY(1)",
                                "ADDVAR(,CopieApres,C,,A,10,,0)", "ENDSELECTCOPY", "ADDVAR(,Simple,S,,A,10,,0)",
                                "ENDCAT", "ENDPRINT"}))
            << journal(prog).toStdString();
        EXPECT_EQ(d.requete("REQUEST exec_ok"), QStringLiteral("DATA ERREUR"));
        EXPECT_EQ(entrees(prog, "ConstruitDde"), QStringList({"CopieAvant*", "CopiePendant*", "CopieApres*", "Simple"}))
            << journal(prog).toStdString();
        EXPECT_TRUE(archive(prog, "FermeDde").contains("] ANOMALIE fenêtre de l'édition fermée avant sa fin : 0 commande(s)"))
            << journal(prog).toStdString();
        // Its next edition, without an ENDPRINT for the closed one, prints.
        ASSERT_TRUE(d.executer({"STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Remplacee)", "NEWHEADER(R1)"}));
        ASSERT_TRUE(fermerEditionHote(bureau, prog, principale)) << journal(prog).toStdString();
        ASSERT_TRUE(d.executer({"STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Suivante)", "NEWHEADER(S1)", "ENDPRINT"}));
        EXPECT_EQ(d.requete("REQUEST exec_ok"), QStringLiteral("DATA OK")) << journal(prog).toStdString();
        EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Suivante.pdf"));
        EXPECT_TRUE(archive(prog, "Remplacee").contains("] ERREUR édition non imprimée : sa fenêtre a été fermée, son hôte "
                                                        "commence une autre édition sans ENDPRINT"))
            << journal(prog).toStdString();
    }
    EXPECT_TRUE(prog.enMarche());
}

// A host builds a catalogue in the copy mode of its edition (SELECTCOPY with
// no ENDSELECTCOPY yet) and the user closes that edition's window: the
// host's next header, dropped with the edition's orders, still ends the copy
// mode, so the entry that follows it is an ordinary variable, over TCP
// whether the header came after the close or waited in the queue at it, and
// over the local socket.
TEST(HoteBureau, AHeaderDroppedWithAClosedEditionStillEndsTheCopyMode)
{
    PROGRAMME_REQUIS();
    Bureau bureau;
    BUREAU_REQUIS(bureau);
    Programme prog(100, {}, bureau.reglage("100"));
    const QString principale = bureau.fenetre("^Brivalin");
    ASSERT_FALSE(principale.isEmpty()) << journal(prog).toStdString();
    struct Cas {
        const char* nom;
        bool tcp;
        QStringList avant;   // after the edition's first header and the catalogue's start
        QStringList apres;   // after the close, before ENDCAT
        const char* abandonnees;   // the close's count of dropped orders
    };
    const QStringList copie = {"SELECTCOPY(2)", "ADDVAR(,Copie,C,,A,10,,0)"};
    const QStringList suite = {"NEWHEADER(H2)", "ADDVAR(,Simple,S,,A,10,,0)"};
    const Cas cas[] = {
        {"EnteteTcpApres", true, copie, suite, "0"},
        {"EnteteTcpEnFile", true, copie + suite, {}, "1"},
        {"EnteteDde", false, copie, suite, "0"},
    };
    for (const Cas& c : cas) {
        const QString nom = QString::fromLatin1(c.nom);
        SCOPED_TRACE(c.nom);
        const QStringList debut = {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + nom + ")",
                                   "NEWHEADER(H1)", "STARTCAT(" + nom + ",Titre,1)"};
        HoteTcp h;
        HoteDde d;
        const auto envoyer = [&](const QStringList& ordres) {
            return c.tcp ? h.ordres(ordres) : d.executer(ordres);
        };
        if (c.tcp)
            ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        else
            ASSERT_TRUE(d.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
        ASSERT_TRUE(envoyer(debut + c.avant)) << journal(prog).toStdString();
        ASSERT_TRUE(fermerEditionHote(bureau, prog, principale)) << journal(prog).toStdString();
        ASSERT_TRUE(envoyer(c.apres + QStringList{"ENDCAT"})) << journal(prog).toStdString();
        EXPECT_EQ(entrees(prog, nom), QStringList({"Copie*", "Simple"})) << journal(prog).toStdString();
        ASSERT_TRUE(envoyer({"ENDPRINT"}));
        EXPECT_EQ(c.tcp ? h.envoyer("GETVAR exec_ok") : d.requete("REQUEST exec_ok"),
                  c.tcp ? QStringLiteral("ERREUR") : QStringLiteral("DATA ERREUR"));
        // The header is counted once, at the close or at ENDPRINT.
        const QString a = archive(prog, nom);
        EXPECT_TRUE(a.contains(QStringLiteral("] ANOMALIE fenêtre de l'édition fermée avant sa fin : %1 commande(s)")
                                   .arg(QLatin1String(c.abandonnees))))
            << a.toStdString();
        EXPECT_TRUE(a.contains(QLatin1String(c.abandonnees) == QLatin1String("1")
                                   ? QStringLiteral("] ERREUR édition non imprimée : sa fenêtre a été fermée\r\n")
                                   : QStringLiteral("] ERREUR édition non imprimée : sa fenêtre a été fermée (1 "
                                                    "commande(s) abandonnée(s) depuis)\r\n")))
            << a.toStdString();
    }
    EXPECT_TRUE(prog.enMarche());
}

// A designer's station: a host's direct print is open (STARTPRINT and its
// rows sent, no ENDPRINT yet) when the user quits, Alt+F4 on the main window
// and "Non" to the closing question. No ENDPRINT of that edition will run:
// its log ends with its "ERREUR édition non imprimée" line and is archived
// under its spool name, not left as the model's log for the next print of
// the model to start anew. Its SETSPOOLNAME names it also when it is still
// queued behind the STARTPRINT (no order since has run the queue).
TEST(HoteBureau, AnEditionEndedByTheUsersQuitIsArchivedWithItsLine)
{
    PROGRAMME_REQUIS();
    Bureau bureau;
    BUREAU_REQUIS(bureau);
    struct Cas {
        const char* spool;
        bool enFile;   // its orders after STARTPRINT are still queued
    };
    for (const Cas& c : {Cas{"Quittee", false}, Cas{"QuitteeEnFile", true}}) {
        SCOPED_TRACE(c.spool);
        const QString spool = QString::fromLatin1(c.spool);
        Programme prog(100, {}, bureau.reglage("100"));
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        QStringList ordres = {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + spool + ")",
                              "NEWHEADER(Q1)", "SETFIELD(Numero,0,Q1)"};
        if (!c.enFile)
            ordres << "INITVARLIST";
        ASSERT_TRUE(h.ordres(ordres)) << journal(prog).toStdString();
        // Its orders have run, or are queued.
        ASSERT_TRUE(attendreJournal(prog, " SETFIELD(Numero,0,Q1)\r\n[")) << journal(prog).toStdString();
        if (!c.enFile) {
            ASSERT_TRUE(attendreJournal(prog, " INITVARLIST\r\n")) << journal(prog).toStdString();
        }
        const QString principale = bureau.fenetre("^Brivalin");
        ASSERT_FALSE(principale.isEmpty()) << journal(prog).toStdString();
        ASSERT_TRUE(bureau.touche(principale, "alt+F4")) << journal(prog).toStdString();
        // "Non" to each question the quit asks.
        QElapsedTimer t;
        t.start();
        while (prog.enMarche() && t.elapsed() < testsupport::kGarde) {
            const QString question = boiteBrivalin(bureau, 2000, principale);
            if (!question.isEmpty()) {
                if (!c.enFile)
                    bureau.photo("question-quitter-edition-hote", question);
                bureau.touche(question, "alt+n");
            }
            prog.finiDans(500);
        }
        ASSERT_TRUE(prog.finiDans()) << journal(prog).toStdString();
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("journaux") + "/Facture.log")) << journal(prog).toStdString();
        const QString lignes = archive(prog, spool);
        EXPECT_TRUE(lignes.contains("] ERREUR édition non imprimée : sa fenêtre a été fermée, le programme s'arrête "
                                    "avant son ENDPRINT\r\n"))
            << journal(prog).toStdString();
        EXPECT_TRUE(QDir(prog.dossier("journaux")).entryList({"Facture.*"}, QDir::Files).isEmpty())
            << journal(prog).toStdString();
        EXPECT_FALSE(QFileInfo::exists(prog.dossier("editions") + "/" + spool + ".pdf"));
    }
}

