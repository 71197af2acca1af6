// Printed lists: a title, heading and text lines indented by level, tables
// with a header row, on A4 with a footer (title, two contact lines, page
// number) under a rule. A list takes the one print control while no
// document job is armed or open, and is printed directly after the printer
// dialog.

#include "edition/ModImpression.h"

#include "edition/frmApercu.h"
#include "editor/frmDoc.h"

#include <QFontMetricsF>
#include <cmath>

const char* const kContactListe1 = "Korvan Software - 12 rue des Imprimeurs - 69002 Lyon";
const char* const kContactListe2 = "Tél. 04 78 00 00 00 - Fax 04 78 00 00 01 - support@korvan-software.fr";

namespace {

frmApercu& ap()
{
    return *frmApercu::instance();
}

// A font of the list's text: never italic, black.
void poserPolice(VSPrinter& vp, const QString& nom, double taille, bool gras, bool souligne, int16_t alignement)
{
    vp.setFontName(nom);
    vp.setFontSize(taille);
    vp.setFontBold(gras);
    vp.setFontItalic(false);
    vp.setFontUnderline(souligne);
    vp.setTextColor(0);
    vp.setTextAlign(alignement);
}

} // namespace

bool fa_Imp_Creer_fichier_liste(const QString& title)
{
    frmApercu& a = ap();
    if (a.x_Page1 != -1)
        return false;
    VSPrinter& vp = *a.vp;
    a.x_FormAppel = nullptr;
    a.x_DocImp = nullptr;
    a.x_TraceImp = QStringLiteral("Création d'un nouveau fichier d'impression");
    vp.setDevice(QString());
    fm_Initialiser_format_papier(QStringLiteral("A4"), 11906, 16837);
    vp.setOrientation(0);
    vp.StartDoc();
    vp.setDocName(title);
    vp.setPenColor(0);
    vp.setPenStyle(0);
    vp.setPenWidth(5);
    vp.setBrushColor(0x808080);
    vp.setBrushStyle(0);
    a.x_TraceImp = QStringLiteral("Initialisation des marges");
    vp.setMarginHeader(0);
    vp.setMarginFooter(1134);
    vp.setMarginTop(1701);
    vp.setMarginBottom(1417.5);
    vp.setMarginLeft(1134);
    vp.setMarginRight(1134);
    a.x_TraceImp = QStringLiteral("Impression du titre");
    poserPolice(vp, QStringLiteral("Arial"), 14, true, true, VSPrinter::taCenterTop);
    vp.setCurrentX(vp.MarginLeft());
    vp.setCurrentY(vp.MarginTop());
    vp.Text(vp.DocName());
    vp.setCurrentY(vp.CurrentY() + 567);
    a.x_TraceImp = QStringLiteral("Initialisation du style");
    poserPolice(vp, QStringLiteral("Times New Roman"), 10, false, false, VSPrinter::taJustTop);
    vp.setSpaceBefore(0);
    vp.setSpaceAfter(0);
    vp.setIndentLeft(0);
    a.x_TraceImp = QStringLiteral("Initialisation footer et header");
    vp.setHdrFontName(QStringLiteral("Times New Roman"));
    vp.setHdrFontSize(8);
    vp.setHdrFontBold(false);
    vp.setHdrFontItalic(false);
    a.x_LineFooter = true;
    vp.setFooter(title + QLatin1Char('\n') + QString::fromUtf8(kContactListe1) + QLatin1Char('\n')
                 + QString::fromUtf8(kContactListe2) + QStringLiteral("||Page %d"));
    a.x_TraceImp.clear();
    return true;
}

void fa_Imp_Imprimer_ligne_liste(const QString& text, int16_t heading, int16_t level)
{
    VSPrinter& vp = *ap().vp;
    const bool titre = heading == 1;
    vp.setFontSize(10);
    vp.setFontBold(titre);
    vp.setFontItalic(false);
    vp.setFontUnderline(titre);
    vp.setSpaceBefore(titre ? 200 : 0);
    vp.setSpaceAfter(titre ? 100 : 0);
    vp.setIndentLeft(double(level) * 567);
    vp.Paragraph(text);
}

int16_t fa_Imp_Largeur_texte(const QString& text)
{
    // The preview window's font, Verdana 8.25 points, measured in twips.
    QFont f(ap().font());
    f.setPixelSize(165);
    return int16_t(std::nearbyint(QFontMetricsF(f).horizontalAdvance(text)));
}

void fa_Imp_Debuter_tableau(const QString& header, const std::vector<int16_t>& widths, int16_t rows)
{
    VSPrinter& vp = *ap().vp;
    const int n = int(widths.size());
    vp.setIndentLeft(0);
    vp.setSpaceBefore(0);
    vp.setSpaceAfter(0);
    vp.StartTable();
    vp.AddTable(QString(qMax(0, n - 1), QLatin1Char('|')), header, QString());
    for (int c = 1; c <= n; ++c)
        vp.setTableCell(VSPrinter::tcColWidth, 0, c, double(widths[size_t(c - 1)]) + 150);
    vp.setTableCell(VSPrinter::tcRowHeader, 0, 1, 0, n, 7);
    vp.setTableCell(VSPrinter::tcRows, 0, 0, int(rows));
}

void fa_Imp_Imprimer_ligne_tableau(int16_t row, const QStringList& texts)
{
    VSPrinter& vp = *ap().vp;
    for (int c = 1; c <= texts.size(); ++c)
        vp.setTableCell(VSPrinter::tcText, row, c, texts.at(c - 1));
}

void fa_Imp_Terminer_tableau()
{
    ap().vp->EndTable();
}

void fa_Imp_Terminer_impression_liste()
{
    frmApercu& a = ap();
    VSPrinter& vp = *a.vp;
    try {
        a.x_TraceImp = QStringLiteral("Fin création fichier impression");
        vp.EndDoc();
        // The printer dialog offers the pages 1 to the page count; the chosen
        // range is printed once on the chosen printer (a list is printed
        // without copies). Cancelling prints nothing (the control's cancel
        // code is not an error).
        a.x_TraceImp = QStringLiteral("Impression Document");
        if (vp.PrintDoc(true, 0, 0, false))
            a.fm_Signaler_avis(true);
        a.x_TraceImp.clear();
    } catch (...) {
        a.x_TraceImp.clear();
    }
}

void fa_Imp_Debuter_tableau(const QString& header, const QList<int>& widths, int16_t rows)
{
    std::vector<int16_t> w;
    for (int v : widths)
        w.push_back(int16_t(qBound(-32768, v, 32767)));
    fa_Imp_Debuter_tableau(header, w, rows);
}
