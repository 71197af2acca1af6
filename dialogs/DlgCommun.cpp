/*
 * Gives the property dialogs their shared base, the colour helpers and the list-grid helpers. A
 * DlgBase runs its Form_Activate once, from the first show, and then puts the keyboard on a box.
 * Colours travel as 0x00BBGGRR integers and are turned into QColor and back at the edges. The grid
 * helpers work through the grid's current cell, so they save and restore its position around each
 * change.
 */
#include "dialogs/DlgCommun.h"

#include "platform/AccessKeys.h"
#include "platform/MSHFlexGrid.h"
#include "platform/ModalDialog.h"
#include "platform/MsgBox.h"
#include "services/ModJournal.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QScreen>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {
// The low byte is red: 0xFFFF80 gives red 0x80, green 0xFF, blue 0xFF.
QColor enQColor(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
int32_t deQColor(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}
} // namespace

// With no parent the dialog is owned by the main window, so it stays above it and is destroyed
// with it.
DlgBase::DlgBase(QWidget* parent)
    : QDialog(parent ? parent : static_cast<QWidget*>(frmMain::instance()))
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    setFont(f);
    if (frmMain* m = frmMain::instance())
        setWindowIcon(m->windowIcon());
    // The customise hint with only title and close hints leaves out the minimise and maximise
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void DlgBase::finaliserFenetre()
{
    adjustSize();
    // The fixed size is the larger of the hint and the size after adjustSize, so the layout is
    // never squeezed below what it asked for.
    setFixedSize(sizeHint().expandedTo(size()));
    // A dialog not yet shown may have no screen; the primary screen is used then, and nothing is
    // moved when there is none.
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) {
        const QRect r = s->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

void DlgBase::focusSurChangementOnglet(QTabWidget* tabs, QWidget* bouton)
{
    // (the tab the first activation brings forward is not the user's switch)
    connect(tabs, &QTabWidget::currentChanged, this, [this, bouton](int) {
        // m_enActivation is true while Form_Activate runs, so a tab it selects does not move the
        // focus.
        if (m_active && !m_enActivation)
            bouton->setFocus();
    });
}

void DlgBase::ajouterBoutons(QBoxLayout* rangee, QPushButton*& ok, const QString& texteOk, QPushButton*& annuler,
                             const QString& texteAnnuler)
{
    ok = new QPushButton(texteOk, this);
    ok->setDefault(true);
    annuler = new QPushButton(texteAnnuler, this);
    annuler->setAutoDefault(false);
    rangee->addWidget(ok);
    rangee->addWidget(annuler);
}

void DlgBase::activer()
{
    // Later shows do nothing, so Form_Activate runs once in the dialog's life, however often it is
    // shown.
    if (m_active)
        return;
    m_active = true;
    m_enActivation = true;
    Form_Activate();
    m_enActivation = false;
    // Runs after Form_Activate, so a focus that Form_Activate placed is kept.
    clavierAuPremierChamp();
}

void DlgBase::clavierAuPremierChamp()
{
    // Unless the activation put it somewhere, Qt would give the keyboard to
    // the first control of the focus chain: the tab bar of a dialog with
    // tabs, where the letters typed at once go nowhere.
    QWidget* fw = focusWidget();
    // A focus on the dialog itself or on a tab bar counts as not placed.
    if (fw && fw != this && !qobject_cast<QTabBar*>(fw))
        return;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        // Controls of other windows, hidden or disabled ones and those Tab cannot reach are
        // skipped.
        if (w->window() != this || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(this) || !w->isEnabled())
            continue;
        if (qobject_cast<QTabWidget*>(w) || qobject_cast<QTabBar*>(w) || qobject_cast<QPushButton*>(w))
            continue;
        if (auto* texte = qobject_cast<QLineEdit*>(w); texte && texte->isReadOnly())
            continue;   // a value shown, not typed
        // a box's own line edit is reached through its box
        QWidget* boite = w;
        // Climbs while the parent forwards its focus to this widget, so an editable combo box gets
        // the focus rather than its inner line edit.
        while (boite->parentWidget() && boite->parentWidget() != this && boite->parentWidget()->focusProxy() == boite)
            boite = boite->parentWidget();
        boite->setFocus(Qt::TabFocusReason);
        return;
    }
}

void DlgBase::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Access keys are completed after activer because Form_Activate may change captions.
    activer();
    // after the first activation, which may change captions
    accesskeys::complete(this);
}

void DlgBase::afficherModal()
{
    modaldialog::exec(*this);
}

void fd_Saisie_non_valide(const QString& message)
{
    msgbox::show(QStringLiteral("Saisie non valide : \r\n") + message, msgbox::OKOnly);
}

