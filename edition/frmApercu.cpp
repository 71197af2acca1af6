/*
 * The program's single preview window, created hidden on first use. instance() builds it, arranges
 * its deletion for when the application object goes, and runs Form_Load to reset the job state and
 * read the command line. The constructor connects the print control vp's document start and end,
 * error, footer, zoom and key signals to the vp_ handlers, which keep x_Page1, x_Erreur and
 * x_TraceImp in step with the print file. The print buttons hide the window, print through vp, log
 * the outcome and report vp's notices. Cancelling, printing everything or closing clears x_Device
 * and runs x_FinApercu once; closing only hides the window, so the instance and its print control
 * live on.
 */
#include "edition/frmApercu.h"

#include "edition/ModImpression.h"
#include "editor/frmDoc.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "platform/print/VSPreview.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <utility>

namespace {

// Null until instance() first runs, and again once the post routine has deleted the window;
// charge() reads only this pointer.
frmApercu* g_apercu = nullptr;

void detruireApercu()
{
    // Runs as a Qt post routine when the QCoreApplication is destroyed; resetting the pointer
    // keeps charge() and instance() from seeing a deleted window.
    delete g_apercu;
    g_apercu = nullptr;
}

} // namespace

frmApercu* frmApercu::instance()
{
    if (!g_apercu) {
        g_apercu = new frmApercu();
        // The post routine is registered only when a window is created, so each window it deletes
        // was made by this branch.
        qAddPostRoutine(detruireApercu);
        // Form_Load runs only on creation; later calls return the window with whatever job state
        // the handlers left.
        g_apercu->Form_Load();
    }
    return g_apercu;
}

bool frmApercu::charge()
{
    // Never creates the window, unlike instance().
    return g_apercu != nullptr;
}

frmApercu::frmApercu()
{
    setWindowTitle(QStringLiteral("Brivalin - Apercu avant impression"));
    setWindowIcon(QApplication::windowIcon());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    setFont(f);
    resize(627, 513);   // 9405 x 7695 twips

    // Both are parented to this window, so Qt deletes them with it; the preview surface is given
    // vp and shows the pages vp builds.
    vp = new VSPrinter(this);
    apercu = new VSPreview(vp, this);
    // The pages stand out on grey, as on a work table.
    QPalette gris = apercu->palette();
    gris.setColor(QPalette::Base, QColor(128, 128, 128));
    gris.setColor(QPalette::Window, QColor(128, 128, 128));
    apercu->setPalette(gris);
    apercu->viewport()->setAutoFillBackground(true);
    // Each button has an Alt letter of its own.
    btn_Imprimer = new QPushButton(QStringLiteral("&Imprimer ..."), this);
    btn_ImprimerTout = new QPushButton(QStringLiteral("Imprimer &tout"), this);
    btn_Quitter = new QPushButton(QStringLiteral("&Annuler"), this);
    btn_Imprimer->setMinimumWidth(85);
    btn_ImprimerTout->setMinimumWidth(93);
    btn_Quitter->setMinimumWidth(90);

    Bar_Status = new QStatusBar(this);
    Bar_Status->setSizeGripEnabled(false);
    m_zoom = new QLabel(this);
    m_msg = new QLabel(this);
    m_zoom->setMinimumWidth(80);
    Bar_Status->addWidget(m_zoom);
    // Stretch factor 1: the message label takes whatever width the zoom label leaves.
    Bar_Status->addWidget(m_msg, 1);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(btn_Imprimer);
    boutons->addSpacing(8);
    boutons->addWidget(btn_ImprimerTout);
    boutons->addSpacing(8);
    boutons->addWidget(btn_Quitter);
    boutons->addStretch(1);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(3, 3, 3, 0);
    col->setSpacing(6);
    col->addWidget(apercu, 1);
    col->addLayout(boutons);
    col->addWidget(Bar_Status);

    connect(btn_Imprimer, &QPushButton::clicked, this, &frmApercu::btn_Imprimer_Click);
    connect(btn_ImprimerTout, &QPushButton::clicked, this, &frmApercu::btn_ImprimerTout_Click);
    connect(btn_Quitter, &QPushButton::clicked, this, &frmApercu::btn_Quitter_Click);
    connect(vp, &VSPrinter::docStarted, this, &frmApercu::vp_StartDoc);
    connect(vp, &VSPrinter::docEnded, this, &frmApercu::vp_EndDoc);
    connect(vp, &VSPrinter::error, this, &frmApercu::vp_Error);
    connect(vp, &VSPrinter::pageFooter, this, &frmApercu::vp_NewPageFooter);
    connect(vp, &VSPrinter::zoomChanged, this, &frmApercu::vp_ZoomChange);
    connect(vp, &VSPrinter::keyDown, this, &frmApercu::vp_KeyDown);
}

