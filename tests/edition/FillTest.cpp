// The fill of a series: computed fields, condition chains, free fields,
// barcode codings, copy labels, and what bad values from the host do.

#include "edition/frmApercu.h"
#include "EditionSupport.h"

#include "edition/ModCodeBarre.h"
#include "platform/AppError.h"
#include "services/ModJournal.h"

using namespace edtest;

namespace {

// Every trace line sent to capter during a test, in order. SetUp empties it, and tests clear it
// again just before the step whose lines they count.
QStringList g_trace;
// Trace sink handed to fa_App_Enregistrer_trace. It only appends, so the tests see each line as it
// was sent.
void capter(const QString& line)
{
    g_trace << line;
}

// Fixture for the fill tests: the edition setup of EditionTest plus a captured trace, with helpers
// to open a model at its first header and to give a field a value.
class Fill : public EditionTest
{
protected:
    void SetUp() override
    {
        // Base setup first, since it sets the directories and globals the trace setup below builds
        // on.
        EditionTest::SetUp();
        g_trace.clear();
        // Registered with console tracing switched on, so lines sent while a test runs land in
        // g_trace even when g_Journal is 0.
        fa_App_Enregistrer_trace(&capter);
        g_Trace_console = 1;
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, and before the base TearDown drops the windows and
        // the temporary directory.
        g_Trace_console = 0;
        fa_App_Enregistrer_trace(nullptr);
        EditionTest::TearDown();
    }
    // Opens the model in a mode and starts the first header.
    frmDoc* commencer(const QString& path, int16_t mode, int16_t copies = 0)
    {
        // ouvrir returns null when loading fails. The header is started only on a window that
        // exists, and null is passed on for the caller's ASSERT.
        frmDoc* w = ouvrir(path, mode);
        if (w)
            w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("H1"), copies);
        return w;
    }
    // Returns the value unchanged so a caller can reuse it.
    QString set(frmDoc* w, const char* code, const QString& valeur, int16_t row = 0)
    {
        // Row 0 is for fields outside row frames. Fields in row frames are given rows counted from
        // 1.
        w->fa_Doc_Valoriser_champ_edition(QString::fromUtf8(code), row, valeur);
        return valeur;
    }
};

// Two calculations share a frame, the first formatted "0.00". Traced: 3*19.99+0.01 = 59.98 and
// 3/0.01 = 300; 10*0.1+0.2 = 1.2 prints 1.20; 3*33.333+0 = 99.999 rounds to 100.00, while 3/0 is
// rejected, shown as *** and logged once.
TEST_F(Fill, CalculatedTotalIsRightToTheCentAndARejectedOneShowsStars)
{
    const QString path = chemin(QStringLiteral("Calcul"));
    {
        // Built and saved in its own scope, so the design window is gone before any edition window
        // opens the file.
        Modele m;
        const int c = m.cadre(1, 500, 500, 5000, 500);
        m.calcul(c, QStringLiteral("C"), QStringLiteral("%1*%2+%3"),
                 {QStringLiteral("Qte"), QStringLiteral("PrixU"), QStringLiteral("Port")}, QStringLiteral("Total"))
            ->setFormatStr(QStringLiteral("0.00"));
        m.texte(c, QStringLiteral(" / "));
        m.calcul(c, QStringLiteral("C"), QStringLiteral("%1/%2"), {QStringLiteral("Qte"), QStringLiteral("Port")},
                 QStringLiteral("Ratio"));
        m.sauver(path);
    }
    // One header per case: the three host values, then the expected total and ratio as printed.
    struct Case { const char* qte; const char* prix; const char* port; const char* total; const char* ratio; };
    const Case cases[] = {
        {"3", "19.99", "0.01", "59.98", "300"},
        {"7", "1234.57", "0.1", "8642.09", "70"},
        {"10", "0.1", "0.2", "1.20", "50"},
        {"3", "33.333", "0", "100.00", "***"},        // division by zero
        {"4", "2.5", "0.5", "10.50", "8"},
    };
    // The same cases run in edition modes 1 and 3, with a fresh window each time.
    for (const int16_t mode : {int16_t(1), int16_t(3)}) {
        frmDoc* w = commencer(path, mode);
        ASSERT_NE(w, nullptr);
        for (size_t k = 0; k < std::size(cases); ++k) {
            const Case& c = cases[k];
            SCOPED_TRACE(testing::Message() << "mode " << mode << " case " << k);
            // Every case after the first starts a new header, so each set of values fills its own
            // series.
            if (k > 0)
                w->fa_Doc_Changer_entete_auto(QStringLiteral("H%1").arg(k + 1), 0, true);
            set(w, "Qte", QString::fromUtf8(c.qte));
            set(w, "PrixU", QString::fromUtf8(c.prix));
            set(w, "Port", QString::fromUtf8(c.port));
            // Cleared here so that only the lines written by this fill are counted below.
            g_trace.clear();
            w->fa_Doc_Remplir_cadres_edition();
            // The model has one frame, so the frame count is its index.
            const int idx = w->x_Doc->Cadres().Count();
            // Only the total goes through testsupport::regional; the ratio has no format and is
            // compared as written.
            EXPECT_EQ(texte(w, idx), testsupport::regional(c.total) + QStringLiteral(" / ") + QString::fromUtf8(c.ratio));
            // Only the division by zero is checked for a trace line.
            if (QByteArray(c.ratio) == "***") {
                ASSERT_EQ(g_trace.size(), 1) << "logged even with the file log off";
                EXPECT_TRUE(g_trace[0].contains(QStringLiteral("    Erreur Evaluation de Ratio : 3/0 = [0 Division par zéro]")))
                    << qPrintable(g_trace[0]);
            }
        }
        // The windows are closed before the job is ended, so the next mode starts with none left
        // from this one.
        fenetres.clear();
        // Called on the recorder directly: it records a 0 in fins, then forwards to
        // EditionPrintHooks to end the job this mode's series went to.
        job.fa_Imp_Terminer_impression_doc(false, false);
    }
}

