// Inserting fields into a frame's text, and the Insert and Format commands
// that the pop-up menus reach.

#include "editor/frmDoc.h"
#include "platform/Sablier.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "editor/BarreFormat.h"
#include "editor/ModCadre.h"
#include "conditions/frmListeVar.h"
#include "dialogs/DlgCommun.h"
#include "dialogs/ModDialogues.h"
#include "platform/richtext/ProgramEditingGuard.h"
#include "platform/richtext/UserStepGuard.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCat.h"
#include "rules/ClaExpr.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"
#include "rules/ModCatalogue.h"
#include "services/global.h"

#include "platform/CommonDialog.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "platform/RegularFile.h"
#include "services/ModApplication.h"
#include "services/ModJournal.h"
#include "shell/frmApropos.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QGraphicsView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenu>
#include <QMenuBar>
#include <cmath>
#include <memory>

namespace {

// The file name the program's common dialog was last left with (one dialog
// shared by every window).
QString& fichierDialogue()
{
    // A function-local static, built on first call and kept for the program's run, so every window
    // and every call reads and writes this one string.
    static QString name;
    return name;
}

// Above this size a text or RTF file is not inserted into a frame.
constexpr qint64 kTailleMaxTexte = 4 * 1024 * 1024;

} // namespace

// Lets the user choose catalogue variables and inserts each as a field at the caret of tx, one per
// pass, looping while the chooser leaves x_Boucler set. Nothing happens when tx has no frame or
// its frame is a row beyond its group's first (RowNum above 1). Inside the loop, g_Cat, g_Doc,
// g_Champ_Courant and g_TX_Actif are set for the chooser and the properties dialog, and all four
// are cleared again before each return.
void frmDoc::fm_Inserer_champ(TXTextControl* tx)
{
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f || f->RowNum() > 1)
        return;
    // With no catalogue on the document, the user is asked for one; if that still leaves none, or
    // x_Cat null, nothing is inserted.
    if (x_Doc->Catalogue().isEmpty())
        fa_Cat_Choisir_catalogue(*x_Doc, x_Cat);
    if (x_Doc->Catalogue().isEmpty() || !x_Cat)
        return;
    frmListeVar* choix = nullptr;
    // A chooser that throws while loading is treated as one that returned null: the command ends
    // without a message.
    try {
        choix = frmListeVar::charger();
    } catch (const std::exception&) {
    }
    if (!choix)
        return;
    // However the insertion ends, the frame has the keyboard back: the user
    // goes on typing where the field went (the chooser, closed in the middle
    // of a click, leaves the focus on no item of the sheet).
    struct RetourAuCadre {
        // The destructor runs on every return below. The QPointer becomes null if the control is
        // destroyed during the dialogs, and then no focus is given.
        frmDoc* w;
        QPointer<TXTextControl> tx;
        ~RetourAuCadre()
        {
            if (!tx || !w->pic_Espace || !w->isVisible())
                return;
            w->activateWindow();
            // The sheet area takes focus first and the control last, so the control is the one
            // left holding it.
            w->pic_Espace->setFocus(Qt::OtherFocusReason);
            tx->setFocus(Qt::OtherFocusReason);
        }
    } retour{this, tx};
    for (;;) {
        // Set again at the top of each pass because every pass clears them before it ends.
        g_Cat = x_Cat.get();
        g_Doc = x_Doc.get();
        choix->x_Select = QStringLiteral("V");
        choix->x_RowGroup = f->RowGroup();
        choix->Afficher(this);
        // An empty key means nothing was chosen. On every way out of this loop x_Boucler is false.
        if (g_Retour_Cle.isEmpty()) {
            g_Cat = nullptr;
            g_Doc = nullptr;
            choix->x_Boucler = false;
            return;
        }
        // A key the catalogue's variables do not hold ends the insertion like a cancel.
        const ClaVariable* v = x_Cat->Variables().Item(g_Retour_Cle);
        if (!v) {
            g_Cat = nullptr;
            g_Doc = nullptr;
            choix->x_Boucler = false;
            return;
        }
        // Each pass builds a new field that copies the chosen variable's attributes.
        auto champ = std::make_unique<ClaChamp>();
        champ->setVariable(v->Key());
        champ->setLabel(v->Label());
        champ->setDataType(v->DataType());
        champ->setLength(v->Length());
        champ->setFormatStr(v->FormatStr());
        champ->setCanModify(v->CanModify());
        champ->setCtLength(v->CtLength());
        champ->setIsRow(v->IsRow());
        champ->setCodage(v->Codage());
        // These globals give the properties dialog the field being built and the control it goes
        // into.
        g_Champ_Courant = champ.get();
        g_TX_Actif = tx;
        // Refusing the properties dialog ends the whole insertion, not just this pass, and no
        // field is inserted.
        if (choix->x_Avec_Proprietes) {
            const bool ok = fa_Dlg_Proprietes_champ(x_Doc.get(), x_Cat.get(), champ.get(), tx);
            if (!ok) {
                g_Champ_Courant = nullptr;
                g_Doc = nullptr;
                g_Cat = nullptr;
                g_TX_Actif = nullptr;
                choix->x_Boucler = false;
                return;
            }
        }
        g_Doc = nullptr;
        g_Cat = nullptr;
        g_TX_Actif = nullptr;
        // A frame with no row group that receives a variable from a group is first associated with
        // that group. If the association fails, nothing is inserted and the loop ends. If it
        // succeeds, fm_Placer_identifiant_cadre is called with the control's index.
        if (f->RowGroup().isEmpty() && !v->RowGroup().isEmpty()) {
            if (!fm_Associer_groupe(tx, v->RowGroup())) {
                g_Champ_Courant = nullptr;
                choix->x_Boucler = false;
                return;
            }
            fm_Placer_identifiant_cadre(int16_t(tx->Index()));
        }
        auto expr = std::make_unique<ClaExpr>();
        // The colour flag follows the checked state of mnu_ColorChamps. The label and
        // carriage-return options are the ones the chooser returned on this pass.
        fa_Cad_Inserer_champ(*tx, *x_Doc, *champ, expr.get(), v->Title(), true, mnu_ColorChamps->isChecked(),
                             choix->x_Avec_Libelle, choix->x_Avec_RetourChariot);
        g_Champ_Courant = nullptr;
        // When the chooser left x_Boucler set, the next pass opens it again for another field.
        if (!choix->x_Boucler)
            return;
    }
}

