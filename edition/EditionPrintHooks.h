#pragma once
// The print job and the print driver as the edition series and loaders call
// them: arming the job for a document window, printing a finished series,
// ending the job, the path of an on-screen edition's file, and preparing a
// frame control's fields before an edition.
//
// The calls go through one replaceable object so that the print engine can
// be plugged in (and tests can record what an edition hands over). The
// default object keeps the job's state (idle, armed) and walks the sheets and
// copies of a series in sheet order, writing each copy's label through the
// window's copy fill; it renders no page: rendering belongs to the print
// engine that replaces it.

#include <QObject>
#include <QString>
#include <cstdint>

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
    // job is armed takes the job back to idle with it.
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

    // State of the job: -1 idle, 0 armed.
    int16_t x_Page1 = -1;
    frmDoc* x_FormAppel = nullptr;
    ClaDoc* x_DocImp = nullptr;
};

// The object in use (the default one unless another was installed).
EditionPrintHooks& fa_Imp_Hooks();
// Installs another object (not owned; null puts the default back) and
// returns the one it replaces.
EditionPrintHooks* fa_Imp_Installer_hooks(EditionPrintHooks* p_Hooks);
