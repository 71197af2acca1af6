// Edition orders through the dispatcher against the main window: opening a
// model for an edition, the catalogue check, the variable list of the model,
// and the protocol of a whole edition.

#include "PiloteSupport.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "edition/ModImpression.h"
#include "edition/frmApercu.h"
#include "editor/frmDoc.h"
#include "hostlink/ModTour.h"
#include "platform/CommonDialog.h"
#include "platform/print/VSPage.h"
#include "platform/print/VSPrinter.h"
#include "platform/richtext/TXTextControl.h"
#include "services/ModApplication.h"
#include "shell/frmMain.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

using namespace pilotetest;

namespace {

using EditionTest = FenetreTest;

} // namespace

TEST_F(EditionTest, StartPrintOpensTheModelAndChecksItsCatalogue)
{
    testsupport::MsgBoxRecorder boxes;
    ordres({"STARTPRINT(Absent,,x,2)"});
    EXPECT_TRUE(logue("ERREUR à l'ouverture du document"));
    EXPECT_EQ(hote().v_frmDoc, nullptr);
    boxes.boxes.clear();

    ordres({"STARTPRINT(Facture,Ventes,x,2)"});
    EXPECT_EQ(hote().v_frmDoc, nullptr);
    EXPECT_EQ(fenetres(), 0);
    EXPECT_TRUE(logue("ANOMALIE nom du catalogue - Ouvrir modèle de document"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Edition du document Facture"));
    EXPECT_EQ(boxes.boxes[0].prompt,
              QStringLiteral("Le modèle de document n'est pas construit avec le catalogue Ventes"));
    lignes().clear();
    ordres({"NEWHEADER(h)"});
    EXPECT_EQ(lignes(), QStringList{"ANOMALIE Nouvelle page dans feuille non initialisée"});

    // An empty catalogue parameter opens the model without a check.
    ordres({"STARTPRINT(Facture,,x,2)"});
    ASSERT_NE(hote().v_frmDoc, nullptr);
    EXPECT_TRUE(logue("Fin commande StartPrint"));
    EXPECT_TRUE(hote().g_PremiereEntete);
    ordres({"SETSPOOLNAME(Lot 12)"});
    EXPECT_EQ(hote().v_frmDoc->x_Doc->SpoolName(), QStringLiteral("Lot 12"));
    // A spool name is a name, never a path.
    ordres({"SETSPOOLNAME(..\\..\\x)"});
    EXPECT_EQ(hote().v_frmDoc->x_Doc->SpoolName(), QStringLiteral("Lot 12"));
    // Copy mode refuses pages and rows.
    lignes().clear();
    ordres({"SELECTCOPY(2)", "NEWPAGE", "NEWROW(Lignes,1)", "ENDSELECTCOPY"});
    EXPECT_EQ(lignes(), (QStringList{"ANOMALIE Entete non chargée", "ANOMALIE entete non chargée"}));
}

TEST_F(EditionTest, VariableListOfTheOpenModel)
{
    ordres({"STARTPRINT(Facture,,x,2)", "INITVARLIST", "TRANSVARLIST"});
    ASSERT_NE(hote().v_frmDoc, nullptr);
    EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
    const QStringList b = blocs();
    const int fin = int(b.indexOf(QStringLiteral("End")));
    ASSERT_GT(fin, 0);
    const QStringList items = b.mid(0, fin);
    EXPECT_EQ(b.mid(fin), QStringList(50 - fin, QStringLiteral("End")));
    for (const char* v : {"[VAR]Numero", "[VAR]Date", "[VAR]Nom", "[VAR]Adresse", "[VAR]Ville", "[VAR]Total"})
        EXPECT_TRUE(items.contains(QString::fromUtf8(v))) << v;
    // The group item comes with its first row frame (fixed rows: the row
    // count), then the frame's row variables.
    EXPECT_EQ(items.indexOf("[GRP][01]Lignes") + 1, items.indexOf("[ROW]Article"));
    EXPECT_EQ(items.indexOf("[GRP][01]Lignes") + 2, items.indexOf("[ROW]Quantite"));
    // Each variable once, in the order of the frames.
    EXPECT_LT(items.indexOf("[VAR]Numero"), items.indexOf("[VAR]Nom"));
    QStringList copie = items;
    EXPECT_EQ(copie.removeDuplicates(), 0);
    ordres({"TRANSVARLIST"});
    EXPECT_EQ(blocs(), QStringList(50, QStringLiteral("End")));
}

TEST_F(EditionTest, WholeEditionInAPrintModeThroughTheDispatcher)
{
    ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Lot1)"});
    ASSERT_NE(hote().v_frmDoc, nullptr);
    for (int i = 1; i <= 3; ++i) {
        fa_Pil_Executer_ordre(QStringLiteral("NEWHEADER(F%1)").arg(i));
        fa_Pil_Executer_ordre(QStringLiteral("SETFIELD(Numero,0,F%1)").arg(i));
        fa_Pil_Executer_ordre(QStringLiteral("SETFIELD(Nom,0,Client %1)").arg(i));
        fa_Pil_Executer_ordre(QStringLiteral("NEWROW(Lignes,1)"));
        fa_Pil_Executer_ordre(QStringLiteral("SETFIELD(Article,1,Vis %1)").arg(i));
    }
    ordres({"ENDPRINT"});
    EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
    EXPECT_EQ(panneau->docFinal(), QStringLiteral("Lot1"));
    EXPECT_EQ(panneau->enreg(49), QStringLiteral(" "));
    EXPECT_EQ(hote().v_frmDoc, nullptr);   // a direct print without automatic stop closes the window
    EXPECT_FALSE(g_ArretAuto);
    // The PDF of the direct print: one page per sheet of each invoice.
    const QStringList pdfs = QDir(g_Racine_Editions).entryList({"*.pdf"}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1) << lignes().join("\n").toStdString();
    QProcess info;
    info.start("pdfinfo", {g_Racine_Editions + "/" + pdfs[0]});
    ASSERT_TRUE(info.waitForFinished(testsupport::kGarde));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+6\\b")));
    QProcess texte;
    texte.start("pdftotext", {g_Racine_Editions + "/" + pdfs[0], "-"});
    ASSERT_TRUE(texte.waitForFinished(testsupport::kGarde));
    const QString t = QString::fromUtf8(texte.readAllStandardOutput());
    for (const char* v : {"F1", "F2", "F3", "Client 1", "Client 2", "Client 3"})
        EXPECT_TRUE(t.contains(QString::fromLatin1(v))) << v;
}

TEST_F(EditionTest, OnScreenEditionByOrdersIsSavedAndReadBack)
{
    ordres({"STARTPRINT(Facture,,x,1)", "NEWHEADER(F1)", "SETFIELD(Numero,0,F1)", "SETFIELD(Nom,0,Dupont)",
            "NEWHEADER(F2)", "SETFIELD(Numero,0,F2)", "SETFIELD(Nom,0,Martin)", "ENDPRINT"});
    ASSERT_NE(hote().v_frmDoc, nullptr);   // an on-screen edition stays open
    EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
    // Named after the model and its first and last headers, in the editions folder.
    const QString nom = panneau->docFinal();
    EXPECT_TRUE(nom.startsWith("Facture") && nom.contains("F1") && nom.contains("F2")) << nom.toStdString();
    const QString path = hote().v_frmDoc->x_Doc->FilePath;
    EXPECT_EQ(path, g_Racine_Editions + "/" + nom + ".ebn");
    hote().v_frmDoc->mnu_Sauver_Click();
    ClaDoc lu;
    lu.FilePath = path;
    ASSERT_GT(lu.Load(), 0);
    EXPECT_EQ(lu.Pages().Count(), 4);   // two series of the model's two sheets
    // The values are in the frames' rich text, stored as UTF-16.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray texte = f.readAll();
    auto utf16 = [](const QString& s) {
        return QByteArray(reinterpret_cast<const char*>(s.utf16()), int(s.size() * 2));
    };
    for (const QString& v : {QStringLiteral("Dupont"), QStringLiteral("Martin")}) {
        QByteArray be;
        for (QChar c : v)
            be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
        EXPECT_TRUE(texte.contains(v.toUtf8()) || texte.contains(utf16(v)) || texte.contains(be)) << v.toStdString();
    }
}

// A model whose frame block cannot be read is not printed: the host's
// STARTPRINT fails (one box names the frame) and ENDPRINT never answers OK.
TEST_F(EditionTest, AModelWithAnUnreadableFrameBlockIsNeverReportedPrinted)
{
    QFile f(g_Racine_Documents + "/Facture.dbn");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    bytes.replace(bytes.indexOf("[TX Cadre]\r\n") + 12, 4, "XXXX");
    f.seek(0);
    f.write(bytes);
    f.close();
    for (const char* mode : {"1", "3"}) {
        SCOPED_TRACE(mode);
        testsupport::MsgBoxRecorder boxes;
        panneau->setExecOk(QString());
        lignes().clear();
        ordres({"SETDEVICE(PDF)", QStringLiteral("STARTPRINT(Facture,,x,%1)").arg(mode), "NEWHEADER(F1)",
                "SETFIELD(Nom,0,Dupont)", "ENDPRINT"});
        EXPECT_TRUE(logue("ERREUR à l'ouverture du document"));
        EXPECT_EQ(hote().v_frmDoc, nullptr);
        EXPECT_EQ(fenetres(), 0);
        EXPECT_NE(panneau->execOk(), QStringLiteral("OK"));
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].prompt.startsWith("Fonction fm_Charger_Cadres : Erreur Chargement Cadre 1"))
            << qPrintable(boxes.boxes[0].prompt);
    }
    EXPECT_TRUE(QDir(g_Racine_Editions).entryList({"*.pdf"}, QDir::Files).isEmpty());
}

