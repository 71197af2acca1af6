/*
 * Finds, opens, attaches and detaches a document's catalogue, and brings the document in phase
 * with it. Catalogue paths are built under g_Racine_Catalogues from names that may use either
 * separator. The chooser returns its pick in g_Retour_Cle. fa_Cat_Mettre_en_phase runs the Phase
 * class on a window that holds a document: it checks the copies' conditions, then the active
 * frames' fields, computed-field parameters and conditions, then the first rows of multi-line
 * groups. Whatever the catalogue no longer supports is removed or adjusted, and each change is
 * appended to the window's x_Rejets.
 */
#include "rules/ModCatalogue.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "platform/richtext/TXTextControl.h"
#include "editor/frmDoc.h"
#include "editor/ModPressePapiers.h"
#include "platform/ModalDialog.h"
#include "conditions/frmListeVar.h"
#include "platform/MsgBox.h"
#include "rules/ClaCat.h"
#include "services/ModComOutils1.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/frmListeCat.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Takes the name by value, so the caller's string keeps its backslashes.
QString enChemin(QString nom)
{
    return nom.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The folder part of a catalogue name ("Ventes\\Clients" -> "Ventes"): the
// text before its last "\\"; "" when there is none, and when that "\\" stands
// first or second, so a one-character folder part counts as none. Either
// separator is accepted; the result uses "/".
QString dossierDuNom(const QString& nom)
{
    const QString n = enChemin(nom);
    // "Ventes\\Clients" becomes "Ventes/Clients"; the last "/" is at 6, so p is 7 and the result
    // is "Ventes". With "A/B", p is 2, giving "". With no separator, p is 0, also giving "".
    const int p = int(n.lastIndexOf(QLatin1Char('/'))) + 1;
    return p <= 2 ? QString() : n.left(p - 1);
}

} // namespace

// "Ventes\\Clients" gives the catalogue root + "/Ventes/Clients.cbn"; the name is not checked, and
// an empty one gives root + "/.cbn".
QString fa_Cat_Chemin_catalogue(const QString& p_Nom)
{
    return g_Racine_Catalogues + QStringLiteral("/") + enChemin(p_Nom) + QStringLiteral(".cbn");
}

// Falls back to p_Base both when the name has no folder part and when base/folder does not exist
// on disk.
QString fa_Cat_Dossier_catalogue(const QString& p_Base, const QString& p_Nom)
{
    const QString dossier = dossierDuNom(p_Nom);
    if (dossier.isEmpty())
        return p_Base;
    const QString candidat = p_Base + QStringLiteral("/") + dossier;
    return QFileInfo::exists(candidat) ? candidat : p_Base;
}

// Always replaces cat with a new object, whatever it held, then records the name and the loaded
// catalogue's version in the document.
void fa_Cat_Associer_catalogue(ClaDoc& doc, std::unique_ptr<ClaCat>& cat, const QString& p_Nom)
{
    cat = std::make_unique<ClaCat>();
    cat->FileName = fc_Extraire_chemin(enChemin(p_Nom), 3);
    cat->FilePath = fa_Cat_Chemin_catalogue(p_Nom);
    cat->Load();
    doc.setCatalogue(p_Nom);
    doc.setVersionCat(cat->VersionCat());
}

void fa_Cat_Choisir_catalogue(ClaDoc& doc, std::unique_ptr<ClaCat>& cat)
{
    // The catalogue chooser: a catalogue of the catalogue folder or its sub-folders.
    frmListeCat::Afficher(false, false);
    // An empty g_Retour_Cle means nothing was picked: the document and cat are left as they were.
    if (!g_Retour_Cle.isEmpty())
        fa_Cat_Associer_catalogue(doc, cat, g_Retour_Cle);
}

