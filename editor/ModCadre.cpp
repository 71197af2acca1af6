#include "editor/ModCadre.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaExpr.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <QFileInfo>

void fa_Cad_Appliquer_couleurs_champ(TXTextControl& tx, int32_t fond, int32_t texte)
{
    const int start = tx.FieldStart();
    const int end = tx.FieldEnd();
    if (start <= 0 || end < start)
        return;
    tx.setSelStart(start - 1);
    tx.setSelLength(end - start + 1);
    tx.setTextBkColor(fond);
    tx.setForeColor(texte);
    tx.setSelLength(0);
}

void fa_Cad_Basculer_couleur_champs_cadre(TXTextControl& tx, ClaCadre& cadre, bool p_Colorer)
{
    int n = 0;
    try {
        const bool editing = tx.ProgramEditing();
        tx.setProgramEditing(true);
        tx.setFieldCurrent(0);
        tx.setSelStart(0);
        tx.setSelLength(0);
        const int fondCaret = tx.TextBkColor();
        const int texteCaret = tx.ForeColor();
        for (n = 1; n <= cadre.Champs.Count(); ++n) {
            ClaChamp* champ = cadre.Champs.Item(n);
            tx.setFieldCurrent(champ->TxFieldIndex());
            if (tx.FieldCurrent() != champ->TxFieldIndex())
                continue;
            if (p_Colorer)
                fa_Cad_Appliquer_couleurs_champ(tx, g_Couleur_fond_champ, g_Couleur_texte_champ);
            else
                fa_Cad_Appliquer_couleurs_champ(tx, champ->TextBkColorValue(), champ->ForeColorValue());
        }
        tx.setFieldCurrent(0);
        tx.setSelStart(0);
        tx.setSelLength(0);
        if (fondCaret >= 0)
            tx.setTextBkColor(fondCaret);
        if (texteCaret >= 0)
            tx.setForeColor(texteCaret);
        tx.setProgramEditing(editing);
        tx.update();
    } catch (const std::exception&) {
        msgbox::show(QStringLiteral("Erreur colorisation cadre ") + cadre.Key() + QStringLiteral(" champ ")
                         + QStringLiteral(" ") + QString::number(n),
                     msgbox::OKOnly, QStringLiteral("Fonction : fa_Cad_Basculer_couleur_champs_cadre"));
    }
}

void fa_Cad_Synchroniser_champs_cadre(TXTextControl& tx, ClaCadre& cadre)
{
    cadre.Champs.InitDrain();
    cadre.Exprs.InitDrain();
    int number = tx.FieldNext(0);
    while (number != 0) {
        if (ClaChamp* champ = cadre.Champs.GetItemByFieldIndex(int16_t(number))) {
            champ->setExist(true);
            if (champ->WithExpr()) {
                if (ClaExpr* expr = cadre.Exprs.GetItemByFieldIndex(int16_t(number)))
                    expr->setExist(true);
            }
        }
        number = tx.FieldNext(number);
    }
    cadre.Champs.Drain();
    cadre.Exprs.Drain();
}

void fa_Cad_Relocaliser_images(TXTextControl& tx, ClaCadre*, const QString& p_path)
{
    int id = 0;
    for (;;) {
        try {
            id = tx.ObjectNext(id);
        } catch (const std::exception&) {
            return;
        }
        if (id == 0)
            return;
        try {
            tx.setObjectCurrent(id);
            const QString file = tx.ObjectFileName();
            if (QFileInfo::exists(file))
                continue;
            const QString candidate = fc_Extraire_chemin(p_path, 1) + fc_Extraire_chemin(file, 2);
            if (QFileInfo::exists(candidate)) {
                tx.setObjectFileName(candidate);
                tx.update();
            }
        } catch (const std::exception&) {
        }
    }
}