TEST_F(EditionTest, OrdersOutOfProtocolOrderLeaveTheProgramReady)
{
    testsupport::MsgBoxRecorder boxes;
    for (const char* mode : {"1", "3"}) {
        SCOPED_TRACE(mode);
        panneau->setExecOk(QString());
        ordres({"SETDEVICE(PDF)"});
        fa_Pil_Executer_ordre(QStringLiteral("STARTPRINT(Facture,,x,%1)").arg(mode));
        ASSERT_NE(hote().v_frmDoc, nullptr);
        ordres({"NEWROW(Lignes,1)", "SETFIELD(Nom,0,avant)", "NEWPAGE", "NEWHEADER(F1)", "NEWROW(Lignes,9)",
                "SETFIELD(Nom,0,Dupont)", "SETFIELD(Inconnue,0,x)", "SETFIELD(Nom,abc,x)", "ENDPRINT"});
        // Row 9 of a group of one fixed row is missing from the edition.
        EXPECT_EQ(panneau->execOk(), QStringLiteral("INCOMPLET"));
        lignes().clear();
        ordres({"ENDPRINT"});
        if (QString::fromLatin1(mode) == QLatin1String("3")) {
            EXPECT_EQ(lignes(), QStringList{"ANOMALIE Imprimer document dans feuille non initialisée"});
        }
    }
    // Still ready for a catalogue.
    ordres({"STARTCAT(Apres,t,1)", "ENDCAT"});
    EXPECT_TRUE(QFileInfo::exists(g_Racine_Catalogues + "/Apres.cbn"));
}

