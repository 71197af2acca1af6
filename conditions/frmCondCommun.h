#pragma once
// The design shared by the four condition editors (field, image field,
// frame, copy): the title, the operands and the operator in "Si ...", the two
// action sets on the tabs "&Alors ..." (set 1) and "&Sinon ..." (set 0) with
// their next-condition lists, the checks of OK, the loop test and the
// write-back into g_Cond_Courante. Each editor adds its action controls and
// how they are filled and written.
//
// Opening: g_Cond_Courante and g_Grille_Conds are set, the editor is made
// (its loading), its public variables are set, Afficher() shows it modally;
// g_Retour_OK is then -1 when it was confirmed.

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class ClaCond;
class ColConds;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;

class frmCondCommun : public QDialog
{
    Q_OBJECT
public:
    ~frmCondCommun() override;

    // Replaces the user while an editor is shown (tests, pictures): called
    // after the activation in place of waiting; it drives the editor, which
    // closes when it returns. Without a display and without a driver the
    // editor closes at once, confirming nothing.
    using Pilote = std::function<void(frmCondCommun&)>;
    static Pilote setPilote(Pilote p);

    // Shows the editor modally over its opener (the window in front when
    // none is named); returns when it closes.
    void Afficher(QWidget* ouvreur = nullptr);

    // ---- common controls ----
    QLineEdit* txt_Title = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QLineEdit*, 3> Txt_Exp{};          // [1] first, [2] second variable
    std::array<QPushButton*, 3> btn_Catalogue{};
    QComboBox* cbo_Ope = nullptr;
    QCheckBox* chk_OptionOpe = nullptr;
    std::array<QRadioButton*, 2> opt_Exp2{};       // [0] "Texte libre", [1] "Variable"
    QLineEdit* txt_Exp2Libre = nullptr;
    QTabWidget* Onglets = nullptr;
    std::array<QWidget*, 2> page{};                // by set: [1] "&Alors ...", [0] "&Sinon ..."
    std::array<QGroupBox*, 2> Fra_nextkey{};
    std::array<QComboBox*, 2> cbo_NextKey{};
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_Annuler = nullptr;

    // ---- operations ----
    void fm_Activer();                  // each activation
    void btn_Catalogue_Click(int i);    // 1 first operand, 2 second
    void opt_Exp2_Click(int index);     // 0 "Texte libre", 1 "Variable"
    void btn_OK_Click();
    void btn_Annuler_Click();
    void fm_Remplir_conditions_suivantes();

    // State read by tests.
    const std::array<QString, 2>& Exp() const { return x_Exp; }
    const QString& TypeDonnee() const { return x_Type_donnee; }

protected:
    // width and height in twips; offset: placed 600 twips right and down of the centre.
    frmCondCommun(int largeur, int hauteur, bool decale);
    // Kind hooks.
    virtual QString fm_Titre_fenetre() const = 0;
    virtual QString fm_Mode_choix() const = 0;
    // The row group given to the chooser; false: the chooser's is left as it is.
    virtual bool fm_Groupe_choix(QString& groupe) const = 0;
    virtual ColConds* fm_Conds() const = 0;
    // Builds the kind's action controls of set i at the top of its page.
    virtual void fm_Construire_actions(int i, QVBoxLayout* lay) = 0;
    // Filling step 6 of set i (the next list is already on the stored key).
    virtual void fm_Remplir_actions(int i) = 0;
    // Writes the actions of set i into the condition at OK.
    virtual void fm_Ecrire_actions(int i, ClaCond& c) = 0;
    // The tab "&Alors ..." and the focus in the title: on every activation or the first only.
    virtual bool fm_Chaque_activation() const = 0;
    // Selects the stored next condition of set i in its list.
    void selectionnerSuivante(int i, const QString& key);
    // The next-condition list of set i usable, or greyed and back on its
    // first entry.
    void activerSuivante(int i, bool actif);
    // The pair "do not print" / "print" of set i in one group, added to the
    // row in that order.
    void choixImpression(int i, QBoxLayout* rangee, const QString& non, const QString& oui,
                         QRadioButton*& nonImprime, QRadioButton*& imprime);
    // The text box of a check box: with the stored text on white when it is
    // checked, else cleared and greyed.
    static void activerTexte(QCheckBox* chk, QLineEdit* box, const QString& stocke);
    // The editor's background colour, 0x00BBGGRR.
    int32_t couleurFond() const;
    static void peindre(QWidget* swatch, int32_t bgr);
    static int32_t couleurDe(const QWidget* swatch);
    // The colour chooser of the main window; -1 when cancelled.
    static int32_t choisirCouleur(int32_t couleur);
    // Makes a small colour swatch.
    QLabel* pastille(QWidget* parent);

    // Called by each editor's constructor: its action controls on both pages.
    void construireActions();

    bool x_1ere_activation = true;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void remplirControles();
    void appliquerTypeExp2(int index);
    void afficherVariable(int i, const QString& key);

    std::array<QString, 2> x_Exp;
    std::array<bool, 2> x_IsRow{};
    QString x_Type_donnee;
    std::array<QString, 2> x_NextKey_initiales;
    bool m_ouvert = false;
    std::array<QVBoxLayout*, 2> m_actions{};
};
