// Field properties (checks by kind, write-back, parameters of computed
// fields, conditions) and image properties (margins, scales, Appliquer).

#include "conditions/frmCondChamp.h"
#include "dialogs/GrilleConditions.h"
#include "dialogs/frmFtChamp.h"
#include "dialogs/frmFtImage.h"
#include "document/ClaChamp.h"
#include "document/ColChamps.h"
#include "platform/CommonDialog.h"
#include "rules/ClaExpr.h"
#include "rules/ColExprs.h"
#include "tests/common/InChild.h"
#include "tests/dialogs/DialogSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include "services/ModApplication.h"
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Adds a field to the model's frame with key Count()+1 and the given variable and type, then gives
// it the fixed label "Etiquette" that the refusal checks later compare against. An expression
// entry keyed by the field's key is registered only when WithExpr() reports that the type has one.
// The field is made current, and NeedUpdate(false) is called before it is returned.
ClaChamp* champ(Modele& m, const QString& variable, const QString& type)
{
    ClaChamp* c = m.cadre->Champs.Add(int16_t(m.cadre->Champs.Count() + 1), variable);
    c->setDataType(type);
    c->setLabel(QStringLiteral("Etiquette"));
    // The parameter test reads this entry back with Exprs.Item(f->Key()), so it must share the
    // field's key.
    if (c->WithExpr())
        m.cadre->Exprs.Add(c->Key());
    // Each frmFtChamp built afterwards in these tests edits the field held in this global,
    // including dialogs built without calling champ again.
    g_Champ_Courant = c;
    m.doc.NeedUpdate(false);
    return c;
}

} // namespace

