// The document window's Edit menu, its pop-up menus, the program clipboard
// (fields, field conditions and whole frames shared by every document window,
// text through the system clipboard), the document properties command and
// the toolbar's cut, copy and paste.

#include "editor/frmDoc.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "editor/ModCadre.h"
#include "editor/ModPressePapiers.h"
#include "dialogs/ModDialogues.h"
#include "platform/richtext/ProgramEditingGuard.h"
#include "platform/richtext/TXTextControl.h"
#include "platform/richtext/UserStepGuard.h"
#include "rules/ClaCat.h"
#include "rules/ClaExpr.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"
#include "rules/ModCatalogue.h"
#include "services/global.h"
#include "services/ModJournal.h"

#include <QApplication>
#include <QGraphicsView>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <optional>
#include <tuple>

namespace {

// Puts a label in square brackets for menu captions: "Nom" becomes "[Nom]".
QString crochets(const QString& label)
{
    return QStringLiteral("[") + label + QStringLiteral("]");
}

} // namespace

// ---------------------------------------------------------------------------
// Building the menus
// ---------------------------------------------------------------------------

void frmDoc::buildEditMenus()
{
    mnu_Edition = m_menuBar->addMenu(QStringLiteral("&Edition"));
    QMenu* e = mnu_Edition;
    // Adds an action to m, stores it in the member a, sets the shortcut if one is given, and
    // connects it to a member handler that takes no arguments.
    auto item = [this](QMenu* m, QAction*& a, const QString& caption, void (frmDoc::*handler)(),
                       const QKeySequence& key = QKeySequence()) {
        a = m->addAction(caption);
        if (!key.isEmpty())
            a->setShortcut(key);
        // The member-function pointer is captured and called on this window each time the action
        // fires.
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    item(e, mnu_Annuler, QStringLiteral("&Annuler"), &frmDoc::mnu_Annuler_Click, QKeySequence(Qt::CTRL | Qt::Key_Z));
    item(e, mnu_Repeter, QStringLiteral("&Répéter"), &frmDoc::mnu_Repeter_Click, QKeySequence(Qt::CTRL | Qt::Key_Y));
    e->addSeparator();
    mnu_Couper = e->addMenu(QStringLiteral("C&ouper"));
    item(mnu_Couper, mnu_CoupTexte, QStringLiteral("&Texte"), &frmDoc::mnu_CoupTexte_Click, QKeySequence(Qt::CTRL | Qt::Key_X));
    item(mnu_Couper, mnu_CoupChamp, QStringLiteral("C&hamp"), &frmDoc::mnu_CoupChamp_Click);
    item(mnu_Couper, mnu_CoupCadre, QStringLiteral("&Cadre"), &frmDoc::mnu_CoupCadre_Click);
    mnu_Copier = e->addMenu(QStringLiteral("&Copier"));
    item(mnu_Copier, mnu_CopTexte, QStringLiteral("&Texte"), &frmDoc::mnu_CopTexte_Click, QKeySequence(Qt::CTRL | Qt::Key_C));
    item(mnu_Copier, mnu_CopChamp, QStringLiteral("C&hamp"), &frmDoc::mnu_CopChamp_Click);
    item(mnu_Copier, mnu_CopCadre, QStringLiteral("&Cadre"), &frmDoc::mnu_CopCadre_Click);
    mnu_Coller = e->addMenu(QStringLiteral("Co&ller"));
    item(mnu_Coller, mnu_ColTexte, QStringLiteral("&Texte"), &frmDoc::mnu_ColTexte_Click, QKeySequence(Qt::CTRL | Qt::Key_V));
    item(mnu_Coller, mnu_ColChamp, QStringLiteral("C&hamp"), &frmDoc::mnu_ColChamp_Click);
    item(mnu_Coller, mnu_ColCondsChamp, QStringLiteral("C&onditions"), &frmDoc::mnu_ColCondsChamp_Click);
    item(mnu_Coller, mnu_ColCadre, QStringLiteral("&Cadre"), &frmDoc::mnu_ColCadre_Click);
    mnu_Supprimer = e->addMenu(QStringLiteral("&Supprimer"));
    item(mnu_Supprimer, mnu_SupTexte, QStringLiteral("&Texte"), &frmDoc::mnu_SupTexte_Click, QKeySequence(Qt::Key_Delete));
    // Del is shown in the menu but left to the frame control, which deletes the
    // selection itself, and the next character when nothing is selected.
    mnu_SupTexte->setShortcutContext(Qt::WidgetShortcut);
    item(mnu_Supprimer, mnu_SupChamp, QStringLiteral("C&hamp"), &frmDoc::mnu_SupChamp_Click);
    item(mnu_Supprimer, mnu_SupImage, QStringLiteral("&Image"), &frmDoc::mnu_SupImage_Click);
    item(mnu_Supprimer, mnu_SupLigTableau, QStringLiteral("&Ligne de tableau"), &frmDoc::mnu_SupLigTableau_Click);
    item(mnu_Supprimer, mnu_SupColTableau, QStringLiteral("C&olonne de tableau"), &frmDoc::mnu_SupColTableau_Click);
    item(mnu_Supprimer, mnu_SupCadre, QStringLiteral("&Cadre"), &frmDoc::mnu_SupCadre_Click);
    item(mnu_Supprimer, mnu_SupPage, QStringLiteral("&Feuille"), &frmDoc::mnu_SupPage_Click);
    e->addSeparator();
    item(e, mnu_InitCoulCadre, QStringLiteral("Ré&initialiser les couleurs du texte"), &frmDoc::mnu_InitCoulCadre_Click);
    e->addSeparator();
    item(e, mnu_Chercher, QStringLiteral("C&hercher..."), &frmDoc::mnu_Chercher_Click, QKeySequence(Qt::CTRL | Qt::Key_F));
    item(e, mnu_Remplacer, QStringLiteral("&Remplacer..."), &frmDoc::mnu_Remplacer_Click, QKeySequence(Qt::CTRL | Qt::Key_H));
    e->addSeparator();
    item(e, mnu_Selectout, QStringLiteral("&Tout sélectionner"), &frmDoc::mnu_Selectout_Click, QKeySequence(Qt::CTRL | Qt::Key_A));
    // The enabled states are worked out again from mnu_Edition_Click each time the Edit menu is
    // about to open.
    connect(e, &QMenu::aboutToShow, this, &frmDoc::mnu_Edition_Click);
    // Annuler and Répéter are named by what the frame can take back, from
    // the start: "Impossible d'annuler" until there is something.
    fm_Maj_Annuler_Repeter();
}

void frmDoc::buildPopups()
{
    // Here the command is a std::function, so an entry can wrap its call in a check (the sheet
    // entries test x_Doc) or pass an argument.
    auto item = [this](QMenu* m, QAction*& a, const QString& caption, std::function<void()> run) {
        a = m->addAction(caption);
        connect(a, &QAction::triggered, this, [run] { run(); });
    };
    pop_Page = new QMenu(QStringLiteral("Popup Feuille"), this);
    item(pop_Page, pop_InsCadre, QStringLiteral("Insérer un nouveau &cadre"), [this] { pop_InsCadre_Click(); });
    item(pop_Page, pop_ColCadre, QStringLiteral("C&oller un cadre"), [this] { pop_ColCadre_Click(); });
    pop_Page->addSeparator();
    // fm_Ajouter_feuille(false) adds the sheet at the end; true inserts it before the current
    // sheet, as the captions say.
    item(pop_Page, pop_InsPageFin, QStringLiteral("Ajouter une feuille à la &FIN du document"),
         [this] { if (x_Doc) fm_Ajouter_feuille(false); });
    item(pop_Page, pop_InsPageAvant, QStringLiteral("Insérer une feuille &AVANT cette feuille"),
         [this] { if (x_Doc) fm_Ajouter_feuille(true); });
    pop_Page->addSeparator();
    item(pop_Page, Pop_FtPage, QStringLiteral("&Propriétés de la feuille"), [this] { mnu_FtPage_Click(); });
    pop_Page->addSeparator();
    item(pop_Page, pop_SupPage, QStringLiteral("&Supprimer cette feuille"), [this] { mnu_SupPage_Click(); });

    pop_Cadre = new QMenu(QStringLiteral("==== Popup Cadre ==========="), this);
    item(pop_Cadre, pop_InsChamp, QStringLiteral("Insérer un &champ..."), [this] { mnu_InsChamp_Click(); });
    item(pop_Cadre, pop_InsTableau, QStringLiteral("Insérer un &tableau..."), [this] { mnu_InsTableau_Click(); });
    // The separators are kept in members so that fm_Popup_cadre can show or hide them together
    // with their paste items.
    pop_SepColChamp = pop_Cadre->addSeparator();
    item(pop_Cadre, pop_ColChamp, QStringLiteral("Co&ller le champ"), [this] { mnu_ColChamp_Click(); });
    pop_Cadre->addSeparator();
    item(pop_Cadre, pop_FtCaractere, QStringLiteral("Pol&ice de Caractères ..."), [this] { mnu_FtCaractere_Click(); });
    item(pop_Cadre, pop_FtParagraphe, QStringLiteral("Pa&ragraphe ..."), [this] { mnu_FtParagraphe_Click(); });
    item(pop_Cadre, pop_FtBordPara, QStringLiteral("&Bordures du paragraphe ..."), [this] { mnu_FtBordPara_Click(); });
    pop_Cadre->addSeparator();
    item(pop_Cadre, pop_FtCadre, QStringLiteral("Propriétés du c&adre ..."), [this] { mnu_FtCadre_Click(); });
    item(pop_Cadre, pop_CopCadre, QStringLiteral("C&opier ce cadre"), [this] { mnu_CopCadre_Click(); });
    item(pop_Cadre, pop_SupCadre, QStringLiteral("Su&pprimer ce cadre ..."), [this] { mnu_SupCadre_Click(); });

    pop_Champ = new QMenu(QStringLiteral("==== Popup Champ ==========="), this);
    item(pop_Champ, pop_FtChamp, QStringLiteral("&Propriétés du champ"), [this] { mnu_FtChamp_Click(); });
    pop_Champ->addSeparator();
    item(pop_Champ, pop_CoupChamp, QStringLiteral("C&ouper ce champ"), [this] { mnu_CoupChamp_Click(); });
    item(pop_Champ, pop_CopChamp, QStringLiteral("&Copier ce champ"), [this] { mnu_CopChamp_Click(); });
    item(pop_Champ, pop_SupChamp, QStringLiteral("&Supprimer ce champ"), [this] { mnu_SupChamp_Click(); });
    pop_SepCondsChamp = pop_Champ->addSeparator();
    item(pop_Champ, pop_ColCondsChamp, QStringLiteral("Co&ller les conditions"), [this] { mnu_ColCondsChamp_Click(); });
}

void frmDoc::ouvrirPopup(QMenu* menu, const QPoint& ecran)
{
    // Opened without waiting: the item chosen runs its command afterwards.
    m_dernierPopup = menu;
    // popup returns at once. m_dernierPopup remembers which menu was opened last.
    menu->popup(ecran);
}

QPoint frmDoc::pointEcran(const QGraphicsItem* item, double x, double y) const
{
    // Without an item the pointer's position is used. Otherwise the point is divided by
    // TwipsPerUnit × zoom / 100 into the item's units, then mapped from item to scene to viewport
    // to screen. At zoom 100 only the division by TwipsPerUnit remains.
    if (!item)
        return QCursor::pos();
    const double k = TXTextControl::TwipsPerUnit * x_Zoom / 100.0;
    const QPoint vue = pic_Espace->mapFromScene(item->mapToScene(QPointF(x / k, y / k)));
    return pic_Espace->viewport()->mapToGlobal(vue);
}

void frmDoc::connecterEdition(TXTextControl* tx)
{
    // Every signal of one frame control is wired to this window. Each handler gets the frame
    // index, looks the control up again with cadre(idx), and checks the result before using it.
    connect(tx, &TXTextControl::Moved, this, [this](int idx) { TX_Cadre_Moved(idx); });
    connect(tx, &TXTextControl::Resized, this, [this](int idx) { TX_Cadre_Resized(idx); });
    connect(tx, &TXTextControl::MouseDown, this, [this](int idx, int button, int, int x, int y) {
        // Only a right press opens a pop-up. Its screen point is stored for fm_Popup_cadre, which
        // uses it once and clears it.
        if (button == 2) {
            m_pointPopup = pointEcran(cadre(idx), x, y);
            fm_Popup_cadre(idx);
        }
    });
    // The Menu key and Shift+F10 open the same pop-up at the caret.
    connect(tx, &TXTextControl::ContextMenu, this, [this](int idx, int x, int y) {
        m_pointPopup = pointEcran(cadre(idx), x, y);
        fm_Popup_cadre(idx);
    });
    connect(tx, &TXTextControl::MouseMove, this, [this](int idx, int button, int shift, int x, int y) {
        // A rubber band goes on over the frames.
        if (x_Trace_cadre != 1)
            return;
        // Mouse coordinates arrive in the frame's own coordinates. Adding the frame's Left and Top
        // makes them sheet coordinates, so the box keeps following the pointer across frames.
        TXTextControl* c = cadre(idx);
        ClaCadre* f = fm_Cadre_de(c);
        if (f)
            pic_Page_MouseMove(f->PageIdx(), button, shift, x + c->Left(), y + c->Top());
    });
    connect(tx, &TXTextControl::Change, this, [this](int idx) {
        // The Annuler and Répéter refresh is scheduled on every change, including the program's
        // own edits.
        fm_Suivre_annulation();
        // The program's own rewrites (colouring labels, loading) leave the mark alone.
        TXTextControl* c = cadre(idx);
        if (!x_Doc || x_Doc->Locked() || !c || c->ProgramEditing())
            return;
        x_Doc->NeedUpdate(true);
        // The frame's identifier label is repainted and its field list is reconciled with the
        // text.
        if (TXTextControl* tag = idCadre(idx))
            tag->update();
        fm_Accorder_champs(c);
    });
    connect(tx, &TXTextControl::KeyDown, this, [this](int idx, int* key, int* shift) {
        TXTextControl* c = cadre(idx);
        if (!c)
            return;
        // Setting *key to 0 consumes the key, so the control does not also handle it.
        if (*key == 45 && *shift == 0) {          // Insert: insert / overwrite
            c->setInsertionMode(!c->InsertionMode());
            *key = 0;
        } else if (*key == 86 && *shift == 2) {   // Ctrl+V: pasted with the caret's colours
            *key = 0;
            *shift = 0;
            mnu_ColTexte_Click();
        }
    });
    connect(tx, &TXTextControl::SizeNotify, this, [this](int idx) {
        ClaCadre* f = fm_Cadre_de(cadre(idx));
        // Only a group's first row reacts to its own size notification; TX_Cadre_Resized then
        // sizes the rows under it.
        if (f && f->RowNum() == 1)
            TX_Cadre_Resized(idx);
    });
    connect(tx, &TXTextControl::RequestFocus, this, [this](int idx, int) {
        if (TXTextControl* c = cadre(idx))
            c->setFocus();
    });
    connect(tx, &TXTextControl::FieldEntered, this, [this](int idx, int n) {
        // The status bar shows the entered field's label and variable. An exception during the
        // lookup only leaves the message unchanged.
        try {
            TXTextControl* c = cadre(idx);
            ClaCadre* f = fm_Cadre_de(c);
            if (!f)
                return;
            c->setFieldCurrent(n);
            const ClaChamp* champ = f->Champs.GetItemByFieldIndex(int16_t(n));
            if (champ)
                ecrirePanneau(QStringLiteral("Msg"), QStringLiteral(" Champ [") + champ->Label()
                                                         + QStringLiteral("] Variable ") + champ->Variable());
        } catch (const std::exception&) {
        }
    });
    connect(tx, &TXTextControl::FieldLeft, this, [this](int idx, int) {
        if (TXTextControl* c = cadre(idx))
            c->setFieldCurrent(0);
        ecrirePanneau(QStringLiteral("Msg"), QString());
    });
    connect(tx, &TXTextControl::FieldDblClicked, this, [this](int idx, int n) {
        if (TXTextControl* c = cadre(idx)) {
            c->setFieldCurrent(n);
            // The double-clicked frame becomes the active one before the properties dialog opens,
            // so the dialog works on this frame's current field. The image branch below does the
            // same for the current object.
            m_actif = c;
            fm_Suivre_barre_format();
            mnu_FtChamp_Click();
        }
    });
    connect(tx, &TXTextControl::ObjectDblClicked, this, [this](int idx, int n) {
        if (TXTextControl* c = cadre(idx)) {
            c->setObjectCurrent(n);
            m_actif = c;
            fm_Suivre_barre_format();
            mnu_FtImage_Click();
        }
    });
    connect(tx, &TXTextControl::FieldNotify, this, [this](int idx, int) {
        TXTextControl* c = cadre(idx);
        if (!c || c->FieldCurrent() == 0)
            return;
        {
            // The current field is deleted as a program edit. The Change handler above checks
            // ProgramEditing and leaves it alone, and the fields are reconciled once here
            // afterwards.
            ProgramEditingGuard edition(*c);
            c->FieldDelete(true);
        }
        c->setFieldCurrent(0);
        fm_Accorder_champs(c);
    });
    connect(tx, &TXTextControl::Error,
            this, [this](int idx, int number, const QString& description, int, const QString&, const QString&, int,
                         bool* cancelDisplay) {
                ClaCadre* f = fm_Cadre_de(cadre(idx));
                // The error goes to the trace with the frame's key and the error number. Setting
                // *cancelDisplay asks the control not to show the error itself.
                fa_App_Tracer(QStringLiteral("Erreur ") + (f ? f->Key() : QString()) + QStringLiteral(" [")
                              + QString::number(number) + QStringLiteral("]") + description);
                if (cancelDisplay)
                    *cancelDisplay = true;
            });
}

void frmDoc::fm_Accorder_champs(TXTextControl* tx)
{
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f || !x_Doc)
        return;
    // operator[] creates the map entry for the frame's key on first use. Each key keeps its own
    // ClaCadre holder across calls, and fa_Cad_Accorder_champs_cadre gets it next to the frame.
    std::unique_ptr<ClaCadre>& retires = m_champsRetires[f->Key()];
    if (!retires)
        retires = std::make_unique<ClaCadre>();
    if (fa_Cad_Accorder_champs_cadre(*tx, *f, *retires))
        x_Doc->NeedUpdate(true);
}