// cat is always replaced by a new object; a document naming no catalogue counts as opened.
bool fa_Cat_Ouvrir_catalogue(ClaDoc& doc, std::unique_ptr<ClaCat>& cat)
{
    cat = std::make_unique<ClaCat>();
    if (doc.Catalogue().isEmpty())
        return true;
    cat->FileName = doc.Catalogue();
    cat->FilePath = fa_Cat_Chemin_catalogue(doc.Catalogue());
    bool garder = true;
    const QString dossierCat = dossierDuNom(doc.Catalogue()).toLower();
    // The folder check runs only when the name has a folder part and the catalogue file exists;
    // both sides are lower-cased before comparing.
    if (!dossierCat.isEmpty() && QFileInfo::exists(cat->FilePath)) {
        const QString dossierDoc = fc_Extraire_chemin(fc_Extraire_chemin(doc.FilePath, 6), 3).toLower();
        if (dossierCat != dossierDoc) {
            const QString nl = QStringLiteral("\r\n");
            const QString six = QStringLiteral("      ");
            const int r = msgbox::show(
                QStringLiteral("Le catalogue et le document se situent dans des dossiers éloignés.") + nl + nl
                    + QStringLiteral("Cliquez sur   [ OUI ]   pour garder le catalogue :") + nl + six + cat->FilePath + nl
                    + QStringLiteral("associé au document :") + nl + six + doc.FilePath + nl + nl
                    + QStringLiteral("Cliquez sur   [ NON ]   pour choisir un autre catalogue dans :") + nl + six
                    + g_Racine_Catalogues,
                msgbox::YesNo | msgbox::Question, QStringLiteral("Ouverture Catalogue"));
            garder = r == msgbox::Yes;
        }
    }
    // Only a kept catalogue whose Load gives nonzero ends here. Answering No, or a zero from Load,
    // clears the association and opens the chooser; the result then tells whether one was picked.
    if (garder && cat->Load() != 0)
        return true;
    doc.setCatalogue(QString());
    doc.setVersionCat(0);
    fa_Cat_Choisir_catalogue(doc, cat);
    return !doc.Catalogue().isEmpty();
}

// ---------------------------------------------------------------------------
// Bringing a document in phase with its catalogue. Every change is reported
// by one or two lines of the window's rejects text; a true result of the
// fm_ routines means "out of phase".
namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kRaisonAbsente = QStringLiteral("La variable n'existe pas dans le catalogue.");
const QString kRaisonGroupe =
    QStringLiteral("Le groupe multi-lignes associé au cadre n'est pas en phase avec le catalogue.");

class Phase
{
public:
    // Needs x_Doc and x_Cat to be non-null; fa_Cat_Mettre_en_phase makes sure of both before
    // building this.
    explicit Phase(frmDoc& w) : m_w(w), m_doc(*w.x_Doc), m_cat(*w.x_Cat) {}

    void run()
    {
        // Copies of every sheet.
        for (ClaPage* page : m_doc.Pages().NewEnum())
            for (ClaExemp* ex : page->Exemps().NewEnum())
                fm_Phase_exemplaire(*ex);
        // Active frames.
        int n = m_doc.Cadres().Count();
        // Frames are addressed by index, 1 to Count, because fm_Phase_cadre and supprimerChamp
        // pass that index to the window.
        for (int i = 1; i <= n; ++i)
            if (m_doc.Cadres().Item(i)->IsActive())
                fm_Phase_cadre(i);
        // First rows of the multi-line groups.
        n = m_doc.Cadres().Count();
        // RowNum 1 marks the first row of a multi-line group; the count is read again after the
        // frame pass.
        for (int i = 1; i <= n; ++i)
            if (m_doc.Cadres().Item(i)->RowNum() == 1)
                fm_Phase_cadre_lignes(i);
    }

private:
    void ajouter(const QString& ligne) { m_w.x_Rejets += ligne + kCRLF; }

    static QString noteGroupe(const ClaCadre& c)
    {
        // Frames outside any group (RowNum 0 or less) get no group note.
        return c.RowNum() > 0 ? QStringLiteral(" / Groupe cadre : ") + c.RowGroup() + QStringLiteral(".") : QString();
    }

