#pragma once
// The conditions tab shared by the frame, field and copy dialogs: the grid of
// the working copy's conditions with the state of their chain, and the four
// buttons "Ajouter", "Modifier", "Première" and "Supprimer". The owner dialog
// gives the working conditions, the presets of a new condition and the way
// its condition editor is opened.


#include "rules/ColConds.h"

#include <QWidget>
#include <functional>
#include <memory>

class ClaCond;
class MSHFlexGrid;
class QPushButton;

class GrilleConditions : public QWidget
{
    Q_OBJECT
public:
    // Grid size in twips.
    GrilleConditions(int largeur, int hauteur, QWidget* parent = nullptr);

    QPushButton* btn_cond_Ajouter = nullptr;
    QPushButton* btn_cond_Modifier = nullptr;
    QPushButton* btn_cond_FirstKey = nullptr;
    QPushButton* btn_cond_Supprimer = nullptr;
    MSHFlexGrid* Grid_Conds = nullptr;

    // The working conditions.
    ColConds* x_Conds = nullptr;
    // Presets of a new condition (may be empty).
    std::function<void(ClaCond&)> x_Preselections;
    // Loads the owner's editor, sets its public variables and shows it.
    std::function<void()> x_Ouvrir_editeur;

    void fm_Remplir_Grille_Conditions();
    // Shows the working conditions, with the presets of a new condition (may
    // be empty) and the way the owner's editor is opened.
    void fm_Brancher(ColConds* conds, std::function<void(ClaCond&)> preselections,
                     std::function<void()> ouvrirEditeur);
    // At OK: the working copy's conditions replace the object's own, then
    // the copy goes.
    template <class T>
    void fm_Rendre(T& cible, ColConds& condsCible, std::unique_ptr<T>& travail)
    {
        condsCible.RemoveAll();
        cible.CloneConds(travail.get());
        fm_Lacher(travail);
    }
    // The grid lets the working copy go, which goes.
    template <class T>
    void fm_Lacher(std::unique_ptr<T>& travail)
    {
        x_Conds = nullptr;
        travail.reset();
    }
    // Buttons and grid enabled or greyed (background of the empty area).
    void fm_Disponibilite(bool disponible);

    void btn_cond_Ajouter_Click();
    void btn_cond_Modifier_Click();
    void btn_cond_FirstKey_Click();
    void btn_cond_Supprimer_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fm_Ajouter_Ligne_Condition(int& ligne, const QString& cle);
    void fm_Poser_Icone_Condition(int ligne, const QString& icone);
    void fm_Apres_editeur(int ligne);
    int m_largeur;
};