// Builds the Insertion, Format, Outils, Fenêtres and ? menus on m_menuBar. Each action is kept in
// its member so that the aboutToShow handlers can enable or disable it every time a menu opens.
void frmDoc::buildAutresMenus()
{
    // Adds the action, stores it through the reference, and connects it to the member handler.
    // Because the window is the context, the connection ends when the window is destroyed.
    auto item = [this](QMenu* m, QAction*& a, const QString& caption, void (frmDoc::*handler)()) {
        a = m->addAction(caption);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    mnu_Insertion = m_menuBar->addMenu(QStringLiteral("&Insertion"));
    QMenu* m = mnu_Insertion;
    item(m, mnu_InsChamp, QStringLiteral("&Champ ..."), &frmDoc::mnu_InsChamp_Click);
    item(m, mnu_InsTableau, QStringLiteral("&Tableau ..."), &frmDoc::mnu_InsTableau_Click);
    item(m, mnu_InsLigTableau, QStringLiteral("&Ligne de tableau"), &frmDoc::mnu_InsLigTableau_Click);
    item(m, mnu_InsColTableau, QStringLiteral("C&olonne de tableau"), &frmDoc::mnu_InsColTableau_Click);
    item(m, mnu_InsCadre, QStringLiteral("C&adre"), &frmDoc::mnu_InsCadre_Click);
    mnu_InsPage = m->addMenu(QStringLiteral("&Feuille"));
    // The page commands use inline lambdas instead of handlers, and they do nothing when there is
    // no document.
    mnu_InsPageFin = mnu_InsPage->addAction(QStringLiteral("Ajouter une feuille à la &FIN du document"),
                                            [this] { if (x_Doc) fm_Ajouter_feuille(false); });
    mnu_InsPageAvant = mnu_InsPage->addAction(QStringLiteral("Insérer une feuille &AVANT cette feuille"),
                                              [this] { if (x_Doc) fm_Ajouter_feuille(true); });
    m->addSeparator();
    item(m, mnu_InsImageFixe, QStringLiteral("&Image ancrée..."), &frmDoc::mnu_InsImageFixe_Click);
    item(m, mnu_InsImageCar, QStringLiteral("Image flotta&nte..."), &frmDoc::mnu_InsImageCar_Click);
    m->addSeparator();
    item(m, mnu_InsTexte, QStringLiteral("Te&xte..."), &frmDoc::mnu_InsTexte_Click);
    // The items' enabled state is recomputed each time the menu opens, not when it is built.
    connect(m, &QMenu::aboutToShow, this, &frmDoc::mnu_Insertion_Click);

    mnu_Format = m_menuBar->addMenu(QStringLiteral("F&ormat"));
    m = mnu_Format;
    item(m, mnu_FtCaractere, QStringLiteral("Police de &caractères..."), &frmDoc::mnu_FtCaractere_Click);
    item(m, mnu_FtPuces, QStringLiteral("P&uces et numéros..."), &frmDoc::mnu_FtPuces_Click);
    item(m, mnu_CoulFondTexte, QStringLiteral("C&ouleur de remplissage..."), &frmDoc::mnu_CoulFondTexte_Click);
    item(m, mnu_FtParagraphe, QStringLiteral("&Paragraphe..."), &frmDoc::mnu_FtParagraphe_Click);
    item(m, mnu_FtBordPara, QStringLiteral("&Bordures du paragraphe..."), &frmDoc::mnu_FtBordPara_Click);
    m->addSeparator();
    item(m, mnu_FtChamp, QStringLiteral("C&hamp..."), &frmDoc::mnu_FtChamp_Click);
    item(m, mnu_FtImage, QStringLiteral("&Image..."), &frmDoc::mnu_FtImage_Click);
    m->addSeparator();
    item(m, mnu_FtCelTableau, QStringLiteral("Cellule du &tableau..."), &frmDoc::mnu_FtCelTableau_Click);
    m->addSeparator();
    item(m, mnu_FtCadre, QStringLiteral("C&adre..."), &frmDoc::mnu_FtCadre_Click);
    item(m, mnu_FtPage, QStringLiteral("&Feuille..."), &frmDoc::mnu_FtPage_Click);
    connect(m, &QMenu::aboutToShow, this, &frmDoc::mnu_Format_Click);

    mnu_Outils = m_menuBar->addMenu(QStringLiteral("&Outils"));
    item(mnu_Outils, mnu_ListeRejets, QStringLiteral("Liste des éléments &rejetés à l'ouverture"),
         &frmDoc::mnu_ListeRejets_Click);
    item(mnu_Outils, mnu_ListeCat, QStringLiteral("Liste des &catalogues"), &frmDoc::mnu_ListeCat_Click);
    mnu_Outils->addSeparator();
    item(mnu_Outils, mnu_Options, QStringLiteral("&Options..."), &frmDoc::mnu_Options_Click);
    connect(mnu_Outils, &QMenu::aboutToShow, this, &frmDoc::mnu_Outils_Click);

    QMenu* fenetres = m_menuBar->addMenu(QStringLiteral("&Fenêtres"));
    item(fenetres, mnu_MosaiqueH, QStringLiteral("Mosaïque &horizontale"), &frmDoc::mnu_MosaiqueH_Click);
    item(fenetres, mnu_MosaiqueV, QStringLiteral("Mosaïque &verticale"), &frmDoc::mnu_MosaiqueV_Click);
    item(fenetres, mnu_Cascade, QStringLiteral("En &cascade"), &frmDoc::mnu_Cascade_Click);
    item(fenetres, mnu_ReorgIcones, QStringLiteral("Réorganiser les &icônes"), &frmDoc::mnu_ReorgIcones_Click);
    // Then the open document windows, the active one checked.
    QAction* finFenetres = fenetres->addSeparator();
    // Everything after finFenetres is rebuilt on each opening: the actions added last time are
    // removed first, then one action is added per open window.
    connect(fenetres, &QMenu::aboutToShow, this, [fenetres, finFenetres] {
        // A copy of the list is taken before removing, so the indices stay valid while actions are
        // removed. deleteLater leaves the deletion to the event loop.
        const QList<QAction*> actions = fenetres->actions();
        for (int k = int(actions.indexOf(finFenetres)) + 1; k < actions.size(); ++k) {
            fenetres->removeAction(actions[k]);
            actions[k]->deleteLater();
        }
        frmMain* w = frmMain::instance();
        if (!w)
            return;
        int n = 0;
        for (QMdiSubWindow* sub : w->mdiArea()->subWindowList()) {
            // Numbering starts at 1, and the number is the accelerator: the third window becomes
            // "&3 " followed by its title.
            QAction* a = fenetres->addAction(QStringLiteral("&") + QString::number(++n) + QStringLiteral(" ")
                                             + sub->windowTitle());
            a->setCheckable(true);
            a->setChecked(sub == w->mdiArea()->activeSubWindow());
            // The QPointer makes a window closed after the menu was built be skipped rather than
            // used.
            QPointer<QMdiSubWindow> cible = sub;
            connect(a, &QAction::triggered, fenetres, [cible] {
                if (cible && frmMain::instance())
                    frmMain::instance()->fa_Main_Choisir_fenetre(cible);
            });
        }
        // With no windows listed, the separator is hidden.
        finFenetres->setVisible(n > 0);
    });
    QMenu* aide = m_menuBar->addMenu(QStringLiteral("&?"));
    item(aide, mnu_Apropos, QStringLiteral("&A propos de Brivalin..."), &frmDoc::mnu_Apropos_Click);
}

// ---------------------------------------------------------------------------
// Tools, Windows and "?" menus: the main window's commands
// ---------------------------------------------------------------------------

void frmDoc::mnu_ListeCat_Click()
{
    fa_Cat_Consulter_catalogues();
}

// Each of these commands only forwards to the main window and does nothing when
// frmMain::instance() is null.
void frmDoc::mnu_Options_Click()
{
    if (frmMain* w = frmMain::instance())
        w->mnu_Options_Click();
}

void frmDoc::mnu_MosaiqueH_Click()
{
    if (frmMain* w = frmMain::instance())
        w->fa_Main_Arranger(frmMain::MosaiqueHorizontale);
}

void frmDoc::mnu_MosaiqueV_Click()
{
    if (frmMain* w = frmMain::instance())
        w->fa_Main_Arranger(frmMain::MosaiqueVerticale);
}

void frmDoc::mnu_Cascade_Click()
{
    if (frmMain* w = frmMain::instance())
        w->fa_Main_Arranger(frmMain::Cascade);
}

void frmDoc::mnu_ReorgIcones_Click()
{
    if (frmMain* w = frmMain::instance())
        w->fa_Main_Arranger(frmMain::Icones);
}

void frmDoc::mnu_Apropos_Click()
{
    if (frmMain* w = frmMain::instance())
        w->mnu_Apropos_Click();
}

// ---------------------------------------------------------------------------
// Insert menu
// ---------------------------------------------------------------------------

void frmDoc::mnu_Insertion_Click()
{
    // Everything is disabled first, so each early return leaves enabled only what was switched on
    // before it.
    for (QAction* a : {mnu_InsChamp, mnu_InsTableau, mnu_InsLigTableau, mnu_InsColTableau, mnu_InsCadre,
                       mnu_InsTexte, mnu_InsImageFixe, mnu_InsImageCar})
        a->setEnabled(false);
    if (!x_Doc || x_Doc->Locked())
        return;
    TXTextControl* tx = fm_Controle_actif();
    // With no active text control, only frame insertion is offered, since it needs no caret.
    if (!tx) {
        mnu_InsCadre->setEnabled(true);
        return;
    }
    // In edit mode 2 every item stays disabled.
    if (tx->EditMode() == 2)
        return;
    // Fields only when Edition is 0. Tables, text and images whenever a control is active and the
    // checks above passed.
    mnu_InsChamp->setEnabled(x_Doc->Edition() == 0);
    for (QAction* a : {mnu_InsTableau, mnu_InsTexte, mnu_InsImageFixe, mnu_InsImageCar})
        a->setEnabled(true);
    // Row and column insertion follow the control's own tests for the caret position.
    mnu_InsLigTableau->setEnabled(tx->TableCanInsertLines());
    mnu_InsColTableau->setEnabled(tx->TableCanInsertColumn());
}

void frmDoc::mnu_InsChamp_Click()
{
    // The menu's conditions are checked again here before the field is inserted.
    if (TXTextControl* tx = fm_Controle_actif(); tx && !x_Doc->Locked() && x_Doc->Edition() == 0)
        fm_Inserer_champ(tx);
}

void frmDoc::mnu_InsTableau_Click()
{
    if (TXTextControl* tx = fm_Controle_actif())
        fm_Inserer_tableau(tx);
}

void frmDoc::fm_Inserer_tableau(TXTextControl* tx)
{
    fa_Dlg_Inserer_tableau(x_Doc.get(), tx);
    // The document is marked for update once the dialog closes, whatever the dialog did.
    x_Doc->NeedUpdate(true);
}

void frmDoc::mnu_InsLigTableau_Click()
{
    // The control's test is repeated before inserting, as it is when the menu opens.
    if (TXTextControl* tx = fm_Controle_actif(); tx && tx->TableCanInsertLines())
        tx->TableInsertLines(2, 1);
}

void frmDoc::mnu_InsColTableau_Click()
{
    if (TXTextControl* tx = fm_Controle_actif(); tx && tx->TableCanInsertColumn())
        tx->TableInsertColumn(2);
}

void frmDoc::mnu_InsCadre_Click()
{
    if (!x_Doc || x_Doc->Locked())
        return;
    // The new frame runs from the left margin to the zoomed width less the right margin. Its
    // bottom value is a quarter of the zoomed width, rounded to nearest: with the default rounding
    // mode, 800 gives 200 and 802 (200.5) gives 200.
    x_Rect_gauche = zoomA(x_Doc->LeftMargin());
    x_Rect_haut = zoomA(x_Doc->TopMargin());
    x_Rect_droite = zoomA(x_Doc->Width()) - zoomA(x_Doc->RightMargin());
    x_Rect_bas = static_cast<int32_t>(std::nearbyint(zoomA(x_Doc->Width()) / 4.0));
    // The frame is created on the current page.
    fm_Creer_cadre(x_Doc->CurrentPageIdx());
}

void frmDoc::mnu_InsImageFixe_Click()
{
    // Both coordinates are 0, so a fixed image is placed at 0,0.
    int x = 0, y = 0;
    if (TXTextControl* tx = fm_Controle_actif())
        fm_Poser_nouvelle_image(tx, false, x, y);
}

void frmDoc::mnu_InsImageCar_Click()
{
    int x = 0, y = 0;
    if (TXTextControl* tx = fm_Controle_actif())
        fm_Poser_nouvelle_image(tx, true, x, y);
}

// Asks for an image file from the document's folder, using the control's own image filters, then
// inserts it with 100, 100: as a character when p_Flottante is set, otherwise fixed at x, y. The
// document is marked for update only when the insertion succeeds. An exception shows a message
// naming the file.
void frmDoc::fm_Poser_nouvelle_image(TXTextControl* tx, bool p_Flottante, int& x, int& y)
{
    commondialog::Request r;
    r.kind = commondialog::Kind::Open;
    r.title = QStringLiteral("Insérer une Image");
    r.folder = QFileInfo(x_Doc->FilePath).absolutePath();
    r.fileName.clear();
    r.filter = tx->ImageFilters();
    r.filterIndex = 1;
    // The shared name is cleared before asking. After acceptance it holds the full path returned.
    fichierDialogue().clear();
    const commondialog::Reply reply = commondialog::ask(r);
    if (!reply.accepted)
        return;   // cancelled: nothing said
    fichierDialogue() = reply.path;
    try {
        // The insert calls may change the ProgramEditing flag, so the value read here is put back
        // after them.
        const bool editing = tx->ProgramEditing();
        if (p_Flottante)
            tx->ObjectInsertAsChar(reply.path, -1, 100, 100);
        else
            tx->ObjectInsertFixed(reply.path, x, y, 100, 100);
        tx->setProgramEditing(editing);
        x_Doc->NeedUpdate(true);
    } catch (const std::exception& e) {
        msgbox::show(QStringLiteral("Impossible d'insérer l'image ") + reply.path + QStringLiteral("\r\nError ")
                         + apperr::describe(e),
                     msgbox::OKOnly, QStringLiteral("Fonction : fm_Poser_nouvelle_image"));
    }
}

void frmDoc::mnu_InsTexte_Click()
{
    if (TXTextControl* tx = fm_Controle_actif())
        fm_Inserer_fichier_texte(tx);
}

// Inserts a text or RTF file at the caret of tx, after size and content checks, and always marks
// the document for update afterwards.
void frmDoc::fm_Inserer_fichier_texte(TXTextControl* tx)
{
    commondialog::Request r;
    r.kind = commondialog::Kind::Open;
    // The shared name's last three letters preset the filter. "notes.rtf" gives filter 2 and keeps
    // the name. "a.txt" gives filter 1 and keeps it. "photo.png" gives filter 1 and clears it.
    const QString ext = fichierDialogue().right(3).toUpper();
    if (ext == QLatin1String("RTF")) {
        r.filterIndex = 2;
    } else {
        r.filterIndex = 1;
        if (ext != QLatin1String("TXT"))
            fichierDialogue().clear();
    }
    r.fileName = fichierDialogue();
    r.folder = QFileInfo(x_Doc->FilePath).absolutePath();
    r.title = QStringLiteral("Insérer un fichier texte");
    // Pipe-separated pairs: index 1 is the text filter and index 2 is the RTF one.
    r.filter = QStringLiteral("Text (*.txt)|*.txt|RTF Format (*.rtf)|*.rtf");
    const commondialog::Reply reply = commondialog::ask(r);
    if (!reply.accepted)
        return;
    const QString path = reply.path;
    // Only the file name is kept; the folder comes from the document's path each time.
    fichierDialogue() = QFileInfo(path).fileName();
    Sablier sablier;
    bool ok = true;
    try {
        // The file is read once, and only a regular file; what is handed to
        // the frame is checked first: a file too big for a frame, or one
        // that is not text, is refused before anything of it reaches it,
        // and so is a text the frame could not save.
        QByteArray contenu;
        // The limit passed is one byte over the maximum, and anything longer than kTailleMaxTexte
        // is refused. Only the first 64 KiB are searched for a zero byte.
        if (!regularfile::readAll(path, &contenu, kTailleMaxTexte + 1) || contenu.size() > kTailleMaxTexte
            || contenu.left(65536).contains('\0'))
            ok = false;
        if (ok)
            tx->InsertContent(contenu, path.right(3).toUpper() == QLatin1String("RTF"));
    } catch (const std::exception&) {
        ok = false;
    }
    // fin() is called before any message box is shown.
    sablier.fin();
    if (!ok)
        msgbox::show(QStringLiteral("Impossible d'importer le fichier ") + path, msgbox::OKOnly);
    x_Doc->NeedUpdate(true);
}

// ---------------------------------------------------------------------------
// Format menu
// ---------------------------------------------------------------------------

void frmDoc::mnu_Format_Click()
{
    // All items are disabled first. A locked document, or Edition 2 or 3, leaves them all
    // disabled.
    for (QAction* a : {mnu_FtCaractere, mnu_FtPuces, mnu_CoulFondTexte, mnu_FtParagraphe, mnu_FtBordPara,
                       mnu_FtChamp, mnu_FtImage, mnu_FtCelTableau, mnu_FtCadre, mnu_FtPage})
        a->setEnabled(false);
    if (!x_Doc || x_Doc->Locked() || x_Doc->Edition() == 2 || x_Doc->Edition() == 3)
        return;
    // The page item is enabled before the control test, so it is offered even when there is no
    // format control.
    mnu_FtPage->setEnabled(true);
    // The same control as the format bar's: both offer the character and
    // paragraph formats, or neither.
    TXTextControl* tx = fa_Doc_Controle_format();
    if (!tx)
        return;
    for (QAction* a : {mnu_FtCaractere, mnu_FtPuces, mnu_FtParagraphe, mnu_FtBordPara, mnu_CoulFondTexte})
        a->setEnabled(true);
    // The field item needs a current field (above 0), the cell item the control's attribute test,
    // and the image item a current object (above 0).
    mnu_FtChamp->setEnabled(tx->FieldCurrent() > 0);
    mnu_FtCelTableau->setEnabled(tx->TableCanChangeAttr());
    mnu_FtImage->setEnabled(tx->ObjectCurrent() > 0);
    // The frame item is offered where its command acts: a frame of a model
    // that is not a row beyond its group's first.
    const ClaCadre* f = fm_Cadre_de(tx);
    mnu_FtCadre->setEnabled(f && x_Doc->Edition() == 0 && f->RowNum() <= 1);
}

// Works on fm_Controle_actif. The format bar is refreshed only when its control is this same one.
void frmDoc::mnu_FtCaractere_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx)
        return;
    try {
        const int couleur = tx->ForeColor();
        commondialog::FontChoice p;
        // What differs in the selection is shown open and, left so, stays
        // as each part has it.
        p.colorMixed = couleur == -1 || couleur == 0x40000000;
        p.color = p.colorMixed ? 0 : couleur;
        p.name = tx->FontName();
        p.size = tx->FontSize();
        p.bold = tx->FontBold();
        p.italic = tx->FontItalic();
        p.underline = tx->FontUnderLine();
        p.strikeOut = tx->FontStrikeThru();
        p.boldMixed = tx->FontStyleMixed(TXTextControl::StyleBold);
        p.italicMixed = tx->FontStyleMixed(TXTextControl::StyleItalic);
        p.underlineMixed = tx->FontStyleMixed(TXTextControl::StyleUnderLine);
        p.strikeOutMixed = tx->FontStyleMixed(TXTextControl::StyleStrikeThru);
        // The dialog's result is compared with this snapshot, so only what the user changed is
        // written. For example, bold that was mixed and is now set is applied even when p.bold
        // equals the old value.
        const commondialog::FontChoice debut = p;
        if (!commondialog::chooseFont(p))
            return;   // cancelled: nothing changes
        // What the dialog changed is one step of Annuler, none when it
        // changed nothing; what the user left as it was stays as each part
        // of the text has it.
        UserStepGuard etape(*tx);
        // The colour is compared with the value read from the control, and the field colours are
        // updated with mode 2 after it.
        if (!p.colorMixed && p.color != couleur) {
            tx->setForeColor(p.color);
            fm_Maj_couleurs_champs(tx, 2);
        }
        if (!p.name.isEmpty() && p.name != debut.name)
            tx->setFontName(p.name);
        // The size is rounded to an integer: 10.5 becomes 11, since lround rounds halves away from
        // zero.
        if (p.size > 0 && p.size != debut.size)
            tx->setFontSize(int(std::lround(p.size)));
        if (!p.boldMixed && (debut.boldMixed || p.bold != debut.bold))
            tx->setFontBold(p.bold);
        if (!p.italicMixed && (debut.italicMixed || p.italic != debut.italic))
            tx->setFontItalic(p.italic);
        if (!p.underlineMixed && (debut.underlineMixed || p.underline != debut.underline))
            tx->setFontUnderLine(p.underline);
        if (!p.strikeOutMixed && (debut.strikeOutMixed || p.strikeOut != debut.strikeOut))
            tx->setFontStrikeThru(p.strikeOut);
        // The property setters are the program's too and say nothing; a font
        // the user chose is a change of the frame's text, as typing is.
        if (etape.fin())
            emit tx->Change(tx->Index());
        // The format bar shows the font just chosen.
        if (BarreFormat* b = BarreFormat::instance(); b && b->controle() == tx)
            b->rafraichir();
    } catch (const std::exception&) {
    }
}

