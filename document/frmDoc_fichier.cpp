// The document window's loading and saving: sheet pictures, frame controls
// and their name tags, the catalogue of a model, older versions, the frames'
// rich-text blocks, and the save requests.

#include "editor/frmDoc.h"
#include "platform/Sablier.h"

#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "document/DocFile.h"
#include "document/ModFichierDoc.h"
#include "editor/ModCadre.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "platform/SafeSave.h"
#include "platform/Yield.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCat.h"
#include "rules/ModCatalogue.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"
#include "shell/frmMain.h"
#include "services/global.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <pwd.h>
#include <unistd.h>

namespace {

QString crlf()
{
    return QStringLiteral("\r\n");
}

bool estSauvegarde(const QString& path)
{
    // The test ignores case: "Modele.BAK" counts as a backup.
    return path.toLower().endsWith(QLatin1String(".bak"));
}

int numeroErreur(const std::exception& e)
{
    if (const auto* a = dynamic_cast<const AppError*>(&e))
        return a->number();
    return 0;
}

// The name of a user number, or the number itself when it has none here.
QString nomUtilisateur(uint uid)
{
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    // getpwuid_r fills the caller's buffer instead of shared static storage; a failed lookup or a
    // user with no entry falls back to the number.
    if (::getpwuid_r(uid_t(uid), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// Before a document is written over its own file: when that file changed on
// the disk since the document read or last wrote it (another user, another
// window or another machine saved it meanwhile), the user is asked whether
// to replace it. False: leave the file alone (the document stays modified).
// Nobody there to answer: the box's default, "Non".
bool remplacerFichierChange(const ClaDoc& doc, const QString& path)
{
    const safesave::Stamp& lu = doc.FileStamp;
    // When the document's stamp marks no existing file, the write goes on without a question.
    if (!lu.exists)
        return true;
    const safesave::Stamp maintenant = safesave::stampOf(path);
    // There is no question either when the path differs from the stamped one, when the file has
    // since gone, or when it is still the same file as stamped.
    if (maintenant.path != lu.path || !maintenant.exists || maintenant.sameFile(lu))
        return true;
    QString qui = QStringLiteral("le ")
                  + maintenant.modified().toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm:ss"));
    // The owner is named only when the file belongs to a user other than the effective one.
    if (maintenant.owner != uint(::geteuid()))
        qui += QStringLiteral(", par ") + nomUtilisateur(maintenant.owner);
    const bool modele = doc.Edition() <= 0;
    const int r = msgbox::show(
        path + QStringLiteral(" a été modifié depuis que vous l'avez ouvert ou enregistré (") + qui
            + QStringLiteral(") : un autre utilisateur l'a peut-être enregistré entre-temps.") + crlf()
            + QStringLiteral("Voulez-vous le remplacer par votre version ?"),
        msgbox::YesNo | msgbox::Exclamation | msgbox::DefaultButton2,
        modele ? QStringLiteral("Sauvegarder le modèle de document") : QStringLiteral("Sauvegarder l'édition"));
    // Only "Oui" replaces; "Non" or a box left on its default gives false.
    return r == msgbox::Yes;
}

} // namespace

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

void frmDoc::fa_Doc_Initialiser_document_construction()
{
    // The Sablier spans the set-up and is ended explicitly before the widget scan.
    Sablier sablier;
    x_Doc = std::make_unique<ClaDoc>();
    // Page changes of the new document go to this window's x_doc_PageChange.
    x_Doc->setPageChangeHandler([this](int16_t from, int16_t to) { x_doc_PageChange(from, to); });
    x_DocModel.reset();
    x_Cat = std::make_unique<ClaCat>();
    // The document stays locked while its defaults and first sheet are set; NeedUpdate(false)
    // before unlocking leaves the new model unchanged.
    x_Doc->setLocked(true);
    // The shared counter is raised before use, so a counter at 0 names the model "Modèle de
    // document 1".
    ++g_CompteurNouveauxModeles;
    x_Doc->FileName = QStringLiteral("Modèle de document ") + QString::number(g_CompteurNouveauxModeles);
    // "+" stands for a model with no file yet: fa_Doc_Fichier_present reports no path for it, and
    // fm_Sauvegarder asks for a name.
    x_Doc->FilePath = QStringLiteral("+");
    setCaption(QStringLiteral("Construction ") + x_Doc->FileName);
    x_Doc->setPageFormat(QStringLiteral("A4"));
    x_Doc->setWidth(11906);
    x_Doc->setHeight(16837);
    x_Doc->setLeftMargin(567);
    x_Doc->setRightMargin(567);
    x_Doc->setTopMargin(567);
    x_Doc->setBottomMargin(567);
    // The virtual area is the page itself, in a single row and column.
    x_Doc->setVirtWidth(x_Doc->Width());
    x_Doc->setVirtHeight(x_Doc->Height());
    x_Doc->setNbRowVirt(1);
    x_Doc->setNbColVirt(1);
    TX_Reglepage->setUnits(x_Doc->Units());
    fm_Ajouter_feuille(false);
    x_Doc->NeedUpdate(false);
    x_Doc->setLocked(false);
    sablier.fin();
    // A new empty model clears the spool name of the host link's reply
    // panel, when it is loaded (found by its controls' names).
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("txtDocFinal") && w->parentWidget()
            && w->parentWidget()->objectName() == QLatin1String("frmComCnDDE"))
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->clear();
}

bool frmDoc::fm_Lire_document_existant()
{
    Sablier sablier;
    try {
        // Each call starts from a new document and drops the window's model and catalogue.
        x_Doc = std::make_unique<ClaDoc>();
        x_Doc->setPageChangeHandler([this](int16_t from, int16_t to) { x_doc_PageChange(from, to); });
        x_DocModel.reset();
        x_Cat.reset();
        x_Doc->FileName = fc_Extraire_chemin(x_Amorce_FilePath, 3);
        x_Doc->FilePath = x_Amorce_FilePath;
        x_Doc->setLocked(true);
        // Load gives the offset where reading goes on, which the page and frame loading moves
        // forward; 0 means failure, and the window keeps an empty document.
        int32_t offset = x_Doc->Load();
        if (offset == 0) {
            sablier.fin();
            x_Doc = std::make_unique<ClaDoc>();
            return false;
        }
        // An edition opens whatever g_DefPoste holds; a model opens only when it is 100.
        if (g_DefPoste == 100 || x_Doc->Edition() != 0) {
            if (x_Doc->Edition() != 0)
                return fm_Lire_document_edition(offset);
            return fm_Lire_document_construction(offset);
        }
        msgbox::show(QStringLiteral("Vous n'êtes pas autorisé à ouvrir ce fichier."), msgbox::Critical,
                     QStringLiteral("Ouverture de fichier"));
        sablier.fin();
        x_Doc = std::make_unique<ClaDoc>();
        return false;
    } catch (const std::exception& e) {
        sablier.fin();
        // A cancelled dialog ends the reading silently; any other error is shown with the file's
        // path.
        if (numeroErreur(e) != apperr::DialogCancelled)
            msgbox::show(QStringLiteral("Impossible de lire ") + x_Amorce_FilePath + QStringLiteral(". ")
                             + apperr::describe(e),
                         msgbox::OKOnly, QStringLiteral("Fonction : fm_Lire_document_existant"));
        return false;
    }
}

bool frmDoc::fm_Lire_document_construction(int32_t& offset)
{
    Sablier sablier;
    try {
        // A .bak file is captioned as a backup and, further down, stays locked.
        if (estSauvegarde(x_Amorce_FilePath))
            setCaption(QStringLiteral("Sauvegarde ") + x_Doc->FileName + QStringLiteral(".bak"));
        else
            setCaption(QStringLiteral("Construction ") + x_Doc->FileName);
        // The warning only informs; the file is read the same way, with the conversion step
        // further down.
        if (x_Doc->version() < 9) {
            msgbox::show(QStringLiteral("Ce modèle de document a été créé avec une version plus ancienne de ")
                             + QStringLiteral("Brivalin") + crlf()
                             + QStringLiteral("Dès la première sauvegarde, il sera enregistré en version ")
                             + QString::number(kVersionMajeure) + QStringLiteral(".") + QString::number(kVersionMineure)
                             + crlf() + QStringLiteral("Il ne pourra alors plus être lu par une version antérieure de ")
                             + QStringLiteral("Brivalin"),
                         msgbox::OKOnly | msgbox::Exclamation);
        }
        // A catalogue that fails to open ends the reading with false and no message here.
        if (!fa_Cat_Ouvrir_catalogue(*x_Doc, x_Cat))
            return false;
        if (!fm_Charger_pages_et_cadres(offset))
            return false;
        // Colouring is removed when the menu item is unchecked.
        if (!mnu_ColorChamps->isChecked())
            fm_Colorer_champs(false);
        fa_Cat_Mettre_en_phase(*this);
        // Image links are resolved against the path of the file being opened.
        fm_Relier_images(x_Amorce_FilePath);
        if (x_Doc->version() < 9)
            fm_Convertir_version_anterieure();
        // A table saved wider than its frame is narrowed once, here, so that
        // every column shows; the model then counts as changed.
        bool ajuste = false;
        for (int i = 1; i <= x_Doc->Cadres().Count(); ++i) {
            ClaCadre* F = x_Doc->Cadres().Item(i);
            TXTextControl* tx = cadre(i);
            // Only active frames that have a control and a fully read block are fitted.
            if (!tx || !F->IsActive() || !F->UnreadBlock().isEmpty())
                continue;
            const bool programme = tx->ProgramEditing();
            // Program editing is forced on around the fit and then set back to what it was.
            tx->setProgramEditing(true);
            // FitTables comes before the || so that every frame is fitted, even after an earlier
            // one already changed.
            ajuste = tx->FitTables() || ajuste;
            tx->setProgramEditing(programme);
        }
        x_Doc->FirstPage();
        if (!estSauvegarde(x_Amorce_FilePath))
            x_Doc->setLocked(false);
        // Events are processed under a Hold. When the window closes meanwhile, ended() reports it
        // and the method returns false without touching the document. x_Doc is checked again
        // because it may have gone.
        const yield::Hold garde(this);
        yield::processEvents();
        sablier.fin();
        if (garde.ended())
            return false;
        if (x_Doc)
            x_Doc->NeedUpdate(ajuste);
        return true;
    } catch (const std::exception& e) {
        sablier.fin();
        if (numeroErreur(e) != apperr::DialogCancelled)
            msgbox::show(QStringLiteral("Impossible de lire ") + x_Amorce_FilePath + QStringLiteral(". ")
                             + apperr::describe(e),
                         msgbox::OKOnly, QStringLiteral("Fonction : fm_Lire_document_construction"));
        return false;
    }
}

bool frmDoc::fm_Lire_document_edition(int32_t& offset)
{
    // There is no handler here: an exception reaches the catch of fm_Lire_document_existant, which
    // calls this method.
    Sablier sablier;
    if (estSauvegarde(x_Amorce_FilePath))
        setCaption(QStringLiteral("Sauvegarde ") + x_Doc->FileName + QStringLiteral(".bak"));
    else
        setCaption(QStringLiteral("Prévisualisation ") + x_Doc->FileName);
    if (!fm_Charger_pages_et_cadres(offset))
        return false;
    // Fields are synchronised before the View menu item is unchecked.
    fm_Accorder_champs_edition();
    // No colouring step runs for an edition: its labels show their own
    // colours, and the View menu says so, whatever the models open with.
    mnu_ColorChamps->setChecked(false);
    const yield::Hold garde(this);
    yield::processEvents();
    sablier.fin();
    // A window closed during the event processing, or a released document, ends with false.
    if (garde.ended() || !x_Doc)
        return false;
    x_Doc->NeedUpdate(false);
    x_Doc->FirstPage();
    if (!estSauvegarde(x_Amorce_FilePath))
        x_Doc->setLocked(false);
    return true;
}

void frmDoc::fm_Accorder_champs_edition()
{
    ColCadres& cadres = x_Doc->Cadres();
    for (int i = 1; i <= cadres.Count(); ++i) {
        ClaCadre* F = cadres.Item(i);
        TXTextControl* tx = cadre(i);
        // Only active frames with a control, a read block and at least one field are synchronised.
        if (tx && F->IsActive() && F->UnreadBlock().isEmpty() && F->Champs.Count() > 0)
            fa_Cad_Synchroniser_champs_cadre(*tx, *F);
    }
}

bool frmDoc::fm_Charger_pages_et_cadres(int32_t& offset, int* p_Illisibles)
{
    // The count is reset first, so it reads 0 when sheets or frames fail to load.
    if (p_Illisibles)
        *p_Illisibles = 0;
    // Each step runs only when the one before succeeded: sheets, then frame controls, then their
    // content blocks.
    bool ok = fm_Charger_pages();
    if (ok)
        ok = fm_Poser_cadres();
    if (ok) {
        const int illisibles = fm_Charger_Cadres(offset);
        if (p_Illisibles)
            *p_Illisibles = illisibles;
        // A content block carries the background its control had when saved;
        // the frame's own colour (or the row colour of a model) holds.
        const int n = x_Doc->Cadres().Count();
        for (int i = 1; i <= n; ++i)
            if (cadre(i))
                fm_Colorer_fond_cadre(int16_t(i));
    }
    return ok;
}

void frmDoc::fm_Colorer_fond_cadre(int16_t p_idx)
{
    ClaCadre* F = x_Doc->Cadres().Item(p_idx);
    TXTextControl* tx = cadre(p_idx);
    if (!tx)
        return;
    tx->setBackColor(F->BackColor());
    // In a model, a frame with RowNum above 1 takes the row colour instead: RowNum 2 shows
    // g_CouleurCadreLigne, while RowNum 1 keeps its own colour. Editions always keep the frame's
    // colour.
    if (F->RowNum() > 1 && x_Doc->Edition() == 0)
        tx->setBackColor(g_CouleurCadreLigne);
}

bool frmDoc::fm_Charger_pages()
{
    // i sits outside the try so the message can name the sheet that failed (0 when the failure
    // came before the loop).
    int i = 0;
    try {
        TX_Reglepage->setUnits(x_Doc->Units());
        const int n = x_Doc->Pages().Count();
        for (i = 1; i <= n; ++i) {
            SheetItem* s = nouvellePage(i);
            // A non-zero Orientation swaps width and height: a sheet of 11906 by 16837 in
            // landscape is shown 16837 wide and 11906 high, before zoom.
            const bool paysage = x_Doc->Pages().Item(i)->Orientation() != 0;
            const int w = zoomA(paysage ? x_Doc->Height() : x_Doc->Width());
            const int h = zoomA(paysage ? x_Doc->Width() : x_Doc->Height());
            s->setPos(0, 0);
            s->setDisplaySize(w, h, x_Zoom);
            // Sheets are created hidden at the origin.
            s->setVisible(false);
        }
        return true;
    } catch (const std::exception& e) {
        msgbox::show(QStringLiteral("Fonction fm_Charger_pages : Erreur Chargement feuille ") + QString::number(i) + crlf()
                         + QStringLiteral("à partir du fichier : ") + x_Amorce_FilePath + crlf() + QStringLiteral("[")
                         + QString::number(numeroErreur(e)) + QStringLiteral("] ") + apperr::describe(e),
                     msgbox::OKOnly, QStringLiteral("Erreur fichier ") + x_Doc->FileName);
        return false;
    }
}

bool frmDoc::fm_Poser_cadres()
{
    int i = 0;
    try {
        const int n = x_Doc->Cadres().Count();
        for (i = 1; i <= n; ++i)
            fm_Poser_cadre(int16_t(i));
        return true;
    } catch (const std::exception& e) {
        QString cle;
        // The key is looked up in its own try, so a failing lookup leaves it empty instead of
        // escaping this handler.
        try {
            cle = x_Doc->Cadres().Item(i)->Key();
        } catch (const std::exception&) {
        }
        msgbox::show(QStringLiteral("Fonction fm_Poser_cadres : Erreur Pose ") + cle + crlf()
                         + QStringLiteral("à partir du fichier : ") + x_Amorce_FilePath + crlf() + QStringLiteral("[")
                         + QString::number(numeroErreur(e)) + QStringLiteral("] ") + apperr::describe(e),
                     msgbox::OKOnly, QStringLiteral("Erreur fichier ") + x_Doc->FileName);
        return false;
    }
}

void frmDoc::fm_Poser_cadre(int16_t p_idx)
{
    ClaCadre* F = x_Doc->Cadres().Item(p_idx);
    TXTextControl* tx = nouveauCadre(p_idx);
    // A removed frame's control stays parked on the template sheet.
    SheetItem* conteneur = F->IsActive() ? page(F->PageIdx()) : nullptr;
    // A frame whose sheet cannot be found is parked there as well.
    tx->setContainer(conteneur ? conteneur : pic_Page[0]);
    tx->setZoomFactor(x_Zoom);
    // Position and size are stored unzoomed and converted with zoomA.
    tx->Move(zoomA(F->Left()), zoomA(F->Top()), zoomA(F->Width()), zoomA(F->Height()));
    tx->setEditMode(F->EditMode());
    tx->setSizeMode(F->SizeMode());
    tx->setVisible(true);
    fm_Poser_identifiant_cadre(p_idx);
    fm_Colorer_fond_cadre(p_idx);
}

void frmDoc::fm_Poser_identifiant_cadre(int16_t p_idx)
{
    TXTextControl* tx = TX_Cadre[p_idx];
    // The tag list grows with null entries up to p_idx; a tag is created once per index and reused
    // on later calls.
    while (int(TX_Idcadre.size()) <= p_idx)
        TX_Idcadre.push_back(nullptr);
    if (!TX_Idcadre[p_idx]) {
        auto* tag = new TXTextControl(p_idx, tx);
        tag->setEditMode(2);
        tag->setSizeMode(0);
        tag->setProgramEditing(true);
        tag->setBorderStyle(0);
        tag->setBackColor(0xC0FFFF);
        tag->setAcceptedMouseButtons(Qt::NoButton);
        tag->setFlag(QGraphicsItem::ItemIsFocusable, false);
        TX_Idcadre[p_idx] = tag;
    }
    TXTextControl* tag = TX_Idcadre[p_idx];
    tag->setZoomFactor(tx->ZoomFactor());
    tag->setHeight(zoomA(250));
    tag->setText(x_Doc->Cadres().Item(p_idx)->Key());
    // The label replaces the text set just above, and the placement that follows replaces the
    // label's width.
    fm_Libeller_identifiant_cadre(p_idx);
    // Visibility follows the menu's name-tag item.
    tag->setVisible(mnu_IdCadres->isChecked());
    fm_Placer_identifiant_cadre(p_idx);
}

void frmDoc::fm_Libeller_identifiant_cadre(int16_t p_idx)
{
    ClaCadre* F = x_Doc->Cadres().Item(p_idx);
    TXTextControl* tag = idCadre(p_idx);
    if (!tag)
        return;
    // These widths are display units as they stand, not zoomed.
    if (F->RowNum() <= 0) {
        tag->setWidth(1500);
        tag->setText(F->Key());
    } else {
        tag->setWidth(3000);
        // Example: key "C3" in row group "L" at RowNum 2 reads "C3  (L #2)".
        tag->setText(F->Key() + QStringLiteral("  (") + F->RowGroup() + QStringLiteral(" #")
                     + QString::number(F->RowNum()) + QStringLiteral(")"));
    }
}

void frmDoc::fm_Placer_identifiant_cadre(int16_t p_idx)
{
    ClaCadre* F = x_Doc->Cadres().Item(p_idx);
    TXTextControl* tag = idCadre(p_idx);
    TXTextControl* tx = cadre(p_idx);
    if (!tag || !tx)
        return;
    // The width comes from tag 0, zoomed and doubled for row frames, overriding the width the
    // label set.
    int w = zoomA(static_cast<int32_t>(std::lround(TX_Idcadre[0]->Width())));
    if (F->RowNum() > 0)
        w *= 2;
    tag->setWidth(w);
    // The tag is right-aligned on the frame's top edge: a frame 4000 wide with a 1500 tag puts it
    // at 2500.
    tag->setLeft(tx->Width() - w);
    tag->setTop(0);
}

void frmDoc::fm_Relier_images(const QString& p_path)
{
    const int n = x_Doc->Cadres().Count();
    for (int i = 1; i <= n; ++i)
        if (TXTextControl* tx = cadre(i))
            fa_Cad_Relocaliser_images(*tx, x_Doc->Cadres().Item(i), p_path);
}

void frmDoc::fm_Convertir_version_anterieure()
{
    // The only conversion step is resetting each frame's selection.
    fm_Reinitialiser_selection_cadres();
}

void frmDoc::fm_Reinitialiser_selection_cadres()
{
    const int n = x_Doc->Cadres().Count();
    for (int i = 1; i <= n; ++i)
        if (TXTextControl* tx = cadre(i)) {
            // The caret goes to the start, nothing is selected, and the view is scrolled to the
            // top.
            tx->setSelStart(0);
            tx->setSelLength(0);
            tx->setVerticalOffset(0);
        }
}

int frmDoc::fm_Charger_Cadres(int32_t& offset)
{
    // One TXStore is kept per frame index, made on first request and kept until the loading
    // returns; index 0 or a frame without a control gets nullptr.
    std::vector<std::unique_ptr<docfile::TXStore>> stores(TX_Cadre.size());
    const docfile::StoreOf storeOf = [this, &stores](int i) -> docfile::ContentStore* {
        TXTextControl* tx = cadre(i);
        if (!tx || i <= 0)
            return nullptr;
        if (!stores[i])
            stores[i] = std::make_unique<docfile::TXStore>(tx);
        return stores[i].get();
    };
    // The offset goes through a qint64 and comes back to the caller as loadFrameBlocks left it.
    qint64 off = offset;
    const int illisibles = docfile::loadFrameBlocks(*x_Doc, x_Amorce_FilePath, off, storeOf);
    offset = static_cast<int32_t>(off);
    // The count is the one loadFrameBlocks returns; fm_Charger_pages_et_cadres passes it on
    // through p_Illisibles.
    return illisibles;
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

QString frmDoc::fa_Doc_Fichier_present() const
{
    // There is no present file while printing for the host or when the path is "?"; a document
    // still at "+" has none either.
    if (fa_Doc_Impression_hote() || x_Amorce_FilePath == QLatin1String("?"))
        return QString();
    // While its loader has not yet made the document, the path it was given.
    const QString chemin = x_Doc ? x_Doc->FilePath : (x_Amorce_Edition == 0 ? x_Amorce_FilePath : QString());
    return chemin == QLatin1String("+") ? QString() : chemin;
}

void frmDoc::fm_Sauvegarder(const QString& p_path)
{
    // What is typed after a save is a step of its own: one Annuler never
    // takes back text the save wrote.
    for (TXTextControl* tx : TX_Cadre)
        if (tx)
            tx->endTypingRun();
    // A name is asked for when the path is "+" or its folder (part 6) is not an existing
    // directory.
    bool demander = p_path == QLatin1String("+");
    if (!demander && !QFileInfo(fc_Extraire_chemin(p_path, 6)).isDir())
        demander = true;
    // A file another window shows is never written over from this one (an
    // on-screen edition named as an edition file the user opened): a name
    // is asked for, which the rules of the dialog check.
    if (!demander && !fa_Fic_Fichier_Disponible(p_path, this))
        demander = true;
    if (!demander) {
        // A model, or an edition whose file does not exist yet, is written after the check for
        // changes on the disk.
        if (x_Doc->Edition() != 1 || !QFileInfo::exists(p_path)) {
            if (remplacerFichierChange(*x_Doc, p_path))
                fm_Ecrire_document();
            return;
        }
        // For an existing edition file, Yes writes over it without that check, Cancel stops, and
        // No goes on to the dialog.
        const int r = msgbox::show(p_path + QStringLiteral(" existe déjà.") + crlf() + QStringLiteral("Voulez-vous le remplacer ?"),
                                   msgbox::YesNoCancel | msgbox::Exclamation, QStringLiteral("Sauvegarder l'édition"));
        if (r == msgbox::Cancel)
            return;
        if (r == msgbox::Yes) {
            fm_Ecrire_document();
            return;
        }
    }
    if (!fa_Fic_Demander_Nom_Fichier(*this))
        return;
    // A name chosen in the dialog joins the recent documents before the write.
    if (frmMain* m = frmMain::instance())
        m->fa_Main_Nouveau_DocRecent(x_Doc->FilePath);
    fm_Ecrire_document();
}

void frmDoc::fm_Ecrire_document()
{
    fm_Ecrire_fichier(true);
}

bool frmDoc::fm_Ecrire_fichier(bool p_Afficher)
{
    // p_Afficher chooses between the window's displayed zoom and applying the zoom alone, as the
    // copy writer needs.
    const auto zoomer = [this, p_Afficher](const QString& code) {
        if (p_Afficher)
            fa_Doc_Zoomer_document(code);
        else
            fm_Appliquer_zoom(code);
    };
    Sablier sablier;
    x_Doc->setLocked(true);
    // The user's zoom code is kept in the document before the file is written at 100, and is
    // restored from there afterwards.
    x_Doc->setZoomCode(x_ZoomCode);
    zoomer(QStringLiteral("100"));
    const bool colorie = mnu_ColorChamps->isChecked();
    const bool modele = x_Doc->Edition() <= 0;
    if (!modele)
        fm_Accorder_champs_edition();
    // A model is written with its fields coloured and an edition without: the menu item is toggled
    // when it disagrees.
    if (modele != colorie)
        mnu_ColorChamps_Click();
    // Frame positions are recorded after the zoom is set to 100.
    fm_Memoriser_positions_cadres();

    std::vector<std::unique_ptr<docfile::TXStore>> stores(TX_Cadre.size());
    const docfile::StoreOf storeOf = [this, &stores](int i) -> docfile::ContentStore* {
        TXTextControl* tx = cadre(i);
        if (!tx || i <= 0)
            return nullptr;
        if (!stores[i])
            stores[i] = std::make_unique<docfile::TXStore>(tx);
        return stores[i].get();
    };
    const bool ok = docfile::saveDocument(*x_Doc, storeOf);
    if (ok) {
        // Zoom and colouring are set back only after a successful write; on failure they stay as
        // set for writing.
        zoomer(x_Doc->ZoomCode());
        if (mnu_ColorChamps->isChecked() != colorie)
            mnu_ColorChamps_Click();
    }
    // The document is unlocked whatever the outcome.
    x_Doc->setLocked(false);
    return ok;
}

bool frmDoc::fa_Doc_Ecrire_copie(const QString& p_Chemin)
{
    if (!x_Doc)
        return false;
    ClaDoc& d = *x_Doc;
    // Every value the write can change is kept, so the document and window can be put back after
    // the copy.
    const QString chemin = d.FilePath;
    const int16_t edition = d.Edition();
    const int32_t version = d.version();
    const bool modifie = d.Modified();
    const bool verrou = d.Locked();
    const safesave::Stamp lu = d.FileStamp;
    const QString zoom = x_ZoomCode;
    const bool colorie = mnu_ColorChamps->isChecked();
    const int16_t affichage = g_Affichage[5];
    d.FilePath = p_Chemin;
    bool ok = false;
    // Exceptions are caught here so that the restoring below always runs.
    try {
        ok = fm_Ecrire_fichier(false);
    } catch (const std::exception& e) {
        msgbox::showTrapped(QStringLiteral("fa_Doc_Ecrire_copie"), e);
    }
    // The copy is not the document's file: the document stays as it was.
    d.FilePath = chemin;
    d.setEdition(edition);
    d.setVersion(version);
    d.NeedUpdate(modifie);
    d.setLocked(verrou);
    // The restored stamp means the next save of the real file is compared with that file, not with
    // the copy.
    d.FileStamp = lu;
    // The zoom is reapplied directly, without the display step.
    fm_Appliquer_zoom(zoom);
    if (mnu_ColorChamps->isChecked() != colorie)
        mnu_ColorChamps_Click();
    g_Affichage[5] = affichage;
    return ok;
}
