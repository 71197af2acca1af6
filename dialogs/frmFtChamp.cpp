/*
 * Edits the properties of the current field g_Champ_Courant in four tabs built at fixed indexes:
 * variable details, label and format with size and barcode coding, a parameterised expression with
 * slots %1 to %9, and conditional formatting. Form_Load reads the field's kind from its variable
 * name and data type, and that kind decides which tabs and boxes show. Conditions are edited on
 * the working copy x_Champ_Travail through the grid. Each parameter slot keeps the code it was
 * loaded with beside the code now chosen. Nothing reaches the field until Btn_OK_Click passes
 * fm_Verifier. Cancelling or closing goes through reject, which hands the working copy back to the
 * grid.
 */
#include "dialogs/frmFtChamp.h"

#include "conditions/frmCondChamp.h"
#include "conditions/frmCondImage.h"
#include "conditions/frmListeVar.h"
#include "dialogs/GrilleConditions.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColChamps.h"
#include "platform/AppError.h"
#include "platform/CommonDialog.h"
#include "platform/MsgBox.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCat.h"
#include "rules/ClaCond.h"
#include "rules/ClaExpr.h"
#include "rules/ClaScript.h"
#include "rules/ClaVariable.h"
#include "rules/ColConds.h"
#include "rules/ColExprs.h"
#include "rules/ColVariables.h"
#include "services/ModApplication.h"
#include "services/ModFormat.h"
#include "services/global.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Kinds of field. The order is relied on: Form_Load indexes its types label array with int(Sorte),
// so a new value needs a matching label at the same position.
enum class Sorte { Libre, Image, Calcul, Concat, Numerique, Date, Booleen, Texte };

// The variable name is tested first, so a field whose variable is "Image" is an image whatever its
// DataType holds. Only after that does the one-letter data type decide, and any other letter gives
// Texte.
Sorte sorteDe(const ClaChamp* c)
{
    const QString& v = c->Variable();
    if (v == QLatin1String("Libre")) return Sorte::Libre;
    if (v == QLatin1String("Image")) return Sorte::Image;
    if (v == QLatin1String("Calcul")) return Sorte::Calcul;
    if (v == QLatin1String("Concatenation")) return Sorte::Concat;
    const QString& t = c->DataType();
    if (t == QLatin1String("N")) return Sorte::Numerique;
    if (t == QLatin1String("D")) return Sorte::Date;
    if (t == QLatin1String("B")) return Sorte::Booleen;
    return Sorte::Texte;
}

// A sunken, light cyan panel at least 300 wide, used for the read-only values of the Variable tab.
QLabel* etiquetteValeur(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(300);
    fd_Fond(l, fd_Cyan_clair);
    return l;
}

// A whole number from a text as the user writes numbers ("Type incompatible"
// when it is none): under French settings "1,5" is 1.5, rounded to 2.
int16_t entier(const QString& texte)
{
    double v = 0;
    if (!ModFormat::IsNumeric(texte.trimmed(), QLocale(), &v))
        throw apperr::error(13);
    return ModFormat::CInt(v);
}

// Never returns. Every check in fm_Verifier relies on this throw to stop at the first error and
// reach its catch, which shows the message.
void erreur(const QString& message)
{
    throw AppError(apperr::InvalidInput, message);
}
} // namespace

// construire must run first, since Form_Load fills the controls it creates.
frmFtChamp::frmFtChamp()
{
    construire();
    Form_Load();
}

frmFtChamp::~frmFtChamp() = default;

