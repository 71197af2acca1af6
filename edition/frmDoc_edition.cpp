// The document window's edition side: loading a model for a host edition
// (on screen, or printed), the series that headers, pages and rows open, the
// values the host gives, the fill of a finished series and the copy fill the
// print driver asks for.
//
// On screen (mode 1) the model is read into x_DocModel, each model frame's
// prepared content is kept in x_Matrices, and every series appends copies of
// the model's sheets to x_Doc. Printed (modes 2 and up) the model is read
// into x_Doc itself; its sheets and frame controls are filled, printed and
// cleared for every series.

#include "editor/frmDoc.h"
#include "platform/Sablier.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "document/DocFile.h"
#include "document/ModFichierDoc.h"
#include "edition/EditionPrintHooks.h"
#include "edition/ModCodeBarre.h"
#include "edition/ModRemplissage.h"
#include "editor/ModCadre.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "platform/Yield.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaExpr.h"
#include "rules/ClaScript.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <exception>
#include <utility>

namespace {

void ceder()
{
    yield::processEvents();
}

// The model frames' blocks of an on-screen edition pass through the hidden
// copy control: placed at the frame's geometry, loaded, its fields prepared
// and coloured, then kept as the frame's matrix.
class MatriceStore final : public docfile::ContentStore
{
public:
    MatriceStore(frmDoc& w, int index) : m_w(w), m_index(index) {}
    qint64 saveContent(const QString&, qint64) override
    {
        throw apperr::error(5);
    }
    qint64 loadContent(const QString& path, qint64 offset) override
    {
        ClaCadre* F = m_w.x_DocModel->Cadres().Item(m_index);
        TXTextControl* tx = m_w.TX_Copy;
        tx->setZoomFactor(m_w.x_Zoom);
        tx->Move(m_w.zoomA(F->Left()), m_w.zoomA(F->Top()), m_w.zoomA(F->Width()), m_w.zoomA(F->Height()));
        tx->setLoadRetry(m_retry);
        m_kept = false;
        const qint64 next = tx->Load(path, offset);
        tx->setLoadRetry(false);
        m_kept = tx->LoadedDespiteChecksum();
        // A failure past the block's reading is the loading's own error,
        // not a damaged block: it is kept for the loader to raise.
        try {
            fa_Imp_Hooks().fa_Imp_Preparer_champs_cadre(*tx, *F);
            fa_Cad_Basculer_couleur_champs_cadre(*tx, *F, m_w.mnu_ColorChamps->isChecked());
            m_w.x_Matrices[size_t(m_index)] = tx->SaveToMemory();
        } catch (...) {
            if (!erreur)
                erreur = std::current_exception();
        }
        return next;
    }
    void setRetry(bool on) override { m_retry = on; }
    bool keptDespiteChecksum() const override { return m_kept; }