// Checks a free field printing its default "Merci", an unset field printing one blank, a
// two-condition chain on Remise, and a chain whose next key is itself.
TEST_F(Fill, ConditionsPickTheTextAndFreeFieldsPrintTheirDefault)
{
    const QString path = chemin(QStringLiteral("Conditions"));
    {
        Modele m;
        const int c = m.cadre(1, 500, 500, 6000, 500);
        ClaChamp* libre = m.champ(c, QStringLiteral("Libre"), QStringLiteral("A"), QStringLiteral("Texte libre"));
        libre->setDefaultValue(QStringLiteral("Merci"));
        m.texte(c, QStringLiteral("|"));
        ClaChamp* vide = m.champ(c, QStringLiteral("Vide"));
        Q_UNUSED(vide);
        m.texte(c, QStringLiteral("|"));
        // Remise: < 0 hidden, else "Remise" before and " %" after; a second
        // condition on Pays adds " (export)" outside France.
        ClaChamp* remise = m.champ(c, QStringLiteral("Remise"), QStringLiteral("N"));
        // Branch 1 of a condition is taken when it holds, branch 0 otherwise. Remise -2 < 0 hides
        // the field; Remise 5 puts "Remise" before it and " %" after, then goes on to condition b
        // through next key 0.
        ClaCond* a = remise->Conds.Add();
        a->setExp1(QStringLiteral("Remise"));
        a->setOpe(OperateurCond::Inferieur);
        a->setExp2(QStringLiteral("0"));
        a->setDataType(QStringLiteral("N"));
        a->setActHide(1, true);
        a->setActBefore(0, true);
        a->setTextBefore(0, QStringLiteral("Remise"));
        a->setActAfter(0, true);
        a->setTextAfter(0, QStringLiteral(" %"));
        // Reached only from branch 0 of a. With Remise 12 and Pays BE the test holds and "
        // (export)" follows, giving "Remise 12 % (export)". With Remise -1 the field is hidden and
        // b is never read.
        ClaCond* b = remise->Conds.Add();
        b->setExp1(QStringLiteral("Pays"));
        b->setOpe(OperateurCond::Different);
        b->setExp2(QStringLiteral("FR"));
        b->setDataType(QStringLiteral("A"));
        b->setActAfter(1, true);
        b->setTextAfter(1, QStringLiteral(" (export)"));
        a->setNextKey(0, b->Key());
        remise->Conds.setFirstKey(a->Key());
        m.texte(c, QStringLiteral("|"));
        // A chain that loops on itself stops after 100 steps.
        ClaChamp* boucle = m.champ(c, QStringLiteral("Boucle"));
        // Boucle holds "x", so every pass takes branch 1, adds "." and follows next key 1 back to
        // this same condition.
        ClaCond* l = boucle->Conds.Add();
        l->setExp1(QStringLiteral("Boucle"));
        l->setOpe(OperateurCond::Egal);
        l->setExp2(QStringLiteral("x"));
        l->setDataType(QStringLiteral("A"));
        l->setActAfter(1, true);
        l->setTextAfter(1, QStringLiteral("."));
        l->setNextKey(1, l->Key());
        boucle->Conds.TakeFirstKey(l->Key());
        m.sauver(path);
    }
    // Expected frame text up to the looping field; the 100 dots are appended when comparing.
    struct Case { const char* remise; const char* pays; const char* attendu; };
    const Case cases[] = {
        {"5", "FR", "Merci| |Remise 5 %|x" },
        {"-2", "FR", "Merci| | |x"},
        {"12", "BE", "Merci| |Remise 12 % (export)|x"},
        {"-1", "BE", "Merci| | |x"},
    };
    // One dot per pass of the looping chain before it is stopped at 100 steps.
    const QString points(100, QLatin1Char('.'));
    for (const int16_t mode : {int16_t(1), int16_t(2)}) {
        frmDoc* w = commencer(path, mode);
        ASSERT_NE(w, nullptr);
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " case " << k);
            if (k > 0)
                w->fa_Doc_Changer_entete_auto(QStringLiteral("H%1").arg(k + 1), 0, true);
            set(w, "Remise", QString::fromUtf8(cases[k].remise));
            set(w, "Pays", QString::fromUtf8(cases[k].pays));
            set(w, "Boucle", QStringLiteral("x"));
            w->fa_Doc_Remplir_cadres_edition();
            EXPECT_EQ(texte(w, w->x_Doc->Cadres().Count()), QString::fromUtf8(cases[k].attendu) + points);
        }
        fenetres.clear();
        job.fa_Imp_Terminer_impression_doc(false, false);
    }
}

