// The document window's loaders of host editions. Until the edition engine
// fills them in, both read the model named by x_Amorce_FilePath into the
// window (sheets, frame controls and their contents) without the edition's
// own preparations: no catalogue, no matrices, no print job armed.

#include "editor/frmDoc.h"

#include "document/ClaDoc.h"
#include "services/ModComOutils1.h"
#include "services/ModJournal.h"

namespace {

bool lireModele(frmDoc& w)
{
    w.x_Doc = std::make_unique<ClaDoc>();
    w.x_Doc->setPageChangeHandler([&w](int16_t from, int16_t to) { w.x_doc_PageChange(from, to); });
    w.x_DocModel.reset();
    w.x_Cat.reset();
    w.x_Doc->FileName = fc_Extraire_chemin(w.x_Amorce_FilePath, 3);
    w.x_Doc->FilePath = w.x_Amorce_FilePath;
    w.x_Doc->setLocked(true);
    int32_t offset = w.x_Doc->Load();
    if (offset == 0)
        return false;
    w.setCaption(QStringLiteral("Prévisualisation ") + w.x_Doc->FileName);
    if (!w.fm_Charger_pages_et_cadres(offset))
        return false;
    w.x_Doc->FirstPage();
    w.x_Doc->NeedUpdate(false);
    w.x_Doc->setLocked(false);
    fa_App_Tracer(QStringLiteral("Modèle chargé pour une édition (mode ") + QString::number(w.x_Amorce_Edition)
                  + QStringLiteral(") : ") + w.x_Amorce_FilePath);
    return true;
}

} // namespace

bool frmDoc::fa_Doc_Lire_document_previsu()
{
    return lireModele(*this);
}

bool frmDoc::fa_Doc_Lire_document_apercu()
{
    return lireModele(*this);
}
