// The default print job and driver of the edition series (see the header).

#include "edition/EditionPrintHooks.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "edition/ModImpression.h"
#include "editor/frmDoc.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ModCatalogue.h"
#include "services/ModJournal.h"
#include "services/global.h"

namespace {

EditionPrintHooks* g_installed = nullptr;

EditionPrintHooks& defaultHooks()
{
    static EditionPrintHooks hooks;
    return hooks;
}

} // namespace

EditionPrintHooks& fa_Imp_Hooks()
{
    return g_installed ? *g_installed : defaultHooks();
}

EditionPrintHooks* fa_Imp_Installer_hooks(EditionPrintHooks* p_Hooks)
{
    EditionPrintHooks* previous = &fa_Imp_Hooks();
    g_installed = p_Hooks;
    return previous;
}

// The default object hands every call to the print job and driver of
// ModImpression, which keep the job's state on the preview window.

bool EditionPrintHooks::fa_Imp_Initialiser_impression(frmDoc* p_Form, ClaDoc* p_Doc)
{
    return ::fa_Imp_Initialiser_impression(p_Form, p_Doc);
}

void EditionPrintHooks::fa_Imp_Imprimer_document()
{
    ::fa_Imp_Imprimer_document();
}

void EditionPrintHooks::fa_Imp_Terminer_impression_doc(bool p_Apercu, bool p_AfficherListe)
{
    ::fa_Imp_Terminer_impression_doc(p_Apercu, p_AfficherListe);
}

QString EditionPrintHooks::fa_Imp_Chemin_edition(const QString& p_Nom, const QString& p_Catalogue)
{
    return ::fa_Imp_Chemin_edition(p_Nom, p_Catalogue);
}

void EditionPrintHooks::fa_Imp_Preparer_champs_cadre(TXTextControl& p_TX, ClaCadre& p_Cadre)
{
    ::fa_Imp_Preparer_champs_cadre(p_TX, p_Cadre);
}