// ---------------------------------------------------------------------------
// Enabled states of the Edit menu
// ---------------------------------------------------------------------------

void frmDoc::fm_Maj_Annuler_Repeter()
{
    // Clearing m_suiviAnnulation lets the next fm_Suivre_annulation queue a new refresh. Both
    // items start disabled with their "Impossible" captions and are enabled only from an active,
    // editable control.
    m_suiviAnnulation = false;
    mnu_Annuler->setText(QStringLiteral("Impossible d'annuler"));
    mnu_Repeter->setText(QStringLiteral("Impossible de répéter"));
    mnu_Annuler->setEnabled(false);
    mnu_Repeter->setEnabled(false);
    TXTextControl* tx = x_Doc && !x_Doc->Locked() ? fm_Controle_actif() : nullptr;
    if (!tx || tx->EditMode() == 2)
        return;
    // Any non-zero CanUndo enables Annuler. The values 1, 2 and 3 choose the typing, deletion and
    // formatting captions, and any other value a plain Annuler; Répéter does the same with 10, 11
    // and 12.
    if (const int k = tx->CanUndo(); k != 0) {
        mnu_Annuler->setEnabled(true);
        mnu_Annuler->setText(k == 1   ? QStringLiteral("Annuler la saisie")
                             : k == 2 ? QStringLiteral("Annuler la suppression")
                             : k == 3 ? QStringLiteral("Annuler le formatage")
                                      : QStringLiteral("Annuler"));
    }
    if (const int k = tx->CanRedo(); k != 0) {
        mnu_Repeter->setEnabled(true);
        mnu_Repeter->setText(k == 10   ? QStringLiteral("Répéter la saisie")
                             : k == 11 ? QStringLiteral("Répéter la suppression")
                             : k == 12 ? QStringLiteral("Répéter le formatage")
                                       : QStringLiteral("Répéter"));
    }
}