    // The title of the frame's own sheet.
    QString titreFeuille(const ClaCadre& c) const
    {
        // A page index outside 1..Count gives an empty sheet title rather than an error.
        const int idx = c.PageIdx();
        if (idx < 1 || idx > m_doc.Pages().Count())
            return QString();
        return m_doc.Pages().Item(idx)->Title();
    }

    // Walks the owner's conditions from the last; at the first out of phase
    // all of them go, with the two report lines.
    void phaseConditions(ColConds& conds, const QString& entete)
    {
        // Checking a condition may rewrite its row flags, so the conditions checked before the
        // first out-of-phase one are already adjusted when all of them are removed.
        for (int i = conds.Count(); i >= 1; --i) {
            ClaCond* c = conds.Item(i);
            if (!fm_Condition_hors_phase(*c))
                continue;
            ajouter(entete + QStringLiteral(" La condition ") + c->Title()
                    + QStringLiteral(" n'est pas en phase avec le catalogue."));
            // The count is taken before RemoveAll, so it reports how many were removed.
            ajouter(QString::number(conds.Count()) + QStringLiteral(" condition(s) supprimée(s)."));
            conds.RemoveAll();
            return;
        }
    }

    void fm_Phase_exemplaire(ClaExemp& ex)
    {
        // A copy without a parent page is reported with an empty title.
        const QString titre = ex.PageParent() ? ex.PageParent()->Title() : QString();
        phaseConditions(ex.Conds(), QStringLiteral("Conditions de la feuille [") + titre + QStringLiteral("]."));
    }

    void fm_Phase_cadre(int i)
    {
        ClaCadre* cadre = m_doc.Cadres().Item(i);
        // Fields, from the last; the positions are those of the start.
        const QList<ClaChamp*> champs = cadre->Champs.NewEnum();
        // The list is a snapshot taken before any removal, and it is walked from the end. Each
        // ClaChamp pointer stays the one that was listed, even when earlier removals shrink the
        // collection.
        for (int k = int(champs.size()) - 1; k >= 0; --k) {
            ClaChamp* champ = champs[k];
            QString raison;
            // Only a field that stays has its conditions checked.
            if (fm_Champ_hors_phase(*cadre, *champ, raison)) {
                ajouter(QStringLiteral("Champ supprimé : [") + titreFeuille(*cadre) + QStringLiteral("][") + cadre->Key()
                        + QStringLiteral("] Champ [") + champ->Label() + QStringLiteral("] Variable : ")
                        + champ->Variable() + QStringLiteral(".") + noteGroupe(*cadre) + QStringLiteral(" ") + raison);
                supprimerChamp(i, *cadre, *champ);
            } else {
                phaseConditions(champ->Conds,
                                QStringLiteral("Conditions du Champ [") + champ->Label() + QStringLiteral("]."));
            }
        }
        // Parameter fields of the computed fields.
        for (const auto& expr : cadre->Exprs) {
            const QList<ClaChamp*> params = expr->Champs().NewEnum();
            for (int k = int(params.size()) - 1; k >= 0; --k) {
                ClaChamp* param = params[k];
                QString raison;
                if (!fm_Champ_hors_phase(*cadre, *param, raison))
                    continue;
                // The field that carries the computed field shares its expression's key; when it
                // is absent, the label is left empty.
                const ClaChamp* porteur = cadre->Champs.Item(expr->Key());
                ajouter(QStringLiteral("Champ supprimé : [") + titreFeuille(*cadre) + QStringLiteral("] [") + cadre->Key()
                        + QStringLiteral("] Champ [") + (porteur ? porteur->Label() : QString())
                        + QStringLiteral("] Variable paramètre image ") + param->Key() + QStringLiteral(": ")
                        + param->Variable() + QStringLiteral(".") + noteGroupe(*cadre) + QStringLiteral(" ") + raison);
                expr->Champs().Remove(param->Key());
            }
        }
        // The frame's conditions come after its fields because fm_Phase_groupe_champ may change
        // the frame's RowGroup, which fm_Condition_hors_phase compares against.
        phaseConditions(cadre->Conds, QStringLiteral("Conditions du cadre [") + cadre->Key() + QStringLiteral("]."));
    }