// The same concatenation "%1-%2" of AB and 12 gives AB-12 twice. Only the field whose coding is
// spelled "code128B" is encoded; the one spelled "Code128B" prints the plain text.
TEST_F(Fill, ConcatenationAppliesItsCodingByItsExactName)
{
    const QString path = chemin(QStringLiteral("Code"));
    {
        Modele m;
        const int c = m.cadre(1, 500, 500, 6000, 500);
        m.calcul(c, QStringLiteral("T"), QStringLiteral("%1-%2"), {QStringLiteral("A"), QStringLiteral("B")},
                 QStringLiteral("Code"))->setCodage(QStringLiteral("code128B"));
        m.texte(c, QStringLiteral("|"));
        m.calcul(c, QStringLiteral("T"), QStringLiteral("%1-%2"), {QStringLiteral("A"), QStringLiteral("B")},
                 QStringLiteral("Autre"))->setCodage(QStringLiteral("Code128B"));
        m.sauver(path);
    }
    frmDoc* w = commencer(path, 1);
    ASSERT_NE(w, nullptr);
    set(w, "A", QStringLiteral("AB"));
    set(w, "B", QStringLiteral("12"));
    // No explicit fill is called: the frame text is expected to be filled once printing is
    // launched.
    w->fa_Doc_Lancer_impression_auto();
    // (the frame keeps a Code 128 text on one line with word joiners between
    // its characters, drawn as nothing)
    EXPECT_EQ(texte(w, 1).remove(QChar(0x2060)),
              fa_App_Encoder_code128B(QStringLiteral("AB-12")) + QStringLiteral("|AB-12"));
}

// Copy conditions decide which copies of each sheet an edition keeps, first on screen in mode 1,
// then for printing in mode 3, where each copy prints its own label.
TEST_F(Fill, CopyBlockValuesSelectSheetsAndCopyLabelsArePrintedPerCopy)
{
    const QString path = chemin(QStringLiteral("Copies"));
    {
        Modele m;
        // Adds a second sheet, so the model has sheets 1 and 2 to give copies to.
        m.w->fm_Ajouter_feuille(false);
        // Sheet 1: two copies, the second hidden unless Duplicata is "1".
        ClaPage* p1 = m.doc().Pages().Item(1);
        ClaExemp* e1 = p1->Exemps().Add(QString());
        e1->setLabel(QStringLiteral("Original"));
        ClaExemp* e2 = p1->Exemps().Add(QString());
        e2->setLabel(QString());
        // "Duplicata different from 1" holds unless the host sends 1, and branch 1 then hides this
        // copy.
        ClaCond* c = e2->Conds().Add();
        c->setExp1(QStringLiteral("Duplicata"));
        c->setOpe(OperateurCond::Different);
        c->setExp2(QStringLiteral("1"));
        c->setDataType(QStringLiteral("A"));
        c->setActHide(1, true);
        e2->Conds().setFirstKey(c->Key());
        // Sheet 2: one copy hidden when Annexe is not "oui".
        ClaExemp* e3 = m.doc().Pages().Item(2)->Exemps().Add(QString());
        e3->setLabel(QStringLiteral("Annexe"));
        ClaCond* d = e3->Conds().Add();
        d->setExp1(QStringLiteral("Annexe"));
        d->setOpe(OperateurCond::Different);
        d->setExp2(QStringLiteral("oui"));
        d->setDataType(QStringLiteral("A"));
        d->setActHide(1, true);
        e3->Conds().setFirstKey(d->Key());
        const int f = m.cadre(1, 500, 500, 5000, 500, QStringLiteral("Exemplaire : "));
        m.champ(f, QStringLiteral("Exemplaire"));
        m.cadre(2, 500, 500, 5000, 500, QStringLiteral("Annexe"));
        m.sauver(path);
    }
    // On screen: the copy block decides which model sheets each series copies.
    frmDoc* w = ouvrir(path, 1);
    ASSERT_NE(w, nullptr);
    // Given before the first header, so the annex copy is selected for it. Duplicata is not set,
    // so the second copy of sheet 1 stays hidden.
    w->fa_Doc_Valoriser_champ_exemplaire(QStringLiteral("Annexe"), QStringLiteral("oui"));
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("K1"), 2);
    EXPECT_EQ(w->x_Doc->Pages().Count(), 2);
    // The sheet still counts both copies of the model even though only one is kept, as the next
    // check shows.
    EXPECT_EQ(w->x_Doc->Pages().Item(1)->nbCopy(), 2);
    EXPECT_EQ(w->x_Doc->Pages().Item(1)->Exemps().Count(), 1) << "only the selected copy is copied";
    // After K2 one more sheet appears, giving 3: only sheet 1 is added for the second header.
    w->fa_Doc_Changer_entete_auto(QStringLiteral("K2"), 0, true);
    EXPECT_EQ(w->x_Doc->Pages().Count(), 3) << "the annex copy is not selected for the second header";

    // Printed: the print phase writes each selected copy's label before its sheet.
    QStringList labels;
    frmDoc* p = ouvrir(path, 3);
    ASSERT_NE(p, nullptr);
    ClaDoc& doc = *p->x_Doc;
    // With Duplicata 1, the hiding condition of sheet 1's second copy fails. Annexe is never
    // given, so the annex copy stays hidden.
    p->fa_Doc_Valoriser_champ_exemplaire(QStringLiteral("Duplicata"), QStringLiteral("1"));
    p->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("K1"), 0);
    EXPECT_TRUE(doc.Pages().Item(1)->Exemps().Item(2)->IsSelect());
    EXPECT_FALSE(doc.Pages().Item(2)->Exemps().Item(1)->IsSelect());
    // Fills sheet 1 for copy 1 and then copy 2, reading frame 1 after each, so each label is seen
    // in its own copy.
    p->fa_Doc_Remplir_cadres_exemplaire(1, 1);
    labels << texte(p, 1);
    p->fa_Doc_Remplir_cadres_exemplaire(1, 2);
    labels << texte(p, 1);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Exemplaire : Original"), QStringLiteral("Exemplaire :  ")}))
        << "an empty label prints as one blank";
}