void frmDoc::fm_Rendre_clavier()
{
    // Nothing is done without a document, while the window is hidden, or when there is no work
    // area.
    if (!x_Doc || !isVisible() || !pic_Espace)
        return;
    // Where a command put the keyboard, it stays. It is lost on a menu bar,
    // on no widget, on the main window, on a document window itself or its
    // sub-window, on the area that holds them (a window button: a maximised
    // window restored to its place, the window minimised beside it), inside
    // another document window (one a button has just minimised), or on the
    // work area whose sheet lost its focused item (a menu reached with Alt
    // takes the keyboard from the work area twice).
    const auto perdu = [this](QWidget* fw) {
        if (!fw || fw == window() || qobject_cast<QMenuBar*>(fw) || qobject_cast<QMdiSubWindow*>(fw)
            || qobject_cast<frmDoc*>(fw) || qobject_cast<QMdiArea*>(fw)
            || qobject_cast<QMdiArea*>(fw->parentWidget()))
            return true;
        if (fw == pic_Espace)
            return m_scene->focusItem() == nullptr;
        // The first document window found among the focus widget's ancestors decides: inside this
        // one the focus stays, inside another it is lost. A widget outside every document window
        // keeps it.
        for (QWidget* p = fw->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<frmDoc*>(p))
                return p != this;
        return false;
    };
    if (!perdu(QApplication::focusWidget()))
        return;
    // The view takes focus first, then the active frame if it is visible. Otherwise the current
    // sheet takes it, but only when CurrentPageIdx is above 0.
    pic_Espace->setFocus(Qt::OtherFocusReason);
    if (TXTextControl* tx = fm_Controle_actif(); tx && tx->isVisible())
        tx->setFocus(Qt::OtherFocusReason);
    else if (SheetItem* s = page(x_Doc->CurrentPageIdx()); s && x_Doc->CurrentPageIdx() > 0)
        s->setFocus(Qt::OtherFocusReason);
}

