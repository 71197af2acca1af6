// Inserting fields into a frame's text, and the Insert and Format commands
// that the pop-up menus reach.

#include "editor/frmDoc.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "editor/ModCadre.h"
#include "editor/Relais.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCat.h"
#include "rules/ClaExpr.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"
#include "rules/ModCatalogue.h"
#include "services/global.h"

#include <memory>

void frmDoc::fm_Inserer_champ(TXTextControl* tx)
{
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f || f->RowNum() > 1)
        return;
    if (x_Doc->Catalogue().isEmpty())
        fa_Cat_Choisir_catalogue(*x_Doc, x_Cat);
    if (x_Doc->Catalogue().isEmpty() || !x_Cat)
        return;
    for (;;) {
        g_Cat = x_Cat.get();
        g_Doc = x_Doc.get();
        relais_ListeVar_Choisir(f->RowGroup());
        g_Cat = nullptr;
        g_Doc = nullptr;
        if (g_Retour_Cle.isEmpty())
            return;
        const ClaVariable* v = x_Cat->Variables().Item(g_Retour_Cle);
        if (!v)
            return;
        auto champ = std::make_unique<ClaChamp>();
        champ->setVariable(v->Key());
        champ->setLabel(v->Label());
        champ->setDataType(v->DataType());
        champ->setLength(v->Length());
        champ->setFormatStr(v->FormatStr());
        champ->setCanModify(v->CanModify());
        champ->setCtLength(v->CtLength());
        champ->setIsRow(v->IsRow());
        champ->setCodage(v->Codage());
        g_Champ_Courant = champ.get();
        if (f->RowGroup().isEmpty() && !v->RowGroup().isEmpty()) {
            if (!fm_Associer_groupe(tx, v->RowGroup())) {
                g_Champ_Courant = nullptr;
                return;
            }
            fm_Placer_identifiant_cadre(int16_t(tx->Index()));
        }
        auto expr = std::make_unique<ClaExpr>();
        fa_Cad_Inserer_champ(*tx, *x_Doc, *champ, expr.get(), v->Title(), true, mnu_ColorChamps->isChecked());
        g_Champ_Courant = nullptr;
        // Without the chooser's loop option, one field per command.
        return;
    }
}

void frmDoc::mnu_InsChamp_Click()
{
    if (TXTextControl* tx = fm_Controle_actif(); tx && x_Doc && !x_Doc->Locked() && x_Doc->Edition() == 0)
        fm_Inserer_champ(tx);
}

void frmDoc::mnu_InsTableau_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx)
        return;
    g_TX_Actif = tx;
    relais_Tableau_Afficher();
}

void frmDoc::mnu_FtCaractere_Click()
{
    if (TXTextControl* tx = fm_Controle_actif())
        (void)tx;   // the font dialog
}

void frmDoc::mnu_FtParagraphe_Click()
{
    if (TXTextControl* tx = fm_Controle_actif())
        tx->ParagraphDialog();
}

void frmDoc::mnu_FtBordPara_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx)
        return;
    g_Doc = x_Doc.get();
    g_TX_Actif = tx;
    relais_FtPara_Afficher();
    g_Doc = nullptr;
}

void frmDoc::mnu_FtCadre_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f)
        return;
    fm_Memoriser_positions_cadres();
    g_Doc = x_Doc.get();
    g_Cat = x_Cat.get();
    g_Cadre_Courant = f;
    g_TX_Actif = tx;
    g_Page_Courante = x_Doc->Pages().Item(x_Doc->CurrentPageIdx());
    relais_FtCadre_Afficher();
    g_Doc = nullptr;
    g_Cat = nullptr;
    g_Cadre_Courant = nullptr;
    g_Page_Courante = nullptr;
    TX_Cadre_Resized(tx->Index());
    fm_Appliquer_proprietes_cadres();
}

void frmDoc::mnu_FtChamp_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f || tx->FieldCurrent() == 0)
        return;
    g_Champ_Courant = f->Champs.GetItemByFieldIndex(int16_t(tx->FieldCurrent()));
    g_Cat = x_Cat.get();
    g_Doc = x_Doc.get();
    g_TX_Actif = tx;
    relais_FtChamp_Afficher();
    g_Champ_Courant = nullptr;
    g_Cat = nullptr;
    g_Doc = nullptr;
}

void frmDoc::mnu_FtPage_Click()
{
    if (!x_Doc || x_Doc->Edition() != 0)
        return;
    fm_Memoriser_positions_cadres();
    g_Doc = x_Doc.get();
    g_Page_Courante = x_Doc->Pages().Item(x_Doc->CurrentPageIdx());
    relais_FtPage_Afficher();
    g_Doc = nullptr;
    g_Page_Courante = nullptr;
    fm_Rafraichir_affichage();
}