void fd_Fond(QWidget* w, int32_t couleur)
{
    if (!w)
        return;
    QPalette p = w->palette();
    // A negative colour takes the application's window colour, which is how -1 restores the
    // dialog's own background.
    const QColor c = couleur < 0 ? QApplication::palette().color(QPalette::Window) : enQColor(couleur);
    // Base colours the inside of boxes and Window colours frames, so both are set.
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    // Without auto-fill, plain widgets would not paint the Window colour.
    w->setAutoFillBackground(true);
}

int32_t fd_Couleur_fond(const QWidget* w)
{
    // Reads Base, the role fd_Fond sets along with Window.
    return deQColor(w->palette().color(QPalette::Base));
}

int32_t fd_Couleur_dialogue()
{
    return deQColor(QApplication::palette().color(QPalette::Window));
}

void fd_Activer_saisie(QWidget* w, bool actif)
{
    w->setEnabled(actif);
    fd_Fond(w, actif ? fd_Blanc : fd_Couleur_dialogue());
}

#include "rules/ClaCat.h"

// A single slot shared by every caller; it stays null until someone fills it and lives until the
// program ends.
std::unique_ptr<ClaCat>& fd_Cat_Nouveau()
{
    static std::unique_ptr<ClaCat> cat;
    return cat;
}

Pastille::Pastille(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFixedSize(36, 17);
    setCouleur(0xFFFFFF);
}

void Pastille::setCouleur(int32_t c)
{
    m_couleur = c;
    // The colour is kept as given, but a negative one is painted as 0, so a swatch never takes the
    // dialog's own colour.
    fd_Fond(this, c < 0 ? 0 : c);
}

void fd_Poser_image(MSHFlexGrid& grille, int ligne, int colonne, const QString& cle)
{
    fd_Poser_image(grille, ligne, colonne, frmMain::Iml_Grid(cle));
}

void fd_Poser_image(MSHFlexGrid& grille, int ligne, int colonne, const QPixmap& image)
{
    // The picture goes to the current cell, so the cell and selection are saved first, and RowSel
    // and ColSel are put back after Row and Col.
    const int row = grille.Row(), col = grille.Col(), rowSel = grille.RowSel(), colSel = grille.ColSel();
    grille.setRow(ligne);
    grille.setCol(colonne);
    grille.setCellPicture(image);
    grille.setCellPictureAlignment(MSHFlexGrid::AlignCenterCenter);
    grille.setRow(row);
    grille.setCol(col);
    grille.setRowSel(rowSel);
    grille.setColSel(colSel);
}

namespace {
// Watches the mouse over a grid's cells and shows the hand over its columns.
class MainSurColonnes : public QObject
{
public:
    // The filter is a child of the view and is deleted with it.
    MainSurColonnes(QTableView* vue, const QList<int>& colonnes)
        : QObject(vue), m_vue(vue), m_colonnes(colonnes)
    {
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove) {
            // columnAt returns -1 outside any column, which gives the arrow.
            const int c = m_vue->columnAt(int(static_cast<QMouseEvent*>(e)->position().x()));
            m_vue->viewport()->setCursor(m_colonnes.contains(c) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        }
        // The event goes on to the view; the filter only changes the cursor.
        return QObject::eventFilter(o, e);
    }

private:
    QTableView* m_vue;
    QList<int> m_colonnes;
};
} // namespace

void fd_Main_sur_colonnes(MSHFlexGrid& grille, const QList<int>& colonnes)
{
    QTableView* vue = grille.view();
    // Without mouse tracking, move events reach the viewport only while a button is held.
    vue->setMouseTracking(true);
    vue->viewport()->installEventFilter(new MainSurColonnes(vue, colonnes));
}

QHBoxLayout* fd_Grille_avec_fleches(QWidget* parent, int largeur, int hauteur, const QList<int>& colonnesMain,
                                    MSHFlexGrid*& grille, QToolButton*& haut, QToolButton*& bas)
{
    auto* rangee = new QHBoxLayout();
    grille = new MSHFlexGrid(parent);
    // Focus given to the grid is passed on to its table view.
    grille->setFocusProxy(grille->view());
    grille->setFixedWidth(largeur);
    grille->setFixedHeight(hauteur);
    fd_Main_sur_colonnes(*grille, colonnesMain);
    rangee->addWidget(grille);
    auto* ud = new QVBoxLayout();
    haut = new QToolButton(parent);
    haut->setArrowType(Qt::UpArrow);
    bas = new QToolButton(parent);
    bas->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {haut, bas})
        b->setToolTip(QStringLiteral("Déplacer une ligne vers le haut ou vers le bas"));
    ud->addWidget(haut);
    ud->addWidget(bas);
    ud->addStretch();
    rangee->addLayout(ud);
    // The row has no parent yet; the caller puts it in a layout.
    return rangee;
}