void frmDoc::fm_Suivre_annulation()
{
    // Calls are merged: the first one queues a single refresh for a later pass of the event loop,
    // and further calls before it runs do nothing. The queued lambda checks the flag again,
    // because fm_Maj_Annuler_Repeter may already have run directly and cleared it.
    if (m_suiviAnnulation)
        return;
    m_suiviAnnulation = true;
    QMetaObject::invokeMethod(this, [this] { if (m_suiviAnnulation) fm_Maj_Annuler_Repeter(); }, Qt::QueuedConnection);
}

void frmDoc::mnu_Edition_Click()
{
    fm_Maj_Annuler_Repeter();
    // Every listed action is disabled first, then enabled step by step from the document's state,
    // the sheets, the active control, and its selection, field, object and table.
    for (QAction* a : {mnu_CoupTexte, mnu_CopTexte, mnu_CopChamp, mnu_ColCondsChamp,
                       mnu_CopCadre, mnu_ColTexte, mnu_ColChamp, mnu_ColCadre, mnu_Supprimer->menuAction(),
                       mnu_InitCoulCadre, mnu_Chercher, mnu_Remplacer, mnu_Selectout, mnu_SupTexte, mnu_SupChamp,
                       mnu_SupImage, mnu_SupLigTableau, mnu_SupColTableau, mnu_SupCadre, mnu_SupPage})
        a->setEnabled(false);
    if (!x_Doc || x_Doc->Locked())
        return;
    // Deleting a sheet is offered only when at least two remain, the same rule
    // fm_Supprimer_feuille enforces.
    if (x_Doc->Pages().ActivesCount() > 1) {
        mnu_Supprimer->menuAction()->setEnabled(true);
        mnu_SupPage->setEnabled(true);
    }
    TXTextControl* tx = fm_Controle_actif();
    // Without an active frame the only thing left to offer is pasting a copied frame on the sheet.
    if (!tx) {
        mnu_ColCadre->setEnabled(g_Cadre_copie != nullptr);
        return;
    }
    if (tx->EditMode() == 2)
        return;
    for (QAction* a : {mnu_Chercher, mnu_Remplacer, mnu_Selectout, mnu_Supprimer->menuAction(),
                       mnu_InitCoulCadre, mnu_SupCadre})
        a->setEnabled(true);
    // offered when the system clipboard holds something the frame can take
    mnu_ColTexte->setEnabled(tx->CanPaste());
    ClaCadre* f = fm_Cadre_de(tx);
    // Copier Cadre is offered only for a frame with RowNum 0, the same rule mnu_CopCadre_Click
    // checks.
    if (f && f->RowNum() == 0)
        mnu_CopCadre->setEnabled(true);
    if (tx->SelLength() != 0) {
        mnu_CoupTexte->setEnabled(true);
        mnu_CopTexte->setEnabled(true);
        mnu_SupTexte->setEnabled(true);
    }
    // With the caret in a field: copy and delete it, and paste conditions when
    // fa_PP_Conditions_a_coller allows. Outside any field: paste a field when the catalogue
    // accepts this frame.
    if (tx->FieldCurrent() != 0) {
        mnu_CopChamp->setEnabled(true);
        mnu_SupChamp->setEnabled(true);
        mnu_ColCondsChamp->setEnabled(fa_PP_Conditions_a_coller(f, tx->FieldCurrent()));
    } else {
        mnu_ColChamp->setEnabled(x_Cat && f && fa_Cat_Champ_compatible_cadre(*x_Cat, *f));
    }
    if (tx->ObjectCurrent() > 0)
        mnu_SupImage->setEnabled(true);
    if (tx->TableCanDeleteLines())
        mnu_SupLigTableau->setEnabled(true);
    if (tx->TableCanDeleteColumn())
        mnu_SupColTableau->setEnabled(true);
}

