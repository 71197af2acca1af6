// The real program on a virtual display (Xvfb), driven by hosts: on a
// print-server station nobody answers a box, so a host's order never waits on
// one; on a designer's station a box shown for a host's order holds every
// host until somebody answers it, and STOPBRIVALIN asks the closing question
// of an unsaved on-screen edition.

#include "HoteSupport.h"

#include <gtest/gtest.h>
#include <memory>

using namespace hotetest;

namespace {

// A virtual display of its own, with xdotool to find windows and press keys.
class Ecran : public EcranVirtuel
{
public:
    Ecran() : EcranVirtuel(QStringLiteral("1280x1024x24"), {QStringLiteral("xdotool")}) {}
    bool pret() const { return !affichage.isEmpty(); }
    // The settings of a program shown on this display.
    Programme::Reglage reglage(const QString& poste) const
    {
        const QString a = affichage;
        return [a, poste](QSettings& s, QProcessEnvironment& env) {
            s.setValue("Configuration/DefPoste", poste);
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", a);
        };
    }
    // xdotool on this display; its output.
    QString xdotool(const QStringList& args, int ms = testsupport::kGarde) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", affichage);
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        p.waitForFinished(ms);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The windows shown under that title.
    QStringList fenetres(const QString& titre) const
    {
        return xdotool({"search", "--onlyvisible", "--name", "^" + titre + "$"}).split('\n', Qt::SkipEmptyParts);
    }
    // A window shown under that title other than those of `deja`, "" when none comes.
    QString fenetre(const QString& titre, const QStringList& deja = {}, int ms = testsupport::kGarde) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            for (const QString& id : fenetres(titre))
                if (!deja.contains(id))
                    return id;
            QThread::msleep(100);
        }
        return QString();
    }
    // A key pressed in a window once it has the keyboard; false when it did not get it.
    bool touche(const QString& id, const QString& touche) const { return touchesDans(id, {touche}); }
};

// Skipped without the tools; with them, a display that does not come up fails.
#define ECRAN_REQUIS(e)                                                                                                \
    if (!(e).present)                                                                                                  \
        GTEST_SKIP() << "no virtual display (Xvfb, xdotool)";                                                          \
    ASSERT_TRUE((e).pret()) << "Xvfb did not start: " << (e).erreur.toStdString()

} // namespace

// A print-server station with a display: the orders that raise a box (an
// ADDVAR length that is no number, a STARTPRINT with another catalogue) are
// answered at once, the box logged with its text; no box is shown, and the
// other hosts are never held. STOPBRIVALIN's closing question is not shown either.
TEST(HoteEcran, APrintServerStationsHostsNeverWaitOnABox)
{
    PROGRAMME_REQUIS();
    Ecran ecran;
    ECRAN_REQUIS(ecran);
    Programme prog(20, {}, ecran.reglage("20"));
    HoteDde d;
    ASSERT_TRUE(d.connecter(prog.cheminDde())) << journal(prog).toStdString();
    ASSERT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
    ASSERT_EQ(d.requete("EXECUTE [STARTCAT(Boite,t,1)]"), QStringLiteral("ACK"));
    EXPECT_EQ(d.requete("EXECUTE [ADDVAR(,CODE,Code,,A,abc,,0)]"), QStringLiteral("ACK"))
        << journal(prog).toStdString();
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
    EXPECT_EQ(h.envoyer("STARTPRINT(Facture,AutreCatalogue,x,3)"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QString());
    EXPECT_EQ(d.requete("REQUEST version"), QStringLiteral("DATA 1.8"));
    const QString j = journal(prog);
    EXPECT_TRUE(j.contains("Message [Fonction : fm_Commande_AddVar] : ")) << j.toStdString();
    EXPECT_TRUE(j.contains("Message [Edition du document Facture] : Le modèle de document n'est pas construit avec le "
                           "catalogue AutreCatalogue"))
        << j.toStdString();
    EXPECT_TRUE(ecran.xdotool({"search", "--onlyvisible", "--name", "^Fonction : "}).isEmpty());
    // Nobody answers the closing question of an unsaved on-screen edition
    // either: its default button saves the edition, and the program ends.
    ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(Ecran)", "NEWHEADER(E1)", "SETFIELD(Numero,0,E1)",
                          "ENDPRINT"}));
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    EXPECT_TRUE(prog.finiDans()) << journal(prog).toStdString();
    EXPECT_EQ(prog.p.exitCode(), 0);
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("editions") + "/Facture_E1.ebn"));
}

