// The printer of a host's edition through the dispatcher: each host's
// SETDEVICE is its own, and a printer it named that is not there when its
// edition is armed is asked for in the printer dialog where somebody answers
// it, and prints nowhere ("ERREUR", a line naming it) where nobody does.

#include "PiloteSupport.h"

#include "edition/frmApercu.h"
#include "hostlink/ModTour.h"
#include "platform/print/PrinterDialog.h"
#include "platform/print/VSPrinter.h"

#include <QFileInfo>
#include <functional>
#include <utility>

using namespace pilotetest;

namespace {

// The printers of the machine, as a test's list (no print server asked).
class Imprimantes
{
public:
    explicit Imprimantes(QStringList liste) { mettre(std::move(liste)); }
    ~Imprimantes() { VSPrinter::setPrinterSource({}); }
    void mettre(QStringList liste)
    {
        VSPrinter::setPrinterSource([liste] { return liste; });
    }
};

class ImprimanteHote : public FenetreTest
{
protected:
    void TearDown() override
    {
        printerdialog::setHandler({});
        if (frmApercu::charge())
            frmApercu::instance()->x_Device.clear();
        FenetreTest::TearDown();
    }
    QString pdf(const QString& spool) const { return g_Racine_Editions + "/" + spool + ".pdf"; }
};

} // namespace

// A name that matched nothing at SETDEVICE, and a printer gone between
// SETDEVICE and STARTPRINT: the printer dialog asks for one where somebody
// answers it (here the test's handler, which chooses the PDF printer); where
// nobody does (no display), nothing is printed, not even on the PDF printer
// that the dialog would have proposed.
TEST_F(ImprimanteHote, APrinterThatIsNotThereIsAskedForOrPrintsNowhere)
{
    struct Cas {
        const char* nom;
        QStringList auChoix;     // the printers at SETDEVICE
        bool repondu;            // somebody answers the printer dialog
        const char* statut;
        const char* ligne;       // what the log says of the print
    };
    const Cas cas[] = {
        {"inconnue, personne", {}, false, "ERREUR",
         "Impression sur Comtpa impossible : aucune imprimante de ce nom, et personne pour en choisir une dans le "
         "dialogue d'impression (Cas1)"},
        {"inconnue, un utilisateur", {}, true, "OK", nullptr},
        {"partie, personne", {"Comtpa"}, false, "ERREUR", "Impression sur Comtpa impossible : l'imprimante n'existe plus (Cas3)"},
        {"partie, un utilisateur", {"Comtpa"}, true, "OK", nullptr},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString spool = QStringLiteral("Cas%1").arg(++n);
        Imprimantes imprimantes(c.auChoix);
        int demandes = 0;
        printerdialog::setHandler([&](const printerdialog::Request& r) {
            ++demandes;
            printerdialog::Reply rep;
            rep.accepted = true;
            rep.device = QStringLiteral("PDF");
            rep.fromPage = r.fromPage;
            rep.toPage = r.toPage;
            return rep;
        });
        if (!c.repondu)
            printerdialog::setHandler({});
        const int h = tour::fa_Nouvelle_conversation();
        const tour::Message m(h);
        lignes().clear();
        ordres({"SETDEVICE(Comtpa)"});
        imprimantes.mettre({});
        ordres({"STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + spool + ")", "NEWHEADER(F1)", "SETFIELD(Nom,0,Dupont)",
                "ENDPRINT"});
        const QString j = lignes().join('\n');
        EXPECT_EQ(panneau->execOk(), QLatin1String(c.statut)) << j.toStdString();
        EXPECT_EQ(demandes, c.repondu ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(pdf(spool)), c.repondu) << j.toStdString();
        if (c.ligne) {
            EXPECT_TRUE(lignes().contains(QString::fromUtf8(c.ligne))) << j.toStdString();
            EXPECT_TRUE(lignes().contains("ERREUR impression directe non faite : " + spool)) << j.toStdString();
            EXPECT_EQ(panneau->docFinal(), QString());
        } else {
            EXPECT_EQ(panneau->docFinal(), spool);
        }
        fermerFenetres();
        fa_Pil_Reinitialiser();
    }
}