// ---------------------------------------------------------------------------
// Pop-ups of the frame controls
// ---------------------------------------------------------------------------

void frmDoc::fm_Popup_cadre(int Index)
{
    TXTextControl* tx = cadre(Index);
    ClaCadre* f = fm_Cadre_de(tx);
    // Where the right button was pressed, else where the pointer is.
    const QPoint ici = m_pointPopup.isNull() ? QCursor::pos() : m_pointPopup;
    m_pointPopup = QPoint();
    // No pop-up opens in Edition above 0, while the document is locked, or when the control's
    // EditMode is 2.
    if (!f || x_Doc->Edition() > 0 || x_Doc->Locked() || tx->EditMode() == 2)
        return;
    // In a field the field pop-up opens, captioned with its label. The conditions item and its
    // separator appear only when conditions can be pasted, named after the copied field.
    if (tx->FieldCurrent() != 0) {
        const ClaChamp* c = f->Champs.GetItemByFieldIndex(int16_t(tx->FieldCurrent()));
        pop_FtChamp->setText(QStringLiteral("&Propriétés du champ ") + crochets(c ? c->Label() : QString())
                             + QStringLiteral(" ..."));
        pop_ColCondsChamp->setVisible(false);
        pop_SepCondsChamp->setVisible(false);
        if (fa_PP_Conditions_a_coller(f, tx->FieldCurrent())) {
            pop_ColCondsChamp->setText(QStringLiteral("Co&ller les conditions du champ ")
                                       + crochets(g_Champ_copie->Label()));
            pop_ColCondsChamp->setVisible(true);
            pop_SepCondsChamp->setVisible(true);
        }
        ouvrirPopup(pop_Champ, ici);
    } else {
        // Outside a field the frame pop-up opens. Copier ce cadre shows only for RowNum 0, and
        // Coller le champ shows with its separator only when the catalogue accepts the frame.
        pop_CopCadre->setVisible(f->RowNum() == 0);
        const bool accepte = x_Cat && fa_Cat_Champ_compatible_cadre(*x_Cat, *f);
        if (accepte)
            pop_ColChamp->setText(QStringLiteral("Co&ller le champ ") + crochets(g_Champ_copie->Label()));
        pop_ColChamp->setVisible(accepte);
        pop_SepColChamp->setVisible(accepte);
        ouvrirPopup(pop_Cadre, ici);
    }
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

void frmDoc::mnu_CoupTexte_Click()
{
    if (TXTextControl* tx = fm_Controle_actif()) {
        tx->Clip(TXTextControl::ClipCut);
        // Copying or cutting text clears g_Copie_champ, so the toolbar's Coller then pastes text
        // rather than the last copied field.
        g_Copie_champ = 0;
    }
}

void frmDoc::mnu_CopTexte_Click()
{
    if (TXTextControl* tx = fm_Controle_actif()) {
        tx->Clip(TXTextControl::ClipCopy);
        g_Copie_champ = 0;
    }
}

void frmDoc::mnu_ColTexte_Click()
{
    // Rich text alone (another program's copy) is pasted as well as plain text.
    TXTextControl* tx = fm_Controle_actif();
    if (!tx || !tx->CanPaste())
        return;
    // The caret's colours and position are read before the paste. A negative colour value is not
    // applied afterwards.
    const int fond = tx->TextBkColor();
    const int texte = tx->ForeColor();
    const int debut = tx->SelStart();
    // The paste and its colours are one step of Annuler.
    tx->beginUserStep();
    tx->Clip(TXTextControl::ClipPaste);
    // The pasted text takes the colours the caret had, not its source's.
    const int fin = tx->SelStart();
    if (fin > debut) {
        tx->setSelStart(debut);
        tx->setSelLength(fin - debut);
    }
    if (fond >= 0)
        tx->setTextBkColor(fond);
    if (texte >= 0)
        tx->setForeColor(texte);
    tx->setSelStart(fin);
    tx->setSelLength(0);
    tx->endUserStep(TXTextControl::UndoTyping);
}

void frmDoc::mnu_SupTexte_Click()
{
    if (TXTextControl* tx = fm_Controle_actif())
        tx->Clip(TXTextControl::ClipDelete);
}

// ---------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------

void frmDoc::mnu_CopChamp_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f || tx->FieldCurrent() == 0)
        return;
    ClaChamp* c = f->Champs.GetItemByFieldIndex(int16_t(tx->FieldCurrent()));
    if (!c)
        return;
    // The copy refers to the field and, only when WithExpr is set, to its expression, through
    // globals shared by every document window. g_Copie_champ set to 1 makes the toolbar's Coller
    // paste a field.
    g_Champ_copie = c;
    g_Expr_champ_copie = c->WithExpr() ? f->Exprs.Item(c->Key()) : nullptr;
    g_Copie_champ = 1;
}