TEST_F(EditionTest, DirectPrintArmsTheAutomaticStops)
{
    struct Cas { int16_t poste; int16_t fermeture; const char* mode; bool arme; bool garde; bool suite; };
    const Cas cas[] = {
        {20, 0, "3", true, true, false},    // print-server station
        {10, 1, "3", true, true, true},     // automatic close on
        {10, 0, "3", false, false, false},
        {20, 1, "4", false, false, true},   // 4 and up never arm the stop
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string("poste ") + std::to_string(c.poste) + " mode " + c.mode);
        g_DefPoste = c.poste;
        g_FermetureAuto = c.fermeture;
        g_ArretAuto = false;
        g_arret_suite_imp_directe = false;
        ordres({"SETDEVICE(PDF)"});
        fa_Pil_Executer_ordre(QStringLiteral("STARTPRINT(Facture,,x,%1)").arg(c.mode));
        ASSERT_NE(hote().v_frmDoc, nullptr);
        ordres({"NEWHEADER(F1)", "SETFIELD(Nom,0,Dupont)", "ENDPRINT"});
        EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
        EXPECT_EQ(g_ArretAuto, c.arme);
        EXPECT_EQ(hote().v_frmDoc != nullptr, c.garde);
        EXPECT_EQ(g_arret_suite_imp_directe, c.suite);
    }
    g_DefPoste = 100;
    g_FermetureAuto = 0;
}