// Table-driven test: each case builds a fresh model and field, fills one input, presses OK and
// compares the last invalid-entry message. An empty expected message means the entry is accepted,
// which is seen as g_Retour_OK == -1.
TEST(FieldDialog, ChecksByKindWithTheirMessages)
{
    // Numbers are typed as a French user writes them ("1,5").
    testsupport::UserLocale francais("fr_FR.UTF-8");
    // Without the French locale the decimal-comma cases would be read differently, so the whole
    // test is skipped rather than failed.
    if (!francais.active())
        GTEST_SKIP() << "fr_FR.UTF-8 is not installed (scripts/setup installs it)";
    // variable and type choose the field kind (A, C, T or I); saisie fills the dialog; message is
    // the expected refusal, or empty for acceptance.
    struct Cas {
        const char* variable; const char* type;
        std::function<void(frmFtChamp&)> saisie;
        QString message;
    };
    // label(n) types n 'x' characters, so the cases 50 and 51 sit on either side of the
    // 50-character label limit.
    const auto label = [](int n) { return [n](frmFtChamp& d) { d.txt_Label->setText(QString(n, QLatin1Char('x'))); }; };
    // limite turns on option 1 of the length limit and types its text; "", "0" and "abc" all give
    // the same "at least 1 character" refusal, while "99999" overflows.
    const auto limite = [](const char* t) { return [t](frmFtChamp& d) {
        d.Opt_CtLength[1]->setChecked(true); d.txt_Length[1]->setText(QString::fromUtf8(t)); }; };
    // The length limit is switched on only when longueur is non-empty. With "[2,12]", a limit of
    // 10 is refused because 12 > 10, and a limit of 12 is accepted.
    const auto format = [](const char* f, const char* longueur) { return [f, longueur](frmFtChamp& d) {
        d.txt_Format->setText(QString::fromUtf8(f));
        if (*longueur) { d.Opt_CtLength[1]->setChecked(true); d.txt_Length[1]->setText(QString::fromUtf8(longueur)); } }; };
    const auto expr = [](const char* e) { return [e](frmFtChamp& d) { d.txt_ParamExpr->setText(QString::fromUtf8(e)); }; };
    // ok is an empty QString, the expected message for every accepted case.
    const QString ok;
    // A calculated field accepts "1/0" at OK time but refuses an empty expression; concatenations
    // are refused for doubled or unbalanced braces.
    const Cas cas[] = {
        {"Client", "A", label(50), ok},
        {"Client", "A", label(51), "La longueur de l'étiquette ne doit pas dépasser 50 caractères"},
        {"Client", "A", limite(""), "Il faut au moins 1 caractère"},
        {"Client", "A", limite("0"), "Il faut au moins 1 caractère"},
        {"Client", "A", limite("abc"), "Il faut au moins 1 caractère"},
        {"Client", "A", limite("99999"), "Dépassement de capacité"},
        {"Client", "A", format("[3,3]", ""), ok},
        {"Client", "A", format("[4,3]", ""), "Erreur de saisie de format [4,3]4 > 3"},
        {"Client", "A", format("[2,12]", "10"), "La position du dernier caractère paramétré (12) doit être inférieure à la taille limite (10)"},
        {"Client", "A", format("[2,12]", "12"), ok},
        {"Client", "A", format("[12]", ""), "Erreur de saisie de format d'extraction [x,y] : séparateur ',' manquant"},
        {"Client", "A", format("[a,2]", ""), "Type incompatible"},
        // Numbers typed as the user writes them: "1,5" is one and a half.
        {"Client", "A", format("[1,1,5]", "2"), ok},
        {"Client", "A", format("[3,2,5]", ""), "Erreur de saisie de format [3,2]3 > 2"},
        {"Libre", "A", format("[1,2]", ""), ok},
        {"Libre", "A", format("[2,1]", ""), "Erreur de saisie de format [2,1]2 > 1"},
        {"Calcul", "C", expr("1/0"), ok},
        {"Calcul", "C", expr(""), "Expression incorrecte"},
        {"Concatenation", "T", expr("x{0}"), ok},
        {"Concatenation", "T", expr("{a}{b}"), "Expression non valide : accolades doublées !"},
        {"Concatenation", "T", expr("a{b"), "Expression non valide :le nombre d'accolades ouvrantes et fermantes sont différentes !"},
        {"Calcul", "C", [](frmFtChamp& d) { d.txt_ParamExpr->setText("1"); d.chk_Param[3]->setChecked(true); },
         "Veuillez choisir une variable pour le paramètre %3"},
        {"Calcul", "C", expr("%1+%2"), "Le paramètre %1,\r\ndans l'expression à calculer, est inconnu"},
        {"Image", "I", expr("/img/%1.png"), "Le paramètre %1,\r\ndans le chemin paramétré de l'image, est inconnu"},
    };
    // Each case gets its own Modele and recorder, so no field, expression or message carries over
    // from the case before.
    for (const Cas& c : cas) {
        Modele m;
        ClaChamp* f = champ(m, QString::fromUtf8(c.variable), QString::fromUtf8(c.type));
        testsupport::MsgBoxRecorder rec;
        frmFtChamp d;
        d.activer();
        c.saisie(d);
        d.Btn_OK_Click();
        // The variable name is streamed into the failure output to tell apart cases that expect
        // the same message.
        EXPECT_EQ(derniereSaisieNonValide(rec), c.message) << c.variable;
        EXPECT_EQ(g_Retour_OK == -1, c.message.isEmpty());
        // On refusal, the label and the document's Modified flag must be unchanged, showing that
        // nothing was written back.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(f->Label(), QStringLiteral("Etiquette"));
            EXPECT_FALSE(m.doc.Modified());
        }
    }
}

// A refused OK brings forward the tab of the box it is about; a calculated
// field's expression written with a decimal comma is refused with the reason.
TEST(FieldDialog, ARefusedOkShowsItsTabAndSaysWhyACommaIsRefused)
{
    // onglet is the tab index the dialog must show after the refusal; message is the reason given.
    struct Cas { const char* variable; const char* type; const char* expression; const char* format; int onglet; QString message; };
    const Cas cas[] = {
        {"Calcul", "C", "1,5*2", "", 2,
         "Expression incorrecte : la virgule n'est pas admise dans une expression, les nombres décimaux "
         "s'écrivent avec un point (1.5 et non 1,5)"},
        {"Calcul", "C", "1+", "", 2, "Expression incorrecte"},
        {"Concatenation", "T", "{a}{b}", "", 2, "Expression non valide : accolades doublées !"},
        {"Calcul", "C", "1.5*2", "[4,3]", 1, "Erreur de saisie de format [4,3]4 > 3"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.expression);
        Modele m;
        champ(m, QString::fromUtf8(c.variable), QString::fromUtf8(c.type));
        testsupport::MsgBoxRecorder rec;
        frmFtChamp d;
        d.activer();
        // The dialog starts on a tab other than the expected one so that the switch can be seen:
        // an expected 1 starts on 2, and an expected 2 starts on 0.
        d.Onglets->setCurrentIndex(c.onglet == 1 ? 2 : 0);
        d.txt_ParamExpr->setText(QString::fromUtf8(c.expression));
        d.txt_Format->setText(QString::fromUtf8(c.format));
        d.Btn_OK_Click();
        EXPECT_EQ(derniereSaisieNonValide(rec), c.message);
        EXPECT_EQ(d.Onglets->currentIndex(), c.onglet);
        // Every case is a refusal, so g_Retour_OK must not become -1.
        EXPECT_NE(g_Retour_OK, -1);
    }
}