void frmDoc::mnu_CoupChamp_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx || tx->FieldCurrent() == 0)
        return;
    // Cutting is copying followed by an undoable deletion through fa_Doc_Supprimer_champ.
    mnu_CopChamp_Click();
    mnu_SupChamp_Click();
}

void frmDoc::mnu_ColChamp_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    ClaCadre* f = fm_Cadre_de(tx);
    // A field is pasted only at a caret outside any field, into a frame the catalogue accepts.
    if (!f || !g_Champ_copie || tx->FieldCurrent() != 0 || !x_Cat)
        return;
    if (!fa_Cat_Champ_compatible_cadre(*x_Cat, *f))
        return;
    // The variable's title is looked up in this window's catalogue; it is empty when the variable
    // is not found.
    const ClaVariable* v = x_Cat->Variables().Item(g_Champ_copie->Variable());
    ClaChamp* champ = g_Champ_copie;
    fa_Cad_Inserer_champ(*tx, *x_Doc, *champ, g_Expr_champ_copie, v ? v->Title() : QString(), false,
                         mnu_ColorChamps->isChecked());
    // A field from another document brings the catalogue back in phase, and any rejected or
    // changed elements are shown.
    if (fa_PP_Autre_document(champ->DocParent(), x_Doc.get())) {
        fa_Cat_Mettre_en_phase(*this);
        if (!x_Rejets.isEmpty()) {
            fm_Afficher_Rejets(1, QStringLiteral("Eléments rejetés ou modifiés après copie de champ"));
            x_Doc->NeedUpdate(true);
        }
    }
}

void frmDoc::mnu_ColCondsChamp_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f || !g_Champ_copie || tx->FieldCurrent() == 0)
        return;
    ClaChamp* c = f->Champs.GetItemByFieldIndex(int16_t(tx->FieldCurrent()));
    if (!c)
        return;
    // The copied field's conditions and their ActFormat are both taken over by the field at the
    // caret, then the catalogue is brought back in phase.
    c->CloneConds(g_Champ_copie);
    c->Conds.setActFormat(g_Champ_copie->Conds.ActFormat());
    fa_Cat_Mettre_en_phase(*this);
    if (!x_Rejets.isEmpty()) {
        fm_Afficher_Rejets(1, QStringLiteral("Eléments rejetés ou modifiés après copie de conditions"));
        x_Doc->NeedUpdate(true);
    }
}

void frmDoc::fa_Doc_Supprimer_champ(TXTextControl* tx, bool p_Annulable)
{
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f)
        return;
    const int n = tx->FieldCurrent();
    ClaChamp* c = f->Champs.GetItemByFieldIndex(int16_t(n));
    if (!c)
        return;
    // The label's colours and its mark go in one step; the field's object
    // is kept aside, and comes back with its label when the step is undone.
    std::optional<UserStepGuard> etape;
    // With p_Annulable the whole deletion is one UndoDeletion step. Without it the steps below run
    // outside any step, and the field is removed from the frame directly.
    if (p_Annulable)
        etape.emplace(*tx, TXTextControl::UndoDeletion);
    if (mnu_ColorChamps->isChecked())
        fa_Cad_Appliquer_couleurs_champ(*tx, c->TextBkColorValue(), c->ForeColorValue());
    fa_PP_Liberer_champ(c);
    {
        ProgramEditingGuard edition(*tx);
        // The text is deleted as a program edit, so the Change handler leaves it alone.
        tx->FieldDelete(true);
    }
    if (etape) {
        // Once the step is closed, fm_Accorder_champs reconciles the frame. If that has already
        // taken the field out of Champs, nothing more is done; otherwise its expression and entry
        // are removed below.
        etape->fin();
        fm_Accorder_champs(tx);
        x_Doc->NeedUpdate(true);
        // kept aside: it left the frame
        if (!f->Champs.GetItemByFieldIndex(int16_t(n)))
            return;
    }
    if (c->WithExpr() && f->Exprs.Item(c->Key()))
        f->Exprs.Remove(c->Key());
    f->Champs.DeleteByFieldIndex(int16_t(n));
    x_Doc->NeedUpdate(true);
}

void frmDoc::mnu_SupChamp_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx || tx->FieldCurrent() == 0)
        return;
    fa_Doc_Supprimer_champ(tx, true);
    tx->setFieldCurrent(0);
}

void frmDoc::fm_Maj_couleurs_champs(TXTextControl* tx, int p_Quoi)
{
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f)
        return;
    // p_Quoi 1 copies only the background colour, 2 only the text colour, and any other value
    // both. A negative colour is never copied.
    const int fond = tx->TextBkColor();
    const int texte = tx->ForeColor();
    // s is the 1-based first selected character and e the last: SelStart 4 with SelLength 6 gives
    // s 5 and e 10. A negative SelLength stretches e to the end of the text.
    int s = tx->SelStart() + 1;
    int e = tx->SelStart() + tx->SelLength();
    if (tx->SelLength() < 0)
        e = tx->TextLength();
    for (ClaChamp* c : f->Champs.NewEnum()) {
        // Setting FieldCurrent and reading it back skips fields that the control does not
        // recognise.
        tx->setFieldCurrent(c->TxFieldIndex());
        if (tx->FieldCurrent() != c->TxFieldIndex())
            continue;
        if (!fa_Cad_Selection_chevauche_champ(s, e, tx->FieldStart(), tx->FieldEnd()))
            continue;
        if (p_Quoi != 2 && fond >= 0)
            c->setTextBkColor(int32_t(fond));
        if (p_Quoi != 1 && texte >= 0)
            c->setForeColor(int32_t(texte));
        fa_Cad_Colorer_champ(*tx, *c, mnu_ColorChamps->isChecked());
    }
    // Making fields current moves the selection, so the selection is set back from s and e: start
    // 4, length 6 in the example. A negative SelLength comes back as a selection running to the
    // end.
    tx->setSelStart(s - 1);
    tx->setSelLength(e - (s - 1));
    tx->update();
}