// Host values carrying quotes, SQL text, brackets naming another field, placeholders, non-Latin
// text, the word OK and 32000 characters must each print as they are in Nom, and leave Etat, whose
// condition tests OK, blank.
TEST_F(Fill, HostValuesAreDataAndNeverReachAnotherField)
{
    const QString path = chemin(QStringLiteral("Hostile"));
    {
        Modele m;
        const int c = m.cadre(1, 500, 500, 8000, 2000);
        m.champ(c, QStringLiteral("Nom"));
        m.texte(c, QStringLiteral("|"));
        ClaChamp* etat = m.champ(c, QStringLiteral("Etat"));
        ClaCond* k = etat->Conds.Add();
        k->setExp1(QStringLiteral("Etat"));
        k->setOpe(OperateurCond::Egal);
        k->setExp2(QStringLiteral("OK"));
        k->setDataType(QStringLiteral("A"));
        k->setActAfter(1, true);
        k->setTextAfter(1, QStringLiteral("!"));
        etat->Conds.setFirstKey(k->Key());
        m.sauver(path);
    }
    // "OK" matches the condition value of Etat. It must stay Nom's text and not bring in the "!"
    // of Etat.
    const QString hostile[] = {
        QStringLiteral("l'\"été\"; DROP TABLE x; --"),
        QStringLiteral("[Etat] {%1} ASCII( CHR(65) %2"),
        QStringLiteral("€ œ Ÿ „ … — ™"),
        QStringLiteral("日本語 العربية Ελληνικά"),
        QStringLiteral("OK"),
        QString(32000, QLatin1Char('Z')),
    };
    for (const int16_t mode : {int16_t(1), int16_t(3)}) {
        SCOPED_TRACE(mode);
        // Records message boxes for this mode only; none is expected.
        testsupport::MsgBoxRecorder boxes;
        frmDoc* w = ouvrir(path, mode);
        ASSERT_NE(w, nullptr);
        // Before any header, unknown codes, rows the model does not have.
        set(w, "Nom", QStringLiteral("avant"));
        w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("X"), 0);
        for (const QString& v : hostile) {
            // Each value goes to a new header under the same key "X".
            w->fa_Doc_Changer_entete_auto(QStringLiteral("X"), 0, true);
            set(w, "Nom", v);
            set(w, "Inconnu", QStringLiteral("perdu"));
            set(w, "nom ", QStringLiteral("casse"));   // codes compare exactly; trailing blanks go
            // A row group the model does not have; the fill that follows must still give the
            // expected text.
            w->fa_Doc_Changer_ligne_auto(QStringLiteral("Absent"), 1);
            w->fa_Doc_Remplir_cadres_edition();
            const int idx = w->x_Doc->Cadres().Count();
            // Etat has no value yet and prints as one blank after the separator.
            EXPECT_EQ(texte(w, idx), v + QStringLiteral("| ")) << "the value lands in its own field only";
        }
        set(w, "Etat", QStringLiteral("OK"));
        w->fa_Doc_Remplir_cadres_edition();
        EXPECT_TRUE(texte(w, w->x_Doc->Cadres().Count()).endsWith(QStringLiteral("|OK!")));
        EXPECT_TRUE(boxes.boxes.isEmpty());
        fenetres.clear();
        job.fa_Imp_Terminer_impression_doc(false, false);
    }
}