void frmFtChamp::construire()
{
    auto* lay = new QVBoxLayout(this);
    Onglets = new QTabWidget(this);
    lay->addWidget(Onglets);

    // 0 "&Variable"
    auto* va = new QWidget();
    auto* val = new QGridLayout(va);
    lbl_Titre = etiquetteValeur(va);
    QFont gras = lbl_Titre->font();
    gras.setBold(true);
    lbl_Titre->setFont(gras);
    Txt_Tree = new QLineEdit(va);
    Txt_Tree->setReadOnly(true);
    fd_Fond(Txt_Tree, fd_Cyan_clair);
    lbl_Code = etiquetteValeur(va);
    lbl_RowGroup = etiquetteValeur(va);
    lbl_DataType = etiquetteValeur(va);
    val->addWidget(new QLabel(QStringLiteral("Nom ")), 0, 0);
    val->addWidget(lbl_Titre, 0, 1);
    val->addWidget(new QLabel(QStringLiteral("Classement au catalogue")), 1, 0);
    val->addWidget(Txt_Tree, 1, 1);
    val->addWidget(new QLabel(QStringLiteral("Code catalogue")), 2, 0);
    val->addWidget(lbl_Code, 2, 1);
    val->addWidget(new QLabel(QStringLiteral("Groupe multi-lignes")), 3, 0);
    val->addWidget(lbl_RowGroup, 3, 1);
    val->addWidget(new QLabel(QStringLiteral("Type de données")), 4, 0);
    val->addWidget(lbl_DataType, 4, 1);
    val->setRowStretch(5, 1);
    Onglets->addTab(va, QStringLiteral("&Variable"));

    // 1 "&Format"
    auto* fo = new QWidget();
    auto* fol = new QVBoxLayout(fo);
    Frame_Champ = new QGroupBox(fo);
    auto* fcl = new QGridLayout(Frame_Champ);
    txt_Label = new QLineEdit(Frame_Champ);
    lbl_Format = new QLabel(Frame_Champ);
    txt_Format = new QLineEdit(Frame_Champ);
    lbl_Codage = new QLabel(QStringLiteral("Codage"), Frame_Champ);
    combo_Codage = new QComboBox(Frame_Champ);
    combo_Codage->setEditable(true);
    fcl->addWidget(new QLabel(QStringLiteral("Nom du champ dans le texte")), 0, 0);
    fcl->addWidget(txt_Label, 0, 1);
    fcl->addWidget(lbl_Format, 1, 0);
    fcl->addWidget(txt_Format, 1, 1);
    fcl->addWidget(lbl_Codage, 2, 0);
    fcl->addWidget(combo_Codage, 2, 1);
    Frame_Caracteres = new QGroupBox(QStringLiteral("Taille de la variable"), fo);
    auto* fcal = new QGridLayout(Frame_Caracteres);
    const QStringList libs{QStringLiteral("Taille extensible non limitée"), QStringLiteral("Taille extensible limitée à"),
                           QStringLiteral("Taille constante fixée à")};
    // Only options 1 and 2 get a length box. txt_Length[0] is never created, and the code only
    // ever reads indexes 1 and 2.
    for (int i = 0; i < 3; ++i) {
        Opt_CtLength[i] = new QRadioButton(libs[i], Frame_Caracteres);
        fcal->addWidget(Opt_CtLength[i], i, 0);
        // toggled fires for the button turning off as well as the one turning on. Acting only on
        // "on" refreshes the boxes once per change.
        connect(Opt_CtLength[i], &QRadioButton::toggled, this, [this](bool on) { if (on) fm_Maj_Taille(); });
        if (i > 0) {
            txt_Length[i] = new QLineEdit(Frame_Caracteres);
            txt_Length[i]->setFixedWidth(50);
            fcal->addWidget(txt_Length[i], i, 1);
            fcal->addWidget(new QLabel(QStringLiteral("caractères")), i, 2);
        }
    }
    fol->addWidget(Frame_Champ);
    fol->addWidget(Frame_Caracteres);
    fol->addStretch();
    Onglets->addTab(fo, QStringLiteral("&Format"));

    // 2 expression
    auto* ex = new QWidget();
    auto* exl = new QVBoxLayout(ex);
    Frame_ParamExpr = new QGroupBox(ex);
    auto* fpl = new QHBoxLayout(Frame_ParamExpr);
    txt_ParamExpr = new QLineEdit(Frame_ParamExpr);
    Btn_ExprPath = commondialog::chooserButton(Frame_ParamExpr, QStringLiteral("..."), 28);
    fpl->addWidget(txt_ParamExpr);
    fpl->addWidget(Btn_ExprPath);
    auto* gpa = new QGroupBox(QStringLiteral("Paramètres"), ex);
    auto* gpal = new QGridLayout(gpa);
    gpal->setVerticalSpacing(2);
    // Slots are numbered 1 to 9 to match %1 to %9 in the expression, so index 0 of each array is
    // left unused. Each chooser stays disabled until its box is ticked.
    for (int n = 1; n <= 9; ++n) {
        chk_Param[n] = new QCheckBox(QStringLiteral("%%1 =").arg(n), gpa);
        txt_Param[n] = new QLineEdit(gpa);
        txt_Param[n]->setReadOnly(true);
        fd_Fond(txt_Param[n], fd_Cyan_clair);
        btn_CatParam[n] = commondialog::chooserButton(gpa, QStringLiteral("..."), 28);
        btn_CatParam[n]->setEnabled(false);
        gpal->addWidget(chk_Param[n], n, 0);
        gpal->addWidget(txt_Param[n], n, 1);
        gpal->addWidget(btn_CatParam[n], n, 2);
        connect(chk_Param[n], &QCheckBox::toggled, this, [this, n] { chk_Param_Click(n); });
        connect(btn_CatParam[n], &QPushButton::clicked, this, [this, n] { btn_CatParam_Click(n); });
    }
    Frame_ParamExpr->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    exl->addWidget(Frame_ParamExpr);
    exl->addWidget(gpa);
    exl->addStretch();
    Onglets->addTab(ex, QStringLiteral("&x"));

    // 3 conditions
    Grille = new GrilleConditions(7470, 5445);
    Onglets->addTab(Grille, QStringLiteral("&Mise en forme conditionnelle"));

    auto* bas = new QHBoxLayout();
    bas->addStretch();
    ajouterBoutons(bas, Btn_OK, QStringLiteral("OK"), btn_Annuler, QStringLiteral("Annuler"));
    lay->addLayout(bas);
    connect(Btn_OK, &QPushButton::clicked, this, &frmFtChamp::Btn_OK_Click);
    // Routed through the reject override, so cancelling releases the condition working copy just
    // as Escape or closing the window does.
    connect(btn_Annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(Btn_ExprPath, &QPushButton::clicked, this, &frmFtChamp::Btn_ExprPath_Click);
    focusSurChangementOnglet(Onglets, Btn_OK);
}

// The working copy is created even when there is no current field. reject and the grid therefore
// always have an object, and the dialog then opens with empty controls.
void frmFtChamp::Form_Load()
{
    ClaChamp* ch = g_Champ_Courant;
    setWindowTitle(QStringLiteral("Propriétés du champ [") + (ch ? ch->Label() : QString()) + QStringLiteral("]"));
    fa_App_Raz_retour_dialogue();
    x_Champ_Travail = std::make_unique<ClaChamp>();
    if (!ch) {
        finaliserFenetre();
        return;
    }
    // The grid edits this copy of the field's conditions. The field's own list is left alone until
    // OK.
    x_Champ_Travail->CloneConds(ch);
    const Sorte s = sorteDe(ch);
    ClaCadre* cadre = ch->CadreParent();

    // Tabs.
    QString troisieme = QStringLiteral("&x");
    if (s == Sorte::Image)
        troisieme = QStringLiteral("&Image dynamique");
    else if (s == Sorte::Calcul)
        troisieme = QStringLiteral("&Champ calculé");
    else if (s == Sorte::Concat)
        troisieme = QStringLiteral("&Champ de concaténation");
    Onglets->setTabText(2, troisieme);
    // The Variable tab is hidden for a free field. The expression tab shows only for image,
    // computed and concatenation fields. Conditions are hidden for the "Exemplaire" variable. Both
    // the expression and conditions tabs are disabled when the field has no parent frame.
    Onglets->setTabVisible(0, s != Sorte::Libre);
    Onglets->setTabVisible(2, s == Sorte::Image || s == Sorte::Calcul || s == Sorte::Concat);
    const ClaVariable* var = g_Cat ? g_Cat->Variables().Item(ch->Variable()) : nullptr;
    Onglets->setTabVisible(3, !(var && var->Key() == QLatin1String("Exemplaire")));
    Onglets->setTabEnabled(2, cadre != nullptr);
    Onglets->setTabEnabled(3, cadre != nullptr);
    // A free field has no Variable tab, so it opens on Format (index 1).
    x_Onglet_1ere_activation = s == Sorte::Libre ? 1 : 0;

    // "&Variable"
    static const char* const types[] = {"", "Image", "Champ Calculé", "Champ de concaténation",
                                        "Numérique", "Date", "Booleen", "Texte"};
    // The catalogue details are filled only when the variable is found. Otherwise these panels
    // stay empty.
    if (s != Sorte::Libre && var) {
        lbl_Titre->setText(var->Title());
        Txt_Tree->setText(g_Cat->Variables().GetTree(var->Key()));
        lbl_Code->setText(var->Key());
        if (ch->IsRow()) {
            const ClaVariable* grp = g_Cat->Variables().Item(var->RowGroup());
            lbl_RowGroup->setText(grp ? grp->Title() : QString());
        }
    }
    // Indexed by the kind. Libre maps to the empty first entry, so a free field shows no data
    // type.
    lbl_DataType->setText(QString::fromUtf8(types[int(s)]));

    // "&Format"
    Frame_Champ->setTitle(s == Sorte::Libre ? QStringLiteral("Champ libre (sans variable)") : QString());
    txt_Label->setText(ch->Label());
    Frame_Caracteres->hide();
    lbl_Format->hide();
    txt_Format->hide();
    Btn_ExprPath->hide();
    lbl_Codage->hide();
    combo_Codage->hide();
    // These flags record which sections are on screen. fm_Verifier and Btn_OK_Click read them to
    // decide what to check and write back. A Boolean field, for example, shows only the coding, so
    // OK saves an empty format.
    m_Format = m_Taille = m_Codage = false;
    auto format = [&](const QString& lib, const QString& texte) {
        m_Format = true;
        lbl_Format->setText(lib);
        lbl_Format->show();
        txt_Format->show();
        txt_Format->setText(texte);
    };
    switch (s) {
    // For a free field the format box holds the default value, and Btn_OK_Click writes it back to
    // DefaultValue instead of FormatStr.
    case Sorte::Libre: format(QStringLiteral("Valeur à l'édition"), ch->DefaultValue()); m_Taille = true; break;
    case Sorte::Image: Btn_ExprPath->show(); break;
    case Sorte::Calcul: format(QStringLiteral("Format Numérique"), ch->FormatStr()); break;
    case Sorte::Concat: format(QStringLiteral("Format texte"), ch->FormatStr()); m_Taille = m_Codage = true; break;
    case Sorte::Numerique: format(QStringLiteral("Format Numérique"), ch->FormatStr()); m_Codage = true; break;
    case Sorte::Date: format(QStringLiteral("Format Date"), ch->FormatStr()); m_Codage = true; break;
    case Sorte::Booleen: m_Codage = true; break;
    case Sorte::Texte: format(QStringLiteral("Format Texte"), ch->FormatStr()); m_Taille = m_Codage = true; break;
    }
    if (m_Taille)
        fm_Afficher_Taille();
    if (m_Codage) {
        lbl_Codage->show();
        combo_Codage->show();
        combo_Codage->clear();
        // A field that already has a coding gets a blank first entry, so the coding can be
        // removed. Its format box is emptied, and OK therefore saves an empty format for it.
        if (!ch->Codage().isEmpty()) {
            combo_Codage->addItem(QString());
            txt_Format->clear();
        }
        combo_Codage->addItems({QStringLiteral("code128auto"), QStringLiteral("codeDataMatrix"), QStringLiteral("code128B")});
        // With no item selected, the stored coding appears as typed text even when it is not one
        // of the listed choices.
        combo_Codage->setCurrentIndex(-1);
        combo_Codage->setEditText(ch->Codage());
    }

    // Expression.
    if (ch->WithExpr() && cadre) {
        Frame_ParamExpr->setTitle(s == Sorte::Image ? QStringLiteral("Chemin paramétrable") : QStringLiteral("Expression"));
        // The expression is looked up under the field's key in its frame. A throw is treated like
        // a missing entry: the slots stay empty and OK writes no expression.
        try {
            x_Expr = cadre->Exprs.Item(ch->Key());
        } catch (const std::exception&) {
            x_Expr = nullptr;
        }
        if (x_Expr) {
            txt_ParamExpr->setText(x_Expr->ParamExpr());
            for (int n = 1; n <= 9; ++n) {
                // Parameter fields are stored under the keys "%1" to "%9". An empty slot leaves
                // its box unticked.
                const ClaChamp* p = x_Expr->Champs().Item(QStringLiteral("%%1").arg(n));
                if (!p)
                    continue;
                chk_Param[n]->setChecked(true);
                // Both halves start as the stored variable code. first stays as loaded, second
                // follows the user's choice, and Btn_OK_Click compares the two to decide whether
                // to add, remove or replace the parameter.
                x_Parametres[n] = {p->Variable(), p->Variable()};
                const ClaVariable* pv = g_Cat ? g_Cat->Variables().Item(p->Variable()) : nullptr;
                txt_Param[n]->setText(pv ? pv->Title() : p->Variable());
                txt_Param[n]->setToolTip(pv ? g_Cat->Variables().GetTree(pv->Key()) : QString());
            }
        }
    }

    // Conditions.
    Grille->fm_Brancher(&x_Champ_Travail->Conds, [this, s](ClaCond& c) {
        const ClaChamp* f = g_Champ_Courant;
        if (s == Sorte::Image)
            return;
        // Only fields bound to a plain catalogue variable get it as the condition's first operand,
        // with its row flag and data type. Free, computed and concatenation fields leave those
        // unset.
        if (s != Sorte::Libre && s != Sorte::Calcul && s != Sorte::Concat) {
            c.setExp1(f->Variable());
            c.setIsRow1(f->IsRow());
            c.setDataType(f->DataType());
        }
        // Indexes 0 and 1 both receive the same defaults. The font comes from the active text
        // control when there is one, and the colours come from the field.
        for (int i = 0; i <= 1; ++i) {
            if (TXTextControl* tx = g_TX_Actif) {
                c.setFontBold(i, tx->FontBold() ? 1 : 0);
                c.setFontItalic(i, tx->FontItalic() ? 1 : 0);
                c.setFontName(i, tx->FontName());
                c.setFontSize(i, tx->FontSize());
                c.setFontStrikeThru(i, tx->FontStrikeThru() ? 1 : 0);
                c.setFontUnderLine(i, tx->FontUnderLine() ? 1 : 0);
            }
            c.setBackColor(i, f->TextBkColorValue());
            c.setForeColor(i, f->ForeColorValue());
        }
    }, [this, s] {
        // Image fields use the image condition editor, given the row group of the field's frame.
        // All other kinds use the field condition editor. Both work on the working copy's list.
        if (s == Sorte::Image) {
            frmCondImage ed;
            const ClaCadre* cadre = g_Champ_Courant->CadreParent();
            ed.x_RowGroup = cadre ? cadre->RowGroup() : QString();
            ed.x_Conds = &x_Champ_Travail->Conds;
            ed.Afficher(this);
        } else {
            frmCondChamp ed;
            ed.x_Conds = &x_Champ_Travail->Conds;
            ed.Afficher(this);
        }
    });
    finaliserFenetre();
}

void frmFtChamp::Form_Activate()
{
    // Runs once. -1 marks the first tab as already chosen. If the requested tab is hidden, Format
    // is used, since it is never hidden.
    if (x_Onglet_1ere_activation >= 0) {
        int t = x_Onglet_1ere_activation;
        if (!Onglets->isTabVisible(t))
            t = 1;
        Onglets->setCurrentIndex(t);
        x_Onglet_1ere_activation = -1;
    }
}

void frmFtChamp::fm_Afficher_Taille()
{
    Frame_Caracteres->show();
    // An exclusive group refuses to uncheck its checked button. Exclusivity is lifted so that all
    // three can be cleared before one is chosen.
    for (QRadioButton* r : Opt_CtLength) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    txt_Length[1]->clear();
    txt_Length[2]->clear();
    const ClaChamp* ch = g_Champ_Courant;
    // A length of 0 means unlimited. Otherwise CtLength picks between fixed and limited. For
    // example, Length 12 with CtLength true checks option 2 and shows "12" beside it.
    if (ch->Length() != 0) {
        const int i = ch->CtLength() ? 2 : 1;
        Opt_CtLength[i]->setChecked(true);
        txt_Length[i]->setText(QString::number(ch->Length()));
    } else {
        Opt_CtLength[0]->setChecked(true);
    }
    fm_Maj_Taille();
}

void frmFtChamp::fm_Maj_Taille()
{
    // Only the box beside the checked option accepts input, and option 0 has no box.
    fd_Activer_saisie(txt_Length[1], Opt_CtLength[1]->isChecked());
    fd_Activer_saisie(txt_Length[2], Opt_CtLength[2]->isChecked());
}

void frmFtChamp::chk_Param_Click(int n)
{
    if (chk_Param[n]->isChecked()) {
        // Ticking only enables the chooser. The slot stays without a code until one is picked, and
        // fm_Verifier rejects that state.
        btn_CatParam[n]->setEnabled(true);
    } else {
        // Only the chosen code is cleared. The loaded code stays, so that OK removes a parameter
        // the document held.
        x_Parametres[n].second.clear();
        btn_CatParam[n]->setEnabled(false);
        txt_Param[n]->clear();
        txt_Param[n]->setToolTip(QString());
    }
}

void frmFtChamp::btn_CatParam_Click(int n)
{
    // Cleared first, so an empty key after the list closes means nothing was chosen.
    g_Retour_Cle.clear();
    if (frmListeVar* lv = frmListeVar::charger()) {
        lv->x_Select = QStringLiteral("VC");
        lv->x_DataType = QStringLiteral("?");
        const ClaCadre* cadre = g_Champ_Courant ? g_Champ_Courant->CadreParent() : nullptr;
        lv->x_RowGroup = cadre ? cadre->RowGroup() : QString();
        lv->Afficher(this);
    }
    // A cancelled choice, or a key missing from the catalogue, leaves the slot as it was.
    if (g_Retour_Cle.isEmpty())
        return;
    const ClaVariable* v = g_Cat ? g_Cat->Variables().Item(g_Retour_Cle) : nullptr;
    if (!v)
        return;
    x_Parametres[n].second = v->Key();
    txt_Param[n]->setText(v->Title());
    txt_Param[n]->setToolTip(g_Cat->Variables().GetTree(v->Key()));
    // The returned key has been used, so the shared return value is reset.
    fa_App_Raz_retour_dialogue();
}

void frmFtChamp::Btn_ExprPath_Click()
{
    commondialog::Request r;
    r.kind = commondialog::Kind::Open;
    r.title = QStringLiteral("Définir le chemin de l'image");
    r.folder = g_Doc ? g_Doc->FilePath : QString();
    r.filter = g_TX_Actif ? g_TX_Actif->ImageFilters() : QString();
    r.filterIndex = 1;
    try {
        const commondialog::Reply rep = commondialog::ask(r);
        if (rep.accepted)
            txt_ParamExpr->setText(rep.path);
    } catch (const std::exception& e) {
        // Cancelling the file dialog is not an error and is passed over in silence. Any other
        // failure is shown.
        if (apperr::numberOf(e) != apperr::DialogCancelled)
            msgbox::show(QStringLiteral("Impossible de définir le chemin ") + r.fileName + QStringLiteral("\r\nError ")
                         + apperr::describe(e));
    }
}

// longueur and constante are meaningful only when true is returned. Checks run in order and stop
// at the first failure, and enCause follows them so the right box is shown.
bool frmFtChamp::fm_Verifier(int16_t& longueur, bool& constante)
{
    const ClaChamp* ch = g_Champ_Courant;
    const Sorte s = sorteDe(ch);
    // The box that a failed check is about: its tab comes forward and it
    // takes the keyboard once the message is read.
    QWidget* enCause = txt_Label;
    try {
        if (txt_Label->text().size() > 50)
            erreur(QStringLiteral("La longueur de l'étiquette ne doit pas dépasser 50 caractères"));
        longueur = 0;
        constante = false;
        if (m_Taille && (Opt_CtLength[1]->isChecked() || Opt_CtLength[2]->isChecked())) {
            const int i = Opt_CtLength[1]->isChecked() ? 1 : 2;
            enCause = txt_Length[i];
            // A length under 1 is refused, for example "0", which would otherwise mean unlimited
            // when saved.
            const int16_t n = ModFormat::CInt(ModFormat::Val(txt_Length[i]->text()));
            if (n < 1)
                erreur(QStringLiteral("Il faut au moins 1 caractère"));
            longueur = n;
            constante = i == 2;
        }
        const QString expr = txt_ParamExpr->text();
        const bool image = ch->DataType() == QLatin1String("I");
        enCause = txt_ParamExpr;
        if (ch->WithExpr() && ch->CadreParent()) {
            // A ticked slot must have a variable. Then every %n in the expression needs a chosen
            // slot, and every chosen slot must appear in the text.
            for (int n = 1; n <= 9; ++n)
                if (chk_Param[n]->isChecked() && x_Parametres[n].second.isEmpty())
                    erreur(QStringLiteral("Veuillez choisir une variable pour le paramètre %%1").arg(n));
            for (int n = 1; n <= 9; ++n) {
                const bool present = expr.contains(QStringLiteral("%%1").arg(n));
                const bool choisi = !x_Parametres[n].second.isEmpty();
                if (present && !choisi)
                    erreur(QStringLiteral("Le paramètre %%1,\r\n").arg(n)
                           + (image ? QStringLiteral("dans le chemin paramétré de l'image, est inconnu")
                                    : QStringLiteral("dans l'expression à calculer, est inconnu")));
                if (!present && choisi)
                    erreur(QStringLiteral("Il manque le paramètre %%1\r\n").arg(n)
                           + (image ? QStringLiteral("dans le chemin paramétré de l'image")
                                    : QStringLiteral("dans l'expression à calculer")));
            }
        }
        // Each %n is replaced by the number 7n+1 (%1 becomes 8, %2 becomes 15, up to 64), so the
        // expression can be evaluated as plain arithmetic. Without a global script, a local one is
        // used.
        if (s == Sorte::Calcul) {
            QString copie = expr;
            for (int n = 1; n <= 9; ++n)
                copie.replace(QStringLiteral("%%1").arg(n), QString::number(7 * n + 1));
            ClaScript local;
            ClaScript* sc = g_Script ? g_Script : &local;
            if (!sc->ExpressionEval(copie) && sc->ErrNum() != 0) {
                // A comma is no decimal mark in an expression: say so, since
                // it is what a French user writes.
                if (sc->ErrNum() == -1 && expr.contains(QLatin1Char(',')))
                    erreur(sc->ErrDesc()
                           + QStringLiteral(" : la virgule n'est pas admise dans une expression, les nombres "
                                            "décimaux s'écrivent avec un point (1.5 et non 1,5)"));
                erreur(sc->ErrDesc());
            }
        }
        // Doubled braces and "}{" are refused, so "{a}{b}" fails. Unbalanced counts are refused
        // too, so "{a" with one opening brace and no closing one fails.
        if (s == Sorte::Concat) {
            if (expr.contains(QStringLiteral("{{")) || expr.contains(QStringLiteral("}}")) || expr.contains(QStringLiteral("}{")))
                erreur(QStringLiteral("Expression non valide : accolades doublées !"));
            if (expr.count(QLatin1Char('{')) != expr.count(QLatin1Char('}')))
                erreur(QStringLiteral("Expression non valide :le nombre d'accolades ouvrantes et fermantes sont différentes !"));
        }
        enCause = txt_Format;
        const QString f = txt_Format->text();
        // An extraction format "[x,y]" is read around the first comma. For "[3,7]" the comma is at
        // index 2, x is mid(1,1) = "3" and y is mid(3,1) = "7".
        if (f.startsWith(QLatin1Char('[')) && f.endsWith(QLatin1Char(']'))) {
            const int virgule = f.indexOf(QLatin1Char(','));
            if (virgule < 0)
                erreur(QStringLiteral("Erreur de saisie de format d'extraction [x,y] : séparateur ',' manquant"));
            const int16_t x = entier(f.mid(1, virgule - 1));
            const int16_t y = entier(f.mid(virgule + 1, f.size() - virgule - 2));
            if (x > y)
                erreur(QStringLiteral("Erreur de saisie de format [%1,%2]%1 > %2").arg(x).arg(y));
            // Checked only when a size limit was set. With limit 5, "[3,7]" is refused because 7 >
            // 5.
            if (longueur > 0 && y > longueur)
                erreur(QStringLiteral("La position du dernier caractère paramétré (%1) doit être inférieure à la taille limite (%2)")
                           .arg(y).arg(longueur));
        }
        return true;
    } catch (const std::exception& e) {
        // The tab holding the box at fault is brought forward only when it can be shown. Focus is
        // given only if the box can take it.
        for (int k = 0; k < Onglets->count(); ++k)
            if (Onglets->widget(k)->isAncestorOf(enCause) && Onglets->isTabVisible(k) && Onglets->isTabEnabled(k))
                Onglets->setCurrentIndex(k);
        fd_Saisie_non_valide(apperr::describe(e));
        if (enCause->isVisible() && enCause->isEnabled())
            enCause->setFocus();
        return false;
    }
}

// Adds slot %n bound to the variable code. When Add returns nothing, no field is set up. Label,
// type and row flag are copied from the catalogue variable when it exists, and the size, format
// and coding are reset.
void frmFtChamp::fm_Ajouter_Parametre(int n, const QString& code)
{
    ClaChamp* p = x_Expr->Champs().Add(QStringLiteral("%%1").arg(n), code);
    if (!p)
        return;
    if (const ClaVariable* v = g_Cat ? g_Cat->Variables().Item(code) : nullptr) {
        p->setLabel(v->Label());
        p->setDataType(v->DataType());
        p->setIsRow(v->IsRow());
    }
    p->setLength(0);
    p->setFormatStr(QString());
    p->setCanModify(false);
    p->setCtLength(false);
    p->setCodage(QString());
}

void frmFtChamp::Btn_OK_Click()
{
    // A null field here means the field's document was closed while the dialog stood open.
    ClaChamp* ch = g_Champ_Courant;
    // The field's document was closed while the dialog stood open: nothing
    // is left to write into, and the dialog closes as cancelled.
    if (!ch) {
        reject();
        return;
    }
    int16_t longueur = 0;
    bool constante = false;
    // Nothing is written unless every check passes, and the dialog stays open on failure.
    if (!fm_Verifier(longueur, constante))
        return;
    const Sorte s = sorteDe(ch);
    ch->setLabel(txt_Label->text());
    ch->setLength(longueur);
    ch->setCtLength(constante);
    if (s == Sorte::Libre)
        ch->setDefaultValue(txt_Format->text());
    else
        ch->setFormatStr(m_Format ? txt_Format->text() : QString());
    ch->setCodage(m_Codage ? combo_Codage->currentText() : QString());
    if (ch->WithExpr() && ch->CadreParent() && x_Expr) {
        x_Expr->setParamExpr(txt_ParamExpr->text());
        // Slot changes: a slot cleared after loading is removed, a new choice is added, and a
        // changed choice is removed and re-added. Slots left unchanged or still empty are not
        // touched. For example, a slot loaded as "PRIX" and then unticked is removed.
        for (int n = 1; n <= 9; ++n) {
            const QString& L = x_Parametres[n].first;
            const QString& C = x_Parametres[n].second;
            const QString cle = QStringLiteral("%%1").arg(n);
            if (C.isEmpty() && !L.isEmpty()) {
                x_Expr->Champs().Remove(cle);
            } else if (!C.isEmpty() && L.isEmpty()) {
                fm_Ajouter_Parametre(n, C);
            } else if (!C.isEmpty() && C != L) {
                x_Expr->Champs().Remove(cle);
                fm_Ajouter_Parametre(n, C);
            }
        }
    }
    // The grid receives the field, its live condition list and the working copy edited in the
    // conditions tab.
    Grille->fm_Rendre(*ch, ch->Conds, x_Champ_Travail);
    if (g_Doc)
        g_Doc->NeedUpdate(true);
    g_Retour_OK = -1;
    // Cleared on both ways out, so that no pointer into the frame's expressions outlives the
    // dialog.
    x_Expr = nullptr;
    accept();
}

// Reached by Annuler, Escape, closing the window, and Btn_OK_Click when the field is gone. The
// grid is given the working copy back before the dialog closes.
void frmFtChamp::reject()
{
    Grille->fm_Lacher(x_Champ_Travail);
    x_Expr = nullptr;
    QDialog::reject();
}