ClaDoc* frmApercu::docImp() const
{
    // x_FormAppel is a QPointer and reads null once the arming window is destroyed, so x_DocImp,
    // which that window owns, is then never handed out.
    return x_FormAppel ? x_DocImp : nullptr;
}

QString frmApercu::panneauZoom() const
{
    return m_zoom->text();
}

void frmApercu::montrer()
{
    // The geometry is set before maximising, so the restored size also covers the screen's free
    // area.
    if (QScreen* ecran = screen())
        setGeometry(ecran->availableGeometry());
    showMaximized();
    raise();
}

// ---------------------------------------------------------------------------
// load, activation, close

void frmApercu::Form_Load()
{
    setWindowIcon(QApplication::windowIcon());
    x_Page1 = -1;
    x_Erreur = false;
    x_TraceImp.clear();
    x_LineFooter = false;
    x_Device.clear();
    x_FormAppel = nullptr;
    x_DocImp = nullptr;
    // mid(1) drops the program path; without an application object there are no words, and CR LF
    // stays on.
    fm_Lire_ligne_commande(QCoreApplication::instance() ? QCoreApplication::arguments().mid(1) : QStringList());
    vp_ZoomChange();
}

void frmApercu::fm_Lire_ligne_commande(const QStringList& words)
{
    // Reset on each call, so only the words given now count. Arguments are also split on spaces:
    // {"x 621"} yields "x" and "621", which switches CR LF off.
    g_ReponseCRLF = true;
    for (const QString& arg : words)
        for (const QString& word : arg.split(QLatin1Char(' ')))
            if (word.trimmed() == QLatin1String("621"))
                g_ReponseCRLF = false;
}

void frmApercu::Form_Activate()
{
    // Refreshed on every activation or show, as vp's DocName changes with each document.
    setWindowTitle(vp->DocName() + QStringLiteral(" - Aperçu avant impression"));
    apercu->setFocus();
    vp_ZoomChange();
}

bool frmApercu::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show)
        Form_Activate();
    return QWidget::event(e);
}

void frmApercu::closeEvent(QCloseEvent* e)
{
    x_Device.clear();
    fm_Fin_apercu();
    // The close is refused and the window hidden, so the instance and vp survive; x_Device is
    // cleared before fm_Fin_apercu, as "Annuler" does.
    e->ignore();
    hide();
}