// A field whose condition chain names a missing condition stops the fill of that field only. The
// other fields print, its control keeps its "[Deux]" label, and one critical box and a trace line
// report it.
TEST_F(Fill, AFieldThatCannotBeWrittenIsReportedAndTheOthersAreFilled)
{
    const QString path = chemin(QStringLiteral("Casse"));
    {
        Modele m;
        const int c = m.cadre(1, 500, 500, 5000, 500);
        m.champ(c, QStringLiteral("Un"));
        m.texte(c, QStringLiteral("|"));
        // Its chain names a condition the field does not have.
        ClaChamp* casse = m.champ(c, QStringLiteral("Deux"));
        ClaCond* k = casse->Conds.Add();
        k->setExp1(QStringLiteral("Deux"));
        k->setOpe(OperateurCond::Egal);
        k->setExp2(QStringLiteral("2"));
        // The next key of branch 1 names a condition never added, and Deux = 2 makes branch 1 the
        // one taken.
        k->setNextKey(1, QStringLiteral("Cond 9"));
        casse->Conds.setFirstKey(k->Key());
        m.texte(c, QStringLiteral("|"));
        m.champ(c, QStringLiteral("Trois"));
        m.sauver(path);
    }
    for (const int16_t mode : {int16_t(1), int16_t(3)}) {
        SCOPED_TRACE(mode);
        testsupport::MsgBoxRecorder boxes;
        frmDoc* w = commencer(path, mode);
        ASSERT_NE(w, nullptr);
        set(w, "Un", QStringLiteral("1"));
        set(w, "Deux", QStringLiteral("2"));
        set(w, "Trois", QStringLiteral("3"));
        w->fa_Doc_Lancer_impression_auto();
        // Frame 1 holds Un, Deux and Trois, separated by |.
        EXPECT_EQ(texte(w, 1), QStringLiteral("1|[Deux]|3")) << "the field keeps what its control held";
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Edition interrompue"));
        EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Erreur Remplissage Cadre 1 Champ Deux [5]Argument ou appel de procédure incorrect"))
            << qPrintable(boxes.boxes[0].prompt);
        // Only the bits kept by the 0x70 mask are compared, so other style bits do not matter to
        // the check.
        EXPECT_EQ(boxes.boxes[0].style & 0x70, msgbox::Critical);
        EXPECT_TRUE(g_trace.join(QLatin1Char('\n')).contains(QStringLiteral("Erreur Remplissage Cadre 1 Champ Deux")));
        fenetres.clear();
    }
}

// A field whose key (99) has no label in the frame's text makes loading fail in both modes. Each
// mode names its own function in the box title.
TEST_F(Fill, AModelWhoseFieldHasLostItsLabelCannotBeLoaded)
{
    const QString path = chemin(QStringLiteral("SansEtiquette"));
    {
        Modele m;
        const int c = m.cadre(1, 500, 500, 5000, 500, QStringLiteral("Texte"));
        // Added to the field list only. Nothing is inserted in the control, so no label matches
        // it.
        m.frame(c)->Champs.Add(int16_t(99), QStringLiteral("Perdu"));
        m.sauver(path);
    }
    const struct { int16_t mode; const char* titre; } cases[] = {
        {1, "Fonction : fa_Doc_Lire_document_previsu"},
        {3, "Fonction : fa_Doc_document_apercu"},
    };
    for (const auto& c : cases) {
        testsupport::MsgBoxRecorder boxes;
        // ouvrir returns null because the loader leaves "?" as the path when it fails.
        EXPECT_EQ(ouvrir(path, c.mode), nullptr);
        ASSERT_EQ(boxes.boxes.size(), 1) << c.mode;
        EXPECT_EQ(boxes.boxes[0].title, QString::fromUtf8(c.titre));
        // The prompt starts with the model path, then the reason follows.
        EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(QStringLiteral("Impossible de lire ") + path + QStringLiteral(". ")));
    }
    // No page reached the preview after the failed loads.
    EXPECT_EQ(job.apercu()->x_Page1, -1);
}

} // namespace