// Two hosts' SETDEVICE between each other's orders, and a host that chose
// none: each edition is armed on its own host's choice (the PDF printer, a
// printer of the list, the system's default, here the first of the list),
// and a print ends its own host's choice only.
TEST_F(ImprimanteHote, EachHostsEditionIsArmedOnItsOwnChoice)
{
    Imprimantes imprimantes({"Bureau", "Compta"});
    frmApercu* a = frmApercu::instance();
    const int local = tour::fa_Nouvelle_conversation();
    const int tcp = tour::fa_Nouvelle_conversation();
    const int sans = tour::fa_Nouvelle_conversation();
    // The printer each edition's job is armed on, for a preview (mode 2),
    // which the user cancels.
    auto armee = [&](int c) {
        const tour::Message m(c);
        ordres({"STARTPRINT(Facture,,x,2)", "NEWHEADER(A1)"});
        const QString device = a->vp->Device();
        ordres({"ENDPRINT"});
        a->btn_Quitter_Click();
        return device;
    };
    {
        const tour::Message m(local);
        ordres({"SETDEVICE(compta)"});
    }
    {
        const tour::Message m(tcp);
        ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Tcp)", "NEWHEADER(T1)", "ENDPRINT"});
        EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
        EXPECT_EQ(panneau->docFinal(), QStringLiteral("Tcp"));
        EXPECT_TRUE(QFileInfo::exists(pdf("Tcp")));
        ordres({"SETDEVICE(Compta)"});
    }
    EXPECT_EQ(armee(sans), QStringLiteral("Bureau"));
    {
        const tour::Message m(sans);
        ordres({"SETDEVICE(PDF)"});
    }
    EXPECT_EQ(armee(local), QStringLiteral("Compta"));
    // Its preview, cancelled, ended its choice: its next edition has the default.
    EXPECT_EQ(armee(local), QStringLiteral("Bureau"));
    EXPECT_EQ(armee(sans), QStringLiteral("PDF"));
    EXPECT_EQ(armee(tcp), QStringLiteral("Compta"));
}

// A host's choice of printer outlasts its preview (mode 2), for that
// preview's "Imprimer tout", until the preview window is cancelled
// ("Annuler", Échap), printed whole or closed; a preview nobody touches
// keeps it, and another host's choice stays whatever becomes of it.
TEST_F(ImprimanteHote, AHostsChoiceLastsUntilItsPreviewIsCancelledPrintedOrClosed)
{
    Imprimantes imprimantes({"Bureau", "Compta"});
    frmApercu* a = frmApercu::instance();
    // As the program loads it: no STARTPRINT closes it.
    ASSERT_NE(frmMain::instance(), nullptr);
    frmMain::instance()->fa_Main_Ajouter_porteur(a, false);
    struct Cas {
        const char* nom;
        std::function<void()> geste;   // what ends the preview; none: nobody touches it
        const char* ensuite;           // the printer of the host's next edition
    };
    const Cas cas[] = {
        {"personne n'y touche", nullptr, "PDF"},
        {"Annuler", [a] { a->btn_Quitter_Click(); }, "Bureau"},
        {"Échap", [a] { a->vp_KeyDown(Qt::Key_Escape, 0); }, "Bureau"},
        {"Imprimer tout", [a] { a->btn_ImprimerTout_Click(); }, "Bureau"},
        {"fermeture", [a] { a->close(); }, "Bureau"},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString spool = QStringLiteral("Apercu%1").arg(++n);
        const int hote = tour::fa_Nouvelle_conversation();
        const int autre = tour::fa_Nouvelle_conversation();
        {
            const tour::Message m(autre);
            ordres({"SETDEVICE(compta)"});
        }
        {
            const tour::Message m(hote);
            ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,2)", "SETSPOOLNAME(" + spool + ")", "NEWHEADER(F1)",
                    "SETFIELD(Nom,0,Dupont)", "ENDPRINT"});
            EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
        }
        ASSERT_TRUE(a->isVisible());
        if (c.geste)
            c.geste();
        EXPECT_FALSE(a->isVisible() && c.geste);
        // Printed whole on the host's choice.
        EXPECT_EQ(QFileInfo::exists(pdf(spool)), QLatin1String(c.nom) == QLatin1String("Imprimer tout"));
        for (const auto& [conversation, attendue] : {std::pair{hote, QString::fromUtf8(c.ensuite)},
                                                     std::pair{autre, QStringLiteral("Compta")}}) {
            const tour::Message m(conversation);
            ordres({"STARTPRINT(Facture,,x,2)", "NEWHEADER(F2)"});
            EXPECT_EQ(a->vp->Device(), attendue) << conversation;
            ordres({"ENDPRINT"});
            a->hide();
        }
        fermerFenetres();
        fa_Pil_Reinitialiser();
    }
}