// Covers parameters of a calculated field: the display of an existing binding, a parameter chosen
// but unused, the replacement of a binding, and a parameter used but unchecked.
TEST(FieldDialog, ParametersChosenAddedReplacedAndMissing)
{
    Modele m;
    ClaChamp* f = champ(m, QStringLiteral("Calcul"), QStringLiteral("C"));
    // This is the expression that champ registered under the field's key.
    ClaExpr* e = m.cadre->Exprs.Item(f->Key());
    e->setParamExpr(QStringLiteral("%1*2"));
    // Parameter %1 is bound to Qte with format "0.00"; the dialog is expected to show it checked,
    // with the text "Quantité".
    e->Champs().Add(QStringLiteral("%1"), QStringLiteral("Qte"))->setFormatStr(QStringLiteral("0.00"));
    testsupport::MsgBoxRecorder rec;
    {
        // The inner scope destroys this dialog before the written-back expression is inspected.
        frmFtChamp d;
        d.activer();
        EXPECT_TRUE(d.chk_Param[1]->isChecked());
        EXPECT_EQ(d.txt_Param[1]->text(), QStringLiteral("Quantité"));
        EXPECT_EQ(d.Onglets->tabText(2), QStringLiteral("&Champ calculé"));
        // Parameter 4 chosen but not used.
        d.chk_Param[4]->setChecked(true);
        // While s lives, each category button press is answered with "Client"; both
        // btn_CatParam_Click calls below receive it.
        PiloteChoix s(choisir(QStringLiteral("Client")));
        d.btn_CatParam_Click(4);
        d.Btn_OK_Click();
        EXPECT_EQ(derniereSaisieNonValide(rec), QStringLiteral("Il manque le paramètre %4\r\ndans l'expression à calculer"));
        // Used now; parameter 1 chosen again keeps its field.
        d.txt_ParamExpr->setText(QStringLiteral("%1*%4"));
        d.btn_CatParam_Click(1);   // "Client" replaces "Qte"
        // This second OK is accepted, as g_Retour_OK == -1 below confirms.
        d.Btn_OK_Click();
    }
    EXPECT_EQ(g_Retour_OK, -1);
    EXPECT_EQ(e->ParamExpr(), QStringLiteral("%1*%4"));
    ASSERT_TRUE(e->Champs().Item(QStringLiteral("%4")));
    EXPECT_EQ(e->Champs().Item(QStringLiteral("%4"))->Variable(), QStringLiteral("Client"));
    EXPECT_EQ(e->Champs().Item(QStringLiteral("%1"))->Variable(), QStringLiteral("Client"));
    // Rebinding %1 to another variable drops its earlier "0.00" format.
    EXPECT_EQ(e->Champs().Item(QStringLiteral("%1"))->FormatStr(), QString());

    // Unchecking a parameter that the expression still uses.
    frmFtChamp d;
    d.chk_Param[4]->setChecked(false);
    d.Btn_OK_Click();
    EXPECT_EQ(derniereSaisieNonValide(rec), QStringLiteral("Le paramètre %4,\r\ndans l'expression à calculer, est inconnu"));
}