    static inline std::exception_ptr erreur;

private:
    frmDoc& m_w;
    int m_index;
    bool m_retry = false;
    bool m_kept = false;
};

// Whether a parameter's value, put in place of its placeholder, stays one
// operand of the calculation. The evaluator drops blanks and lower-cases
// ASCII letters before it reads the text, and reads no other character as
// syntax: only its operators ("+", "-", "*", "/", "\\", "^", "mod" in any
// case, even with blanks inside), its brackets and a "%" that could make a
// placeholder would change the calculation. One sign may lead the value.
// Letters and other characters are left to the evaluator, which refuses
// them in a number.
bool estOperande(const QString& v)
{
    QString t;
    t.reserve(v.size());
    for (const QChar c : v) {
        if (c == QLatin1Char(' '))
            continue;
        t += c.unicode() < 0x80 ? c.toLower() : c;
    }
    if (t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        t.remove(0, 1);
    for (const QChar c : t)
        switch (c.unicode()) {
        case u'+': case u'-': case u'*': case u'/': case u'\\': case u'^': case u'(': case u')': case u'%':
            return false;
        default:
            break;
        }
    return !t.contains(QLatin1String("mod"));
}

// True when every parameter that the expression's text uses holds one
// operand; parameters it does not use are never read.
bool operandesUtilises(ClaExpr& expr)
{
    for (ClaChamp* p : expr.Champs().NewEnum())
        if (expr.ParamExpr().contains(p->Key()) && !estOperande(p->Value()))
            return false;
    return true;
}

// A row sent for a group of fixed rows that its sheet does not have: told
// once per row and sheet, and counted for the end of the edition; what fits
// still prints.
void ligneHorsGroupe(ClaDoc& doc, const QString& p_RowGroup, int16_t p_RowNum)
{
    if (!doc.CountRowOutOfGroup(p_RowGroup, p_RowNum))
        return;
    const int16_t matrice = doc.Cadres().GetLastRowIdx(p_RowGroup, 1);
    const int lignes = matrice > 0 ? doc.Cadres().Item(matrice)->RowCount() : 0;
    fa_App_Tracer(QStringLiteral("ANOMALIE ligne au-delà des lignes du groupe : groupe ") + p_RowGroup
                  + QStringLiteral(", ligne ") + QString::number(p_RowNum) + QStringLiteral(", entête ")
                  + doc.LastHeader() + QStringLiteral(" (le groupe a ") + QString::number(lignes)
                  + QStringLiteral(" ligne(s) par feuille)"));
}

// A row that no group of the model has: a negative row number of a group it
// has (rows count from 1, row 0 of SETFIELD standing for every row), or a
// group it lacks. Told once per row and sheet; a negative row of a group the
// model has, whose values go nowhere, is counted for the end of the edition.
// A NEWROW of a group the model lacks, whatever its row number, carries no
// value (a value sent for that row goes to a variable of another group's
// rows, which counts it itself when its row is negative, or of none, which
// takes it whatever the row): nothing of the edition is lost with it.
void ligneSansGroupe(ClaDoc& doc, const QString& p_RowGroup, int16_t p_RowNum, bool groupeConnu)
{
    if (!doc.CountRowOfNoGroup(p_RowGroup, p_RowNum, groupeConnu && p_RowNum < 0))
        return;
    fa_App_Tracer((groupeConnu ? QStringLiteral("ANOMALIE ligne négative : groupe ")
                               : QStringLiteral("ANOMALIE ligne d'un groupe inconnu : groupe "))
                  + p_RowGroup + QStringLiteral(", ligne ") + QString::number(p_RowNum) + QStringLiteral(", entête ")
                  + doc.LastHeader()
                  + (groupeConnu ? QStringLiteral(" (les lignes se comptent à partir de 1)")
                                 : QStringLiteral(" (le modèle n'a pas de groupe de ce nom)")));
}

} // namespace

// ---------------------------------------------------------------------------
// Loading a model for an edition
// ---------------------------------------------------------------------------

bool frmDoc::fa_Doc_Impression_hote() const
{
    return x_Amorce_Edition >= 2 && x_Doc && x_Doc->Locked();
}

bool frmDoc::fa_Doc_Lire_document_apercu()
{
    Sablier sablier;
    const QString path = x_Amorce_FilePath;
    try {
        x_Doc = std::make_unique<ClaDoc>();
        x_Doc->setPageChangeHandler([this](int16_t from, int16_t to) { x_doc_PageChange(from, to); });
        x_DocModel.reset();
        x_Cat.reset();
        x_Doc->FileName = fc_Extraire_chemin(path, 3);
        x_Doc->FilePath = path;
        x_Doc->setLocked(true);

        fa_App_Tracer(QStringLiteral("Début lecture document"));
        int32_t offset = x_Doc->Load();
        bool ok = offset != 0;
        if (ok) {
            x_Doc->setEdition(x_Amorce_Edition);
            x_Doc->InitEdition();
            setCaption(QStringLiteral("Impression ") + x_Doc->FileName);
            fa_App_Tracer(QStringLiteral("Début chargement pages et cadres"));
            // A frame block that could not be read (already shown) fails the
            // edition: its frame would print blank.
            int illisibles = 0;
            ok = fm_Charger_pages_et_cadres(offset, &illisibles) && illisibles == 0;
            if (ok)
                fa_App_Tracer(QStringLiteral("Fin   chargement pages et cadres"));
        }
        if (ok) {
            ColCadres& cadres = x_Doc->Cadres();
            x_Matrices.assign(size_t(cadres.Count()) + 1, QByteArray());
            fa_App_Tracer(QStringLiteral("Préparation matrices"));
            const int n = cadres.Count();
            for (int i = 1; i <= n; ++i) {
                ClaCadre* F = cadres.Item(i);
                if (F->RowNum() != 1)
                    continue;
                if (TXTextControl* tx = cadre(i))
                    x_Matrices[size_t(i)] = tx->SaveToMemory();
                if (x_Doc->RowBuild() == 1) {
                    const int16_t avant = F->RowCount();
                    F->SetBodyCount();
                    fm_Creer_cadres_lignes(int16_t(i), avant);
                }
            }
            cadres.InitEdition();

            fa_App_Tracer(QStringLiteral("Préparation controles TX"));
            const bool colorie = mnu_ColorChamps->isChecked();
            for (int i = 1; i <= cadres.Count(); ++i) {
                ClaCadre* F = cadres.Item(i);
                TXTextControl* tx = cadre(i);
                if (!tx)
                    continue;
                if (F->RowNum() > 1 && F->MemoIdx() > 0 && F->MemoIdx() < int(x_Matrices.size()))
                    tx->LoadFromMemory(x_Matrices[size_t(F->MemoIdx())]);
                fa_Imp_Hooks().fa_Imp_Preparer_champs_cadre(*tx, *F);
                fa_Cad_Basculer_couleur_champs_cadre(*tx, *F, colorie);
            }

            x_Doc->InitBody();
            if (x_Doc->Sort() == 1)
                x_Doc->SetColDiffExemps();
            fm_Relier_images(path);

            fa_App_Tracer(QStringLiteral("Initialisation formulaire impression"));
            if (fa_Imp_Hooks().fa_Imp_Initialiser_impression(this, x_Doc.get())) {
                const yield::Hold garde(this);
                ceder();
                sablier.fin();
                if (garde.ended())
                    return false;
                x_Doc->FirstPage();
                fa_App_Tracer(QStringLiteral("Fin lecture document"));
                return true;
            }
        }
        sablier.fin();
        if (x_Doc)
            x_Doc->setTitle(QString());
        return false;
    } catch (const std::exception& e) {
        sablier.fin();
        msgbox::show(QStringLiteral("Impossible de lire ") + path + QStringLiteral(". ") + apperr::describe(e),
                     msgbox::OKOnly, QStringLiteral("Fonction : fa_Doc_document_apercu"));
        return false;
    }
}

bool frmDoc::fa_Doc_Lire_document_previsu()
{
    Sablier sablier;
    const QString path = x_Amorce_FilePath;
    try {
        x_Doc = std::make_unique<ClaDoc>();
        x_Doc->setPageChangeHandler([this](int16_t from, int16_t to) { x_doc_PageChange(from, to); });
        x_DocModel = std::make_unique<ClaDoc>();
        x_Cat.reset();
        x_DocModel->FileName = fc_Extraire_chemin(path, 3);
        x_DocModel->FilePath = path;

        int32_t offset = x_DocModel->Load();
        if (offset == 0) {
            sablier.fin();
            x_DocModel->setTitle(QString());
            return false;
        }
        x_DocModel->setEdition(1);
        x_DocModel->InitEdition();

        x_Doc->FileName = x_DocModel->FileName;
        x_Doc->FilePath = QStringLiteral("+");
        x_Doc->setEdition(1);
        x_Doc->setLocked(true);
        fa_Fic_Copier_Proprietes_Document(*x_DocModel, *x_Doc);

        setCaption(QStringLiteral("Prévisualisation ") + x_Doc->FileName);
        TX_Reglepage->setUnits(x_DocModel->Units());

        x_Matrices.assign(size_t(x_DocModel->Cadres().Count()) + 1, QByteArray());
        std::vector<std::unique_ptr<MatriceStore>> stores(x_Matrices.size());
        const docfile::StoreOf storeOf = [this, &stores](int i) -> docfile::ContentStore* {
            if (i <= 0 || size_t(i) >= stores.size())
                return nullptr;
            if (!stores[size_t(i)])
                stores[size_t(i)] = std::make_unique<MatriceStore>(*this, i);
            return stores[size_t(i)].get();
        };
        qint64 off = offset;
        MatriceStore::erreur = nullptr;
        const int illisibles = docfile::loadFrameBlocks(*x_DocModel, path, off, storeOf);
        if (std::exception_ptr e = std::exchange(MatriceStore::erreur, nullptr))
            std::rethrow_exception(e);
        if (illisibles > 0) {
            // Already shown; the frame would have no content to copy.
            sablier.fin();
            x_DocModel->setTitle(QString());
            return false;
        }

        x_DocModel->Cadres().InitEdition();
        x_DocModel->InitBody();

        x_Amorce_FilePath = x_Doc->FilePath;
        sablier.fin();
        return true;
    } catch (const std::exception& e) {
        sablier.fin();
        if (apperr::numberOf(e) != apperr::DialogCancelled)
            msgbox::show(QStringLiteral("Impossible de lire ") + path + QStringLiteral(". ") + apperr::describe(e),
                         msgbox::OKOnly, QStringLiteral("Fonction : fa_Doc_Lire_document_previsu"));
        return false;
    }
}

// ---------------------------------------------------------------------------
// Series
// ---------------------------------------------------------------------------

void frmDoc::fa_Doc_Charger_1ere_entete_auto(const QString& p_Header, int16_t p_nbCopy)
{
    x_Doc->setFirstHeader(p_Header);
    x_Doc->setLastHeader(p_Header);
    if (x_Doc->Edition() == 1) {
        x_DocModel->Pages().EvaluateExemp(p_nbCopy);
        fm_Charger_serie_pages_previsu(true, p_Header.trimmed());
    } else {
        x_Doc->Pages().EvaluateExemp(p_nbCopy);
    }
}

void frmDoc::fa_Doc_Changer_entete_auto(const QString& p_Header, int16_t p_nbCopy, bool p_razNumPage)
{
    const yield::Hold garde(this);
    x_Doc->setLastHeader(p_Header);
    x_Doc->FillPageNum(true, p_razNumPage);
    fa_Doc_Remplir_cadres_edition();
    if (garde.ended())
        return;
    if (x_Doc->Edition() == 1) {
        x_DocModel->Pages().EvaluateExemp(p_nbCopy);
        fm_Charger_serie_pages_previsu(true, p_Header.trimmed());
    } else {
        fa_Imp_Hooks().fa_Imp_Imprimer_document();
        x_Doc->Clear();
        x_Doc->InitBody();
        x_Doc->Pages().EvaluateExemp(p_nbCopy);
    }
}

void frmDoc::fa_Doc_Changer_page_auto()
{
    const yield::Hold garde(this);
    x_Doc->FillPageNum(false, true);
    fa_Doc_Remplir_cadres_edition();
    if (garde.ended())
        return;
    if (x_Doc->Edition() == 1) {
        ColPages& pages = x_Doc->Pages();
        fm_Charger_serie_pages_previsu(false, pages.Item(pages.Count())->Header());
        x_Doc->Cadres().CarbonCopy();
    } else {
        fa_Imp_Hooks().fa_Imp_Imprimer_document();
        x_Doc->ClearRow();
        x_Doc->InitBody();
    }
}

void frmDoc::fa_Doc_Changer_ligne_auto(const QString& p_RowGroup, int16_t p_RowNum)
{
    const ClaDoc& modele = x_DocModel ? *x_DocModel : *x_Doc;
    const bool groupeConnu = modele.Cadres().GetMatrixByGroup(p_RowGroup) != nullptr;
    if (p_RowNum < 0 || !groupeConnu) {
        ligneSansGroupe(*x_Doc, p_RowGroup, p_RowNum, groupeConnu);
        return;
    }
    if (x_Doc->RowBuild() != 1) {
        // Fixed rows: each sheet has the rows its group was drawn with.
        ColCadres& cadres = x_Doc->Cadres();
        if (p_RowNum >= 1 && cadres.GetLastRowIdx(p_RowGroup, 1) > 0 && cadres.GetLastRowIdx(p_RowGroup, p_RowNum) <= 0)
            ligneHorsGroupe(*x_Doc, p_RowGroup, p_RowNum);
        return;
    }
    // On screen the edition holds the rows a printed one would: a row beyond
    // the body gets no frame, rather than running past the sheet's edge.
    if (x_Doc->Edition() == 1 && !x_Doc->RowBeyondBody(p_RowGroup, p_RowNum))
        fm_Ajouter_ligne_previsu(p_RowGroup, p_RowNum);
    // The first row that does not fit is named in the log; the end of the
    // edition tells the host how many did not (fm_Commande_EndPrint). Row
    // numbers start again from 1 on the sheet that follows a NEWPAGE: a host
    // that numbers on puts its rows past the body, so the hint says so.
    if (!x_Doc->PutRowInBody(p_RowGroup, p_RowNum) && x_Doc->RowsOutOfBody() == 1)
        fa_App_Tracer(QStringLiteral("ANOMALIE ligne hors du corps de la page : groupe ") + p_RowGroup
                      + QStringLiteral(", ligne ") + QString::number(p_RowNum) + QStringLiteral(", entête ")
                      + x_Doc->LastHeader() + QStringLiteral(" (hauteur du corps ") + QString::number(x_Doc->HeightBody())
                      + QStringLiteral(" twips ; NEWPAGE avant de la dépasser, la feuille suivante reprenant à la ligne 1)"));
}

void frmDoc::fm_Nommer_edition(const QString& p_Nom)
{
    // Two on-screen editions of one name (a host that prints one invoice
    // twice) never claim one file, which neither could then be saved to:
    // this one takes the first name that no other window shows,
    // "<name> (2)", "<name> (3)"..., which its log says.
    const QString catalogue = x_Doc->Catalogue();
    QString nom = p_Nom;
    QString chemin = fa_Imp_Hooks().fa_Imp_Chemin_edition(nom, catalogue);
    const QString pris = chemin;
    for (int n = 2; !fa_Fic_Fichier_Disponible(chemin, this); ++n) {
        nom = p_Nom + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
        chemin = fa_Imp_Hooks().fa_Imp_Chemin_edition(nom, catalogue);
    }
    if (nom != p_Nom)
        fa_App_Tracer(QStringLiteral("Edition ") + p_Nom + QStringLiteral(" nommée ") + nom
                      + QStringLiteral(" : une autre fenêtre montre déjà ") + pris);
    x_Doc->FileName = nom;
    x_Doc->FilePath = chemin;
    x_Amorce_FilePath = chemin;
}

void frmDoc::fa_Doc_Lancer_impression_auto()
{
    const yield::Hold garde(this);
    x_Doc->FillPageNum(true, true);
    fa_Doc_Remplir_cadres_edition();
    if (garde.ended())
        return;
    if (x_Doc->Edition() == 1) {
        if (x_DocModel)
            fm_Relier_images(x_DocModel->FilePath);
        const QString nom = x_Doc->GetPrintName();
        fm_Nommer_edition(nom);
        // The host's name for it stays the print name, whatever file it
        // is saved to.
        if (x_Doc->SpoolName().trimmed().isEmpty())
            x_Doc->setSpoolName(nom);
        // The main window maximised; the edition comes forward in the
        // user's layout, which it leaves as it was.
        if (frmMain* m = frmMain::instance()) {
            m->showMaximized();
            if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
                m->fa_Main_Avancer_edition(sub);
        }
        setCaption(QStringLiteral("Prévisualisation ") + x_Doc->FileName);
        x_Doc->setLocked(false);
        x_Doc->FirstPage();
        return;
    }
    fa_Imp_Hooks().fa_Imp_Imprimer_document();
    if (garde.ended())
        return;
    if (x_Doc->SpoolName().trimmed().isEmpty())
        x_Doc->setSpoolName(x_Doc->GetPrintName());
    if (g_Journal)
        fa_App_Tracer(QStringLiteral("fa_Imp_Terminer_impression_doc x_Doc.Edition  = ")
                      + QString::number(x_Doc->Edition()));
    fa_Imp_Hooks().fa_Imp_Terminer_impression_doc(x_Doc->Edition() == 2, false);
    if (g_Journal)
        fa_App_Tracer(QStringLiteral("fa_Doc_Lancer_impression_auto spoolname  = ") + x_Doc->SpoolName());
}

void frmDoc::fm_Charger_serie_pages_previsu(bool p_NewHeader, const QString& p_Header)
{
    x_Doc->setBookMark(int16_t(x_Doc->Pages().Count() + 1));
    if (p_NewHeader)
        x_Doc->setLogicalPage(int16_t(x_Doc->LogicalPage() + 1));
    const int n = x_DocModel->Pages().Count();
    for (int s = 1; s <= n; ++s) {
        ClaPage* modele = x_DocModel->Pages().Item(s);
        if (modele->IsActive() && modele->ExempSelect())
            fm_Charger_page_previsu(int16_t(s), p_Header);
    }
}

void frmDoc::fm_Charger_page_previsu(int16_t p_PageIdx, const QString& p_Header)
{
    ColCadres& cadres = x_Doc->Cadres();
    const int avant = cadres.Count();
    fm_Ajouter_feuille(false);
    const int16_t t = int16_t(x_Doc->Pages().Count());
    ClaPage* feuille = x_Doc->Pages().Item(t);
    feuille->setHeader(p_Header);
    feuille->setLogicalPage(x_Doc->LogicalPage());
    if (!fa_Fic_Copier_Page(*x_DocModel, *x_Doc, p_PageIdx, t))
        return;
    if (SheetItem* s = page(t)) {
        const bool paysage = feuille->Orientation() != 0;
        s->setDisplaySize(zoomA(paysage ? x_Doc->Height() : x_Doc->Width()),
                          zoomA(paysage ? x_Doc->Width() : x_Doc->Height()), x_Zoom);
    }
    for (int i = avant + 1; i <= cadres.Count(); ++i)
        fm_Poser_cadre(int16_t(i));
    // A content that does not load leaves its own frame empty, not the
    // frames after it.
    for (int i = avant + 1; i <= cadres.Count(); ++i) {
        ClaCadre* F = cadres.Item(i);
        if (F->RowNum() != 0)
            continue;
        const int m = F->MemoIdx();
        if (TXTextControl* tx = cadre(i); tx && m > 0 && m < int(x_Matrices.size()))
            tx->LoadFromMemory(x_Matrices[size_t(m)]);
    }
}

void frmDoc::fm_Ajouter_ligne_previsu(const QString& p_RowGroup, int16_t p_RowNum)
{
    ColCadres& cadres = x_Doc->Cadres();
    const int16_t matrice = cadres.GetLastRowIdx(p_RowGroup, 1);
    if (matrice <= 0)
        return;
    ClaCadre* M = cadres.Item(matrice);
    const int16_t avant = M->RowCount();
    if (p_RowNum != avant + 1)
        return;
    M->setRowCount(p_RowNum);
    fm_Creer_cadres_lignes(matrice, avant);
    cadres.InitRowEdition(matrice);
}

void frmDoc::fm_Creer_cadres_lignes(int16_t p_idx, int16_t p_from)
{
    ColCadres& cadres = x_Doc->Cadres();
    ClaCadre* M = cadres.Item(p_idx);
    TXTextControl* mtx = cadre(p_idx);
    const bool modele = x_Doc->Edition() <= 0;
    // The matrix control's geometry (display units), back in twips below.
    const int32_t left = mtx ? mtx->Left() : zoomA(M->Left());
    const int32_t top = mtx ? mtx->Top() : zoomA(M->Top());
    const int32_t width = mtx ? mtx->Width() : zoomA(M->Width());
    const int32_t height = mtx ? mtx->Height() : zoomA(M->Height());
    for (int v = std::max<int>(p_from + 1, 2); v <= M->RowCount(); ++v) {
        ClaCadre* F = cadres.Add(M->PageIdx(), QString());
        if (!F)
            break;
        F->setRowGroup(M->RowGroup());
        F->setRowCount(M->RowCount());
        F->setRowNum(int16_t(v));
        const int32_t haut = modele ? zoomB(top + (v - 1) * height) : 0;
        F->setGeometryValues(zoomB(left), haut, zoomB(width), zoomB(height));
        fm_Poser_cadre(int16_t(cadres.Count()));
    }
    cadres.UpdateRows(M);
}

// ---------------------------------------------------------------------------
// Values and the fill of a series
// ---------------------------------------------------------------------------

void frmDoc::fa_Doc_Valoriser_champ_edition(const QString& p_Code, int16_t p_RowNum, const QString& p_Valeur)
{
    if (!x_Doc)
        return;
    QString code = p_Code;
    QString valeur = p_Valeur;
    // A row the variable's group lacks: a negative one, or, with fixed rows,
    // one beyond the group's rows.
    const QString groupe = p_RowNum < 0 || x_Doc->RowBuild() != 1 ? x_Doc->Cadres().GroupLackingRow(code, p_RowNum)
                                                                   : QString();
    if (!groupe.isEmpty() && p_RowNum < 0)
        ligneSansGroupe(*x_Doc, groupe, p_RowNum, true);
    else if (!groupe.isEmpty())
        ligneHorsGroupe(*x_Doc, groupe, p_RowNum);
    x_Doc->Cadres().Fill(code, p_RowNum, valeur);
}

void frmDoc::fa_Doc_Valoriser_champ_exemplaire(const QString& p_Code, const QString& p_Valeur)
{
    ClaDoc* doc = (x_Doc && x_Doc->Edition() == 1) ? x_DocModel.get() : x_Doc.get();
    if (!doc)
        return;
    QString code = p_Code;
    QString valeur = p_Valeur;
    doc->Pages().FillExemp(code, valeur);
}

void frmDoc::fa_Doc_Remplir_cadres_edition()
{
    if (g_Journal)
        fa_App_Tracer(QStringLiteral("----- Début phase d'affectation des champs -----"));
    // Each frame's fill lets events run: a window taken away meanwhile is
    // filled no further.
    const yield::Hold garde(this);
    const int n = x_Doc->Cadres().Count();
    for (int i = 1; i <= n; ++i) {
        if (x_Doc->Cadres().Item(i)->PageIdx() >= x_Doc->BookMark())
            fm_Affecter_champs_cadre(int16_t(i));
        if (garde.ended())
            return;
    }
    if (g_Journal)
        fa_App_Tracer(QStringLiteral("-----  Fin  phase d'affectation des champs -----"));
}

void frmDoc::fm_Affecter_champs_cadre(int16_t p_idx)
{
    ClaCadre* F = x_Doc->Cadres().Item(p_idx);
    const int16_t mode = x_Doc->Edition();
    if ((mode == 2 || mode == 3) && F->RowNum() > 0 && !F->IsFilled())
        return;
    if (g_Journal) {
        if (F->RowNum() <= 0)
            fa_App_Tracer(QStringLiteral("[+] Affectations ") + F->Key());
        else
            fa_App_Tracer(QStringLiteral("[+] Affectations ") + F->Key() + QStringLiteral("  (") + F->RowGroup()
                          + QStringLiteral(" #") + QString::number(F->RowNum()) + QStringLiteral(")"));
    }
    TXTextControl* tx = cadre(p_idx);
    if (!tx)
        return;
    if (x_Doc->RowBuild() == 1 && F->RowNum() > 0)
        tx->setTop(zoomA(F->Top()));
    tx->setProgramEditing(true);
    if (mode == 1 && F->RowNum() >= 1) {
        if (!F->IsFilled())
            return;
        const int m = F->MemoIdx();
        if (m <= 0 || m >= int(x_Matrices.size()) || !tx->LoadFromMemory(x_Matrices[size_t(m)]))
            return;
    }
    fm_Evaluer_champs_cadre(p_idx);
    tx->setProgramEditing(false);
    tx->Move(zoomA(F->Left()), zoomA(F->Top()), zoomA(F->Width()), zoomA(F->Height()));
    // Barcodes are measured on the lines of the frame as placed.
    fm_Verifier_codes_barres(*F, *tx);
    // One refresh and one yield for the frame, once it is filled and placed.
    tx->update();
    ceder();
}

void frmDoc::fm_Evaluer_champs_cadre(int16_t p_idx)
{
    ClaCadre* F = x_Doc->Cadres().Item(p_idx);
    TXTextControl* tx = cadre(p_idx);
    for (const auto& e : F->Exprs) {
        ClaExpr* expr = e.get();
        if (expr->DataType() == QLatin1String("C")) {
            expr->BuildFinalExpr();
            ClaChamp* champ = F->Champs.Item(expr->Key());
            if (!champ)
                continue;
            if (!g_Script)
                throw apperr::error(91);
            // A value that is not one operand is refused like an expression
            // the evaluator rejects: the host's data never adds to the calculation.
            if (!operandesUtilises(*expr)) {
                champ->setValue(QStringLiteral("***"));
                fa_App_Tracer(QStringLiteral("    Erreur Evaluation de ") + champ->Label() + QStringLiteral(" : ")
                              + expr->FinalExpr() + QStringLiteral(" = [")
                              + QString::number(ErreurScript::ExpressionIncorrecte) + QStringLiteral(" ")
                              + ClaScript::Describe(ErreurScript::ExpressionIncorrecte) + QStringLiteral("]"));
            } else if (g_Script->ExpressionEval(expr->FinalExpr())) {
                const QString r = fc_Str_decimal(g_Script->Result());
                champ->FillNum(r);
                if (g_Journal)
                    fa_App_Tracer(QStringLiteral("    Evaluation de ") + champ->Label() + QStringLiteral(" : ")
                                  + expr->FinalExpr() + QStringLiteral(" = ") + r);
            } else {
                champ->setValue(QStringLiteral("***"));
                fa_App_Tracer(QStringLiteral("    Erreur Evaluation de ") + champ->Label() + QStringLiteral(" : ")
                              + expr->FinalExpr() + QStringLiteral(" = [") + QString::number(g_Script->ErrNum())
                              + QStringLiteral(" ") + g_Script->ErrDesc() + QStringLiteral("]"));
            }
        } else if (expr->DataType() == QLatin1String("T")) {
            expr->BuildFinalConcatExpr();
            ClaChamp* champ = F->Champs.Item(expr->Key());
            if (!champ)
                continue;
            QString v = fc_Formater_valeur(expr->FinalExpr(), champ->FormatStr());
            const QString& codage = champ->Codage();
            if (codage == QLatin1String("code128auto"))
                v = fa_App_Coder_code128auto(v);
            else if (codage == QLatin1String("codeDataMatrix"))
                v = fa_App_Coder_DataMatrix(v);
            else if (codage == QLatin1String("code128B"))
                v = fa_App_Coder_code128B(v);
            champ->setValue(v);
        }
    }
    if (!tx)
        return;
    // The frame's text is laid out once, after all its fields are filled.
    struct Groupe {
        TXTextControl* tx;
        explicit Groupe(TXTextControl* t) : tx(t) { tx->beginProgramBatch(); }
        ~Groupe() { tx->endProgramBatch(); }
    } groupe(tx);
    for (ClaChamp* champ : F->Champs.NewEnum()) {
        try {
            tx->setFieldCurrent(champ->TxFieldIndex());
            fa_Imp_Remplir_champ(*tx, *champ);
        } catch (const std::exception& err) {
            const QString ligne = QStringLiteral("Erreur Remplissage ") + F->Key() + QStringLiteral(" Champ ")
                                  + champ->Label() + QStringLiteral(" [") + QString::number(apperr::numberOf(err))
                                  + QStringLiteral("]") + apperr::describe(err);
            fa_App_Tracer(ligne);
            msgbox::show(ligne, msgbox::OKOnly | msgbox::Critical, QStringLiteral("Edition interrompue"));
        }
    }
}

void frmDoc::fm_Verifier_codes_barres(ClaCadre& F, TXTextControl& tx)
{
    // A Code 128 symbol is read whole or not at all: its text is kept whole
    // (fa_Imp_Remplir_champ), and one wider than its frame's line makes the
    // edition incomplete.
    for (ClaChamp* champ : F.Champs.NewEnum()) {
        if (!fa_App_Codage_code128(champ->Codage()))
            continue;
        try {
            tx.setFieldCurrent(champ->TxFieldIndex());
            if (tx.FieldOnOneLine())
                continue;
            tx.keepFieldLineWhole();
            x_Doc->CountBarcodeCut();
            fa_App_Tracer(QStringLiteral("ANOMALIE code-barres plus large que la ligne de son cadre : champ ")
                          + champ->Label() + QStringLiteral(", ") + F.Key()
                          + QStringLiteral(" (le symbole ne pourra pas être lu)"));
        } catch (const std::exception&) {
        }
    }
    try {
        tx.setFieldCurrent(0);
    } catch (const std::exception&) {
    }
}

void frmDoc::fa_Doc_Remplir_cadres_exemplaire(int16_t p_PageIdx, int16_t p_ExempIdx)
{
    if (!x_Doc)
        return;
    // Each frame lets events run: the window may be taken away meanwhile.
    const yield::Hold garde(this);
    const int16_t dernier = x_Doc->Pages().GetLastPageFollowing(p_PageIdx);
    const ClaExemp* exemp = x_Doc->Pages().Item(p_PageIdx)->Exemps().Item(p_ExempIdx);
    const int n = x_Doc->Cadres().Count();
    for (int i = 1; i <= n; ++i) {
        if (garde.ended() || !x_Doc)   // taken away, or gave up its document, while events ran
            return;
        ClaCadre* F = x_Doc->Cadres().Item(i);
        if (F->PageIdx() < p_PageIdx || F->PageIdx() > dernier)
            continue;
        F->Conds.Fill(QStringLiteral("Exemplaire"), exemp->Label());
        fm_Valoriser_champs_exemplaire(p_PageIdx, p_ExempIdx, int16_t(i));
        if (TXTextControl* tx = cadre(i))
            tx->update();
        ceder();
    }
}

void frmDoc::fm_Valoriser_champs_exemplaire(int16_t p_PageIdx, int16_t p_ExempIdx, int16_t p_idx)
{
    ClaCadre* F = x_Doc->Cadres().Item(p_idx);
    TXTextControl* tx = cadre(p_idx);
    if (!tx)
        return;
    const ClaExemp* exemp = x_Doc->Pages().Item(p_PageIdx)->Exemps().Item(p_ExempIdx);
    const bool edition = tx->ProgramEditing();
    tx->setProgramEditing(true);
    for (ClaChamp* champ : F->Champs.NewEnum()) {
        if (champ->Variable() != QLatin1String("Exemplaire"))
            continue;
        try {
            tx->setFieldCurrent(champ->TxFieldIndex());
        } catch (const std::exception&) {
            continue;
        }
        fa_Imp_Remplir_champ_exemplaire(*tx, *champ, *exemp);
    }
    tx->setProgramEditing(edition);
}