TEST_F(EditionTest, AnEndprintThatFailsSaysSoInTheStatusWord)
{
    // The edition's log cannot be archived: the log folder set meanwhile
    // cannot be reached (its parent is a file).
    g_Journal = -1;
    g_PortAttribue = 11100;
    testsupport::MsgBoxRecorder boxes;
    ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Bloque)", "NEWHEADER(F1)"});
    ASSERT_NE(hote().v_frmDoc, nullptr);
    const QString journaux = g_Racine_Journaux;
    {
        QFile fichier(journaux + "/fichier");
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    }
    g_Racine_Journaux = journaux + "/fichier/journaux";
    ordres({"ENDPRINT"});
    g_Racine_Journaux = journaux;
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : fm_Commande_EndPrint"));
    EXPECT_EQ(panneau->execOk(), QStringLiteral("ERREUR"));
    EXPECT_TRUE(QFileInfo::exists(g_Racine_Editions + "/Bloque.pdf")) << "the edition itself was printed";
    // The log it could not archive stays whole under its own name.
    EXPECT_TRUE(QFileInfo::exists(journaux + "/Facture.log"));
    fa_App_Fermer_journal();
    g_Journal = 0;
}

// A new empty model clears the spool name the reply panel published.
TEST_F(EditionTest, ANewEmptyModelClearsThePublishedSpoolName)
{
    panneau->setDocFinal(QStringLiteral("Ancien"));
    ASSERT_NE(main->fa_Main_Ouvrir_document(QStringLiteral("+"), 0), nullptr);
    EXPECT_EQ(panneau->docFinal(), QString());
}

// STARTPRINT converts its mode once it has closed the unused windows and
// asked for the document: a mode that does not fit still does those steps.
TEST_F(EditionTest, StartPrintConvertsItsModeAfterItsFirstSteps)
{
    testsupport::MsgBoxRecorder boxes;
    ordres({"STARTPRINT(Facture,,x,99999)"});
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : fm_Commande_StartPrint"));
    EXPECT_TRUE(logue("Fermeture formulaires inutilisés"));
    EXPECT_TRUE(logue("Demande d'ouverture de document"));
    EXPECT_TRUE(hote().g_PremiereEntete);
    EXPECT_EQ(hote().v_frmDoc, nullptr);
}