void frmDoc::mnu_FtPuces_Click()
{
    if (TXTextControl* tx = fm_Controle_actif())
        tx->ListAttrDialog();
}

void frmDoc::mnu_CoulFondTexte_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    frmMain* m = frmMain::instance();
    if (!tx || !m)
        return;
    // A cancel (-1) or the same colour returns before any undo step or update mark.
    const int32_t avant = tx->TextBkColor();
    const int32_t c = m->fa_Main_Choisir_couleur(avant);
    if (c == -1 || c == avant)
        return;   // cancelled, or the colour shown confirmed: nothing changes
    {
        // The braces close the undo step before the document is marked for update. The field
        // colours are updated with mode 1.
        UserStepGuard etape(*tx);
        tx->setTextBkColor(c);
        fm_Maj_couleurs_champs(tx, 1);
    }
    x_Doc->NeedUpdate(true);
}

// The paragraph and table cell dialogs show their lengths in the unit of
// the document, as the frame dialog does.
static void uniteDesDialogues(TXTextControl* tx, const ClaDoc* doc)
{
    // Inches only when the document's unit is kUnitePouce; otherwise, or with no document,
    // centimetres.
    tx->setDialogUnit(doc && doc->Units() == kUnitePouce ? TXTextControl::DialogInch : TXTextControl::DialogCm);
}

