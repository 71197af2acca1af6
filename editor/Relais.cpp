/*
 * Dialog entry points for the document window: most only write a trace line saying the dialog is
 * unavailable, and the rest act directly on the globals a dialog would use.
 * relais_FtCadre_Associer_groupe and relais_ListeVar_Choisir check row groups against g_Doc and
 * g_Cat and report conflicts in message boxes. fa_Cat_Champ_compatible_cadre checks the clipboard
 * field against a frame, and g_Retour_OK and g_Retour_Cle carry results back to callers.
 */
#include "editor/Relais.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "platform/MsgBox.h"
#include "rules/ClaCat.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "platform/richtext/TXTextControl.h"

bool relais_FtCadre_Associer_groupe(const QString& p_RowGroup)
{
    if (!g_Doc || !g_Cadre_Courant)
        return false;
    // A group may be the first row (RowNum 1) of only one active frame; if another such frame
    // exists, the group is refused before g_Cadre_Courant changes.
    for (ClaCadre* f : g_Doc->Cadres().NewEnum()) {
        if (f != g_Cadre_Courant && f->IsActive() && f->RowNum() == 1 && f->RowGroup() == p_RowGroup) {
            msgbox::show(QStringLiteral("Le groupe de variables multi-lignes ") + p_RowGroup
                             + QStringLiteral(" est déjà associé à un autre cadre"),
                         msgbox::Critical);
            return false;
        }
    }
    // Without the dialog the frame takes the group as its first row; a model
    // with static rows gets the rows that fit below the frame.
    g_Cadre_Courant->setRowGroup(p_RowGroup);
    g_Cadre_Courant->setRowNum(1);
    g_Cadre_Courant->setRowMove(false);
    g_Cadre_Courant->setRowCount(g_Doc->RowBuild() == 0 ? g_Doc->Cadres().CalculateRowCount(g_Cadre_Courant)
                                                        : int16_t(1));
    return true;
}

void relais_FtCadre_Afficher()
{
    // The frame dialog is not part of this program yet: what was set stands.
    g_Retour_OK = -1;
    fa_App_Tracer(QStringLiteral("Propriétés du cadre : boîte de dialogue non disponible"));
}

void relais_FtDoc_Afficher(const QString&)
{
    fa_App_Tracer(QStringLiteral("Propriétés du document : boîte de dialogue non disponible"));
}

void relais_ListePage_Afficher()
{
    fa_App_Tracer(QStringLiteral("Liste des feuilles : boîte de dialogue non disponible"));
}

bool fa_Cat_Champ_compatible_cadre(const ClaCat* cat, const ClaCadre* cadre)
{
    if (!g_Champ_copie || !cat || !cadre)
        return false;
    // The held field's variable is looked up by key, and an unknown variable means not compatible.
    // A non-row variable fits any frame; a row variable fits only a frame of the same row group.
    const ClaVariable* v = cat->Variables().Item(g_Champ_copie->Variable());
    if (!v)
        return false;
    return v->RowGroup() == cadre->RowGroup() || !v->IsRow();
}

void relais_FtChamp_Afficher()
{
    // 0 leaves the field dialog unconfirmed for its callers.
    g_Retour_OK = 0;
    fa_App_Tracer(QStringLiteral("Propriétés du champ : boîte de dialogue non disponible"));
}

void relais_FtPage_Afficher()
{
    fa_App_Tracer(QStringLiteral("Propriétés de la feuille : boîte de dialogue non disponible"));
}

void relais_FtPara_Afficher()
{
    fa_App_Tracer(QStringLiteral("Bordures du paragraphe : boîte de dialogue non disponible"));
}

void relais_Tableau_Afficher()
{
    // The dialog's presets: two rows and two columns.
    if (g_TX_Actif)
        g_TX_Actif->TableInsert(2, 2);
}

void relais_ListeVar_Choisir(const QString& p_RowGroup)
{
    // Without the chooser the code of the variable is typed in.
    const QString cle = msgbox::input(QStringLiteral("Code de la variable à insérer :"),
                                      QStringLiteral("Insérer un champ"));
    // The key is cleared before any check, so an empty entry, a missing catalogue or a refused
    // variable all leave an empty key.
    g_Retour_Cle.clear();
    if (cle.isEmpty() || !g_Cat)
        return;
    const ClaVariable* v = g_Cat->Variables().Item(cle);
    if (!v || !v->IsVar()) {
        msgbox::show(QStringLiteral("Variable inconnue : ") + cle, msgbox::Exclamation);
        return;
    }
    // A row variable is refused only when the frame has a row group that differs; a frame without
    // a group accepts row variables of any group.
    if (v->IsRow() && !p_RowGroup.isEmpty() && v->RowGroup() != p_RowGroup) {
        msgbox::show(QStringLiteral("Cette variable appartient à un autre groupe multi-lignes que celui du cadre."),
                     msgbox::Exclamation);
        return;
    }
    // The variable's own key is returned, not the text as typed.
    g_Retour_Cle = v->Key();
}

void relais_FtImage_Afficher()
{
    fa_App_Tracer(QStringLiteral("Propriétés de l'image : boîte de dialogue non disponible"));
}
