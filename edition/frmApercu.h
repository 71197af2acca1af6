#pragma once
// frmApercu: the one preview window of the program. It owns the print control
// vp through which every print file is built (document jobs and printed
// lists), holds the print job's state in its public members, shows an ended
// document with its three buttons, reports the print control's errors and
// draws the rule above list footers. Loaded hidden at start-up and never
// unloaded while the program runs: closing it only hides it.

#include "platform/print/VSPrinter.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class ClaDoc;
class QLabel;
class QPushButton;
class QStatusBar;
class VSPreview;
class frmDoc;

class frmApercu : public QWidget
{
    Q_OBJECT
public:
    // The window, loaded (hidden) on first use; it lives until the
    // application object goes.
    static frmApercu* instance();
    // True once the window exists.
    static bool charge();

    // ---- the print job's state ----
    int16_t x_Page1 = -1;          // -1 idle, 0 armed, 1 print file open
    QString x_TraceImp;            // step under way, quoted in print error messages
    bool x_Erreur = false;         // an error was reported since the last start or end of a document, or since the paper was set
    bool x_LineFooter = false;     // a rule above the footer of every page
    QString x_Device;              // "" current printer, "?" chosen in the dialog, else a printer name
    QString x_ImprimantePartie;    // the printer named for the job, gone when the job started: it prints on no other
    bool x_ImprimanteInconnue = false; // that printer was never found: a host's unknown name that nobody may choose for
    bool x_EchecImpression = false; // a direct print of the document's jobs was not made (file not written, cancelled)
    // A direct print of the document's jobs was made on another paper than
    // the model's (the printer lacks it): the edition is incomplete.
    bool x_PapierRemplace = false;
    // The job's number within its document: a command sheet ends the job that
    // printed the sheets before it and starts the next one (2, 3, ...). A PDF
    // of job n > 1 is named <DocName>-n.pdf, so no job writes over another.
    int16_t x_Travail = 1;
    // Called once, and dropped, when the document the window shows is
    // cancelled ("Annuler", Échap), printed whole ("Imprimer tout") or the
    // window closed, as x_Device is cleared then; dropped when another
    // document takes its place. The host link's: the choice of printer of
    // the host whose edition it previews ends there.
    std::function<void()> x_FinApercu;
    QPointer<frmDoc> x_FormAppel;  // the window that armed the job
    ClaDoc* x_DocImp = nullptr;    // the document being printed (owned by x_FormAppel)

    // The document being printed while the window that armed the job is
    // still there; null otherwise.
    ClaDoc* docImp() const;

    // ---- controls ----
    VSPrinter* vp = nullptr;
    VSPreview* apercu = nullptr;   // the print control's preview surface
    QPushButton* btn_Imprimer = nullptr;
    QPushButton* btn_ImprimerTout = nullptr;
    QPushButton* btn_Quitter = nullptr;
    QStatusBar* Bar_Status = nullptr;
    QString panneauZoom() const;

    // Shows the window maximised over the screen's free area (without waiting).
    void montrer();

    // ---- handlers ----
    // The load: job state reset, then the command line.
    void Form_Load();
    void Form_Activate();
    void btn_Imprimer_Click();
    void btn_ImprimerTout_Click();
    void btn_Quitter_Click();
    // Reads the words of a command line ("621" switches off CR LF in TCP replies).
    static void fm_Lire_ligne_commande(const QStringList& words);

    // The print control's events.
    void vp_StartDoc();
    void vp_EndDoc();
    void vp_Error();
    void vp_NewPageFooter();
    void vp_ZoomChange();
    void vp_KeyDown(int keyCode, int shift);

    // The text of a print control error code; "" when the code is ignored.
    static QString texteErreur(int16_t code);
    // After a print that was made: what the print control says it did
    // otherwise than asked (a paper the printer lacks, a stopped queue that
    // holds the job), already in the log, is told to the user in a warning
    // box when the user printed. True when a page's paper was replaced.
    bool fm_Signaler_avis(bool utilisateur);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    frmApercu();
    // Ends the program as the main window's unloading does.
    void fm_Fermer_programme();
    // Runs x_FinApercu, once.
    void fm_Fin_apercu();

    QLabel* m_zoom = nullptr;
    QLabel* m_msg = nullptr;
};