void frmDoc::mnu_FtParagraphe_Click()
{
    if (TXTextControl* tx = fm_Controle_actif()) {
        uniteDesDialogues(tx, x_Doc.get());
        tx->ParagraphDialog();
    }
}

void frmDoc::mnu_FtBordPara_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx)
        return;
    fa_Dlg_Bordures_paragraphe(x_Doc.get(), tx);
}

void frmDoc::mnu_FtChamp_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    ClaCadre* f = fm_Cadre_de(tx);
    // The frame check comes first, so tx is used only once a frame was found for it. Edition must
    // be 0 and a field must be current.
    if (!f || x_Doc->Edition() != 0 || tx->FieldCurrent() <= 0)
        return;
    // The field is looked up by the control's field index. No match means nothing opens.
    ClaChamp* c = f->Champs.GetItemByFieldIndex(int16_t(tx->FieldCurrent()));
    if (!c)
        return;
    // garde shows afterwards whether the window outlived the dialog. The frame's control must also
    // still be tx before the text is touched.
    QPointer<frmDoc> garde(this);
    const bool confirme = fa_Dlg_Proprietes_champ(x_Doc.get(), x_Cat.get(), c, tx);
    // The label shown follows a renaming. A cancelled dialog changed
    // nothing, and the text keeps the label it shows (a field read from a
    // file without its label keeps its text too).
    if (!garde || !confirme || garde->cadre(tx->Index()) != tx)
        return;
    // A new label is one step of Annuler after what the user did before;
    // the same label leaves the text and its history as they are.
    const QString libelle = QStringLiteral("[") + c->Label() + QStringLiteral("]");
    // The field is selected by its own index before its text is read, so the comparison is with
    // this field's text.
    tx->setFieldCurrent(c->TxFieldIndex());
    if (tx->FieldText() == libelle)
        return;
    UserStepGuard etape(*tx, TXTextControl::UndoTyping);
    ProgramEditingGuard edition(*tx);
    // Auto-expand is on only while the new label is written.
    tx->setAutoExpand(true);
    tx->setFieldText(libelle);
    tx->setAutoExpand(false);
}

