#pragma once
// The print job and the print driver as the edition series and loaders call
// them: arming the job for a document window, printing a finished series,
// ending the job, the path of an on-screen edition's file, and preparing a
// frame control's fields before an edition.
//
// The calls go through one replaceable object so that tests can record what
// an edition hands over. The default object hands them to the print job and
// driver (edition/ModImpression.h). The job's state has one home, the preview
// window (frmApercu::x_Page1, x_FormAppel, x_DocImp): read it there.

#include <QObject>
#include <QString>

class ClaCadre;
class ClaDoc;
class TXTextControl;
class frmDoc;

class EditionPrintHooks : public QObject
{
public:
    ~EditionPrintHooks() override = default;

    // Arms the single print job for the window and its document; false, with
    // nothing changed, unless the job is idle. A window that goes while its
    // job is armed or open takes the job back to idle with it.
    virtual bool fa_Imp_Initialiser_impression(frmDoc* p_Form, ClaDoc* p_Doc);
    // Print phase of the armed document: its sheets and copies.
    virtual void fa_Imp_Imprimer_document();
    // Ends the job (preview or direct print); the job is idle afterwards.
    virtual void fa_Imp_Terminer_impression_doc(bool p_Apercu, bool p_AfficherListe);
    // The editions folder (or its sub-folder of the catalogue) + name + ".ebn".
    virtual QString fa_Imp_Chemin_edition(const QString& p_Nom, const QString& p_Catalogue);
    // Each field of the frame made current: on screen (edition 1) its
    // editable flag from CanModify; otherwise its label's font stored into it.
    virtual void fa_Imp_Preparer_champs_cadre(TXTextControl& p_TX, ClaCadre& p_Cadre);
};

// The object in use (the default one unless another was installed).
EditionPrintHooks& fa_Imp_Hooks();
// Installs another object (not owned; null puts the default back) and
// returns the one it replaces.
EditionPrintHooks* fa_Imp_Installer_hooks(EditionPrintHooks* p_Hooks);