// A coded field with a length limit and one condition: Annuler must discard the edits, and OK must
// write back the cleared coding and limit.
TEST(FieldDialog, CodedFieldAndWriteBackAndCancel)
{
    Modele m;
    ClaChamp* f = champ(m, QStringLiteral("Client"), QStringLiteral("A"));
    // The format ">" is set but the dialog shows an empty format, since the field has a coding.
    f->setFormatStr(QStringLiteral(">"));
    f->setCodage(QStringLiteral("code128B"));
    f->setLength(8);
    f->setCtLength(true);
    ClaCond* c = f->Conds.Add();
    c->setTitle(QStringLiteral("Rouge"));
    f->Conds.setFirstKey(c->Key());
    {
        frmFtChamp d;
        d.activer();
        EXPECT_EQ(d.txt_Format->text(), QString());   // a coded field shows no format
        EXPECT_EQ(d.combo_Codage->currentText(), QStringLiteral("code128B"));
        // CtLength true is shown as option 2 checked, with the length in txt_Length[2].
        EXPECT_TRUE(d.Opt_CtLength[2]->isChecked());
        EXPECT_EQ(d.txt_Length[2]->text(), QStringLiteral("8"));
        d.txt_Label->setText(QStringLiteral("Nouveau"));
        // Row 1 is deleted with Yes answered to the confirmation, and then Annuler is pressed;
        // afterwards the label, the condition count and the coding are unchanged.
        d.Grille->Grid_Conds->setRow(1);
        testsupport::MsgBoxRecorder rec;
        rec.answer(msgbox::Yes);
        d.Grille->btn_cond_Supprimer_Click();
        d.btn_Annuler->click();
    }
    EXPECT_EQ(f->Label(), QStringLiteral("Etiquette"));
    EXPECT_EQ(f->Conds.Count(), 1);
    EXPECT_EQ(f->Codage(), QStringLiteral("code128B"));

    frmFtChamp d;
    // Checking option 0 clears the limit on OK: Length becomes 0 and CtLength false, while the
    // condition survives and the document is marked modified.
    d.combo_Codage->setCurrentIndex(0);   // the empty first item clears the coding
    d.Opt_CtLength[0]->setChecked(true);
    d.Btn_OK_Click();
    EXPECT_EQ(f->Codage(), QString());
    EXPECT_EQ(f->FormatStr(), QString());
    EXPECT_EQ(f->Length(), 0);
    EXPECT_FALSE(f->CtLength());
    EXPECT_EQ(f->Conds.Count(), 1);
    EXPECT_TRUE(m.doc.Modified());
}

// A field that is in no collection can still be confirmed, with tab 3 disabled. A field whose
// variable is the catalog's "Exemplaire" gets tab 3 hidden instead.
TEST(FieldDialog, NewFieldAtInsertionAndCopyVariable)
{
    Modele m;
    m.cat->Variables().Add(QString(), QStringLiteral("Exemplaire"), true, false);
    ClaChamp nouveau;
    nouveau.setVariable(QStringLiteral("Client"));
    g_Champ_Courant = &nouveau;
    {
        frmFtChamp d;
        EXPECT_FALSE(d.Onglets->isTabEnabled(3));
        d.Btn_OK_Click();
        EXPECT_EQ(g_Retour_OK, -1);
    }
    ClaChamp ex;
    ex.setVariable(QStringLiteral("Exemplaire"));
    g_Champ_Courant = &ex;
    frmFtChamp d;
    EXPECT_FALSE(d.Onglets->isTabVisible(3));
}

