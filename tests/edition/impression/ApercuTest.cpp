// The preview window: its three buttons, closing, Ctrl+P, the print
// control's error reports and the command line read at load.

#include "tests/edition/impression/ImpressionSupport.h"

#include "platform/print/VSPreview.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <cups/cups.h>
#include <QCoreApplication>

using namespace imptest;

namespace {

class Apercu : public ::testing::Test
{
protected:
    // An ended document of two pages on the control, named "Essai".
    void documentTermine()
    {
        VSPrinter* vp = ap()->vp;
        vp->StartDoc();
        vp->setDocName(QStringLiteral("Essai"));
        vp->setCurrentX(1440);
        vp->setCurrentY(1440);
        vp->Text(QStringLiteral("Première"));
        vp->NewPage();
        vp->Text(QStringLiteral("Deuxième"));
        vp->EndDoc();
    }
    static frmApercu* ap() { return JobPropre::apercu(); }
    JobPropre job;
    DialogueImprimante dlg;
    testsupport::MsgBoxRecorder boxes;
};

} // namespace

TEST_F(Apercu, PrintAllPrintsWithoutDialogAndForgetsThePrinter)
{
    documentTermine();
    ap()->x_Device = QStringLiteral("PDF");
    ap()->show();
    ap()->btn_ImprimerTout_Click();
    EXPECT_TRUE(dlg.requests.empty());
    EXPECT_EQ(pagesPdf(job.pdf(QStringLiteral("Essai"))), 2);
    EXPECT_EQ(ap()->x_Device, QString());
    EXPECT_FALSE(ap()->isVisible());
}

// No printer chosen and none on the machine: the pages go to the PDF output,
// and the main window's status bar names the file.
TEST_F(Apercu, PrintAllToThePdfOutputSaysWhereTheFileWent)
{
    frmMain main;
    documentTermine();
    ap()->vp->setDevice(QString());
    ap()->btn_ImprimerTout_Click();
    const QString fichier = job.pdf(QStringLiteral("Essai"));
    EXPECT_EQ(pagesPdf(fichier), 2);
    EXPECT_EQ(main.panneau(QStringLiteral("Msg")), QStringLiteral("Imprimé dans ") + fichier);
}

// No printer chosen and a print server named but silent ("localhost" on a
// port where nothing listens): "Imprimer tout" writes no PDF file in the
// default printer's stead, and the user's box names the server and its port.
TEST_F(Apercu, PrintAllWithThePrintServerSilentTellsTheUser)
{
    quint16 port = 0;
    {
        QTcpServer libre;
        ASSERT_TRUE(libre.listen(QHostAddress::LocalHost, 0));
        port = libre.serverPort();
    }
    const QByteArray avant = qgetenv("CUPS_SERVER");
    const QByteArray serveur = "localhost:" + QByteArray::number(port);
    qputenv("CUPS_SERVER", serveur);
    cupsSetServer(serveur.constData());
    VSPrinter::setPrinterSource({});   // the server's own printers: none
    documentTermine();
    ap()->x_Device.clear();
    ap()->vp->setDevice(QString());
    ap()->btn_ImprimerTout_Click();
    if (avant.isEmpty()) {
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    } else {
        qputenv("CUPS_SERVER", avant);
        cupsSetServer(avant.constData());
    }
    EXPECT_TRUE(dlg.requests.empty());
    EXPECT_FALSE(QFile::exists(job.pdf(QStringLiteral("Essai"))));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes.front().prompt,
              QStringLiteral("Erreur rencontrée lors de l'impression : \r\npendant l'opération 'Impression Document' :\r\n"
                             "L'imprimante par défaut n'est pas disponible : le serveur d'impression localhost:%1 ne répond "
                             "pas (aucun service d'impression n'écoute à cette adresse)")
                  .arg(port));
    EXPECT_EQ(boxes.boxes.front().style & 0x70, int(msgbox::Exclamation));
}

TEST_F(Apercu, PrintAllWithAPrinterToChooseShowsTheDialog)
{
    documentTermine();
    ap()->x_Device = QStringLiteral("?");
    ap()->btn_ImprimerTout_Click();
    EXPECT_EQ(dlg.requests.size(), 1u);
    EXPECT_EQ(ap()->x_Device, QString());
}

