#pragma once
// What the property dialogs share: their base class (fixed size, Verdana
// 8.25, the main window's icon, centred, first activation), the way a modal
// dialog is shown (modaldialog::exec: tests script it; without a display it
// is never waited on), the invalid-input box, colours and the colour choice.

#include <QDialog>
#include <QString>
#include <functional>

class QBoxLayout;
class QPushButton;
class QWidget;
class QTabWidget;

// Colours of the dialogs (0x00BBGGRR).
constexpr int32_t fd_Cyan_clair = 0xFFFF80;   // #80FFFF: values the user cannot type
constexpr int32_t fd_Blanc = 0xFFFFFF;

class DlgBase : public QDialog
{
    Q_OBJECT
public:
    explicit DlgBase(QWidget* parent = nullptr);
    // Shows the dialog modally (modaldialog::exec) and returns once it is
    // closed.
    void afficherModal();
    // Runs the first activation when it has not run yet.
    void activer();
    bool estActive() const { return m_active; }

protected:
    // Called once, at the first activation. The keyboard goes afterwards to
    // the first box of the page shown (the first enabled control of the
    // focus chain other than the tabs, the push buttons and a read-only
    // text), unless Form_Activate put it somewhere.
    virtual void Form_Activate() {}
    void showEvent(QShowEvent* e) override;
    // Fixed size, no minimise/maximise, centred, main window's icon.
    void finaliserFenetre();
    // Moves the focus to the confirming button when the user switches tabs.
    void focusSurChangementOnglet(QTabWidget* tabs, QWidget* bouton);
    // Makes the confirming button (the default one) and the cancelling one
    // (never the default) and adds them to the row, in that order.
    void ajouterBoutons(QBoxLayout* rangee, QPushButton*& ok, const QString& texteOk, QPushButton*& annuler,
                        const QString& texteAnnuler);

private:
    void clavierAuPremierChamp();
    bool m_active = false;
    bool m_enActivation = false;
};

// "Saisie non valide : " CR LF + message, OK only, no icon, the program's title.
void fd_Saisie_non_valide(const QString& message);
// Background of a widget (0x00BBGGRR); -1 restores the dialog's own.
void fd_Fond(QWidget* w, int32_t couleur);
// The background colour a widget shows (0x00BBGGRR).
int32_t fd_Couleur_fond(const QWidget* w);
// The dialog's own background colour (0x00BBGGRR).
int32_t fd_Couleur_dialogue();
// A box enabled on white, or disabled on the dialog's colour.
void fd_Activer_saisie(QWidget* w, bool actif);

// The colour and font choices, the font's caption and the small chooser
// button beside a box, which the condition editors use as well, are in
// platform/CommonDialog (commondialog::chooseColor, chooseFontWithColour,
// fontLabel, chooserButton).


// A catalogue that a dialog has associated with the document: g_Cat points
// at it while the dialog runs; the opener adopts it afterwards.
#include <memory>
class ClaCat;
std::unique_ptr<ClaCat>& fd_Cat_Nouveau();

// A colour swatch: a small framed box filled with a colour (0x00BBGGRR).
#include <QFrame>
class Pastille : public QFrame
{
    Q_OBJECT
public:
    explicit Pastille(QWidget* parent = nullptr);
    int32_t couleur() const { return m_couleur; }
    void setCouleur(int32_t c);
private:
    int32_t m_couleur = 0xFFFFFF;
};

// Pictures of the list grids: the picture of that key in the main window's
// grid pictures, centred in a cell. The grid's current cell and selection
// stay where they were.
#include <QList>
class MSHFlexGrid;
class QPixmap;
void fd_Poser_image(MSHFlexGrid& grille, int ligne, int colonne, const QString& cle);
void fd_Poser_image(MSHFlexGrid& grille, int ligne, int colonne, const QPixmap& image);
// The mouse pointer turns into a hand over the given columns of a grid
// (the columns a click acts on).
void fd_Main_sur_colonnes(MSHFlexGrid& grille, const QList<int>& colonnes);
// A list grid (size in pixels, the hand over the given columns) with the two
// arrows that move a line up or down beside it: the row that holds them.
class QHBoxLayout;
class QToolButton;
QHBoxLayout* fd_Grille_avec_fleches(QWidget* parent, int largeur, int hauteur, const QList<int>& colonnesMain,
                                    MSHFlexGrid*& grille, QToolButton*& haut, QToolButton*& bas);
