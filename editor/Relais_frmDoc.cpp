// Member of the document window that the edition side of the window also
// builds; kept here, in its least form, until that side provides it.

#include "editor/frmDoc.h"

#include "document/ClaCadre.h"
#include "document/ColCadres.h"
#include "platform/richtext/TXTextControl.h"

void frmDoc::fm_Creer_cadres_lignes(int16_t p_idx, int16_t p_from)
{
    if (!x_Doc)
        return;
    ClaCadre* m = x_Doc->Cadres().Item(p_idx);
    TXTextControl* tm = cadre(p_idx);
    if (!m || !tm)
        return;
    for (int v = (p_from == 0 ? 2 : p_from + 1); v <= m->RowCount(); ++v) {
        ClaCadre* f = x_Doc->Cadres().Add(m->PageIdx(), QString());
        if (!f)
            return;
        f->setRowGroup(m->RowGroup());
        f->setRowCount(m->RowCount());
        f->setRowNum(int16_t(v));
        f->setTop(int16_t(x_Doc->Edition() <= 0 ? zoomB(tm->Top() + (v - 1) * tm->Height()) : 0));
        f->setLeft(int16_t(zoomB(tm->Left())));
        f->setHeight(int16_t(zoomB(tm->Height())));
        f->setWidth(int16_t(zoomB(tm->Width())));
        fm_Poser_cadre(int16_t(x_Doc->Cadres().Count()));
    }
    x_Doc->Cadres().UpdateRows(m);
}