// The user zooms the window a direct print kept while the next STARTPRINT
// comes: the zoom lets events run and the STARTPRINT runs inside it. The
// window is taken away (no host reaches it, it is out of the window list)
// but stays whole until the zoom has returned; the event loop deletes it.
TEST_F(EditionTest, AKeptWindowOutlivesTheUsersZoomDuringTheNextStartprint)
{
    g_DefPoste = 20;
    ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(F1)", "SETFIELD(Nom,0,Dupont)", "ENDPRINT"});
    const QPointer<frmDoc> gardee = hote().v_frmDoc;
    ASSERT_NE(gardee, nullptr);
    ASSERT_TRUE(hote().fenetreGardee == gardee);
    int16_t zoom = 0;
    while (fa_App_Code_zoom(zoom) == gardee->x_ZoomCode)
        ++zoom;
    bool ordreVenu = false;
    bool entierApresZoom = false;
    QEventLoop boucle;
    QTimer::singleShot(0, main.get(), [&] {
        QTimer::singleShot(0, main.get(), [&] {
            ordres({"STARTPRINT(Facture,,x,3)"});
            ordreVenu = true;
        });
        gardee->mnu_Zoom_Click(zoom);
        entierApresZoom = !gardee.isNull();
        boucle.quit();
    });
    boucle.exec();
    EXPECT_TRUE(ordreVenu);
    EXPECT_TRUE(entierApresZoom);
    ASSERT_NE(hote().v_frmDoc, nullptr);
    EXPECT_NE(hote().v_frmDoc, gardee);
    EXPECT_FALSE(frmDoc::fenetres().contains(gardee.data()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gardee.isNull());
    g_DefPoste = 100;
}

// The user prints the window a direct print kept: the fill of a copy lets
// events run after each frame and reads its window again after each, and
// the next STARTPRINT comes during the first of them. The window is taken
// away but stays whole until the fill has returned, through every yield of
// it; the event loop deletes it then.
TEST_F(EditionTest, AKeptWindowOutlivesEveryYieldOfAMethodOfIt)
{
    g_DefPoste = 20;
    ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(F1)", "SETFIELD(Nom,0,Dupont)", "ENDPRINT"});
    const QPointer<frmDoc> gardee = hote().fenetreGardee;
    ASSERT_NE(gardee, nullptr);
    ASSERT_GE(gardee->x_Doc->Pages().Count(), 1);
    // A copy of its first sheet to print.
    if (gardee->x_Doc->Pages().Item(1)->Exemps().Count() == 0) {
        ASSERT_NE(gardee->x_Doc->Pages().Item(1)->Exemps().Add(QString()), nullptr);
    }
    bool ordreVenu = false;
    bool entierApresRemplissage = false;
    QEventLoop boucle;
    QTimer::singleShot(0, main.get(), [&] {
        QTimer::singleShot(0, main.get(), [&] {
            ordres({"STARTPRINT(Facture,,x,3)"});
            ordreVenu = true;
        });
        gardee->fa_Doc_Remplir_cadres_exemplaire(1, 1);
        entierApresRemplissage = !gardee.isNull();
        boucle.quit();
    });
    boucle.exec();
    EXPECT_TRUE(ordreVenu);
    EXPECT_TRUE(entierApresRemplissage);
    EXPECT_FALSE(frmDoc::fenetres().contains(gardee.data()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gardee.isNull());
}

// A window a host order took away is hidden and on its own, and the same
// STARTPRINT then closes the windows it does not use: the window taken away
// is not closed again, nor asks its closing question (its document here
// unlocked and modified, as the user's work in it would leave it), and a
// later close of it does nothing either.
TEST_F(EditionTest, AWindowTakenAwayIsNotClosedAgain)
{
    g_DefPoste = 20;
    ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(F1)", "SETFIELD(Nom,0,Dupont)", "ENDPRINT"});
    const QPointer<frmDoc> gardee = hote().fenetreGardee;
    ASSERT_NE(gardee, nullptr);
    const QPointer<QWidget> cadre = gardee->parentWidget();
    ASSERT_NE(cadre, nullptr);
    gardee->x_Doc->setLocked(false);
    gardee->x_Doc->NeedUpdate(true);
    testsupport::MsgBoxRecorder boxes;
    ordres({"STARTPRINT(Facture,,x,3)"});
    ASSERT_NE(hote().v_frmDoc, nullptr);
    ASSERT_TRUE(cadre);
    EXPECT_FALSE(frmDoc::fenetres().contains(gardee.data()));
    EXPECT_TRUE(cadre->isHidden());
    EXPECT_EQ(boxes.boxes.size(), 0u) << boxes.boxes.value(0).prompt.toStdString();
    EXPECT_FALSE(cadre->close());
    EXPECT_EQ(boxes.boxes.size(), 0u) << boxes.boxes.value(0).prompt.toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gardee.isNull());
    EXPECT_TRUE(cadre.isNull());
}

// A conversation ends after its direct print kept its window. A local
// host's record ends with it and takes that window away; the TCP carrier's
// record, which its next client takes over, keeps it until that client's
// STARTPRINT.
TEST_F(EditionTest, AConversationsEndTakesTheWindowItKeptAway)
{
    g_DefPoste = 20;
    for (const bool garder : {false, true}) {
        SCOPED_TRACE(garder ? "TCP" : "locale");
        const int c = tour::fa_Nouvelle_conversation();
        QPointer<frmDoc> gardee;
        {
            const tour::Message m(c);
            ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(F1)", "SETFIELD(Nom,0,Dupont)",
                    "ENDPRINT"});
            gardee = hote().fenetreGardee;
        }
        ASSERT_NE(gardee, nullptr);
        tour::fa_Fin_conversation(c, [c] { fa_Pil_Reprendre_conversation(c); }, garder);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(gardee.isNull(), !garder);
        EXPECT_EQ(frmDoc::fenetres().contains(gardee.data()), garder);
        if (gardee) {
            const tour::Message m(c);
            ordres({"STARTPRINT(Facture,,x,3)"});
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gardee.isNull());
    }
}