namespace {

// Host values enter the expression as data. ASCII takes the first character of A whatever it
// spells, and a product is refused when N1 is not a plain number.
TEST_F(Fill, HostValuesNeverChangeWhatAnExpressionReads)
{
    const QString path = chemin(QStringLiteral("Expressions"));
    {
        Modele m;
        const int c = m.cadre(1, 500, 500, 8000, 1000);
        m.calcul(c, QStringLiteral("T"), QStringLiteral("<%1/%2>"), {QStringLiteral("A"), QStringLiteral("B")},
                 QStringLiteral("Concat"));
        m.texte(c, QStringLiteral("|"));
        m.calcul(c, QStringLiteral("T"), QStringLiteral("ASCII(%1)-CHR(%2)"), {QStringLiteral("A"), QStringLiteral("Code")},
                 QStringLiteral("Fonctions"));
        m.texte(c, QStringLiteral("|"));
        m.calcul(c, QStringLiteral("C"), QStringLiteral("%1*%2"), {QStringLiteral("N1"), QStringLiteral("N2")},
                 QStringLiteral("Produit"));
        m.sauver(path);
    }
    struct Case { const char* a; const char* n1; const char* attendu; };
    // Traced: "Bon" gives ASCII 66 and -4*10 = -40; "{x" gives 123 and "2+3" is refused; "%2)"
    // gives 37, and " 7 " loses its blanks to make 7*10 = 70. Code 67 always gives C.
    const Case cases[] = {
        {"Bon", "-4", "<Bon/b>|66-C|-40"},
        {"{x", "2+3", "<{x/b>|123-C|***"},
        {"a}b{c", "%2", "<a}b{c/b>|97-C|***"},
        {"ASCII(Z)", "(1)", "<ASCII(Z)/b>|65-C|***"},
        {"CHR(65)", "3 mod 2", "<CHR(65)/b>|67-C|***"},
        {"%2)", " 7 ", "<%2)/b>|37-C|70"},
    };
    frmDoc* w = commencer(path, 1);
    ASSERT_NE(w, nullptr);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        if (k > 0)
            w->fa_Doc_Changer_entete_auto(QStringLiteral("H%1").arg(k + 1), 0, true);
        set(w, "A", QString::fromUtf8(cases[k].a));
        set(w, "B", QStringLiteral("b"));
        set(w, "Code", QStringLiteral("67"));
        set(w, "N1", QString::fromUtf8(cases[k].n1));
        set(w, "N2", QStringLiteral("10"));
        // Cleared so only this fill's lines are counted.
        g_trace.clear();
        w->fa_Doc_Remplir_cadres_edition();
        EXPECT_EQ(texte(w, w->x_Doc->Cadres().Count()), QString::fromUtf8(cases[k].attendu));
        // Each refused calculation writes exactly one trace line, ending with code -1.
        if (QByteArray(cases[k].attendu).endsWith("***")) {
            ASSERT_EQ(g_trace.size(), 1);
            EXPECT_TRUE(g_trace[0].endsWith(QStringLiteral(" = [-1 Expression incorrecte]"))) << qPrintable(g_trace[0]);
        }
    }
}

// The check that keeps host values from adding to a calculation reads only
// the parameters the expression uses, and only for what the evaluator takes
// as syntax once it has lower-cased the text and dropped its blanks.
TEST_F(Fill, OnlyTheParametersAnExpressionUsesMustBeOperands)
{
    const QString path = chemin(QStringLiteral("Operandes"));
    {
        Modele m;
        const int c = m.cadre(1, 500, 500, 8000, 1000);
        // The expression uses %1 only. N2 is bound to %2 but the text never reads it.
        m.calcul(c, QStringLiteral("C"), QStringLiteral("%1*2"), {QStringLiteral("N1"), QStringLiteral("N2")},
                 QStringLiteral("Double"));
        m.sauver(path);
    }
    struct Case { const char* n1; const char* n2; const char* attendu; };
    const Case cases[] = {
        // whatever the parameter the text does not use holds
        {"21", "Paris", "42"},
        {"21", "Nantes", "42"},
        {"21", "Saint-Denis", "42"},
        {"21", "Lyon (69)", "42"},
        {"21", "1E-5", "42"},
        {"21", "3 mod 2", "42"},
        {"21", "%1*%1", "42"},
        // the parameter it uses: one leading sign, blanks dropped
        {"-21", "x", "-42"},
        {" - 2 1 ", "x", "-42"},
        // operators, brackets and placeholders would change the calculation
        {"2-1", "x", "***"},
        {"3 MOD 2", "x", "***"},
        {"3 m o d 2", "x", "***"},
        {"(3)", "x", "***"},
        {"--3", "x", "***"},
        {"1%2", "7", "***"},
        // letters are the evaluator's to refuse
        {"Nantes", "x", "***"},
        {"1E-5", "x", "***"},
    };
    // These cases run in mode 3 only.
    frmDoc* w = commencer(path, 3);
    ASSERT_NE(w, nullptr);
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(testing::Message() << cases[k].n1 << " / " << cases[k].n2);
        if (k > 0)
            w->fa_Doc_Changer_entete_auto(QStringLiteral("H%1").arg(k + 1), 0, true);
        set(w, "N1", QString::fromUtf8(cases[k].n1));
        set(w, "N2", QString::fromUtf8(cases[k].n2));
        g_trace.clear();
        w->fa_Doc_Remplir_cadres_edition();
        // Traced: N1 21 gives 42; " - 2 1 " drops its blanks to -21 and gives -42; "--3", "(3)"
        // and "3 m o d 2", which becomes 3mod2 once its blanks go, are refused with ***.
        EXPECT_EQ(texte(w, 1), QString::fromUtf8(cases[k].attendu));
        // A refused case logs one line, an accepted one none.
        EXPECT_EQ(g_trace.size(), QByteArray(cases[k].attendu) == "***" ? 1 : 0);
    }
}

} // namespace