// ---------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------

void frmDoc::mnu_CopCadre_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    ClaCadre* f = fm_Cadre_de(tx);
    // Only frames with RowNum 0 can be copied, and only in Edition 0.
    if (!f || x_Doc->Edition() != 0 || f->RowNum() != 0)
        return;
    g_Cadre_copie = f;
    // The frame is first kept on its sheet, then its stored geometry is refreshed from the control
    // through zoomB. Its content is saved to memory so any document window can paste it.
    TX_Cadre_Resized(tx->Index());
    f->setTop(int16_t(zoomB(tx->Top())));
    f->setLeft(int16_t(zoomB(tx->Left())));
    f->setHeight(int16_t(zoomB(tx->Height())));
    f->setWidth(int16_t(zoomB(tx->Width())));
    g_Contenu_cadre_copie = tx->SaveToMemory();
}

void frmDoc::mnu_CoupCadre_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f || x_Doc->Edition() != 0 || f->RowNum() != 0)
        return;
    // Cutting copies first, then deletes with the usual question. If the user answers no, the
    // frame stays but remains copied.
    mnu_CopCadre_Click();
    mnu_SupCadre_Click();
}

void frmDoc::mnu_ColCadre_Click()
{
    if (!x_Doc || x_Doc->Edition() != 0 || fm_Controle_actif() || !g_Cadre_copie)
        return;
    // Coller from the Edit menu offsets the copy from its source. The pop-up's version below
    // places it at the right-press point instead. Both need Edition 0 and no active frame.
    m_collerAuPoint = false;
    fm_Coller_cadre();
}

void frmDoc::pop_ColCadre_Click()
{
    if (!x_Doc || x_Doc->Edition() != 0 || fm_Controle_actif() || !g_Cadre_copie)
        return;
    m_collerAuPoint = true;
    fm_Coller_cadre();
}

void frmDoc::fm_Coller_cadre()
{
    ClaCadre* source = g_Cadre_copie;
    if (!source || !x_Doc)
        return;
    // The clone goes onto the current sheet. Its size is the source's stored size, which
    // mnu_CopCadre_Click refreshed when copying.
    ClaCadre* f = x_Doc->Cadres().Clone(source, x_Doc->CurrentPageIdx(), QString());
    if (!f)
        return;
    f->setWidth(source->Width());
    f->setHeight(source->Height());
    if (m_collerAuPoint) {
        f->setLeft(int16_t(zoomB(x_Rect_gauche)));
        f->setTop(int16_t(zoomB(x_Rect_haut)));
    } else {
        // Offset by 100 from the source: a source at Left 2000, Top 1500 gives 2100, 1600.
        f->setLeft(int16_t(source->Left() + 100));
        f->setTop(int16_t(source->Top() + 100));
    }
    // The new frame is taken as the last one in the collection.
    const int n = x_Doc->Cadres().Count();
    fm_Poser_cadre(int16_t(n));
    TXTextControl* tx = cadre(n);
    // If the saved content cannot be loaded, the new frame is destroyed and nothing else happens.
    if (!tx->LoadFromMemory(g_Contenu_cadre_copie)) {
        fm_Detruire_controle_cadre(tx);
        return;
    }
    fm_Colorer_fond_cadre(int16_t(n));
    // A frame from another document brings the catalogue back in phase and shows anything rejected
    // or changed. The pasted frame then becomes the focused, active frame, as in fm_Creer_cadre.
    if (fa_PP_Autre_document(source->DocParent(), x_Doc.get())) {
        fa_Cat_Mettre_en_phase(*this);
        if (!x_Rejets.isEmpty()) {
            fm_Afficher_Rejets(1, QStringLiteral("Eléments rejetés ou modifiés après copie de cadre"));
            x_Doc->NeedUpdate(true);
        }
    }
    pic_Espace->setFocus();
    tx->setFocus();
    m_actif = tx;
    g_TX_Actif = tx;
    fm_Marquer_cadre_actif(tx);
    fm_Suivre_barre_format();
}

void frmDoc::mnu_SupCadre_Click()
{
    if (TXTextControl* tx = fm_Controle_actif())
        fm_Supprimer_cadre(tx, false);
}

void frmDoc::mnu_SupPage_Click()
{
    fm_Supprimer_feuille();
}

// ---------------------------------------------------------------------------
// The rest of the Edit menu
// ---------------------------------------------------------------------------

void frmDoc::mnu_Annuler_Click()
{
    if (TXTextControl* tx = fm_Controle_actif())
        tx->Undo();
}

void frmDoc::mnu_Repeter_Click()
{
    if (TXTextControl* tx = fm_Controle_actif())
        tx->Redo();
}

void frmDoc::mnu_Chercher_Click()
{
    // FindReplace(1) opens searching and FindReplace(2) replacing, matching the two menu captions.
    if (TXTextControl* tx = fm_Controle_actif())
        tx->FindReplace(1);
}

void frmDoc::mnu_Remplacer_Click()
{
    if (TXTextControl* tx = fm_Controle_actif())
        tx->FindReplace(2);
}

void frmDoc::mnu_SupImage_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx || tx->ObjectCurrent() <= 0)
        return;
    // The current object is deleted and the current-object index is cleared.
    tx->ObjectDelete(tx->ObjectCurrent());
    tx->setObjectCurrent(0);
}

void frmDoc::mnu_SupLigTableau_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f)
        return;
    // After rows are deleted (and columns below), the frame's field list is synchronised with the
    // fields left in the text.
    tx->TableDeleteLines();
    fa_Cad_Synchroniser_champs_cadre(*tx, *f);
}

void frmDoc::mnu_SupColTableau_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    ClaCadre* f = fm_Cadre_de(tx);
    if (!f)
        return;
    tx->TableDeleteColumn();
    fa_Cad_Synchroniser_champs_cadre(*tx, *f);
}

