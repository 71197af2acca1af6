/*
 * Builds a printed list through one shared VSPrinter. Creating the list opens the document, writes
 * the title and sets the footer. Paragraphs and tables are then added, and finishing closes the
 * document and prints it. A flag refuses a second creation until the list is finished.
 */
#include "conditions/ModImpListe_attente.h"

#include "platform/print/VSPrinter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStringList>
#include <cmath>
#include <memory>

namespace {

// The control is made on first use and kept for the rest of the program; every function reaches it
// through this accessor.
std::unique_ptr<VSPrinter>& controle()
{
    static std::unique_ptr<VSPrinter> vsp;
    if (!vsp)
        vsp = std::make_unique<VSPrinter>();
    return vsp;
}

// Set only once StartDoc has returned, and cleared by finishing the list, even when closing
// throws.
bool g_ListeOuverte = false;

const QString kContact1 = QStringLiteral("Korvan Software");
const QString kContact2 = QStringLiteral("Brivalin");

} // namespace

VSPrinter& fa_Imp_Controle_liste()
{
    return *controle();
}

bool fa_Imp_Creer_fichier_liste(const QString& p_Titre)
{
    if (g_ListeOuverte)
        return false;
    VSPrinter& vsp = *controle();
    try {
        vsp.setPaperSize(VSPrinter::PaperA4);
        vsp.setOrientation(0);
        vsp.setDocName(p_Titre);
        vsp.setMarginHeader(0);
        vsp.setMarginFooter(1134);
        vsp.setMarginTop(1701);
        vsp.setMarginBottom(1417.5);
        vsp.setMarginLeft(1134);
        vsp.setMarginRight(1134);
        vsp.StartDoc();
        g_ListeOuverte = true;
        vsp.setPenColor(0);
        vsp.setPenStyle(0);
        vsp.setPenWidth(5);
        vsp.setBrushColor(0x808080);
        vsp.setBrushStyle(0);
        vsp.setFontName(QStringLiteral("Arial"));
        vsp.setFontSize(14);
        vsp.setFontBold(true);
        vsp.setFontItalic(false);
        vsp.setFontUnderline(true);
        vsp.setTextColor(0);
        vsp.setTextAlign(7);
        vsp.setCurrentX(vsp.MarginLeft());
        vsp.setCurrentY(vsp.MarginTop());
        vsp.Text(p_Titre);
        vsp.setCurrentX(vsp.MarginLeft());
        // Leaves 567 below the title before the body text starts at the left margin.
        vsp.setCurrentY(vsp.CurrentY() + 567);
        vsp.setFontName(QStringLiteral("Times New Roman"));
        vsp.setFontSize(10);
        vsp.setFontBold(false);
        vsp.setFontUnderline(false);
        vsp.setTextAlign(6);
        vsp.setSpaceBefore(0);
        vsp.setSpaceAfter(0);
        vsp.setHdrFontName(QStringLiteral("Times New Roman"));
        vsp.setHdrFontSize(8);
        vsp.setFooter(p_Titre + QStringLiteral("\n") + kContact1 + QStringLiteral("\n") + kContact2
                      + QStringLiteral("||Page %d"));
    } catch (const std::exception&) {
        // If a setting after StartDoc throws, the document is open, so true lets the caller go on.
        // If StartDoc itself throws, the result is false.
        return g_ListeOuverte;
    }
    return true;
}

void fa_Imp_Imprimer_ligne_liste(const QString& p_Texte, int p_Titre, int p_Niveau)
{
    VSPrinter& vsp = *controle();
    // Only p_Titre == 1 makes a title line, which is bold and underlined with space around it.
    // Each level of p_Niveau indents by a further 567.
    const bool titre = p_Titre == 1;
    vsp.setFontSize(10);
    vsp.setFontBold(titre);
    vsp.setFontItalic(false);
    vsp.setFontUnderline(titre);
    vsp.setSpaceBefore(titre ? 200 : 0);
    vsp.setSpaceAfter(titre ? 100 : 0);
    vsp.setIndentLeft(p_Niveau * 567.0);
    vsp.Paragraph(p_Texte);
}

int fa_Imp_Largeur_texte(const QString& p_Texte)
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    // Points to twips: 20 twips a point; the metrics are taken at 72 dpi.
    const QFontMetricsF fm(f);
    // For example, an advance of 48 at fontDpi 96 gives 48 * 1440 / 96 = 720.
    return int(std::lround(fm.horizontalAdvance(p_Texte) * 1440.0 / fm.fontDpi()));
}

void fa_Imp_Debuter_tableau(const QString& p_Entete, const QList<int>& p_Largeurs, int p_Lignes)
{
    VSPrinter& vsp = *controle();
    const int n = int(p_Largeurs.size());
    vsp.StartTable();
    // The format has one '|' between columns, so three widths give "||".
    vsp.AddTable(QString(qMax(0, n - 1), QLatin1Char('|')), p_Entete, QString());
    for (int c = 1; c <= n; ++c)
        vsp.setTableCell(VSPrinter::tcColWidth, 0, c, p_Largeurs[c - 1] + 150);
    vsp.setTableCell(VSPrinter::tcRowHeader, 0, 1, 0, n, 7);
    vsp.setTableCell(VSPrinter::tcRows, 0, 0, p_Lignes);
}

void fa_Imp_Imprimer_ligne_tableau(int p_Ligne, const QStringList& p_Textes)
{
    VSPrinter& vsp = *controle();
    for (int c = 1; c <= p_Textes.size(); ++c)
        vsp.setTableCell(VSPrinter::tcText, p_Ligne, c, p_Textes[c - 1]);
}

void fa_Imp_Terminer_tableau()
{
    controle()->EndTable();
}

void fa_Imp_Terminer_impression_liste()
{
    VSPrinter& vsp = *controle();
    try {
        if (vsp.IsDocOpen())
            vsp.EndDoc();
        // The flag is cleared before PrintDoc, so a failure while printing still lets a new list
        // be created.
        g_ListeOuverte = false;
        vsp.PrintDoc(true, 1, vsp.PageCount());
    } catch (const std::exception&) {
        g_ListeOuverte = false;
    }
}
