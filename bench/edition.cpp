// Filling a printed edition (direct print mode, built-in "PDF" printer) of a
// one-sheet invoice, series after series: 20 fields (10 plain header fields,
// 5 fields with a chain of two conditions, one calculated total and 4 fields
// of a multi-line group of 10 rows). Each series is one header with its
// values and rows. The time spent in the print job (recording each series'
// sheet, then writing the PDF at the end) is measured apart from the rest,
// which is the filling: both come from the same run.
//
// Usage: edition [series]   (default 1000)

#include "bench/BenchSupport.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "edition/EditionPrintHooks.h"
#include "editor/frmDoc.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCond.h"
#include "rules/ClaExpr.h"
#include "rules/ClaScript.h"
#include "services/global.h"

#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <memory>

namespace {

// The print job as the edition calls it, timed: every call goes to the
// program's own print job.
class ChronoImpression : public banc::RelaisImpression
{
public:
    using RelaisImpression::RelaisImpression;
    // The elapsed nanoseconds of each recorded sheet add up in enregistrement across all series.
    // The call is passed on to m_reel unchanged.
    void fa_Imp_Imprimer_document() override
    {
        QElapsedTimer t;
        t.start();
        m_reel.fa_Imp_Imprimer_document();
        enregistrement += t.nsecsElapsed();
    }
    // Times the end of the job and adds it to ecriture. apercu and liste are passed on as given.
    void fa_Imp_Terminer_impression_doc(bool apercu, bool liste) override
    {
        QElapsedTimer t;
        t.start();
        m_reel.fa_Imp_Terminer_impression_doc(apercu, liste);
        ecriture += t.nsecsElapsed();
    }

