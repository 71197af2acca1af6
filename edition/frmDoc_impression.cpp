// The document window's page printing: the File menu's preview and print,
// one sheet onto the print job (static or dynamic), one frame with its
// pictures and column rules, and the command sheets of an edition.

#include "editor/frmDoc.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "edition/ModImpression.h"
#include "edition/frmApercu.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaExpr.h"
#include "services/ModComOutils1.h"
#include "services/ModJournal.h"
#include "services/global.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>
#include <utility>
#include <vector>

namespace {

void restaurerCurseur()
{
    if (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

} // namespace

// ---------------------------------------------------------------------------
// File > Preview and File > Print

void frmDoc::fm_Imprimer_document(bool p_Apercu, bool p_AfficherListe)
{
    if (!x_Doc)
        return;
    // What is typed after a preview or a print is a step of its own.
    for (TXTextControl* tx : TX_Cadre)
        if (tx)
            tx->endTypingRun();
    if (!fa_Imp_Initialiser_impression(this, x_Doc.get()))
        return;
    QPointer<frmDoc> self(this);
    if (x_Doc->Edition() != 0) {
        // The print phase writes each copy's label into the copy-label
        // fields: the window then shows, and saves, its text as it was
        // before, not the label of the last copy printed.
        std::vector<std::pair<int, QByteArray>> textes;
        const int n = x_Doc->Cadres().Count();
        for (int i = 1; i <= n; ++i) {
            const ClaCadre* F = x_Doc->Cadres().Item(i);
            TXTextControl* tx = cadre(int16_t(i));
            if (!tx)
                continue;
            for (const ClaChamp* champ : F->Champs.NewEnum())
                if (champ->Variable() == QLatin1String("Exemplaire")) {
                    textes.emplace_back(i, tx->SaveToMemory());
                    break;
                }
        }
        if (x_Doc->Sort() == 1)
            x_Doc->SetColDiffExemps();
        fa_Imp_Imprimer_document();
        for (const auto& [i, octets] : textes) {
            if (!self || !x_Doc)
                break;
            if (TXTextControl* tx = i <= x_Doc->Cadres().Count() ? cadre(int16_t(i)) : nullptr) {
                const bool edition = tx->ProgramEditing();
                tx->setProgramEditing(true);
                tx->LoadFromMemory(octets);
                tx->setProgramEditing(edition);
                tx->update();
            }
        }
    } else {
        const int16_t n = x_Doc->Pages().ActivesCount();
        for (int16_t k = 1; k <= n && self && x_Doc; ++k) {
            const int16_t idx = x_Doc->Pages().GetIdxOfNum(k);
            if (idx > 0)
                fa_Doc_Editer_page(idx);
        }
    }
    fa_Imp_Terminer_impression_doc(p_Apercu, p_AfficherListe);
}

// ---------------------------------------------------------------------------
// sheets

void frmDoc::fa_Doc_Editer_page(int16_t p_PageIdx)
{
    ClaPage* page = x_Doc->Pages().Item(p_PageIdx);
    if (!page->IsCmd())
        fm_Imprimer_Page(p_PageIdx);
    else if (x_Doc->Edition() > 0)
        fm_Executer_commandes_page(p_PageIdx);
}

void frmDoc::fm_Imprimer_Page(int16_t p_PageIdx)
{
    ClaPage* page = x_Doc->Pages().Item(p_PageIdx);
    if (g_Journal)
        fa_App_Tracer(QStringLiteral("/_/ Impression feuille: ") + QString::number(p_PageIdx)
                      + QStringLiteral(" - page: ") + QString::number(page->PageNum()));
    fa_Imp_Saut_de_page(page->Orientation());
    if (page->BodyCount() != 0 && x_Doc->RowBuild() != 0)
        fm_Imprimer_Page_Dynamique(p_PageIdx);
    else
        fm_Imprimer_Page_Statique(p_PageIdx);
}

void frmDoc::fm_Imprimer_Page_Statique(int16_t p_PageIdx)
{
    try {
        SheetItem* sheet = page(p_PageIdx);
        const int n = x_Doc->Cadres().Count();
        for (int i = 1; i <= n; ++i) {
            TXTextControl* tx = cadre(i);
            if (tx && sheet && tx->parentItem() == sheet)
                fm_Imprimer_cadre(int16_t(i));
        }
    } catch (const std::exception& e) {
        restaurerCurseur();
        msgbox::showTrapped(QStringLiteral("fm_Imprimer_Page_Statique"), e, msgbox::Information);
    }
}

void frmDoc::fm_Imprimer_Page_Dynamique(int16_t p_PageIdx)
{
    try {
        ColCadres& cadres = x_Doc->Cadres();
        const int n = cadres.Count();
        for (int i = 1; i <= n; ++i) {
            const ClaCadre* F = cadres.Item(i);
            if (F->PageIdx() == p_PageIdx && F->RowNum() == 0)
                fm_Imprimer_cadre(int16_t(i));
        }
        const int16_t lignes = x_Doc->Pages().Item(p_PageIdx)->BodyCount();
        for (int16_t ligne = 1; ligne <= lignes; ++ligne) {
            for (int i = 1; i <= n; ++i) {
                const ClaCadre* F = cadres.Item(i);
                if (F->BodyNum() == ligne && F->PageIdx() == p_PageIdx && F->RowNum() > 0) {
                    fm_Imprimer_cadre(int16_t(i));
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        restaurerCurseur();
        msgbox::showTrapped(QStringLiteral("fm_Imprimer_Page_Dynamique"), e, msgbox::Information);
    }
}

void frmDoc::fm_Imprimer_cadre(int16_t p_idx)
{
    ClaCadre* F = x_Doc->Cadres().Item(p_idx);
    const int16_t mode = x_Doc->Edition();
    if ((mode == 2 || mode == 3) && F->RowNum() > 0 && !F->IsFilled())
        return;
    F->Evaluate();
    if (!F->IsSelect())
        return;
    TXTextControl* tx = cadre(p_idx);
    if (!tx)
        return;
    // The frame is printed without its selection; the user finds the caret
    // and the selection where they were (the pictures placed for the print
    // and taken away again leave the text as it was).
    const TXTextControl::Extremites selection = tx->SelExtremites();
    try {
        fm_Inserer_images_champs(p_idx);
        fa_Imp_Imprimer_cadre(*tx, *F);
        fm_Imprimer_colonnes_cadre(p_idx);
    } catch (const std::exception&) {
        // The sheet stops here, but the pictures placed so far leave the
        // frame's text all the same: its control serves the rest of the
        // edition, or stays the model's text.
        try {
            fm_Retirer_images_champs(p_idx);
        } catch (const std::exception&) {
        }
        tx->setSelExtremites(selection);
        throw;
    }
    fm_Retirer_images_champs(p_idx);
    tx->setSelExtremites(selection);
}

bool frmDoc::fm_Edition_sans_temoin() const
{
    return x_Amorce_Edition >= 2 && (g_DefPoste == 20 || !msgbox::attended());
}

void frmDoc::fm_Imprimer_colonnes_cadre(int16_t p_idx)
{
    ClaCadre* F = x_Doc->Cadres().Item(p_idx);
    TXTextControl* tx = cadre(p_idx);
    if (F->VertLine() == 0 || !tx || tx->Text().isEmpty())
        return;
    int16_t reference = p_idx;
    if (F->RowNum() == 1) {
        x_Colonnes_groupe = F->RowGroup();
        x_Colonnes_feuille = F->PageIdx();
        x_Colonnes_premiere = p_idx;
    } else if (F->RowNum() >= 2) {
        if (F->RowGroup() != x_Colonnes_groupe || F->PageIdx() != x_Colonnes_feuille) {
            x_Colonnes_groupe = F->RowGroup();
            x_Colonnes_feuille = F->PageIdx();
            x_Colonnes_premiere = x_Doc->Cadres().GetLastRowIdx(F->RowGroup(), 1);
        }
        reference = x_Colonnes_premiere;
    }
    TXTextControl* ref = cadre(reference);
    if (!ref)
        throw apperr::error(9);
    fa_Imp_Imprimer_colonnes_tableau(*tx, *ref, *F);
}

// ---------------------------------------------------------------------------
// image fields

void frmDoc::GetStdScaleSize(const QImage& ObjStd, int32_t& lWidth, int32_t& lHeight, int16_t iScale) const
{
    // The picture's size in HIMETRIC (0.01 mm) at the screen's 96 pixels per inch.
    const double himW = ObjStd.width() * 2540.0 / 96.0;
    const double himH = ObjStd.height() * 2540.0 / 96.0;
    double fx = 0, fy = 0;
    switch (iScale) {
    case 1: fx = fy = 1440.0 / 2540.0; break;          // twips
    case 2: fx = fy = 72.0 / 2540.0; break;            // points
    case 3: fx = fy = 96.0 / 2540.0; break;            // pixels
    case 4: fx = 1440.0 / 2540.0 / 120.0; fy = 1440.0 / 2540.0 / 240.0; break;   // characters
    case 5: fx = fy = 1.0 / 2540.0; break;             // inches
    case 6: fx = fy = 1.0 / 100.0; break;              // millimetres
    case 7: fx = fy = 1.0 / 1000.0; break;             // centimetres
    default: throw AppError(2, QStringLiteral("Echelle incorrecte"));
    }
    lWidth = int32_t(std::nearbyint(himW * fx));
    lHeight = int32_t(std::nearbyint(himH * fy));
}

bool frmDoc::fm_Fichier_image_existe(const QString& p_path)
{
    // a FIFO or a device is no picture file: it could only block the print
    return regularfile::exists(p_path);
}

int16_t frmDoc::fm_Calculer_echelle_image(int32_t frameHeight, int32_t frameWidth, int32_t pictureHeight,
                                          int32_t pictureWidth)
{
    const double h = frameHeight < pictureHeight ? double(frameHeight) / pictureHeight * 100.0 : 100.0;
    const double w = frameWidth < pictureWidth ? double(frameWidth) / pictureWidth * 100.0 : 100.0;
    const double m = std::min(h, w);
    return m > 0 ? int16_t(std::nearbyint(m - 1)) : int16_t(100);
}

void frmDoc::fm_Inserer_images_champs(int16_t p_idx)
{
    ClaCadre* F = x_Doc->Cadres().Item(p_idx);
    TXTextControl* tx = cadre(p_idx);
    if (!tx)
        return;
    // The control's program-editing switch is turned on once for the frame,
    // at its first picture, and given back after the last.
    const bool editing = tx->ProgramEditing();
    for (const auto& owned : F->Exprs) {
        ClaExpr* expr = owned.get();
        if (expr->DataType() != QLatin1String("I"))
            continue;
        ClaChamp* champ = F->Champs.Item(expr->Key());
        expr->setObjectIndex(0);
        if (!champ || !champ->CondSelect())
            continue;
        QString path = champ->CondExpr();
        if (path.isEmpty()) {
            expr->BuildFinalExpr();
            path = expr->FinalExpr();
        }
        expr->setFinalExpr(path);
        if (g_Journal)
            fa_App_Tracer(QStringLiteral("Chemin de ") + champ->Label() + QStringLiteral(" : ") + path);
        // A picture that cannot be placed stops the sheet with its message,
        // unless nobody watches a host's edition: one log line, and the sheet
        // goes on without that picture.
        try {
            tx->setFieldCurrent(champ->TxFieldIndex());
            // Two places before the field's first character (counted from 1):
            // before the blank written ahead of an image field's label. A label
            // that starts its paragraph or cell takes the picture at that start.
            const int debut = tx->FieldStart() - 1;
            const int paragraphe = tx->ParagraphStart(std::max(0, debut));
            const int position = std::max(paragraphe, tx->FieldStart() - 2);
            int16_t echelle = 100;
            // The file is read once for the edition; its picture goes to the control.
            const ImagesEdition::Image& lue = x_Images.lire(path);
            if (path.right(3).compare(QLatin1String("bmp"), Qt::CaseInsensitive) == 0 && fm_Fichier_image_existe(path)) {
                if (lue.picture.isNull())
                    throw AppError(481, QStringLiteral("Image incorrecte"));
                if (!lue.entete)
                    throw AppError(62, QStringLiteral("Lecture au-delà de la fin du fichier"));
                int32_t W = 0, H = 0;
                GetStdScaleSize(lue.picture, W, H, 1);
                const double parCmImage = lue.resolutionY / 100.0;
                const double parCmEcran = 567.0 / TXTextControl::TwipsPerUnit;
                const double ratio = parCmImage > 0 ? parCmEcran / parCmImage : 1.0;
                W = int32_t(std::nearbyint(W * ratio));
                H = int32_t(std::nearbyint(H * ratio));
                echelle = fm_Calculer_echelle_image(F->Height(), F->Width(), H, W);
            }
            tx->setProgramEditing(true);
            const int id = tx->ObjectInsertAsChar(path, lue.picture, position, echelle, echelle);
            expr->setObjectIndex(id);
            tx->update();
        } catch (const std::exception& e) {
            if (!fm_Edition_sans_temoin()) {
                tx->setProgramEditing(editing);
                throw;
            }
            fa_App_Tracer(QStringLiteral("Image non imprimée : ") + F->Key() + QStringLiteral(" ") + champ->Label()
                          + QStringLiteral(" : ") + path + QStringLiteral(" (") + apperr::describe(e)
                          + QStringLiteral(")"));
        }
    }
    tx->setProgramEditing(editing);
}

void frmDoc::fm_Retirer_images_champs(int16_t p_idx)
{
    ClaCadre* F = x_Doc->Cadres().Item(p_idx);
    TXTextControl* tx = cadre(p_idx);
    if (!tx)
        return;
    const bool editing = tx->ProgramEditing();
    for (const auto& owned : F->Exprs) {
        ClaExpr* expr = owned.get();
        if (expr->DataType() == QLatin1String("I") && expr->ObjectIndex() > 0) {
            tx->setProgramEditing(true);
            tx->ObjectDelete(expr->ObjectIndex());
            expr->setObjectIndex(0);
        }
    }
    tx->setProgramEditing(editing);
}

// ---------------------------------------------------------------------------
// command sheets

namespace {

// The words of a command frame: blanks and line ends separate the words of
// the model's text, double quotes group them ("" inside quotes is one
// quote); the text of a field is taken as it stands, inside the word where
// it lies, so a value can neither split a word nor add one. The first word
// is the program; a program that comes even in part from a field is refused.
struct LigneCommande {
    QString programme;
    QStringList arguments;
    bool programmeDeValeur = false;
};

LigneCommande fm_Decouper_commande(TXTextControl& tx)
{
    // The document's own text, where each picture still takes its place, so
    // that a field's positions mark its own characters; the pictures are
    // left out of the words. Positions do not count the joiners of a field
    // kept whole.
    const QString text = tx.document()->toPlainText().remove(QChar(0x2060));
    QList<bool> valeur(text.size(), false);
    const int courant = tx.FieldCurrent();
    for (int n : tx.fieldNumbers()) {
        tx.setFieldCurrent(n);
        for (int p = tx.FieldStart() - 1; p <= tx.FieldEnd() - 1; ++p)
            if (p >= 0 && p < text.size())
                valeur[p] = true;
    }
    if (courant > 0)
        tx.setFieldCurrent(courant);

    LigneCommande ligne;
    QStringList mots;
    QList<bool> deValeur;
    QString mot;
    bool commence = false, entreGuillemets = false, motDeValeur = false;
    auto finir = [&] {
        if (commence) {
            mots << mot;
            deValeur << motDeValeur;
        }
        mot.clear();
        commence = motDeValeur = false;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QChar::ObjectReplacementCharacter)
            continue;
        if (valeur[i]) {
            mot += c;
            commence = motDeValeur = true;
            continue;
        }
        if (c == QLatin1Char('"')) {
            if (entreGuillemets && i + 1 < text.size() && !valeur[i + 1] && text.at(i + 1) == QLatin1Char('"')) {
                mot += c;
                ++i;
            } else {
                entreGuillemets = !entreGuillemets;
            }
            commence = true;
            continue;
        }
        const bool blanc = c.isSpace() || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
        if (blanc && !entreGuillemets) {
            finir();
            continue;
        }
        mot += c;
        commence = true;
    }
    finir();
    if (!mots.isEmpty()) {
        ligne.programme = mots.takeFirst();
        ligne.programmeDeValeur = deValeur.first();
        ligne.arguments = mots;
    }
    return ligne;
}

void fm_Lancer_commande(TXTextControl& tx)
{
    const QString texte = tx.Text();
    const LigneCommande ligne = fm_Decouper_commande(tx);
    if (ligne.programmeDeValeur) {
        fa_App_Tracer(QStringLiteral("ANOMALIE commande refusée : le programme vient d'une valeur de l'édition : ")
                      + texte.simplified());
        return;
    }
    // An empty command is refused by the start like a missing program: the
    // box names it, and the next frame follows.
    const process::Result r = process::run(ligne.programme, ligne.arguments, true);
    if (!r.started) {
        msgbox::show(r.error, msgbox::Information, QStringLiteral("Fonction : fc_Executer_commande (") + texte + u')');
        return;
    }
    fc_Attendre(0.3f);
}

} // namespace

void frmDoc::fm_Executer_commandes_page(int16_t p_PageIdx)
{
    QPointer<frmDoc> self(this);
    try {
        ClaPage* page = x_Doc->Pages().Item(p_PageIdx);
        if (g_Journal)
            fa_App_Tracer(QStringLiteral("Execution commande feuille: ") + QString::number(p_PageIdx)
                          + QStringLiteral(" - page: ") + QString::number(page->PageNum()));
        frmApercu* apercu = frmApercu::instance();
        // A printer named for the job that is not there stays the next
        // job's: that one prints on no other either. No printer named, and
        // the PDF printer taken for the default one (its print server
        // away): the next job asks for the default again.
        QString device = apercu->x_ImprimantePartie.isEmpty() ? apercu->vp->Device() : apercu->x_ImprimantePartie;
        if (apercu->x_Device.isEmpty() && device == VSPrinter::PdfDevice() && !VSPrinter::ServerAway().isEmpty())
            device.clear();
        const bool inconnue = apercu->x_ImprimanteInconnue;
        // The job that follows takes the next number when this one wrote
        // something. A host edition's files all carry the name its host
        // reads: without a spool name of its own, the first file fixes it.
        const bool imprime = apercu->x_Page1 == 1;
        const int16_t travail = int16_t(apercu->x_Travail + (imprime ? 1 : 0));
        if (imprime && x_Amorce_Edition >= 2 && x_Doc->SpoolName().trimmed().isEmpty())
            x_Doc->setSpoolName(x_Doc->GetPrintName());
        fa_Imp_Terminer_impression_doc(false, false);
        const int n = x_Doc->Cadres().Count();
        for (int i = 1; i <= n; ++i) {
            if (!self || !x_Doc)
                return;
            TXTextControl* tx = cadre(i);
            if (tx && tx->parentItem() == this->page(p_PageIdx))
                fm_Lancer_commande(*tx);
        }
        if (!self || !x_Doc)
            return;
        apercu->x_Device = device;
        if (fa_Imp_Initialiser_impression(this, x_Doc.get())) {
            apercu->x_Travail = travail;
            apercu->x_ImprimanteInconnue = inconnue && !apercu->x_ImprimantePartie.isEmpty();
        }
    } catch (const std::exception& e) {
        if (!self)
            return;
        restaurerCurseur();
        msgbox::showTrapped(QStringLiteral("fm_Executer_commandes_page"), e, msgbox::Information);
    }
}
