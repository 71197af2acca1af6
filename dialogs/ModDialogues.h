#pragma once
// The openers of the property dialogs, as the document window calls them
// from its menus, pop-up menus and control events: each sets the hand-over
// globals its dialog reads, shows it modally, adopts a catalogue the dialog
// associated, and resets the globals.

#include <QString>
#include <memory>

class ClaCadre;
class ClaCat;
class ClaChamp;
class ClaDoc;
class ClaPage;
class TXTextControl;

// Frame properties of a frame that is not a row copy.
void fa_Dlg_Proprietes_cadre(ClaDoc* doc, std::unique_ptr<ClaCat>& cat, ClaCadre* cadre, TXTextControl* tx,
                             ClaPage* page);
// Field insertion of a row variable into a frame without group: true when
// the frame's group is that group once the dialog has closed.
bool fa_Dlg_Associer_groupe_cadre(ClaDoc* doc, std::unique_ptr<ClaCat>& cat, ClaCadre* cadre,
                                  TXTextControl* tx, ClaPage* page, const QString& groupe);
// Field properties; true when confirmed.
bool fa_Dlg_Proprietes_champ(ClaDoc* doc, ClaCat* cat, ClaChamp* champ, TXTextControl* tx);
// Properties of the current image of the control.
void fa_Dlg_Proprietes_image(ClaDoc* doc, TXTextControl* tx);
// Sheet properties (tx: the window's template text control).
void fa_Dlg_Proprietes_feuille(ClaDoc* doc, ClaCat* cat, ClaPage* page, TXTextControl* tx);
// Document properties, every tab ("") or the multi-line tab ("ML"). A
// presentation changed from static to dynamic brings every group's matrix
// frame back to one row.
void fa_Dlg_Proprietes_document(ClaDoc* doc, std::unique_ptr<ClaCat>& cat, const QString& onglet = QString());
// "Liste des feuilles".
void fa_Dlg_Liste_feuilles(ClaDoc* doc, ClaCat* cat, TXTextControl* tx);
// "Bordures du paragraphe" and "Insérer un tableau" on the active frame's control.
void fa_Dlg_Bordures_paragraphe(ClaDoc* doc, TXTextControl* tx);
void fa_Dlg_Inserer_tableau(ClaDoc* doc, TXTextControl* tx);