TEST_F(Apercu, PrintWithDialogKeepsThePrinterAndShowsTheWindowAgain)
{
    documentTermine();
    ap()->x_Device = QStringLiteral("PDF");
    dlg.repondre(true, QStringLiteral("PDF"), 2, 2);
    ap()->btn_Imprimer_Click();
    ASSERT_EQ(dlg.requests.size(), 1u);
    EXPECT_EQ(dlg.requests[0].maxPage, 2);
    EXPECT_EQ(pagesPdf(job.pdf(QStringLiteral("Essai"))), 1);
    EXPECT_TRUE(textePages(job.pdf(QStringLiteral("Essai"))).value(1).contains(QStringLiteral("Deuxième")));
    EXPECT_EQ(ap()->x_Device, QStringLiteral("PDF"));
    EXPECT_TRUE(ap()->isVisible());
}

TEST_F(Apercu, CancelAndCloseOnlyHide)
{
    documentTermine();
    for (int k = 0; k < 2; ++k) {
        ap()->show();
        ap()->x_Device = QStringLiteral("PDF");
        if (k == 0) {
            ap()->btn_Quitter_Click();
        } else {
            QCloseEvent e;
            QCoreApplication::sendEvent(ap(), &e);
            EXPECT_FALSE(e.isAccepted());
        }
        EXPECT_FALSE(ap()->isVisible());
        EXPECT_EQ(ap()->x_Device, QString());
        EXPECT_EQ(ap()->vp->PageCount(), 2);   // the document stays for the next showing
    }
    EXPECT_TRUE(frmApercu::charge());
}

// Another print starting on the control (a host's direct print, a model's
// Print, a printed list) takes the place of the document the window shows:
// the window closes and the log says so, rather than stay over an empty
// control whose buttons print nothing. The printer chosen for that print stays.
TEST_F(Apercu, AnotherPrintClosesTheWindowShowingTheDocumentItReplaces)
{
    documentTermine();
    ap()->montrer();
    ASSERT_TRUE(ap()->isVisible());
    const int16_t journal = g_Journal;
    g_Journal = -1;
    g_Journal_buffer.clear();
    ap()->x_Device = QStringLiteral("?");
    ap()->vp->StartDoc();
    EXPECT_FALSE(ap()->isVisible());
    EXPECT_TRUE(g_Journal_buffer.contains(
        QStringLiteral("Fermeture de l'aperçu de Essai : une nouvelle impression prend sa place")))
        << g_Journal_buffer.toStdString();
    EXPECT_EQ(ap()->x_Device, QStringLiteral("?"));
    ap()->vp->EndDoc();
    // A hidden window has nothing to close.
    g_Journal_buffer.clear();
    ap()->vp->StartDoc();
    ap()->vp->EndDoc();
    EXPECT_FALSE(g_Journal_buffer.contains(QStringLiteral("Fermeture de l'aperçu")));
    g_Journal = journal;
    g_Journal_buffer.clear();
}

TEST_F(Apercu, CtrlPAloneOpensThePrinterDialog)
{
    documentTermine();
    ap()->vp->KeyDown(80, 3);   // Ctrl+Shift+P
    ap()->vp->KeyDown(80, 0);
    EXPECT_TRUE(dlg.requests.empty());
    dlg.repondre(false);
    ap()->vp->KeyDown(80, 2);
    EXPECT_EQ(dlg.requests.size(), 1u);
}

// The preview surface has the focus once the window shows: Ctrl+P typed
// there opens the printer dialog once, not once for the surface and once
// more for the window.
TEST_F(Apercu, CtrlPTypedOnTheShownPreviewOpensOneDialog)
{
    documentTermine();
    ap()->montrer();
    ap()->activateWindow();
    (void)QTest::qWaitForWindowActive(ap(), testsupport::kGarde);
    // The offscreen platform does not activate again a window that was its
    // focus window when it was hidden: the activation a display would make.
    if (!ap()->isActiveWindow())
        QApplication::setActiveWindow(ap());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, static_cast<QWidget*>(ap()->apercu));
    dlg.repondre(false);
    QKeyEvent ctrlP(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier, QStringLiteral("\x10"));
    QCoreApplication::sendEvent(focus, &ctrlP);
    EXPECT_EQ(dlg.requests.size(), 1u);
    // Pressed on the window itself, it opens the dialog too.
    dlg.repondre(false);
    QKeyEvent surLaFenetre(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    QCoreApplication::sendEvent(ap(), &surLaFenetre);
    EXPECT_EQ(dlg.requests.size(), 2u);
    ap()->hide();
}