void frmDoc::mnu_FtImage_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx || tx->ObjectCurrent() <= 0)
        return;
    fa_Dlg_Proprietes_image(x_Doc.get(), tx);
}

void frmDoc::mnu_FtCelTableau_Click()
{
    if (TXTextControl* tx = fm_Controle_actif()) {
        uniteDesDialogues(tx, x_Doc.get());
        tx->TableAttrDialog();
    }
}

// Opens the frame properties for the active control's frame, which must be a first row or
// unnumbered, with Edition 0. The whole sequence runs with ProgramEditing set, and the display is
// refreshed at the end.
void frmDoc::mnu_FtCadre_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f || x_Doc->Edition() != 0 || f->RowNum() > 1)
        return;
    // Read before the dialog, so fm_Creer_cadres_lignes receives the row count from before any
    // change the dialog made.
    const int16_t lignes = f->RowCount();
    tx->setProgramEditing(true);
    // Frame positions are saved before the dialog and the frame properties are applied after it.
    fm_Memoriser_positions_cadres();
    // A catalogue the dialog associated becomes the window's (the opener hands it over).
    fa_Dlg_Proprietes_cadre(x_Doc.get(), x_Cat, f, tx, x_Doc->Pages().Item(x_Doc->CurrentPageIdx()));
    fm_Appliquer_proprietes_cadres();
    // The identifier, resize and row frames are redone only for a frame that is still active.
    if (f->IsActive()) {
        fm_Libeller_identifiant_cadre(int16_t(tx->Index()));
        TX_Cadre_Resized(tx->Index());
        fm_Creer_cadres_lignes(int16_t(tx->Index()), lignes);
    }
    fm_Rafraichir_affichage();
    tx->setProgramEditing(false);
}

void frmDoc::mnu_FtPage_Click()
{
    if (!x_Doc || x_Doc->Edition() != 0)
        return;
    // Available with Edition 0 only. The current page and the first frame control are handed to
    // the dialog, and the display is refreshed afterwards.
    fa_Dlg_Proprietes_feuille(x_Doc.get(), x_Cat.get(), x_Doc->Pages().Item(x_Doc->CurrentPageIdx()),
                              TX_Cadre[0]);
    fm_Rafraichir_affichage();
}

// ---------------------------------------------------------------------------
// Tools menu
// ---------------------------------------------------------------------------

void frmDoc::mnu_Outils_Click()
{
    // Enabled only when loading left a non-empty list of rejected items.
    mnu_ListeRejets->setEnabled(!v_Rejets_Chargement.isEmpty());
}

void frmDoc::mnu_ListeRejets_Click()
{
    // The load rejects are copied into x_Rejets before being shown.
    x_Rejets = v_Rejets_Chargement;
    fm_Afficher_Rejets(0, QStringLiteral("Eléments rejetés ou modifiés à l'ouverture du document"));
}
