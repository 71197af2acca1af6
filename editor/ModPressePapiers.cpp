/*
 * Keeps the clipboard's held frame, field and expression usable after the document or frame that
 * owns them goes away. fa_PP_Liberer_document and fa_PP_Liberer_champ clone the held object into a
 * new holder document kept in a static vector. They then point the clipboard globals
 * (g_Cadre_copie, g_Champ_copie, g_Expr_champ_copie) at the clone and drop every holder that holds
 * neither object. They read the original through those globals, so they must run before the owner
 * is destroyed. The other two functions answer paste questions from file names and keys.
 */
#include "editor/ModPressePapiers.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "rules/ClaExpr.h"
#include "services/global.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Documents that hold what the clipboard kept of closed windows.
std::vector<std::unique_ptr<ClaDoc>>& gardiens()
{
    // A function-local static, so holders outlive every window; each unique_ptr owns its holder,
    // and erasing an entry destroys that holder document.
    static std::vector<std::unique_ptr<ClaDoc>> docs;
    return docs;
}

ClaDoc* nouveauGardien(const ClaDoc& source)
{
    // The holder starts empty but takes the source's file name, path and catalogue, so
    // fa_PP_Autre_document and catalogue lookups see pasted objects as coming from the source's
    // file.
    auto d = std::make_unique<ClaDoc>();
    d->FileName = source.FileName;
    d->FilePath = source.FilePath;
    d->setCatalogue(source.Catalogue());
    gardiens().push_back(std::move(d));
    return gardiens().back().get();
}

// Holders whose objects the clipboard no longer holds (something else was
// copied since) are dropped, so copying and closing windows all day keeps
// one or two holders, not one per window closed.
void oublierGardiensInutiles()
{
    // Scans the holder's frames (from 1) for the held frame itself or for the held field among a
    // frame's fields; matching is by pointer, and null frames are skipped.
    const auto tientLePressePapiers = [](const ClaDoc& d) {
        for (int i = 1; i <= d.Cadres().Count(); ++i) {
            const ClaCadre* f = d.Cadres().Item(i);
            if (!f)
                continue;
            if (f == g_Cadre_copie)
                return true;
            for (int j = 1; j <= f->Champs.Count(); ++j)
                if (f->Champs.Item(j) == g_Champ_copie)
                    return true;
        }
        return false;
    };
    auto& docs = gardiens();
    docs.erase(std::remove_if(docs.begin(), docs.end(),
                              [&](const std::unique_ptr<ClaDoc>& d) { return !tientLePressePapiers(*d); }),
               docs.end());
}

} // namespace

int fa_PP_Nombre_gardiens()
{
    return int(gardiens().size());
}

void fa_PP_Liberer_document(ClaDoc* doc)
{
    if (!doc)
        return;
    // The held frame is cloned under its own key into a new holder, and its geometry is copied
    // onto the clone; if Clone returns null, g_Cadre_copie becomes null and no frame is held any
    // more.
    if (g_Cadre_copie && g_Cadre_copie->DocParent() == doc) {
        ClaDoc* g = nouveauGardien(*doc);
        ClaCadre* copie = g->Cadres().Clone(g_Cadre_copie, 0, g_Cadre_copie->Key());
        if (copie) {
            copie->setGeometryValues(g_Cadre_copie->LeftValue(), g_Cadre_copie->TopValue(),
                                     g_Cadre_copie->WidthValue(), g_Cadre_copie->HeightValue());
        }
        g_Cadre_copie = copie;
    }
    // The held field takes the same path as a field leaving its frame, so its expression goes with
    // it.
    if (g_Champ_copie && g_Champ_copie->DocParent() == doc)
        fa_PP_Liberer_champ(g_Champ_copie);
    // Pruning runs after the new holder is filled, so the new holder is kept and older holders
    // whose objects were replaced are dropped.
    oublierGardiensInutiles();
}

void fa_PP_Liberer_champ(const ClaChamp* champ)
{
    // Only the held field is handed over; any other field leaving its frame is ignored here.
    if (!champ || champ != g_Champ_copie)
        return;
    // A field with no parent document still gets a holder, built from a default ClaDoc.
    ClaDoc* g = g_Champ_copie->DocParent() ? nouveauGardien(*g_Champ_copie->DocParent()) : nouveauGardien(ClaDoc());
    const ClaCadre* parent = g_Champ_copie->CadreParent();
    // The new frame takes the parent frame's key (empty without a parent) and receives the field
    // clone under the field's key; the held expression is cloned under the clone's key. A failed
    // Add or Clone leaves both globals null.
    ClaCadre* f = g->Cadres().Add(0, parent ? parent->Key() : QString());
    ClaChamp* copie = f ? f->Champs.Clone(g_Champ_copie->Key(), g_Champ_copie) : nullptr;
    ClaExpr* expr = nullptr;
    if (copie && g_Expr_champ_copie)
        expr = f->Exprs.Clone(copie->Key(), g_Expr_champ_copie);
    g_Champ_copie = copie;
    g_Expr_champ_copie = expr;
    oublierGardiensInutiles();
}

bool fa_PP_Autre_document(const ClaDoc* source, const ClaDoc* cible)
{
    if (!source || !cible)
        return false;
    // Only file names are compared: two windows on the same file count as the same document, and a
    // null side also gives false.
    return source->FileName != cible->FileName;
}

bool fa_PP_Conditions_a_coller(const ClaCadre* cadre, int fieldNumber)
{
    if (!g_Champ_copie || !cadre)
        return false;
    // The frame's field with this number is compared to the held field by frame key and field key.
    // Pasting onto the held field itself gives false, and so does a held field with no conditions.
    const ClaChamp* ici = cadre->Champs.GetItemByFieldIndex(int16_t(fieldNumber));
    const ClaCadre* autre = g_Champ_copie->CadreParent();
    const bool meme = ici && autre && autre->Key() == cadre->Key() && g_Champ_copie->Key() == ici->Key();
    return !meme && g_Champ_copie->Conds.Count() > 0;
}