    // Both totals are in nanoseconds; main divides them by 1e9 or 1e6.
    qint64 enregistrement = 0;   // sheets recorded by the print driver
    qint64 ecriture = 0;         // the ended document written as PDF
};

// The ten header variables. Each series fills each one with its own name and the series number,
// for example "Client 7".
const char* const kEntete[] = {"Client", "Adresse", "CP", "Ville", "Numero",
                               "DateFac", "Reference", "Tva", "Reglement", "Echeance"};
// Five variables that each get the two-condition chain. main sets them to OUI or NON by (s + k) %
// 2.
const char* const kConditions[] = {"Statut", "Remise", "Pays", "Relance", "Livraison"};
// The four numeric row fields of the multi-line group.
const char* const kLigne[] = {"Article", "Qte", "PU", "Montant"};
// Used both as the group's row count in the model and as the number of rows filled per series.
constexpr int kRows = 10;

// Adds a field label at the end of the frame's text.
ClaChamp* champ(frmDoc& w, int idx, const QString& variable, const QString& type = QStringLiteral("A"))
{
    // TX_Cadre is indexed by the frame number that cadre returns. Program editing is switched on
    // and no field is made current. The caret then goes to the end of the text, and a space is
    // typed before the field is inserted, so each field is set off by a space.
    TXTextControl* tx = w.TX_Cadre[size_t(idx)];
    tx->setProgramEditing(true);
    tx->setFieldCurrent(0);
    tx->setSelStart(tx->TextLength());
    tx->setSelText(QStringLiteral(" "));
    return banc::insererChamp(w, idx, variable, type);
}

// Every frame starts 600 from the left and is 10000 wide; only top and height vary.
int cadre(frmDoc& w, int top, int height)
{
    return banc::poserCadre(w, 600, top, 10000, height);
}

// Starts from the path "+" and places the frames top to bottom: the header at 600, the conditions
// at 2500, the total at 3500 and the rows at 4200.
QString ecrireModele(const QString& dossier)
{
    frmDoc w;
    w.x_Amorce_FilePath = QStringLiteral("+");
    w.fa_Doc_Charger();
    const int e = cadre(w, 600, 1800);
    for (const char* v : kEntete)
        champ(w, e, QString::fromLatin1(v));
    const int c = cadre(w, 2500, 900);
    for (const char* v : kConditions) {
        ClaChamp* f = champ(w, c, QString::fromLatin1(v));
        // Condition a compares the field's variable with OUI. Its before text "Oui :" is set in
        // branch 1 and its after text " (non)" in branch 0.
        ClaCond* a = f->Conds.Add();
        a->setExp1(f->Variable());
        a->setOpe(OperateurCond::Egal);
        a->setExp2(QStringLiteral("OUI"));
        a->setActBefore(1, true);
        a->setTextBefore(1, QStringLiteral("Oui :"));
        a->setActAfter(0, true);
        a->setTextAfter(0, QStringLiteral(" (non)"));
        // Condition b compares Montant, typed N, with 100, and in branch 1 adds " !" after the
        // value.
        ClaCond* b = f->Conds.Add();
        b->setExp1(QStringLiteral("Montant"));
        b->setOpe(OperateurCond::Superieur);
        b->setExp2(QStringLiteral("100"));
        b->setDataType(QStringLiteral("N"));
        b->setActAfter(1, true);
        b->setTextAfter(1, QStringLiteral(" !"));
        // Both branches of a lead to b, so b follows whatever a gives. a's key is set as the
        // chain's first key.
        a->setNextKey(0, b->Key());
        a->setNextKey(1, b->Key());
        f->Conds.setFirstKey(a->Key());
    }
    const int t = cadre(w, 3500, 400);
    // The total is a type C field formatted 0.00. Its expression %1*%2+%3 takes Qte, PU and Port
    // as %1 to %3, all numeric. For example, Qte 10, PU 12.5 and Port 4.90 give 129.90.
    ClaChamp* total = champ(w, t, QStringLiteral("Calcul"), QStringLiteral("C"));
    total->setFormatStr(QStringLiteral("0.00"));
    ClaExpr* x = w.x_Doc->Cadres().Item(t)->Exprs.Add(total->Key());
    x->setDataType(QStringLiteral("C"));
    x->setParamExpr(QStringLiteral("%1*%2+%3"));
    const char* const params[] = {"Qte", "PU", "Port"};
    for (int i = 0; i < 3; ++i)
        x->Champs().Add(QStringLiteral("%") + QString::number(i + 1), QString::fromLatin1(params[i]))
            ->setDataType(QStringLiteral("N"));
    const int l = cadre(w, 4200, 300);
    ClaCadre* m = w.x_Doc->Cadres().Item(l);
    // The row frame is given the group Lignes and row number 1, its four fields are marked as
    // rows, and the row count is kRows before fm_Creer_cadres_lignes runs for that frame.
    m->setRowGroup(QStringLiteral("Lignes"));
    m->setRowNum(1);
    for (const char* v : kLigne)
        champ(w, l, QString::fromLatin1(v), QStringLiteral("N"))->setIsRow(true);
    m->setRowCount(kRows);
    w.fm_Creer_cadres_lignes(int16_t(l), 1);
    // Returns the saved path. main treats an empty path as a model that was not written.
    return banc::enregistrerModele(w, dossier, QStringLiteral("Facture"));
}

} // namespace

