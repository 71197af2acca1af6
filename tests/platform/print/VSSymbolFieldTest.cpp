// A Data Matrix field whose lines stand under its first character is
// recorded on the page as its modules, in rows that touch: each line of the
// symbol starts exactly where the one above it ends (the font's size, not
// the layout's whole-pixel line), and no background drawn after a line
// covers it.

#include "platform/barcode/BarcodeFonts.h"
#include "platform/barcode/DataMatrixEncoder.h"
#include "platform/print/VSPrinter.h"
#include "platform/richtext/TXTextControl.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Ligne { double y; double hauteur; };

} // namespace

TEST(VSSymbolField, TheRowsOfADataMatrixFieldTouchOnThePage)
{
    ASSERT_TRUE(barcode::registerBarcodeFonts());
    const QString police = QString::fromLatin1(barcode::PoliceDataMatrix);
    struct Cas { const char* nom; QString avant; int tailleAvant; int taille; };
    const Cas cas[] = {
        {"9 après 10", QStringLiteral("Code : "), 10, 9},
        {"10 en début", QString(), 10, 10},
        {"11 en début", QString(), 10, 11},
        {"11 après 12", QStringLiteral("Code : "), 12, 11},
        {"12 en début", QString(), 10, 12},
    };
    const QString symbole = barcode::DataMatrixEncoder().encode(QStringLiteral("CLI-2026-0042"));
    ASSERT_FALSE(symbole.isEmpty());
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TXTextControl tx;
        tx.setGeometryTwips(0, 0, 9000, 6000);
        tx.setProgramEditing(true);
        tx.setText(c.avant);
        tx.setSelStart(0);
        tx.setSelLength(tx.TextLength());
        tx.setFontSize(c.tailleAvant);
        tx.setSelStart(tx.TextLength());
        tx.setSelLength(0);
        const int champ = tx.FieldInsert(QStringLiteral("x"));
        tx.setFieldCurrent(champ);
        tx.setFieldText(symbole);
        tx.setSelStart(tx.FieldStart() - 1);
        tx.setSelLength(tx.FieldEnd() - tx.FieldStart() + 1);
        tx.setFontName(police);
        tx.setFontSize(c.taille);
        // a background under the whole text, as an edition gives a frame
        // whose colour differs from the model's
        tx.setSelStart(0);
        tx.setSelLength(tx.TextLength());
        tx.setTextBkColor(0xFFFFFF);
        tx.setSelLength(0);
        tx.setFieldCurrent(champ);
        tx.setFieldLinesAligned(true);
        tx.setProgramEditing(false);

        VSPrinter vp;
        vp.setDevice(QStringLiteral("PDF"));
        vp.StartDoc();
        tx.setPrintDevice(vp.hDC());
        tx.setPrintOffset(1440, 1440);
        tx.PrintPage(1);
        vp.EndDoc();

        // "fill x y w h": the modules of a line of the symbol, drawn as
        // shapes; "rect x y w h": a background; in twips
        const QRegularExpression remplie(QStringLiteral("^fill (-?\\d+) (-?\\d+) (\\d+) (\\d+)$"));
        const QRegularExpression rect(QStringLiteral("^rect (-?\\d+) (-?\\d+) (\\d+) (\\d+)$"));
        QList<Ligne> lignes;
        QStringList couvertes;
        int textes = 0;
        for (const QString& l : vp.Page(1)->describe()) {
            if (l.startsWith(QStringLiteral("text ")) && l.contains(police))
                ++textes;
            if (const auto m = remplie.match(l); m.hasMatch()) {
                if (m.captured(4).toDouble() > 0)
                    lignes.append({m.captured(2).toDouble(), m.captured(4).toDouble()});
            } else if (const auto m = rect.match(l); m.hasMatch() && !lignes.isEmpty()) {
                const double haut = m.captured(2).toDouble(), bas = haut + m.captured(4).toDouble();
                for (const Ligne& li : lignes)
                    if (haut < li.y + li.hauteur - 1 && bas > li.y + 1)
                        couvertes << l;
            }
        }
        EXPECT_EQ(textes, 0) << "the symbol is drawn as its modules, not with its font";
        ASSERT_GE(lignes.size(), 4);
        EXPECT_TRUE(couvertes.isEmpty()) << couvertes.join(u'\n').toStdString();
        // Each line's modules start where the line above ends; a line between
        // the first and the last holds its four rows of modules.
        for (int i = 1; i < lignes.size(); ++i) {
            if (i + 1 < lignes.size()) {
                EXPECT_NEAR(lignes[i].hauteur, c.taille * 20, 1) << "ligne " << i;
            }
            EXPECT_NEAR(lignes[i].y, lignes[i - 1].y + lignes[i - 1].hauteur, 1) << "ligne " << i;
        }
    }
}
