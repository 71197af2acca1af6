// A Data Matrix field whose lines stand under its first character is
// recorded on the page as rows that touch: each line of the symbol starts
// exactly where the one above it ends (the font's size, not the layout's
// whole-pixel line), and no background drawn after a line covers it.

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

        // "text x y <family> <height> <text>", "rect x y w h", in twips
        const QRegularExpression texte(QStringLiteral("^text (-?\\d+) (-?\\d+) %1 (\\d+) ")
                                           .arg(QRegularExpression::escape(police)));
        const QRegularExpression rect(QStringLiteral("^rect (-?\\d+) (-?\\d+) (\\d+) (\\d+)$"));
        QList<Ligne> lignes;
        QStringList couvertes;
        for (const QString& l : vp.Page(1)->describe()) {
            if (const auto m = texte.match(l); m.hasMatch()) {
                lignes.append({m.captured(2).toDouble(), m.captured(3).toDouble()});
            } else if (const auto m = rect.match(l); m.hasMatch() && !lignes.isEmpty()) {
                // the ink of a line of the font: three quarters of its height
                // above the baseline, a quarter below
                const double haut = m.captured(2).toDouble(), bas = haut + m.captured(4).toDouble();
                for (const Ligne& li : lignes)
                    if (haut < li.y + li.hauteur / 4 - 1 && bas > li.y - li.hauteur * 3 / 4 + 1)
                        couvertes << l;
            }
        }
        ASSERT_GE(lignes.size(), 4);
        EXPECT_TRUE(couvertes.isEmpty()) << couvertes.join(u'\n').toStdString();
        for (int i = 1; i < lignes.size(); ++i) {
            EXPECT_EQ(lignes[i].hauteur, c.taille * 20);
            EXPECT_NEAR(lignes[i].y - lignes[i - 1].y, c.taille * 20, 1) << "ligne " << i;
        }
    }
}
