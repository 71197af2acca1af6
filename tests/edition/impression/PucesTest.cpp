// A frame's bullets and numbers on the printed page: a model saved with them
// and opened again prints a bullet before each bulleted line and its number
// before each numbered one, in the preview's recorded page and in the PDF.

#include "document/ClaCadre.h"
#include "tests/edition/impression/ImpressionSupport.h"

#include <QRegularExpression>
#include <algorithm>

using namespace imptest;

namespace {

class PucesImprimees : public FenetresImprimees
{
protected:
    static VSPrinter* vp() { return JobPropre::apercu()->vp; }
    // The page's operations of one kind ("ellipse", "text"...), split in words.
    static QList<QStringList> operations(int page, const QString& kind)
    {
        QList<QStringList> out;
        for (const QString& l : vp()->Page(page)->describe())
            if (l.startsWith(kind + u' '))
                out << l.split(u' ');
        return out;
    }
    testsupport::MsgBoxRecorder boxes;
};

} // namespace

TEST_F(PucesImprimees, BulletsAndNumbersOfAReopenedModelPrint)
{
    // A frame at (1440, 2880), 4000 twips wide: two bulleted lines, a plain
    // one, two numbered ones.
    const QString path = g_Racine_Documents + QStringLiteral("/Puces.dbn");
    {
        frmDoc* w = nouveau();
        ASSERT_NE(w, nullptr);
        w->fa_Doc_Zoomer_document(QStringLiteral("100"));
        const int i = ajouterCadre(w, 1, 1440, 2880, 4000, 2000,
                                   QStringLiteral("Pommes\nPoires\nVoir :\nPremier\nSecond"));
        TXTextControl* tx = w->TX_Cadre[i];
        tx->setSelStart(0);
        tx->setSelLength(8);
        tx->setListType(1);
        tx->setSelStart(22);
        tx->setSelLength(10);
        tx->setListType(2);
        wintest::DialogScript dlg;
        dlg.choose(path);
        w->mnu_SauverSous_Click();
        ASSERT_TRUE(QFile::exists(path));
        fermer(w);
    }
    frmDoc* w = ouvrir(path);
    ASSERT_NE(w, nullptr);
    w->fa_Doc_Zoomer_document(QStringLiteral("100"));

    w->mnu_Apercu_Click();
    ASSERT_EQ(vp()->PageCount(), 1);
    // Each line's texts by their baseline (a number's may stand a few twips
    // off its line's), left to right.
    struct Texte { int x, y; QString texte; };
    QList<Texte> textes;
    static const QRegularExpression mots(QStringLiteral("^text (-?\\d+) (-?\\d+) .+? \\d+ (.*)$"));
    for (const QString& l : vp()->Page(1)->describe())
        if (const QRegularExpressionMatch m = mots.match(l); m.hasMatch())
            textes << Texte{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3)};
    std::sort(textes.begin(), textes.end(), [](const Texte& a, const Texte& b) { return a.y < b.y; });
    QList<int> bases;
    QList<QList<Texte>> lignes;
    for (const Texte& t : textes) {
        if (bases.isEmpty() || t.y - bases.last() > 40) {
            bases << t.y;
            lignes << QList<Texte>();
        }
        lignes.last() << t;
    }
    QStringList vues;
    for (QList<Texte>& l : lignes) {
        std::sort(l.begin(), l.end(), [](const Texte& a, const Texte& b) { return a.x < b.x; });
        QString s;
        for (const Texte& t : l)
            s += t.texte;
        vues << s.remove(u' ');
    }
    EXPECT_EQ(vues, (QStringList{QStringLiteral("Pommes"), QStringLiteral("Poires"), QStringLiteral("Voir:"),
                                 QStringLiteral("1.Premier"), QStringLiteral("2.Second")}));
    ASSERT_EQ(bases.size(), 5);
    const QList<QStringList> puces = operations(1, QStringLiteral("ellipse"));
    ASSERT_EQ(puces.size(), 2) << qPrintable(vp()->Page(1)->describe().join(u'\n'));
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const int x = puces[k].value(1).toInt(), y = puces[k].value(2).toInt();
        const int w_ = puces[k].value(3).toInt(), h = puces[k].value(4).toInt();
        EXPECT_GE(x, 1440);                    // within the frame
        EXPECT_LT(x + w_, lignes[k].first().x);   // before the text it marks
        EXPECT_GT(w_, 0);
        EXPECT_LE(y + h, bases[k]);            // on its line
        EXPECT_GT(y, k == 0 ? 2880 : bases[k - 1]);
    }

    // The same page printed on the PDF printer: the numbers are there, each
    // before its line.
    DialogueImprimante dlg;
    ASSERT_TRUE(fa_Imp_Choisir_imprimante(QStringLiteral("PDF"), false));
    w->mnu_Imprimer_Click();
    const QString pdf = job->pdf(w->x_Doc->FileName);
    ASSERT_TRUE(QFile::exists(pdf)) << qPrintable(pdf);
    const QString page = textePages(pdf).value(1);
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("1\\.\\s+Premier")))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("2\\.\\s+Second")))) << qPrintable(page);
    const QString captures = qEnvironmentVariable("BRIVALIN_CAPTURES");
    if (!captures.isEmpty()) {
        QDir().mkpath(captures);
        QFile::remove(captures + QStringLiteral("/puces-imprimees.pdf"));
        QFile::copy(pdf, captures + QStringLiteral("/puces-imprimees.pdf"));
    }
}