    // The field goes through the window's removal, from its control; a frame
    // without control loses the field object only.
    void supprimerChamp(int i, ClaCadre& cadre, ClaChamp& champ)
    {
        // May be null; the field is then removed from the object model only.
        TXTextControl* tx = m_w.cadre(i);
        int16_t n = 0;
        try {
            // A failing TxFieldIndex counts as 0, which skips both the window's removal and the
            // expression lookup.
            n = champ.TxFieldIndex();
        } catch (const std::exception&) {
            n = 0;
        }
        // A field whose label the control lacks (a frame block that could
        // not be read) loses its object only.
        // The window's removal frees the field object: keep its key.
        const QString cle = champ.Key();
        // The field must still be numbered in the control; otherwise setFieldCurrent would aim at
        // a field that is not there.
        if (tx && n > 0 && tx->fieldNumbers().contains(n)) {
            tx->setFieldCurrent(n);
            m_w.fa_Doc_Supprimer_champ(tx);
            tx->setFieldCurrent(0);
            // If the window's removal left the field in Champs, the direct removal below still
            // runs.
            if (!cadre.Champs.Item(cle))
                return;
        }
        // Without the window's removal the field leaves as it does there:
        // the clipboard keeps its own copy when it held this field, and the
        // computed field's expression goes too.
        fa_PP_Liberer_champ(&champ);
        // The expression is found by "TxIdx n"; looking it up twice keeps a missing one from being
        // dereferenced.
        if (champ.WithExpr() && n > 0 && cadre.Exprs.GetItemByFieldIndex(n))
            cadre.Exprs.Remove(cadre.Exprs.GetItemByFieldIndex(n)->Key());
        cadre.Champs.Remove(cle);
    }

    bool fm_Champ_hors_phase(ClaCadre& cadre, ClaChamp& champ, QString& raison)
    {
        const ClaVariable* v = m_cat.Variables().Item(champ.Variable());
        if (!v) {
            raison = kRaisonAbsente;
            return true;
        }
        // Example: the variable's group is "Lignes" and the frame has no group. The groups differ,
        // so fm_Phase_groupe_champ decides; with equal groups, fm_Phase_ligne_champ only sets the
        // row flag.
        const bool hors = v->RowGroup() != cadre.RowGroup() ? fm_Phase_groupe_champ(champ, *v)
                                                              : fm_Phase_ligne_champ(champ, *v);
        if (hors)
            raison = kRaisonGroupe;
        return hors;
    }

    // A non-row variable is always in phase: the field just loses its row flag. A row variable can
    // pull a plain frame into its group as a one-row group. For a frame already in a group, it can
    // rename the group in every frame that has it, but only through a row field. Anything else is
    // out of phase.
    bool fm_Phase_groupe_champ(ClaChamp& champ, const ClaVariable& v)
    {
        ClaCadre* cadre = champ.CadreParent();
        if (!v.IsRow()) {
            if (champ.IsRow())
                champ.setIsRow(false);
            return false;
        }
        // A field without a parent frame cannot take the group, so it is out of phase.
        if (!cadre)
            return true;
        if (cadre->RowNum() <= 0) {
            if (!fm_Cadre_accepte_groupe(*cadre, v.RowGroup()))
                return true;
            ajouter(QStringLiteral("[") + cadre->Key() + QStringLiteral("] est maintenant associé au groupe multi-lignes : ")
                    + v.RowGroup() + QStringLiteral("."));
            cadre->setRowGroup(v.RowGroup());
            cadre->setRowCount(1);
            cadre->setRowNum(1);
            champ.setIsRow(true);
            return false;
        }
        if (champ.IsRow() && fm_Cadre_accepte_groupe(*cadre, v.RowGroup())) {
            const QString ancien = cadre->RowGroup();
            ajouter(QStringLiteral("[") + cadre->Key() + QStringLiteral("] (Groupe ") + ancien + QStringLiteral(")")
                    + QStringLiteral(" est maintenant associé au groupe multi-lignes : ") + v.RowGroup()
                    + QStringLiteral("."));
            // Renames the old group in every frame that carries it, not only this one, so its row
            // copies stay together.
            m_doc.Cadres().UpdateRowGroup(ancien, v.RowGroup());
            return false;
        }
        return true;
    }