namespace {

// Background of field n's label in a control.
int fondEtiquette(TXTextControl* tx, int n)
{
    // Makes field n current so that FieldStart and FieldEnd refer to its label.
    tx->setFieldCurrent(n);
    // The selection starts one position before FieldStart and spans FieldEnd - FieldStart + 1
    // characters: a label with start 5 and end 10 is selected as 6 characters from 4.
    tx->setSelStart(tx->FieldStart() - 1);
    tx->setSelLength(tx->FieldEnd() - tx->FieldStart() + 1);
    const int c = tx->TextBkColor();
    // Collapses the selection so the control is not left with text selected after the read.
    tx->setSelLength(0);
    return c;
}

// A condition colours the Etat label's background when Etat is X. When a later series has Y, modes
// 2 and 3 restore the field's own background but mode 4 keeps the condition's. The modes also
// differ on row frames left unfilled.
TEST_F(Fill, ReusedControlsUndoAConditionsFormatOnlyInModesTwoAndThree)
{
    const QString path = chemin(QStringLiteral("Format"));
    {
        Modele m;
        m.doc().setRowBuild(0);
        const int c = m.cadre(1, 500, 500, 5000, 500);
        ClaChamp* etat = m.champ(c, QStringLiteral("Etat"));
        // The field's own background, which the label must return to in modes 2 and 3.
        etat->setTextBkColor(0xFFFFFF);
        ClaCond* k = etat->Conds.Add();
        k->setExp1(QStringLiteral("Etat"));
        k->setOpe(OperateurCond::Egal);
        k->setExp2(QStringLiteral("X"));
        k->setDataType(QStringLiteral("A"));
        k->setActColor(1, true);
        k->setBackColor(1, 0x0000FF);
        etat->Conds.setFirstKey(k->Key());
        const int l = m.cadre(1, 500, 1500, 5000, 300);
        m.champ(l, QStringLiteral("Article"));
        // Two rows, so the row frame gets a second frame for row 2, which the test never fills.
        m.lignes(l, QStringLiteral("Lignes"), 2);
        m.frame(l)->Champs.Item(1)->setIsRow(true);
        m.sauver(path);
    }
    // Per mode: the background expected after the second series, and the text expected in the
    // unfilled second row frame.
    struct Case { int16_t mode; int fondApres; const char* ligneVide; };
    const Case cases[] = {
        {2, 0xFFFFFF, "[Article]"},   // unfilled row frames are skipped
        {3, 0xFFFFFF, "[Article]"},
        {4, 0x0000FF, " "},           // evaluated like any frame, formats kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        frmDoc* w = commencer(path, c.mode);
        ASSERT_NE(w, nullptr);
        set(w, "Etat", QStringLiteral("X"));
        set(w, "Article", QStringLiteral("Vis"), 1);
        // The new header prints the first series. The recorder gets one entry, taken while the
        // label has the condition's background.
        w->fa_Doc_Changer_entete_auto(QStringLiteral("H2"), 0, true);
        ASSERT_EQ(job.series.size(), 1);
        EXPECT_EQ(fondEtiquette(w->TX_Cadre[1], 1), 0x0000FF);
        // Frames are recorded from 1, so index 1 of the series is frame 2, the row-1 frame; index
        // 2 is the row-2 frame.
        EXPECT_EQ(job.series[0][1], QStringLiteral("Vis"));
        EXPECT_EQ(job.series[0][2], QString::fromUtf8(c.ligneVide));
        set(w, "Etat", QStringLiteral("Y"));
        // Second series, in which Etat is Y and the condition no longer holds.
        w->fa_Doc_Lancer_impression_auto();
        EXPECT_EQ(fondEtiquette(w->TX_Cadre[1], 1), c.fondApres);
        EXPECT_EQ(texte(w, 1), QStringLiteral("Y"));
        // Cleared so the next mode's first series is again at index 0.
        job.series.clear();
        fenetres.clear();
    }
}

// In mode 1, a page change before any header throws AppError and adds no page. The value given
// then is dropped, so the first header's sheet shows only what follows it.
TEST_F(Fill, ANewPageBeforeAnyHeaderOnScreenIsAnErrorToTheCallerAndChangesNothing)
{
    const QString path = chemin(QStringLiteral("Ordre"));
    {
        Modele m;
        m.champ(m.cadre(1, 500, 500, 5000, 500), QStringLiteral("Nom"));
        m.sauver(path);
    }
    frmDoc* w = ouvrir(path, 1);
    ASSERT_NE(w, nullptr);
    set(w, "Nom", QStringLiteral("trop tôt"));
    // A row change before any header; only the page change below is expected to throw.
    w->fa_Doc_Changer_ligne_auto(QStringLiteral("Lignes"), 1);
    EXPECT_THROW(w->fa_Doc_Changer_page_auto(), AppError);
    EXPECT_EQ(w->x_Doc->Pages().Count(), 0);
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("H1"), 0);
    set(w, "Nom", QStringLiteral("à l'heure"));
    w->fa_Doc_Lancer_impression_auto();
    ASSERT_EQ(w->x_Doc->Pages().Count(), 1);
    EXPECT_EQ(texte(w, 1), QStringLiteral("à l'heure")) << "a value before the first header reaches no sheet";
}

} // namespace