// A designer's station: the box of a host's order is shown, and every host
// waits for it, even for REQUEST version, until somebody answers it.
TEST(HoteEcran, ABoxOnADesignersStationHoldsEveryHost)
{
    PROGRAMME_REQUIS();
    Ecran ecran;
    ECRAN_REQUIS(ecran);
    Programme prog(100, {}, ecran.reglage("100"));
    HoteDde d;
    ASSERT_TRUE(d.connecter(prog.cheminDde())) << journal(prog).toStdString();
    ASSERT_EQ(d.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
    ASSERT_EQ(d.requete("EXECUTE [STARTCAT(Boite,t,1)]"), QStringLiteral("ACK"));
    d.s.write(HoteDde::trame("EXECUTE [ADDVAR(,CODE,Code,,A,abc,,0)]"));
    d.s.flush();
    const QString boite = ecran.fenetre("Fonction : fm_Commande_AddVar");
    ASSERT_FALSE(boite.isEmpty()) << journal(prog).toStdString();
    HoteDde autre;
    ASSERT_TRUE(autre.connecter(prog.cheminDde()));
    autre.s.write(HoteDde::trame("INITIATE CnDDE"));
    autre.s.flush();
    // Nothing is answered while the box waits.
    EXPECT_FALSE(autre.s.waitForReadyRead(1000));
    EXPECT_FALSE(d.s.waitForReadyRead(100));
    ecran.touche(boite, "Return");
    EXPECT_EQ(d.reponse(), QStringLiteral("ACK"));
    EXPECT_EQ(autre.reponse(), QStringLiteral("ACK"));
    EXPECT_EQ(autre.requete("REQUEST version"), QStringLiteral("DATA 1.8"));
}

// STOPBRIVALIN with an unsaved on-screen edition open on a designer's
// station asks the closing question and waits; "Annuler" keeps the program
// running and the hosts go on.
TEST(HoteEcran, StopbrivalinAsksTheClosingQuestionOfAnUnsavedEdition)
{
    PROGRAMME_REQUIS();
    Ecran ecran;
    ECRAN_REQUIS(ecran);
    Programme prog(100, {}, ecran.reglage("100"));
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(Ecran)", "NEWHEADER(E1)", "SETFIELD(Numero,0,E1)",
                          "ENDPRINT"}));
    ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
    // The main window bears the same title as the question.
    const QStringList deja = ecran.fenetres("Brivalin");
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    const QString question = ecran.fenetre("Brivalin", deja);
    ASSERT_FALSE(question.isEmpty()) << journal(prog).toStdString();
    EXPECT_TRUE(prog.enMarche());
    ecran.touche(question, "Escape");
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8")) << journal(prog).toStdString();
    EXPECT_TRUE(prog.enMarche());
}

// With Fermeture_Auto on, a host reads DocFinal after its direct print while
// an unsaved on-screen edition is open on a designer's station: the stop
// asks the closing question and "Annuler" keeps the program. The carrier
// then answers again, and listens again once its client has left.
TEST(HoteEcran, ACancelledStopLetsTheTcpCarrierGoOn)
{
    PROGRAMME_REQUIS();
    Ecran ecran;
    ECRAN_REQUIS(ecran);
    const Programme::Reglage affichage = ecran.reglage("100");
    Programme prog(100, {}, [&affichage](QSettings& s, QProcessEnvironment& env) {
        affichage(s, env);
        s.setValue("Configuration/Fermeture_Auto", "1");
    });
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres({"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(Ecran)", "NEWHEADER(E1)",
                              "SETFIELD(Numero,0,E1)", "ENDPRINT"}));
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Direct)", "NEWHEADER(D1)",
                              "SETFIELD(Numero,0,D1)", "ENDPRINT"}));
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
        const QStringList deja = ecran.fenetres("Brivalin");
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), QStringLiteral("Direct"));
        const QString question = ecran.fenetre("Brivalin", deja);
        ASSERT_FALSE(question.isEmpty()) << journal(prog).toStdString();
        ecran.touche(question, "Escape");
        EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8")) << journal(prog).toStdString();
        EXPECT_TRUE(prog.enMarche());
        h.s.disconnectFromHost();
    }
    QString version;
    for (int essai = 0; essai < 40 && version.isEmpty() && prog.enMarche(); ++essai) {
        HoteTcp c;
        if (c.connecter(prog.port))
            version = c.envoyer("GETVAR version");
        if (version.isEmpty())
            QThread::msleep(200);
    }
    EXPECT_EQ(version, QStringLiteral("1.8")) << journal(prog).toStdString();
}