// Échap closes the shown preview as "Annuler" does, whether the preview
// surface or a button has the keyboard; the document stays on the control.
TEST_F(Apercu, EscapeClosesThePreview)
{
    documentTermine();
    for (QWidget* cible : {static_cast<QWidget*>(ap()->apercu), static_cast<QWidget*>(ap()->btn_Imprimer)}) {
        ap()->montrer();
        ASSERT_TRUE(ap()->isVisible());
        ap()->x_Device = QStringLiteral("PDF");
        QTest::keyClick(cible, Qt::Key_Escape);
        EXPECT_FALSE(ap()->isVisible()) << cible->metaObject()->className();
        EXPECT_EQ(ap()->x_Device, QString());
        EXPECT_EQ(ap()->vp->PageCount(), 2);
    }
    EXPECT_TRUE(dlg.requests.empty());
}

TEST_F(Apercu, EmptyDocumentPrintsNothing)
{
    ap()->btn_ImprimerTout_Click();
    ap()->btn_Imprimer_Click();
    EXPECT_TRUE(dlg.requests.empty());
    EXPECT_FALSE(QFile::exists(job.pdf(QStringLiteral("Essai"))));
}

TEST_F(Apercu, PrintControlErrorsAreReportedWithTheStep)
{
    struct Cas { int16_t code; const char* texte; bool boite; };
    const Cas cas[] = {
        {0, nullptr, false},
        {5, nullptr, false},
        {3, "L'imprimante n'est pas disponible", true},
        {4, "L'imprimante ne répond pas", true},
        {6, "Tentative de créer un nouveau fichier d'impression alors qu'un autre n'est par terminé", true},
        {7, "Le pilote de l'imprimante ne supporte pas la requête demandée", false},
        {9, "Erreur accès disque", true},
        {12, "Erreur code 12", true},
        {-2, "Erreur code-2", true},
    };
    for (const Cas& c : cas) {
        boxes.boxes.clear();
        ap()->x_Erreur = false;
        ap()->x_TraceImp = QStringLiteral("Saut de page");
        ap()->vp->RaiseError(c.code);
        if (!c.texte) {
            EXPECT_FALSE(ap()->x_Erreur) << c.code;
            EXPECT_TRUE(boxes.boxes.isEmpty()) << c.code;
            continue;
        }
        EXPECT_TRUE(ap()->x_Erreur) << c.code;
        EXPECT_EQ(frmApercu::texteErreur(c.code), QString::fromUtf8(c.texte));
        ASSERT_EQ(boxes.boxes.size(), c.boite ? 1 : 0) << c.code;
        if (c.boite) {
            EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Erreur rencontrée lors de l'impression : \r\n"
                                                            "pendant l'opération 'Saut de page' :\r\n")
                                                 + QString::fromUtf8(c.texte));
            EXPECT_EQ(boxes.boxes[0].style & 0x70, int(msgbox::Exclamation));
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Brivalin"));
        }
    }
    // No step under way: two apostrophes with nothing between them.
    boxes.boxes.clear();
    ap()->x_TraceImp.clear();
    ap()->vp->RaiseError(3);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("pendant l'opération '' :")));
}

TEST_F(Apercu, CommandLineWord621SwitchesTheLineEnd)
{
    struct Cas { QStringList mots; bool crlf; };
    const Cas cas[] = {
        {{}, true},
        {{QStringLiteral("621")}, false},
        {{QStringLiteral(" 621 ")}, false},
        {{QStringLiteral("-x"), QStringLiteral("621")}, false},
        {{QStringLiteral("6210")}, true},
        {{QStringLiteral("a 621")}, false},
    };
    for (const Cas& c : cas) {
        frmApercu::fm_Lire_ligne_commande(c.mots);
        EXPECT_EQ(g_ReponseCRLF, c.crlf) << c.mots.join(u',').toStdString();
    }
    ap()->Form_Load();
    EXPECT_TRUE(g_ReponseCRLF);
    EXPECT_EQ(ap()->x_Page1, -1);
}

TEST_F(Apercu, ZoomPanelFollowsTheControl)
{
    ap()->vp->setZoom(75);
    EXPECT_EQ(ap()->panneauZoom(), QStringLiteral("75 %"));
    ap()->vp->setZoom(100);
}