namespace {

// With g_Journal 1, the trace follows loading, then the assignment and print phases frame by frame
// (row frames with their group and row), then the end of the job and the spool name.
TEST_F(Fill, TheLogFollowsTheLoadingAndTheFillWhenTheFileLogIsOn)
{
    const QString path = chemin(QStringLiteral("Journal"));
    {
        Modele m;
        const int c = m.cadre(1, 500, 500, 5000, 500);
        m.champ(c, QStringLiteral("Client"), QStringLiteral("A"), QStringLiteral("Nom du client"));
        const int l = m.cadre(1, 500, 1500, 5000, 300);
        m.champ(l, QStringLiteral("Article"));
        m.lignes(l, QStringLiteral("Lignes"), 1);
        m.frame(l)->Champs.Item(1)->setIsRow(true);
        m.sauver(path);
    }
    // Turned on before opening so the loading steps are traced. SetUp sets it back to 0 for every
    // test.
    g_Journal = 1;
    frmDoc* w = ouvrir(path, 3);
    ASSERT_NE(w, nullptr);
    // Drops everything up to the first "] " of each line, so only the message part is compared.
    auto lignes = [](const QStringList& in) {
        QStringList out;
        for (const QString& l : in)
            out << l.mid(l.indexOf(QStringLiteral("] ")) + 2);
        return out;
    };
    EXPECT_EQ(lignes(g_trace), (QStringList{
        QStringLiteral("Début lecture document"), QStringLiteral("Début chargement pages et cadres"),
        QStringLiteral("Fin   chargement pages et cadres"), QStringLiteral("Préparation matrices"),
        QStringLiteral("Préparation controles TX"), QStringLiteral("Initialisation formulaire impression"),
        QStringLiteral("Fin lecture document")}));
    g_trace.clear();
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("J1"), 0);
    set(w, "Client", QStringLiteral("Dupont"));
    set(w, "Article", QStringLiteral("Vis"), 1);
    w->fa_Doc_Lancer_impression_auto();
    const QStringList vu = lignes(g_trace);
    // Row frame 2 carries "(Lignes #1)". Client, whose label differs from its code, is logged as
    // label then code in brackets. Journal_J1 matches the model name Journal and the header key
    // J1.
    const QStringList attendu = {
        QStringLiteral("----- Début phase d'affectation des champs -----"),
        QStringLiteral("[+] Affectations Cadre 1"),
        QStringLiteral("    Nom du client(Client)=Dupont"),
        QStringLiteral("[+] Affectations Cadre 2  (Lignes #1)"),
        QStringLiteral("    Article=Vis"),
        QStringLiteral("-----  Fin  phase d'affectation des champs -----"),
        QStringLiteral("----- Début phase impression -----"),
        QStringLiteral("/_/ Impression feuille: 1 - page: 1"),
        QStringLiteral("[+] Impression Cadre 1"),
        QStringLiteral("[+] Impression Cadre 2  (Lignes #1)"),
        QStringLiteral("-----  Fin  phase impression -----"),
        QStringLiteral("fa_Imp_Terminer_impression_doc x_Doc.Edition  = 3"),
        QStringLiteral(">>> Impression directe"),
        QStringLiteral("x_Device  = "),
        QStringLiteral("p_AfficherListe : Faux"),
        QStringLiteral("Imprimante  = ") + frmApercu::instance()->vp->Device(),
        QStringLiteral("Driver      = ") + frmApercu::instance()->vp->Driver(),
        QStringLiteral("x_Device  = "),
        QStringLiteral("g_arret_suite_imp_directe      = Faux"),
        QStringLiteral("fa_Doc_Lancer_impression_auto spoolname  = Journal_J1"),
    };
    EXPECT_EQ(vu, attendu);
    // Reset here so the rest of this test's teardown runs with the file log off.
    g_Journal = 0;
}

} // namespace