// A user's box is left open on the station while a host makes direct prints
// from the box's event loop: each window a print takes away (its ENDPRINT)
// goes once that print has returned, not once the box has closed, so the
// station holds one window at most however many prints the box sees.
TEST_F(EditionTest, AWindowTakenAwayGoesOnceItsOwnPrintHasReturnedWhileAUsersBoxIsOpen)
{
    std::vector<QPointer<frmDoc>> fenetres;
    int vivantesMax = 0;
    msgbox::Handler avant = msgbox::setHandler([&](const msgbox::Request&) {
        QEventLoop boite;
        QTimer minuterie;
        minuterie.setInterval(0);
        QObject::connect(&minuterie, &QTimer::timeout, &boite, [&] {
            int vivantes = 0;
            for (const QPointer<frmDoc>& f : fenetres)
                vivantes += f ? 1 : 0;
            vivantesMax = std::max(vivantesMax, vivantes);
            if (fenetres.size() >= 6) {
                boite.quit();
                return;
            }
            ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(F1)", "SETFIELD(Nom,0,Dupont)"});
            fenetres.push_back(hote().v_frmDoc);
            ordres({"ENDPRINT"});
        });
        minuterie.start();
        boite.exec();
        return msgbox::Reply{msgbox::OK, {}};
    });
    QTimer::singleShot(0, main.get(), [] { msgbox::show(QStringLiteral("La boîte de l'utilisateur")); });
    QCoreApplication::processEvents();
    msgbox::setHandler(std::move(avant));
    ASSERT_EQ(fenetres.size(), 6u);
    EXPECT_EQ(std::count(fenetres.begin(), fenetres.end(), nullptr), 6) << "the box itself never held them";
    EXPECT_LE(vivantesMax, 1) << "windows taken away were kept while the box was open";
}

// A conversation's end takes away only the windows of its host's prints as
// the print left them. An on-screen edition stays for the user as it came,
// once the user saved it (a saved edition then), and with the work the user
// did in it after saving; the window its direct print kept goes.
TEST_F(EditionTest, AConversationsEndLeavesTheWindowsTheUserMadeTheirs)
{
    struct Cas {
        const char* nom;
        int mode;
        bool sauvee;
        bool modifiee;
        bool reste;
    };
    const Cas cas[] = {
        {"on-screen edition as it came", 1, false, false, true},
        {"on-screen edition the user saved", 1, true, false, true},
        {"on-screen edition saved, then worked on", 1, true, true, true},
        {"direct print kept for the automatic stop", 3, false, false, false},
    };
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        g_FermetureAuto = c.mode == 3 ? 1 : 0;
        const int conversation = tour::fa_Nouvelle_conversation();
        QPointer<frmDoc> fenetre;
        {
            const tour::Message m(conversation);
            ordres({"SETDEVICE(PDF)", QStringLiteral("STARTPRINT(Facture,,x,%1)").arg(c.mode),
                    QStringLiteral("NEWHEADER(E%1)").arg(++n), "SETFIELD(Nom,0,Dupont)", "ENDPRINT"});
            ASSERT_EQ(panneau->execOk(), QStringLiteral("OK"));
            fenetre = hote().v_frmDoc;
        }
        ASSERT_NE(fenetre, nullptr);
        if (c.sauvee) {
            testsupport::MsgBoxRecorder boxes;
            fenetre->mnu_Sauver_Click();
            ASSERT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.value(0).prompt.toStdString();
            ASSERT_EQ(fenetre->x_Doc->Edition(), 4);
            ASSERT_TRUE(QFileInfo::exists(fenetre->x_Doc->FilePath));
        }
        if (c.modifiee)
            fenetre->x_Doc->NeedUpdate(true);
        {
            testsupport::MsgBoxRecorder boxes;
            tour::fa_Fin_conversation(conversation, [conversation] { fa_Pil_Reprendre_conversation(conversation); });
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.value(0).prompt.toStdString();
        }
        EXPECT_EQ(!fenetre.isNull(), c.reste);
        EXPECT_EQ(frmDoc::fenetres().contains(fenetre.data()), c.reste);
        if (fenetre && c.modifiee) {
            EXPECT_TRUE(fenetre->x_Doc->Modified());
        }
        if (fenetre)
            fenetre->x_Doc->setLocked(true);   // closed below without its question
        fermerFenetres();
        fa_Pil_Reinitialiser();
    }
}

