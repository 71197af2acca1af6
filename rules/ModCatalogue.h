#pragma once
// Catalogue files of documents: where they lie, choosing one, associating a
// document with one, checking the association when a model opens, and
// bringing a document window's document in phase with its catalogue.
//
// Catalogue names are relative to the catalogue folder, without extension,
// with "\" between folders ("Ventes\Clients").

#include <QString>
#include <memory>

class ClaCadre;
class ClaCat;
class ClaDoc;
class frmDoc;

// g_Racine_Catalogues + "/" + name + ".cbn" (the name's "\" as "/").
QString fa_Cat_Chemin_catalogue(const QString& p_Nom);
// base + "/" + the name's folder part when something of that name exists
// there, else base.
QString fa_Cat_Dossier_catalogue(const QString& p_Base, const QString& p_Nom);
// Replaces cat by a new catalogue loaded from the named file and binds the
// document to it (Catalogue, VersionCat), even when the load failed.
void fa_Cat_Associer_catalogue(ClaDoc& doc, std::unique_ptr<ClaCat>& cat, const QString& p_Nom);
// Lets the user choose a catalogue and associates it; nothing chosen leaves
// doc and cat unchanged.
void fa_Cat_Choisir_catalogue(ClaDoc& doc, std::unique_ptr<ClaCat>& cat);
// Cancels the association, refused (critical box, False) while a frame
// holds a field, is a row frame, or carries conditions.
bool fa_Cat_Annuler_association(ClaDoc& doc, std::unique_ptr<ClaCat>& cat);
// Whether the field in the program clipboard may go into the frame.
bool fa_Cat_Champ_compatible_cadre(const ClaCat& cat, const ClaCadre& cadre);
// Run while a model opens for design: cat becomes the model's catalogue (an
// empty one without catalogue name). False when the model ends up without
// the catalogue it needs (the caller gives up opening it).
bool fa_Cat_Ouvrir_catalogue(ClaDoc& doc, std::unique_ptr<ClaCat>& cat);
// Brings the window's document in phase with its catalogue; fills x_Rejets.
void fa_Cat_Mettre_en_phase(frmDoc& window);
// Browsing the catalogues (Tools > "Liste des catalogues").
void fa_Cat_Consulter_catalogues();
