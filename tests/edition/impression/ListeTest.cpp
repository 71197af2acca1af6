// Printed lists: lines and tables breaking across A4 pages with the footer
// and its page numbers, the header row repeated, the printer dialog's page
// range, and the refusal while a document job holds the print control.

#include "tests/edition/impression/ImpressionSupport.h"

#include <QRegularExpression>

using namespace imptest;

namespace {

class Liste : public ::testing::Test
{
protected:
    // The preview's VSPrinter, reached through the static JobPropre::apercu(), so it needs no
    // fixture instance; the page, table and drawing checks below read it.
    static VSPrinter* vp() { return JobPropre::apercu()->vp; }
    JobPropre job;
    DialogueImprimante dlg;
    testsupport::MsgBoxRecorder boxes;
};

// "Page n" of each page's footer, in page order.
QList<int> numerosDePage(const QStringList& pages)
{
    // One entry per page, in page order; a page with no "Page n" at a line's end gives -1, so a
    // missing footer shows up as a wrong number in the list.
    QList<int> out;
    // MultilineOption lets $ match at each line end, so the footer line matches wherever it falls
    // in the page's text.
    static const QRegularExpression re(QStringLiteral("\\bPage (\\d+)\\s*$"), QRegularExpression::MultilineOption);
    // Starts at 1 because the tests read page p as texte.value(p), so entry 0 is not a page and
    // would shift every number by one.
    for (int i = 1; i < pages.size(); ++i) {
        int n = -1;
        // The last match wins, so a "Page 7" in the body cannot override the footer that follows
        // it.
        for (auto it = re.globalMatch(pages.at(i)); it.hasNext();)
            n = it.next().captured(1).toInt();
        out << n;
    }
    return out;
}

} // namespace

TEST_F(Liste, LinesBreakAcrossPagesWithTheFooter)
{
    const QString titre = QStringLiteral("Catalogue Brivalin Ventes");
    ASSERT_TRUE(fa_Imp_Creer_fichier_liste(titre));
    EXPECT_EQ(job.apercu()->x_Page1, 1);
    for (int i = 1; i <= 200; ++i)
        fa_Imp_Imprimer_ligne_liste(QStringLiteral("Ligne numéro %1").arg(i), i % 20 == 1 ? 1 : 0, int16_t(i % 3));
    fa_Imp_Terminer_impression_liste();
    // x_Page1 reads 1 while a list is open and -1 once it is ended.
    EXPECT_EQ(job.apercu()->x_Page1, -1);
    ASSERT_EQ(dlg.requests.size(), 1u);
    const int pages = vp()->PageCount();
    EXPECT_GT(pages, 2);
    // The dialog proposes the whole list: from page 1 to the last, with the last also given as the
    // maximum.
    EXPECT_EQ(dlg.requests[0].fromPage, 1);
    EXPECT_EQ(dlg.requests[0].toPage, pages);
    EXPECT_EQ(dlg.requests[0].maxPage, pages);

    const QString pdf = job.pdf(titre);
    ASSERT_EQ(pagesPdf(pdf), pages);
    const QStringList texte = textePages(pdf);
    QList<int> attendu;
    for (int p = 1; p <= pages; ++p)
        attendu << p;
    EXPECT_EQ(numerosDePage(texte), attendu);
    const QString tout = texte.join(u'\n');
    // The first, a middle and the last line, so lines spread over several pages all reach the PDF.
    for (int i : {1, 57, 200})
        EXPECT_TRUE(tout.contains(QStringLiteral("Ligne numéro %1").arg(i))) << i;
    for (int p = 1; p <= pages; ++p) {
        EXPECT_TRUE(texte.value(p).contains(titre)) << p;
        EXPECT_TRUE(texte.value(p).contains(QString::fromUtf8(kContactListe1))) << p;
    }
    // The rule above every footer.
    const double y = vp()->Page(1)->Height() - 1134 - 50;
    // x runs from 1134 to 10772, which is 11906 - 1134 on A4, so the rule spans both margins; y is
    // 50 twips above the bottom margin.
    const QString regle = QStringLiteral("line 1134 %1 10772 %1").arg(qRound(y));
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(traits(vp()->Page(p)).contains(regle)) << p;
    // Level 2 is indented two steps of 567 from the left margin.
    bool niveau2 = false;
    for (const QString& l : vp()->Page(1)->describe())
        if (l.startsWith(QLatin1String("text 2268 ")) && l.contains(QLatin1String("Ligne")))
            niveau2 = true;
    EXPECT_TRUE(niveau2);
}

