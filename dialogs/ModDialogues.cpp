/*
 * Each opener sets the globals its dialog reads, shows the dialog modally on the stack, then
 * clears them with raz so no pointer is left set after the call. Openers whose dialog can
 * associate a catalogue take the caller's unique_ptr, and adopter moves fd_Cat_Nouveau's catalogue
 * into it once the dialog is destroyed.
 */
#include "dialogs/ModDialogues.h"

#include "dialogs/DlgCommun.h"
#include "dialogs/frmExemp.h"
#include "dialogs/frmFtCadre.h"
#include "dialogs/frmFtChamp.h"
#include "dialogs/frmFtDoc.h"
#include "dialogs/frmFtImage.h"
#include "dialogs/frmFtPage.h"
#include "dialogs/frmFtPara.h"
#include "dialogs/frmListePage.h"
#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "rules/ClaCat.h"
#include "services/ModApplication.h"
#include "services/global.h"

namespace {
void raz()
{
    // Every hand-over global is nulled, including ones the opener never set, so each call ends in
    // the same blank state.
    g_Doc = nullptr;
    g_Cat = nullptr;
    g_Cadre_Courant = nullptr;
    g_Champ_Courant = nullptr;
    g_Exemp_Courant = nullptr;
    g_Page_Courante = nullptr;
    g_TX_Actif = nullptr;
}
void adopter(std::unique_ptr<ClaCat>& cat)
{
    // The caller's catalogue is replaced only when fd_Cat_Nouveau holds one; otherwise it is left
    // as it was.
    if (fd_Cat_Nouveau())
        cat = std::move(fd_Cat_Nouveau());
}
// Shows a dialog modally; it is unloaded once closed.
template <class Dialogue>
void afficher()
{
    Dialogue d;
    d.afficherModal();
}
// The frame dialog's globals; a catalogue it associates is kept apart.
void preparerCadre(ClaDoc* doc, std::unique_ptr<ClaCat>& cat, ClaCadre* cadre, TXTextControl* tx, ClaPage* page)
{
    g_Doc = doc;
    g_Cadre_Courant = cadre;
    g_TX_Actif = tx;
    g_Page_Courante = page;
    // g_Cat is set only when the document names a catalogue. Emptying fd_Cat_Nouveau means adopter
    // later sees only what this dialog set.
    g_Cat = doc && !doc->Catalogue().isEmpty() ? cat.get() : nullptr;
    fd_Cat_Nouveau().reset();
}
} // namespace

void fa_Dlg_Proprietes_cadre(ClaDoc* doc, std::unique_ptr<ClaCat>& cat, ClaCadre* cadre, TXTextControl* tx,
                             ClaPage* page)
{
    preparerCadre(doc, cat, cadre, tx, page);
    afficher<frmFtCadre>();
    adopter(cat);
    raz();
}

bool fa_Dlg_Associer_groupe_cadre(ClaDoc* doc, std::unique_ptr<ClaCat>& cat, ClaCadre* cadre,
                                  TXTextControl* tx, ClaPage* page, const QString& groupe)
{
    preparerCadre(doc, cat, cadre, tx, page);
    {
        // The dialog lives in its own scope so it is destroyed before adopter and raz run. It is
        // shown only when the association step returns true.
        frmFtCadre d;
        if (d.fa_FtCadre_Associer_groupe(groupe))
            d.afficherModal();
    }
    adopter(cat);
    raz();
    return cadre && cadre->RowGroup() == groupe;
}

bool fa_Dlg_Proprietes_champ(ClaDoc* doc, ClaCat* cat, ClaChamp* champ, TXTextControl* tx)
{
    g_Doc = doc;
    g_Cat = cat;
    g_Champ_Courant = champ;
    g_TX_Actif = tx;
    afficher<frmFtChamp>();
    // Confirmation means g_Retour_OK equals -1, read before the return value is reset.
    const bool ok = g_Retour_OK == -1;
    raz();
    fa_App_Raz_retour_dialogue();
    return ok;
}

void fa_Dlg_Proprietes_image(ClaDoc* doc, TXTextControl* tx)
{
    g_Doc = doc;
    g_TX_Actif = tx;
    afficher<frmFtImage>();
    raz();
}

void fa_Dlg_Proprietes_feuille(ClaDoc* doc, ClaCat* cat, ClaPage* page, TXTextControl* tx)
{
    g_Doc = doc;
    g_Cat = cat;
    g_Page_Courante = page;
    g_TX_Actif = tx;
    afficher<frmFtPage>();
    raz();
}

void fa_Dlg_Proprietes_document(ClaDoc* doc, std::unique_ptr<ClaCat>& cat, const QString& onglet)
{
    g_Doc = doc;
    g_Cat = doc && !doc->Catalogue().isEmpty() ? cat.get() : nullptr;
    fd_Cat_Nouveau().reset();
    // RowBuild is sampled before the dialog so a change from 0 to 1 can be detected afterwards.
    const int16_t avant = doc ? doc->RowBuild() : 0;
    {
        frmFtDoc d;
        d.x_Onglet = onglet;
        d.afficherModal();
    }
    if (doc && avant == 0 && doc->RowBuild() == 1)
        doc->Cadres().SetMatrix1Row();
    adopter(cat);
    raz();
}

void fa_Dlg_Liste_feuilles(ClaDoc* doc, ClaCat* cat, TXTextControl* tx)
{
    g_Doc = doc;
    g_Cat = cat;
    g_TX_Actif = tx;
    afficher<frmListePage>();
    raz();
}

void fa_Dlg_Bordures_paragraphe(ClaDoc* doc, TXTextControl* tx)
{
    g_Doc = doc;
    g_TX_Actif = tx;
    afficher<frmFtPara>();
    raz();
}

void fa_Dlg_Inserer_tableau(ClaDoc* doc, TXTextControl* tx)
{
    g_Doc = doc;
    g_TX_Actif = tx;
    afficher<frmTableau>();
    // The document is flagged for update once the table dialog closes, however it was closed.
    if (doc)
        doc->NeedUpdate(true);
    raz();
}