void frmDoc::mnu_InitCoulCadre_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx)
        return;
    // One step of Annuler, which gives back the text's colours, the labels'
    // look and the fields' own colours together.
    UserStepGuard etape(*tx, TXTextControl::UndoFormat);
    using Couleurs = QList<std::tuple<int16_t, int32_t, int32_t>>;   // field, background, text
    // Takes a snapshot of each field's index and stored colours. A field that throws is left out
    // of the snapshot.
    auto couleurs = [this, tx] {
        Couleurs l;
        if (const ClaCadre* f = fm_Cadre_de(tx))
            for (const ClaChamp* c : f->Champs.NewEnum()) {
                try {
                    l.append({c->TxFieldIndex(), c->TextBkColorValue(), c->ForeColorValue()});
                } catch (const std::exception&) {
                    // a key that names no field of the text
                }
            }
        return l;
    };
    const Couleurs avant = couleurs();
    // The whole text gets the control's BackColor as background and colour 0 as text.
    // fm_Maj_couleurs_champs with 3 then copies both colours into every field, since a negative
    // SelLength reaches the end.
    tx->setSelStart(0);
    tx->setSelLength(-1);
    tx->setTextBkColor(tx->BackColor());
    tx->setForeColor(0);
    fm_Maj_couleurs_champs(tx, 3);
    tx->setSelLength(0);
    const Couleurs apres = couleurs();
    // The fields' stored colours sit outside the control's own history. When they changed, undo
    // and redo callbacks are recorded in the same step to restore the before or after snapshot.
    if (apres != avant) {
        QPointer<frmDoc> self(this);
        // The QPointer makes a callback do nothing once this window has been destroyed.
        auto remettre = [self, tx](const Couleurs& l) {
            ClaCadre* f = self ? self->fm_Cadre_de(tx) : nullptr;
            if (!f)
                return;
            for (const auto& [n, fond, texte] : l)
                if (ClaChamp* c = f->Champs.GetItemByFieldIndex(n)) {
                    c->setTextBkColor(fond);
                    c->setForeColor(texte);
                }
        };
        tx->recordUserStepChange([remettre, avant] { remettre(avant); }, [remettre, apres] { remettre(apres); });
    }
}

void frmDoc::mnu_Selectout_Click()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx)
        return;
    if (const int t = tx->TableAtInputPos(); t != 0) {
        const int rows = tx->TableRows(t), cols = tx->TableColumns(t);
        // The blank written into an empty last cell and the selection are
        // one step: Annuler takes the blank back with the selection, and
        // leaves the history before it.
        std::optional<UserStepGuard> etape;
        // An empty last cell gets a blank, so the selection can reach into it.
        if (tx->TableCellText(t, rows, cols).isEmpty()) {
            etape.emplace(*tx, TXTextControl::UndoTyping);
            ProgramEditingGuard edition(*tx);
            tx->setTableCellText(t, rows, cols, QStringLiteral(" "));
        }
        const int first = tx->TableCellStart(t, 1, 1);
        const int last = tx->TableCellStart(t, rows, cols);
        // The selection runs from the first cell's start to the end of the last cell. With a first
        // cell at 11 and a last cell at 40 with length 5, SelStart is 10 and the length is 35.
        tx->setSelStart(first - 1);
        tx->setSelLength(last + tx->TableCellLength(t, rows, cols) - first + 1);
    } else {
        // Outside a table the whole text is selected, which is what a SelLength of −1 stands for
        // here.
        tx->setSelStart(0);
        tx->setSelLength(-1);
    }
}

// ---------------------------------------------------------------------------
// File menu: document properties and the sheet list
// ---------------------------------------------------------------------------

void frmDoc::mnu_MiseEnPage_Click()
{
    if (!x_Doc)
        return;
    // The catalogue and RowBuild are read before the dialog so that changes made in it can be
    // detected.
    const QString catalogue = x_Doc->Catalogue();
    const int16_t rowBuild = x_Doc->RowBuild();
    // The dialog writes into the document; a catalogue it associated becomes
    // the window's (the opener hands it over), and going from static to
    // dynamic rows brings every group back to its first row.
    fa_Dlg_Proprietes_document(x_Doc.get(), x_Cat, QString());
    // The catalogue is brought back in phase only when one was already set and the dialog changed
    // it.
    if (!catalogue.isEmpty() && x_Doc->Catalogue() != catalogue) {
        fa_Cat_Mettre_en_phase(*this);
        if (!x_Rejets.isEmpty()) {
            fm_Afficher_Rejets(1, QStringLiteral("Eléments rejetés ou modifiés après changement de catalogue"));
            x_Doc->NeedUpdate(true);
        }
    }
    // Going from RowBuild 0 to 1 rebuilds the rows with SetMatrix1Row, then re-applies frame
    // properties, which deletes rows beyond their group's count.
    if (rowBuild == 0 && x_Doc->RowBuild() == 1) {
        x_Doc->Cadres().SetMatrix1Row();
        fm_Appliquer_proprietes_cadres();
    }
    fm_Rafraichir_affichage();
}

void frmDoc::mnu_ListePages_Click()
{
    if (!x_Doc)
        return;
    fa_Dlg_Liste_feuilles(x_Doc.get(), x_Cat.get(), TX_Cadre[0]);
}

// ---------------------------------------------------------------------------
// Toolbar
// ---------------------------------------------------------------------------

void frmDoc::fa_Doc_Btn_Couper()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx)
        return;
    // Cutting or copying works on the field when the caret is in one, and on the text otherwise.
    if (tx->FieldCurrent() != 0)
        mnu_CoupChamp_Click();
    else
        mnu_CoupTexte_Click();
}

void frmDoc::fa_Doc_Btn_Copier()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx)
        return;
    if (tx->FieldCurrent() != 0)
        mnu_CopChamp_Click();
    else
        mnu_CopTexte_Click();
}

void frmDoc::fa_Doc_Btn_Coller()
{
    TXTextControl* tx = fm_Controle_actif();
    if (!tx)
        return;
    // A field is pasted only when the last copy was a field, one is recorded, and the caret is
    // outside every field; otherwise text is pasted.
    if (g_Copie_champ == 1 && g_Champ_copie && tx->FieldCurrent() == 0)
        mnu_ColChamp_Click();
    else
        mnu_ColTexte_Click();
}