// The user prints a saved edition: one the user opened from the menus, or a
// host's on-screen edition the user saved. Neither another host's STARTPRINT
// nor the end of a conversation whose on-screen edition is under way takes
// that window away or its print job back: the job is the user's.
TEST_F(EditionTest, NoHostTakesAwayTheSavedEditionTheUserPrints)
{
    // A saved edition file, from a host's on-screen edition.
    QString fichier;
    {
        ordres({"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(Archive)", "NEWHEADER(A1)", "SETFIELD(Nom,0,Dupont)",
                "ENDPRINT"});
        ASSERT_NE(hote().v_frmDoc, nullptr);
        testsupport::MsgBoxRecorder boxes;
        hote().v_frmDoc->mnu_Sauver_Click();
        fichier = hote().v_frmDoc->x_Doc->FilePath;
        ASSERT_TRUE(QFileInfo::exists(fichier));
        fermerFenetres();
        fa_Pil_Reinitialiser();
    }
    enum class Fenetre { OuverteParLUtilisateur, EditionSauvee };
    enum class Hote { StartPrint, FinDeConversation };
    int n = 0;
    for (const Fenetre f : {Fenetre::OuverteParLUtilisateur, Fenetre::EditionSauvee}) {
        for (const Hote h : {Hote::StartPrint, Hote::FinDeConversation}) {
            SCOPED_TRACE(std::string(f == Fenetre::OuverteParLUtilisateur ? "opened by the user" : "saved by the user")
                         + (h == Hote::StartPrint ? ", STARTPRINT" : ", end of a conversation"));
            testsupport::MsgBoxRecorder boxes;
            QPointer<frmDoc> utilisateur;
            if (f == Fenetre::OuverteParLUtilisateur) {
                utilisateur = main->fa_Main_Ouvrir_document(fichier, 0);
            } else {
                const int c = tour::fa_Nouvelle_conversation();
                {
                    const tour::Message m(c);
                    ordres({"STARTPRINT(Facture,,x,1)", QStringLiteral("NEWHEADER(S%1)").arg(++n),
                            "SETFIELD(Nom,0,Durand)", "ENDPRINT"});
                    utilisateur = hote().v_frmDoc;
                }
                ASSERT_NE(utilisateur, nullptr);
                utilisateur->mnu_Sauver_Click();
                tour::fa_Fin_conversation(c, [c] { fa_Pil_Reprendre_conversation(c); });
                QCoreApplication::processEvents();
            }
            ASSERT_NE(utilisateur, nullptr);
            ASSERT_EQ(utilisateur->x_Doc->Edition(), 4);
            // Its print is under way: the window holds the print job.
            ASSERT_TRUE(fa_Imp_Initialiser_impression(utilisateur, utilisateur->x_Doc.get()));
            if (h == Hote::StartPrint) {
                // The host's print finds the job taken and opens nothing.
                ordres({"STARTPRINT(Facture,,x,3)"});
                EXPECT_TRUE(logue("ERREUR à l'ouverture du document"));
                EXPECT_EQ(hote().v_frmDoc, nullptr);
            } else {
                const int c = tour::fa_Nouvelle_conversation();
                {
                    const tour::Message m(c);
                    ordres({"STARTPRINT(Facture,,x,1)", "NEWHEADER(U1)"});
                    ASSERT_EQ(tour::fa_Proprietaire_edition(), c);
                }
                tour::fa_Fin_conversation(c, [c] { fa_Pil_Reprendre_conversation(c); });
            }
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(utilisateur.isNull());
            EXPECT_TRUE(frmDoc::fenetres().contains(utilisateur.data()));
            EXPECT_FALSE(logue(QStringLiteral("Reprise du travail d'impression de l'édition abandonnée ")
                               + (utilisateur ? utilisateur->x_Doc->FileName : QString())));
            EXPECT_EQ(frmApercu::instance()->x_FormAppel, utilisateur.data());
            if (utilisateur)
                utilisateur->x_Doc->setLocked(true);
            fermerFenetres();
            fa_Pil_Reinitialiser();
            lignes().clear();
        }
    }
}

