// The default print job and driver of the edition series (see the header).

#include "edition/EditionPrintHooks.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "edition/EditionLabelHooks.h"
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

bool EditionPrintHooks::fa_Imp_Initialiser_impression(frmDoc* p_Form, ClaDoc* p_Doc)
{
    if (x_Page1 != -1)
        return false;
    x_FormAppel = p_Form;
    x_DocImp = p_Doc;
    x_Page1 = 0;
    if (p_Form)
        QObject::connect(p_Form, &QObject::destroyed, this, [this, p_Form] {
            if (x_FormAppel == p_Form) {
                x_FormAppel = nullptr;
                x_DocImp = nullptr;
                x_Page1 = -1;
            }
        });
    return true;
}

void EditionPrintHooks::fa_Imp_Imprimer_document()
{
    if (g_Journal)
        fa_App_Tracer(QStringLiteral("----- Début phase impression -----"));
    if (x_DocImp && x_FormAppel) {
        ColPages& pages = x_DocImp->Pages();
        for (int i = 1; i <= pages.Count(); ++i) {
            ClaPage* p = pages.Item(i);
            if (p->IsFollowing() || !p->EnclosureSelect())
                continue;
            ColExemps& ex = p->Exemps();
            for (int j = 1; j <= ex.Count(); ++j)
                if (ex.Item(j)->IsSelect())
                    x_FormAppel->fa_Doc_Remplir_cadres_exemplaire(int16_t(i), int16_t(j));
        }
    }
    if (g_Journal)
        fa_App_Tracer(QStringLiteral("-----  Fin  phase impression -----"));
}

void EditionPrintHooks::fa_Imp_Terminer_impression_doc(bool, bool)
{
    x_FormAppel = nullptr;
    x_DocImp = nullptr;
    x_Page1 = -1;
    g_Journal_buffer.clear();
}

QString EditionPrintHooks::fa_Imp_Chemin_edition(const QString& p_Nom, const QString& p_Catalogue)
{
    return fa_Cat_Dossier_catalogue(g_Racine_Editions, p_Catalogue) + QStringLiteral("/") + p_Nom
           + QStringLiteral(".ebn");
}

void EditionPrintHooks::fa_Imp_Preparer_champs_cadre(TXTextControl& p_TX, ClaCadre& p_Cadre)
{
    const bool ecran = p_Cadre.DocParent() && p_Cadre.DocParent()->Edition() == 1;
    for (ClaChamp* champ : p_Cadre.Champs.NewEnum()) {
        p_TX.setFieldCurrent(champ->TxFieldIndex());
        if (ecran)
            p_TX.setFieldChangeable(champ->CanModify());
        else
            edition_labels::fa_Cad_Lire_police_champ(p_TX, *champ);
    }
}