int main(int argc, char** argv)
{
    banc::Processus processus(argc, argv, true);
    // A missing argument gives 1000 series. Zero, negative or non-numeric arguments give 1 through
    // std::max.
    const int series = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    banc::EditionsDans editions(processus.dossier());

    const QString path = ecrireModele(processus.dossier());
    if (path.isEmpty()) {
        std::fprintf(stderr, "modèle non écrit\n");
        return 1;
    }
    // The relay is built from the current hooks before it is installed, so it forwards to the
    // program's own print job. The hooks are set back to none before chrono goes out of scope.
    ChronoImpression chrono(fa_Imp_Hooks());
    fa_Imp_Installer_hooks(&chrono);
    frmDoc w;
    w.x_Amorce_FilePath = path;
    // Edition mode 3 is set before loading. A start path changed to "?" after fa_Doc_Charger is
    // taken as a refused load.
    w.x_Amorce_Edition = 3;
    QElapsedTimer t;
    t.start();
    w.fa_Doc_Charger();
    if (w.x_Amorce_FilePath == QLatin1String("?")) {
        std::fprintf(stderr, "chargement refusé\n");
        return 1;
    }
    const double chargement = t.nsecsElapsed() / 1e6;

    qint64 remplissage = 0;
    QElapsedTimer r;
    t.restart();
    // Series 1 loads the first header and later series change it. Only those header changes go
    // into remplissage.
    for (int s = 1; s <= series; ++s) {
        const QString h = QStringLiteral("F%1").arg(s);
        if (s == 1) {
            w.fa_Doc_Charger_1ere_entete_auto(h, 0);
        } else {
            r.start();
            w.fa_Doc_Changer_entete_auto(h, 0, true);
            remplissage += r.nsecsElapsed();
        }
        for (const char* v : kEntete)
            w.fa_Doc_Valoriser_champ_edition(QString::fromLatin1(v), 0, QStringLiteral("%1 %2").arg(QLatin1String(v)).arg(s));
        // (s + k) % 2 alternates the values. For series 1, Statut (k = 0) gets OUI and Remise (k =
        // 1) gets NON, and each variable flips from one series to the next.
        for (int k = 0; k < 5; ++k)
            w.fa_Doc_Valoriser_champ_edition(QString::fromLatin1(kConditions[k]), 0,
                                             (s + k) % 2 ? QStringLiteral("OUI") : QStringLiteral("NON"));
        // Port is the third parameter of the calculated total and is the same in every series.
        w.fa_Doc_Valoriser_champ_edition(QStringLiteral("Port"), 0, QStringLiteral("4.90"));
        // Rows run from 1 to kRows, and Montant is the row number times 12.5; for example, row 4
        // gives 50.
        for (int row = 1; row <= kRows; ++row) {
            w.fa_Doc_Valoriser_champ_edition(QStringLiteral("Article"), int16_t(row), QStringLiteral("Article %1").arg(row));
            w.fa_Doc_Valoriser_champ_edition(QStringLiteral("Qte"), int16_t(row), QString::number(row));
            w.fa_Doc_Valoriser_champ_edition(QStringLiteral("PU"), int16_t(row), QStringLiteral("12.5"));
            w.fa_Doc_Valoriser_champ_edition(QStringLiteral("Montant"), int16_t(row), QString::number(row * 12.5));
        }
    }
    r.start();
    // The print is launched once, after all series are filled, and its time is part of total.
    w.fa_Doc_Lancer_impression_auto();
    remplissage += r.nsecsElapsed();
    // total runs from the restart before the loop, so it covers the filling, the sheets recorded
    // during it and the final print, but not the load.
    const double total = t.nsecsElapsed() / 1e9;

    // What the last series shows, as a check that the fill did its work.
    for (int i : {1, 2, 3, w.x_Doc->Cadres().Count()})
        std::printf("  cadre %d : %s\n", i, qPrintable(w.TX_Cadre[size_t(i)]->Text().simplified().left(110)));
    std::printf("Modèle : 1 feuille, %d cadres, 20 champs (10 simples, 5 à conditions, 1 total calculé, "
                "4 d'un groupe de %d lignes)\n", w.x_Doc->Cadres().Count(), kRows);
    std::printf("Chargement pour l'édition (mode 3) : %.1f ms\n", chargement);
    // The print time is the sum of both hook totals, and the rest of total counts as filling. For
    // example, a total of 2.0 s with 1.6 s in the hooks gives 0.4 s of filling, or 25 %.
    const double impression = (chrono.enregistrement + chrono.ecriture) / 1e9;
    const double remplir = total - impression;
    std::printf("%d séries imprimées en %.3f s : %.0f séries/s (%.3f ms par série)\n", series, total, series / total,
                total * 1000.0 / series);
    std::printf("  remplissage       : %.3f ms par série\n", remplir * 1000.0 / series);
    std::printf("  impression        : %.3f ms par série (feuilles enregistrées %.3f, PDF écrit %.3f)\n",
                impression * 1000.0 / series, chrono.enregistrement / 1e6 / series, chrono.ecriture / 1e6 / series);
    std::printf("  remplissage / impression : %.0f %% (cible <= 20 %%)\n", impression > 0 ? 100.0 * remplir / impression : 0.0);
    (void)remplissage;
    w.x_Doc->setLocked(true);
    // The hooks are set back to none before chrono is destroyed at the end of main.
    fa_Imp_Installer_hooks(nullptr);
    return 0;
}