// An on-screen edition without rows, saved, then opened again from its file
// while the models open with their labels coloured: saving it again shows no
// box and keeps its labels in their own colours, and its preview never
// carries the label highlight, even once the user switches the colouring on.
// Its field records agree with its frames' texts.
TEST_F(EditionTest, AReopenedEditionSavesAndPrintsWithoutTheLabelHighlight)
{
    testsupport::MsgBoxRecorder boxes;
    struct Affichage {
        const std::array<int16_t, 7> avant = g_Affichage;
        ~Affichage() { g_Affichage = avant; }
    } affichage;
    g_Affichage[5] = 1;
    ordres({"STARTPRINT(Facture,,x,1)", "NEWHEADER(F1)", "SETFIELD(Numero,0,F1)", "SETFIELD(Nom,0,Dupont)",
            "ENDPRINT"});
    ASSERT_NE(hote().v_frmDoc, nullptr);
    const QString path = hote().v_frmDoc->x_Doc->FilePath;
    hote().v_frmDoc->mnu_Sauver_Click();
    fermerFenetres();
    ASSERT_TRUE(QFile::exists(path));
    // For pictures of the program on a real display: the edition itself.
    if (const QString d = qEnvironmentVariable("BRIVALIN_CAPTURES"); !d.isEmpty() && QDir().mkpath(d))
        QFile::copy(path, d + QStringLiteral("/edition-sans-lignes.ebn"));

    // The highlight's colour, RGB(0, 128, 255), in a rendered picture.
    const QColor surligne = commondialog::toQColor(g_Couleur_fond_champ);
    auto pixelsSurlignes = [&](const VSPage* page) {
        const double echelle = 0.1;
        QImage img(int(page->Width() * echelle), int(page->Height() * echelle), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.scale(echelle, echelle);
        page->replay(&p);
        p.end();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (QColor(img.pixel(x, y)) == surligne)
                    ++n;
        return n;
    };
    auto apercu = [&](frmDoc* w, const char* cas) {
        SCOPED_TRACE(cas);
        frmApercu* ap = frmApercu::instance();
        w->mnu_Apercu_Click();
        ASSERT_GE(ap->vp->PageCount(), 1);
        bool valeur = false;
        for (int i = 1; i <= ap->vp->PageCount(); ++i) {
            EXPECT_EQ(pixelsSurlignes(ap->vp->Page(i)), 0) << "page " << i;
            valeur = valeur || ap->vp->Page(i)->describe().join(u'\n').contains(QStringLiteral("Dupont"));
        }
        EXPECT_TRUE(valeur);
        ap->vp->KillDoc();
        ap->hide();
    };

    frmDoc* w = main->fa_Main_Ouvrir_document(path, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->mnu_ColorChamps->isChecked()) << "an edition shows its labels in their own colours";
    // Every field record of a frame has its label in the frame's text.
    for (int i = 1; i <= w->x_Doc->Cadres().Count(); ++i) {
        ClaCadre* F = w->x_Doc->Cadres().Item(i);
        TXTextControl* tx = w->TX_Cadre[i];
        const QList<int> presents = tx ? tx->fieldNumbers() : QList<int>();
        for (ClaChamp* c : F->Champs.NewEnum())
            EXPECT_TRUE(presents.contains(c->TxFieldIndex())) << F->Key().toStdString() << " " << c->Key().toStdString();
    }
    w->mnu_Sauver_Click();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.value(0).prompt.toStdString();
    EXPECT_FALSE(w->mnu_ColorChamps->isChecked());
    apercu(w, "saved again");
    // The user switches the colouring on: the screen shows the highlight,
    // the preview does not; saved again, no box either.
    w->mnu_ColorChamps_Click();
    ASSERT_TRUE(w->mnu_ColorChamps->isChecked());
    apercu(w, "colouring switched on");
    w->mnu_Sauver_Click();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.value(0).prompt.toStdString();
    EXPECT_TRUE(w->mnu_ColorChamps->isChecked());
}