void frmApercu::keyPressEvent(QKeyEvent* e)
{
    // A bit mask: Shift 1, Ctrl 2, Alt 4. Ctrl+Shift gives 3, which matches neither branch of
    // vp_KeyDown.
    int shift = 0;
    if (e->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (e->modifiers() & Qt::ControlModifier) shift |= 2;
    if (e->modifiers() & Qt::AltModifier) shift |= 4;
    vp_KeyDown(e->key(), shift);
}

void frmApercu::vp_KeyDown(int keyCode, int shift)
{
    // 80 is Qt::Key_P: only Ctrl+P with no other modifier (shift exactly 2) opens the print
    // choice.
    if (keyCode == 80 && shift == 2)
        vp->Action(VSPrinter::paChoosePrint);
    // Échap closes the preview as "Annuler" does.
    else if (keyCode == Qt::Key_Escape && shift == 0 && isVisible())
        btn_Quitter_Click();
}

// ---------------------------------------------------------------------------
// buttons

void frmApercu::fm_Fermer_programme()
{
    hide();
    // The main window's closing ends the program (unless a document window
    // keeps it open); the event loop is left even while another window shows.
    frmMain* main = frmMain::instance();
    // A main window that refuses to close leaves the program running; with none, or one that
    // closes, the event loop is asked to quit.
    if (!main || main->close())
        QCoreApplication::quit();
}

void frmApercu::fm_Fin_apercu()
{
    // std::exchange empties x_FinApercu before the call, so a callback that closes or cancels
    // again cannot run it a second time.
    if (auto fin = std::exchange(x_FinApercu, nullptr))
        fin();
}

void frmApercu::btn_Quitter_Click()
{
    x_Device.clear();
    fm_Fin_apercu();
    hide();
}

void frmApercu::btn_Imprimer_Click()
{
    try {
        // With no page nothing is printed, but the window still comes back unless automatic
        // closing is on.
        if (vp->PageCount() >= 1) {
            hide();
            x_TraceImp = QStringLiteral("Impression Document");
            const bool imprime = vp->PrintDoc(true);
            fa_Imp_Tracer_impression(imprime);
            // vp's notices are only worth telling about when the document was actually printed.
            if (imprime)
                fm_Signaler_avis(true);
            // Cleared so that later errors are not quoted under this step.
            x_TraceImp.clear();
        }
        if (g_FermetureAuto) {
            if (g_Journal)
                fa_App_Tracer(QStringLiteral("Fermeture automatique depuis aperçu après clic sur imprimer "));
            fm_Fermer_programme();
            return;
        }
        // The window was hidden for the print; it comes back over the same pages.
        montrer();
    } catch (const std::exception& e) {
        msgbox::showTrapped(QStringLiteral("btn_Imprimer_Click"), e, msgbox::Information);
    }
}

namespace {

// Pages printed without the printer dialog that went to the built-in PDF
// output (no printer chosen, none on the machine): the main window's status
// bar and the log say which file holds them.
void signalerFichierPdf(const VSPrinter& vp)
{
    // An empty Device means the default printer; only a print that resolves to the built-in PDF
    // output is reported.
    const QString imprimante = vp.Device().isEmpty() ? VSPrinter::DefaultDevice() : vp.Device();
    if (imprimante != VSPrinter::PdfDevice())
        return;
    const QString texte = QStringLiteral("Imprimé dans ") + vp.PdfPath();
    fa_App_Tracer(texte);
    if (frmMain* main = frmMain::instance())
        main->setPanneau(QStringLiteral("Msg"), texte);
}

} // namespace

void frmApercu::btn_ImprimerTout_Click()
{
    try {
        if (vp->PageCount() >= 1) {
            hide();
            x_TraceImp = QStringLiteral("Impression Document");
            // "?" is the dialog choice; it is passed to PrintDoc as its argument.
            const bool choisie = x_Device == QLatin1String("?");
            // No printer named, and the PDF printer taken for the default
            // one while the print server is away: no file in its stead.
            const QString absent = !choisie && x_Device.isEmpty() && vp->Device() == VSPrinter::PdfDevice()
                                       ? VSPrinter::ServerAway()
                                       : QString();
            bool imprime = false;
            if (absent.isEmpty()) {
                // PrintDoc is skipped when the server is away, so imprime stays false and the
                // failure is traced below.
                imprime = vp->PrintDoc(choisie);
            } else {
                fa_App_Tracer(QStringLiteral("Impression sur l'imprimante par défaut impossible : ") + absent
                              + QStringLiteral(" ; ") + vp->DocName());
                const QString message = QStringLiteral("Erreur rencontrée lors de l'impression : \r\npendant l'opération '")
                                        + x_TraceImp + QStringLiteral("' :\r\nL'imprimante par défaut n'est pas disponible : ")
                                        + absent;
                fa_App_Tracer(message);
                msgbox::show(message, msgbox::Exclamation, msgbox::defaultTitle());
                // Set as vp_Error sets it, so callers see this failure like any print error.
                x_Erreur = true;
            }
            // A dialog print is always traced, and a failed one too; a direct print that succeeded
            // is not traced here. The printer is named as the default one only when the server was
            // away.
            if (choisie || !imprime)
                fa_Imp_Tracer_impression(imprime, absent.isEmpty() ? QString() : QStringLiteral("l'imprimante par défaut"));
            if (imprime) {
                // The PDF path is reported only for prints made without the dialog.
                if (!choisie)
                    signalerFichierPdf(*vp);
                fm_Signaler_avis(true);
            }
            x_TraceImp.clear();
            x_Device.clear();
            // Unlike "Imprimer", printing everything ends the preview: the end hook runs, and the
            // window is not shown again.
            fm_Fin_apercu();
        }
        if (g_FermetureAuto) {
            if (g_Journal)
                fa_App_Tracer(QStringLiteral("Fermeture automatique depuis aperçu après clic sur tout imprimer "));
            fm_Fermer_programme();
        }
    } catch (const std::exception& e) {
        msgbox::showTrapped(QStringLiteral("btn_Imprimertout_Click"), e, msgbox::Information);
    }
}

// ---------------------------------------------------------------------------
// the print control's events

void frmApercu::vp_StartDoc()
{
    // The new document takes the place of the one the window shows (a host's
    // print, a model's Print, a printed list): the window goes, as its closing
    // would take it away, rather than stay over pages it no longer holds. The
    // printer chosen for the new job stays.
    if (isVisible()) {
        fa_App_Tracer(QStringLiteral("Fermeture de l'aperçu de ") + vp->DocName()
                      + QStringLiteral(" : une nouvelle impression prend sa place"));
        hide();
    }
    // What was to end with the document shown is no longer shown.
    x_FinApercu = nullptr;
    // 1: a print file is open.
    x_Page1 = 1;
    x_Erreur = false;
    x_TraceImp.clear();
}

void frmApercu::vp_EndDoc()
{
    x_Page1 = -1;
    x_Erreur = false;
    x_TraceImp.clear();
}

void frmApercu::vp_ZoomChange()
{
    // The zoom is truncated to a whole number: 87.6 shows as "87 %".
    m_zoom->setText(QString::number(int(vp->Zoom())) + QStringLiteral(" %"));
}

void frmApercu::vp_NewPageFooter()
{
    if (!x_LineFooter)
        return;
    // The rule sits 50 of vp's units above the footer margin and spans from the left margin to the
    // right one.
    const double y = vp->PageHeight() - vp->MarginFooter() - 50;
    vp->DrawLine(vp->MarginLeft(), y, vp->PageWidth() - vp->MarginRight(), y);
}

QString frmApercu::texteErreur(int16_t code)
{
    switch (code) {
    case 0:
    // Codes 0 and 5 give an empty text, which vp_Error takes as nothing to report.
    case 5: return QString();
    case 3: return QStringLiteral("L'imprimante n'est pas disponible");
    case 4: return QStringLiteral("L'imprimante ne répond pas");
    case 6: return QStringLiteral("Tentative de créer un nouveau fichier d'impression alors qu'un autre n'est par terminé");
    case 7: return QStringLiteral("Le pilote de l'imprimante ne supporte pas la requête demandée");
    case 9: return QStringLiteral("Erreur accès disque");
    case 10: return QStringLiteral("L'imprimante a refusé le travail d'impression");
    default:
        // A negative code gets no space: -2 gives "Erreur code-2", 12 gives "Erreur code 12".
        return QStringLiteral("Erreur code") + (code >= 0 ? QStringLiteral(" ") : QString()) + QString::number(code);
    }
}

void frmApercu::vp_Error()
{
    const int16_t code = vp->Error();
    QString texte = texteErreur(code);
    if (texte.isEmpty())
        return;
    // A refused job: the printer, and why CUPS refused it.
    if (code == VSPrinter::errPrinterRefused && !vp->ErrorDevice().isEmpty()) {
        texte = QStringLiteral("L'imprimante ") + vp->ErrorDevice()
                + QStringLiteral(" a refusé le travail d'impression");
        if (!vp->ErrorReason().isEmpty())
            texte += QStringLiteral(" : ") + vp->ErrorReason();
    }
    // A PDF file that could not be written: the file, and why.
    if (code == VSPrinter::errDisk && !vp->ErrorReason().isEmpty())
        texte += QStringLiteral(" : ") + vp->ErrorReason();
    // A printer whose print server does not answer: the server, and why.
    if (code == VSPrinter::errPrinterUnavailable && !vp->ErrorDevice().isEmpty() && !vp->ErrorReason().isEmpty())
        texte = QStringLiteral("L'imprimante ") + vp->ErrorDevice() + QStringLiteral(" n'est pas disponible : ")
                + vp->ErrorReason();
    const QString message = QStringLiteral("Erreur rencontrée lors de l'impression : \r\npendant l'opération '")
                            + x_TraceImp + QStringLiteral("' :\r\n") + texte;
    fa_App_Tracer(message);
    // An unsupported request is only logged; every other error also shows a box.
    if (code != VSPrinter::errUnsupported)
        msgbox::show(message, msgbox::Exclamation, msgbox::defaultTitle());
    // Set even when no box was shown.
    x_Erreur = true;
}

bool frmApercu::fm_Signaler_avis(bool utilisateur)
{
    bool papier = false;
    for (const VSPrinter::Notice& n : vp->Notices()) {
        QString texte;
        // Each notice gets its own box when the user printed; papier records whether any of them
        // was a missing paper.
        if (n.kind == VSPrinter::Notice::PaperMissing) {
            papier = true;
            texte = QStringLiteral("L'imprimante ") + n.device
                    + QStringLiteral(" n'a pas le papier du modèle : le document n'est pas imprimé tel qu'il est dessiné.");
            texte += QStringLiteral("\r\n") + n.text;
        } else {
            // Said once, with CUPS's reasons in French.
            texte = QStringLiteral("L'imprimante ") + n.device + QStringLiteral(" est arrêtée")
                    + (n.reasons.isEmpty() ? QString() : QStringLiteral(" (") + n.reasons + QLatin1Char(')'))
                    + QStringLiteral(" : le travail d'impression ") + vp->DocName()
                    + QStringLiteral(" attend dans sa file et sera imprimé quand elle sera redémarrée.");
        }
        if (utilisateur)
            msgbox::show(texte, msgbox::Exclamation, msgbox::defaultTitle());
    }
    // Reported even when utilisateur is false and no box was shown.
    return papier;
}