    static bool fm_Phase_ligne_champ(ClaChamp& champ, const ClaVariable& v)
    {
        if (v.IsRow() && !champ.IsRow())
            champ.setIsRow(true);
        return false;
    }

    // Refused when any field of the frame is on a row variable of another group, or when any frame
    // already carries the group. The frame itself passes, since its own group differs from the one
    // asked for.
    bool fm_Cadre_accepte_groupe(const ClaCadre& cadre, const QString& groupe) const
    {
        for (const auto& champ : cadre.Champs) {
            const ClaVariable* v = m_cat.Variables().Item(champ->Variable());
            if (v && v->IsRow() && v->RowGroup() != groupe)
                return false;
        }
        for (const auto& c : m_doc.Cadres())
            if (c->RowGroup() == groupe)
                return false;
        return true;
    }

    bool fm_Condition_hors_phase(ClaCond& cond) const
    {
        const QString groupe = cond.CadreParent() ? cond.CadreParent()->RowGroup() : QString();
        bool ligne = cond.IsRow1();
        bool hors = fm_Phase_variable_condition(m_cat.Variables().Item(cond.Exp1()), ligne, groupe);
        cond.setIsRow1(ligne);
        // The second operand is checked only when TypeExp2 is 1 and the first operand is in phase.
        // The row flags are written back even when the condition is found out of phase.
        if (!hors && cond.TypeExp2() == 1) {
            ligne = cond.IsRow2();
            hors = fm_Phase_variable_condition(m_cat.Variables().Item(cond.Exp2()), ligne, groupe);
            cond.setIsRow2(ligne);
        }
        return hors;
    }

    // A missing variable is out of phase. In another group, a row variable is out of phase, while
    // a plain one clears the flag. In the same group, a row variable sets the flag, and a plain
    // one leaves it as it was.
    static bool fm_Phase_variable_condition(const ClaVariable* v, bool& ligne, const QString& groupe)
    {
        if (!v)
            return true;
        if (v->RowGroup() != groupe) {
            if (v->IsRow())
                return true;
            ligne = false;
            return false;
        }
        if (v->IsRow())
            ligne = true;
        return false;
    }

    // The first row of a group the catalogue no longer has as a multi-line
    // group loses its row copies and becomes a plain frame.
    void fm_Phase_cadre_lignes(int i)
    {
        ClaCadre* cadre = m_doc.Cadres().Item(i);
        const QString groupe = cadre->RowGroup();
        const ClaVariable* g = m_cat.Variables().Item(groupe);
        // A group head's RowGroup is its own key, so a catalogue that still has the group finds a
        // non-variable group entry under that key.
        if (g && !g->IsVar() && g->IsGroup())
            return;
        ajouter(QStringLiteral("[") + cadre->Key() + QStringLiteral("] Groupe : ") + groupe + QStringLiteral(".")
                + QStringLiteral(" ") + QStringLiteral("Le cadre n'est pas un groupe multi-lignes dans le catalogue.")
                + QStringLiteral(" Les cadres-lignes sont supprimés."));
        // The row copies go first; InitRowGroup then resets the first row itself into a plain
        // frame.
        m_w.fa_Doc_Supprimer_cadres_lignes(groupe);
        cadre->InitRowGroup();
    }