TEST_F(Liste, TableRepeatsItsHeaderOnEveryPage)
{
    ASSERT_TRUE(fa_Imp_Creer_fichier_liste(QStringLiteral("Extrait")));
    const QStringList titres = {QStringLiteral("Code"), QStringLiteral("Libellé"), QStringLiteral("Type"),
                                QStringLiteral("Longueur")};
    std::vector<int16_t> largeurs;
    for (const QString& t : titres)
        largeurs.push_back(int16_t(fa_Imp_Largeur_texte(t) + 1500));
    // Checks that the width measure grows with the text, which the widths above rely on.
    EXPECT_GT(fa_Imp_Largeur_texte(QStringLiteral("Libellé")), fa_Imp_Largeur_texte(QStringLiteral("Code")));
    fa_Imp_Debuter_tableau(titres.join(u'|'), largeurs, 120);
    for (int r = 1; r <= 120; ++r)
        fa_Imp_Imprimer_ligne_tableau(int16_t(r), {QStringLiteral("V%1").arg(r), QStringLiteral("Variable %1").arg(r),
                                                   QStringLiteral("A"), QString::number(r)});
    fa_Imp_Terminer_tableau();
    fa_Imp_Terminer_impression_liste();
    const QString pdf = job.pdf(QStringLiteral("Extrait"));
    const int pages = pagesPdf(pdf);
    ASSERT_GT(pages, 1);
    const QStringList texte = textePages(pdf);
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(texte.value(p).contains(QRegularExpression(QStringLiteral("Code\\s+Libellé\\s+Type\\s+Longueur"))))
            << "page " << p;
    EXPECT_TRUE(texte.value(pages).contains(QStringLiteral("Variable 120")));
    QList<int> attendu;
    for (int p = 1; p <= pages; ++p)
        attendu << p;
    EXPECT_EQ(numerosDePage(texte), attendu);
}

TEST_F(Liste, OneColumnTableAndPageRangeAndCancel)
{
    ASSERT_TRUE(fa_Imp_Creer_fichier_liste(QStringLiteral("Colonne")));
    fa_Imp_Debuter_tableau(QStringLiteral("Seule"), std::vector<int16_t>{2000}, 200);
    EXPECT_EQ(vp()->TableCell(VSPrinter::tcCols).toInt(), 1);
    // The single column is expected to read back 150 twips wider than the 2000 passed in.
    EXPECT_EQ(vp()->TableCell(VSPrinter::tcColWidth, 0, 1).toDouble(), 2150);
    for (int r = 1; r <= 200; ++r)
        fa_Imp_Imprimer_ligne_tableau(int16_t(r), {QStringLiteral("Valeur %1").arg(r)});
    fa_Imp_Terminer_tableau();
    // A range of 2 to 3 gives a two-page PDF whose footers keep the list's own numbers 2 and 3,
    // not 1 and 2.
    dlg.repondre(true, QStringLiteral("PDF"), 2, 3);
    fa_Imp_Terminer_impression_liste();
    const QString pdf = job.pdf(QStringLiteral("Colonne"));
    EXPECT_EQ(pagesPdf(pdf), 2);
    EXPECT_EQ(numerosDePage(textePages(pdf)), (QList<int>{2, 3}));

    // Cancelling the dialog prints nothing and leaves the job idle.
    QFile::remove(pdf);
    // The PDF is removed first so that the check after the cancel cannot see the earlier file.
    ASSERT_TRUE(fa_Imp_Creer_fichier_liste(QStringLiteral("Colonne")));
    fa_Imp_Imprimer_ligne_liste(QStringLiteral("Rien"), 0, 0);
    dlg.repondre(false);
    fa_Imp_Terminer_impression_liste();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(job.apercu()->x_Page1, -1);
    // A new list that opens right after the cancel shows the job went back to idle; it is ended
    // again so the next test starts idle.
    EXPECT_TRUE(fa_Imp_Creer_fichier_liste(QStringLiteral("Encore")));
    fa_Imp_Terminer_impression_liste();
}

TEST_F(Liste, RefusedWhileADocumentJobIsArmedOrOpen)
{
    // A document job armed with no window or document still holds the print control.
    ASSERT_TRUE(fa_Imp_Initialiser_impression(nullptr, nullptr));
    EXPECT_FALSE(fa_Imp_Creer_fichier_liste(QStringLiteral("Refusée")));
    // The refused list draws nothing on the preview.
    EXPECT_EQ(vp()->PageCount(), 0);
    fa_Imp_Terminer_impression_doc(true, false);
    ASSERT_TRUE(fa_Imp_Creer_fichier_liste(QStringLiteral("Acceptée")));
    // While a list is open, a second list and a document arming are both refused.
    EXPECT_FALSE(fa_Imp_Creer_fichier_liste(QStringLiteral("Pendant")));
    EXPECT_FALSE(fa_Imp_Initialiser_impression(nullptr, nullptr));
    fa_Imp_Terminer_impression_liste();
    // Refusals are silent: no box is shown for any of them.
    EXPECT_TRUE(boxes.boxes.isEmpty());
}