// A condition added from the field dialog opens one frmCondChamp editor, preset from the field and
// from the text selection.
TEST(FieldDialog, NewConditionTakesTheFieldsPresets)
{
    Modele m;
    ClaChamp* f = champ(m, QStringLiteral("Qte"), QStringLiteral("N"));
    f->setIsRow(true);
    f->setForeColor(int32_t(0x0000FF));
    // The bold selection of "abc" is expected to appear as FontBold(1) == 1 in the preset, and the
    // field's fore color as ForeColor(0).
    m.tx->setText(QStringLiteral("abc"));
    m.tx->setSelStart(0);
    m.tx->setSelLength(3);
    m.tx->setFontBold(true);
    frmFtChamp d;
    int ouvertures = 0;
    // The editor callback checks the presets and then cancels, so the counter proves exactly one
    // opening.
    PiloteEditeurs s([&](frmCondCommun& e) {
        ++ouvertures;
        EXPECT_NE(dynamic_cast<frmCondChamp*>(&e), nullptr);
        EXPECT_EQ(g_Cond_Courante->Exp1(), QStringLiteral("Qte"));
        EXPECT_TRUE(g_Cond_Courante->IsRow1());
        EXPECT_EQ(g_Cond_Courante->DataType(), QStringLiteral("N"));
        EXPECT_EQ(g_Cond_Courante->FontBold(1), 1);
        EXPECT_EQ(g_Cond_Courante->ForeColor(0), 0x0000FF);
        // The editor shows the presets: the field's variable as first operand.
        EXPECT_EQ(e.Exp()[0], QStringLiteral("Qte"));
        e.btn_Annuler_Click();
    });
    d.Grille->btn_cond_Ajouter_Click();
    EXPECT_EQ(ouvertures, 1);
    // After the cancel, the dialog's working copy of the field holds no condition.
    EXPECT_EQ(d.x_Champ_Travail->Conds.Count(), 0);
}

namespace {
// Writes a 40x20 blue picture under the test temp root and returns its path; QImage::save picks
// PNG from the suffix.
QString imagePng(const QString& nom)
{
    const QString p = QDir(testsupport::tempRoot()).filePath(nom);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.save(p);
    return p;
}
} // namespace

// Margin limits depend on the unit: in unit 0, 5.0 passes and 5.1 fails; in unit 1, 1.9 passes and
// 2.0 fails. Negative values fail. With two bad margins, left is reported before top; "abc" on the
// left is not the one reported, and the top value 6 is.
TEST(ImageDialog, MarginChecksInBothUnits)
{
    struct Cas { int16_t unite; QString g, d, h, b; QString message; };
    const Cas cas[] = {
        {0, "5.0", "0", "0", "0", ""}, {0, "5.1", "0", "0", "0", "Marge gauche hors limites"},
        {1, "1.9", "0", "0", "0", ""}, {1, "2.0", "0", "0", "0", "Marge gauche hors limites"},
        {0, "0", "-1", "0", "0", "Marge droite hors limites"}, {0, "abc", "0", "6", "0", "Marge haut hors limites"},
        {0, "0", "0", "0", "7", "Marge bas hors limites"}, {0, "9", "0", "9", "0", "Marge gauche hors limites"},
    };
    const QString png = imagePng(QStringLiteral("m.png"));
    for (const Cas& c : cas) {
        Modele m;
        m.doc.setUnits(c.unite);
        m.tx->setText(QStringLiteral("x"));
        // A fixed-position image is made current, since margins are shown only for such images.
        m.tx->setObjectCurrent(m.tx->ObjectInsertFixed(png, 0, 0));
        testsupport::MsgBoxRecorder rec;
        frmFtImage d;
        d.txt_LeftBorder->setText(c.g);
        d.txt_RightBorder->setText(c.d);
        d.txt_TopBorder->setText(c.h);
        d.txt_BottomBorder->setText(c.b);
        d.btn_OK_Click();
        EXPECT_EQ(derniereSaisieNonValide(rec), c.message) << c.g.toStdString();
        // When accepted, the object's distance 1 equals the left margin converted to twips in the
        // same unit; when refused it stays 0.
        if (c.message.isEmpty())
            EXPECT_EQ(m.tx->ObjectDistance(1), fa_App_String2Twips(c.g, c.unite));
        else
            EXPECT_EQ(m.tx->ObjectDistance(1), 0);
    }
}