    frmDoc& m_w;
    ClaDoc& m_doc;
    ClaCat& m_cat;
};

} // namespace

void fa_Cat_Mettre_en_phase(frmDoc& window)
{
    // Cleared before the check, so a window without a document reports nothing.
    window.x_Rejets.clear();
    if (!window.x_Doc)
        return;
    // With no catalogue object, an empty one is made, so phasing can still run.
    if (!window.x_Cat)
        window.x_Cat = std::make_unique<ClaCat>();
    Phase(window).run();
}

// Only active frames count. A group or a field stops the scan at once, while conditions alone let
// it go on. A later group or field therefore outranks conditions in the message. When nothing is
// found, cat is replaced and the association is cleared.
bool fa_Cat_Annuler_association(ClaDoc& doc, std::unique_ptr<ClaCat>& cat)
{
    enum { Aucune, Conditions, Champ, Groupe } raison = Aucune;
    for (const auto& c : doc.Cadres()) {
        if (!c->IsActive())
            continue;
        if (c->RowNum() > 0) {
            raison = Groupe;
            break;
        }
        if (c->Champs.Count() > 0) {
            raison = Champ;
            break;
        }
        if (c->Conds.Count() > 0)
            raison = Conditions;
    }
    if (raison != Aucune) {
        const QString texte = raison == Champ ? QStringLiteral("Le modèle de document contient au moins 1 champ.")
            : raison == Groupe
            ? QStringLiteral("Le modèle de document contient au moins 1 cadre associé à un groupe de variables multi-lignes.")
            : QStringLiteral("Le modèle de document contient au moins 1 cadre avec mise en forme conditionnée.");
        msgbox::show(QStringLiteral("L'association au catalogue ") + doc.Catalogue() + QStringLiteral(" ne peut être annulée.")
                         + kCRLF + texte,
                     msgbox::OKOnly | msgbox::Critical, QStringLiteral("Annulation de l'association à un catalogue"));
        return false;
    }
    cat = std::make_unique<ClaCat>();
    doc.setCatalogue(QString());
    doc.setVersionCat(0);
    return true;
}

bool fa_Cat_Champ_compatible_cadre(const ClaCat& cat, const ClaCadre& cadre)
{
    // Without a copied field nothing is compatible; the copied field's variable must also exist in
    // the catalogue.
    if (!g_Champ_copie)
        return false;
    const ClaVariable* v = cat.Variables().Item(g_Champ_copie->Variable());
    if (!v)
        return false;
    // Compatible when the variable belongs to the frame's group, or when it is not a row variable,
    // whatever its group.
    return v->RowGroup() == cadre.RowGroup() || !v->IsRow();
}

void fa_Cat_Consulter_catalogues()
{
    std::unique_ptr<ClaCat> cat;
    std::unique_ptr<ClaDoc> doc;
    // Each catalogue picked gets its own new document and catalogue, reached by the variable list
    // through g_Doc and g_Cat. The loop ends when the chooser returns nothing or
    // modaldialog::answerable gives false.
    for (;;) {
        frmListeCat::Afficher(false, true);
        if (g_Retour_Cle.isEmpty())
            break;
        doc = std::make_unique<ClaDoc>();
        cat = std::make_unique<ClaCat>();
        g_Doc = doc.get();
        g_Cat = cat.get();
        fa_Cat_Associer_catalogue(*doc, cat, g_Retour_Cle);
        // fa_Cat_Associer_catalogue replaces the object held by cat, so g_Cat is pointed again at
        // the new one.
        g_Cat = cat.get();
        if (frmListeVar* f = frmListeVar::charger()) {
            f->x_Select = QStringLiteral("LV");
            f->x_RowGroup.clear();
            f->Afficher();
        }
        if (!modaldialog::answerable())
            break;
    }
    // The globals are cleared before the local document and catalogue are destroyed, so they never
    // point at freed objects.
    g_Cat = nullptr;
    g_Doc = nullptr;
}