// Equal X and Y scales check the proportional box, and the slider shows the scale rounded to the
// nearest multiple of five: 103 is 2 below 105 and 3 above 100, so it shows 105, while 107 shows
// 105 and 108 shows 110.
TEST(ImageDialog, ProportionalScalesRoundToFive)
{
    const QString png = imagePng(QStringLiteral("s.png"));
    struct Cas { double x, y; int curseur; };
    const Cas cas[] = {{101, 101, 100}, {103, 103, 105}, {107, 107, 105}, {108, 108, 110}, {112, 112, 110}, {113, 113, 115}};
    for (const Cas& c : cas) {
        Modele m;
        m.tx->setText(QStringLiteral("x"));
        m.tx->setObjectCurrent(m.tx->ObjectInsertAsChar(png, -1, c.x, c.y));
        frmFtImage d;
        EXPECT_TRUE(d.chk_prop->isChecked());
        EXPECT_EQ(d.cur_prop->value(), c.curseur) << c.x;
    }
    Modele m;
    m.tx->setText(QStringLiteral("x"));
    // Unequal scales of 80 and 120 leave the box unchecked and the slider and the 100% button
    // disabled.
    m.tx->setObjectCurrent(m.tx->ObjectInsertAsChar(png, -1, 80, 120));
    frmFtImage d;
    EXPECT_FALSE(d.chk_prop->isChecked());
    EXPECT_FALSE(d.cur_prop->isEnabled());
    EXPECT_FALSE(d.btn_100->isEnabled());
    EXPECT_FALSE(d.txt_LeftBorder->isVisibleTo(&d));   // an image in the text flow has no margins
    d.chk_prop->setChecked(true);
    EXPECT_EQ(d.cur_prop->value(), 100);
    d.cur_prop->setValue(150);
    EXPECT_EQ(d.lbl_fact_y->text(), QStringLiteral("150%"));
    EXPECT_TRUE(d.btn_Appliquer_Click());
    d.reject();
    // Appliquer then Annuler: the image keeps what Appliquer set.
    EXPECT_DOUBLE_EQ(m.tx->ObjectScaleX(), 150);
    EXPECT_DOUBLE_EQ(m.tx->ObjectScaleY(), 150);
    EXPECT_FALSE(m.doc.Modified());
}

// An image whose file was removed shows "non trouvée" and disables proportional scaling until
// btn_Changer supplies a file that exists.
TEST(ImageDialog, MissingFileShowsNotFoundUntilAnotherIsChosen)
{
    const QString png = imagePng(QStringLiteral("a.png"));
    const QString autre = imagePng(QStringLiteral("b.png"));
    Modele m;
    m.tx->setText(QStringLiteral("x"));
    m.tx->setObjectCurrent(m.tx->ObjectInsertAsChar(png));
    QFile::remove(png);
    frmFtImage d;
    EXPECT_EQ(d.ela_Image->text(), QStringLiteral("non trouvée"));
    EXPECT_FALSE(d.chk_prop->isEnabled());
    // setHandler returns the previous handler; this one checks the title and answers with b.png as
    // an accepted choice.
    auto prec = commondialog::setHandler([&](const commondialog::Request& r) {
        EXPECT_EQ(r.title, QStringLiteral("Sélectionner une Image"));
        commondialog::Reply rep;
        rep.accepted = true;
        rep.path = autre;
        return rep;
    });
    d.btn_Changer_Click();
    // Restoring the previous handler keeps this reply from reaching later tests.
    commondialog::setHandler(prec);
    EXPECT_EQ(d.ela_Image->text(), QString());
    d.btn_OK_Click();
    EXPECT_EQ(m.tx->ObjectFileName(), autre);
    EXPECT_TRUE(m.doc.Modified());
}

// The picture of a model named as a FIFO is "non trouvée" at once: its
// preview never waits for a writer.
TEST(ImageDialog, AFifoInPlaceOfThePictureShowsNotFoundAtOnce)
{
    // The picture path is replaced by a named pipe with mode 0600, and the dialog is built in a
    // child process. The test expects run.ended, meaning the child finished, and exit code 0,
    // meaning the label read "non trouvée".
    const QString png = imagePng(QStringLiteral("tube.png"));
    Modele m;
    m.tx->setText(QStringLiteral("x"));
    m.tx->setObjectCurrent(m.tx->ObjectInsertAsChar(png));
    QFile::remove(png);
    ASSERT_EQ(mkfifo(QFile::encodeName(png).constData(), 0600), 0);
    const testsupport::ChildRun run = testsupport::runInChild([] {
        frmFtImage d;
        return d.ela_Image->text() == QStringLiteral("non trouvée") ? 0 : 1;
    });
    // The pipe is removed before the checks, so a failed expectation does not leave it in the temp
    // root.
    QFile::remove(png);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.code, 0);
}
