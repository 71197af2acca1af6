// RTF reading: the plain text of a file, and its formatted paragraphs and simple tables
// for the control's import (a small reader of the control words word processors write).

#include "platform/richtext/TXRtf.h"

#include "platform/Cp1252.h"

#include <QHash>
#include <QList>
#include <algorithm>

namespace txrtf {

QString toPlainText(const QByteArray& rtf)
{
    QString out;
    struct Group { bool skip = false; int ucSkip = 1; };
    // The stack starts with one group, and '}' never pops it, so stack.last() is always valid even
    // on unbalanced braces.
    QList<Group> stack{Group{}};
    int pendingSkip = 0;   // characters to drop after \uN
    const int n = rtf.size();
    auto emitChar = [&](QChar c) {
        if (stack.last().skip)
            return;
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        out.append(c);
    };
    for (int i = 0; i < n; ++i) {
        const char ch = rtf[i];
        if (ch == '{') {
            stack.append(stack.last());
            continue;
        }
        if (ch == '}') {
            if (stack.size() > 1)
                stack.removeLast();
            continue;
        }
        // Raw line breaks are not text in RTF; only \par, \line and \row give newlines.
        if (ch == '\r' || ch == '\n')
            continue;
        if (ch != '\\') {
            if (!stack.last().skip && pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            if (!stack.last().skip)
                out.append(cp1252::decode(QByteArray(1, ch)));
            continue;
        }
        // control symbol or word
        if (i + 1 >= n)
            break;
        const char next = rtf[i + 1];
        if (next == '\\' || next == '{' || next == '}') {
            emitChar(QChar(QLatin1Char(next)));
            ++i;
            continue;
        }
        if (next == '\'') {
            // Two hex digits must follow \', e.g. "\'e9" is byte 0xE9 decoded as Windows-1252. Bad
            // hex emits nothing, but the four bytes are still passed over.
            if (i + 3 < n) {
                bool ok = false;
                const int byte = rtf.mid(i + 2, 2).toInt(&ok, 16);
                if (ok && !stack.last().skip) {
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else
                        out.append(cp1252::decode(QByteArray(1, char(byte))));
                }
            }
            i += 3;
            continue;
        }
        if (next == '*') {
            // \* marks the current group as an optional destination; the mark goes when the group
            // closes.
            stack.last().skip = true;
            ++i;
            continue;
        }
        if (next == '~') { emitChar(QChar(0x00A0)); ++i; continue; }
        // The optional hyphen and the non-breaking hyphen add no character.
        if (next == '-' || next == '_') { ++i; continue; }
        // Parses a control word: its letters, an optional '-', its digits and one space delimiter.
        // For example, "\fs24 x" gives word "fs" and parameter 24, and the space is consumed.
        int j = i + 1;
        QByteArray word;
        while (j < n && ((rtf[j] >= 'a' && rtf[j] <= 'z') || (rtf[j] >= 'A' && rtf[j] <= 'Z')))
            word.append(rtf[j++]);
        bool hasParam = false;
        int param = 0;
        int sign = 1;
        if (j < n && rtf[j] == '-') { sign = -1; ++j; }
        while (j < n && rtf[j] >= '0' && rtf[j] <= '9') {
            hasParam = true;
            param = param * 10 + (rtf[j++] - '0');
        }
        param *= sign;
        if (j < n && rtf[j] == ' ')
            ++j;
        // The loop's ++i then lands on the first character after the word.
        i = j - 1;
        // A backslash followed by some other character (a digit, say) gives no word and is
        // ignored.
        if (word.isEmpty())
            continue;
        if (word == "par" || word == "line" || word == "row")
            emitChar(QLatin1Char('\n'));
        else if (word == "tab" || word == "cell")
            emitChar(QLatin1Char('\t'));
        else if (word == "u" && hasParam) {
            if (!stack.last().skip)
                out.append(QChar(ushort(param < 0 ? param + 65536 : param)));
            pendingSkip = stack.last().ucSkip;
        } else if (word == "uc" && hasParam)
            stack.last().ucSkip = param;
        else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info"
                 || word == "pict" || word == "object" || word == "header" || word == "footer")
            stack.last().skip = true;
        else if (word == "emdash") emitChar(QChar(0x2014));
        else if (word == "endash") emitChar(QChar(0x2013));
        else if (word == "bullet") emitChar(QChar(0x2022));
        else if (word == "lquote") emitChar(QChar(0x2018));
        else if (word == "rquote") emitChar(QChar(0x2019));
        else if (word == "ldblquote") emitChar(QChar(0x201C));
        else if (word == "rdblquote") emitChar(QChar(0x201D));
    }
    // The final \par would leave a newline: "a\par b\par" gives "a\nb".
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

} // namespace txrtf

namespace txrtf {

namespace {

struct Etat {
    QTextCharFormat fmt;
    bool skip = false;
    int ucSkip = 1;
    int dest = 0;   // 1 font table, 2 colour table
};

} // namespace

// Reads in one pass. Ended paragraphs become items, or, inside a table, paragraphs of the current
// cell. Rows build up until a paragraph outside the table or the end of input closes them as one
// table item.
QList<Item> read(const QByteArray& rtf, const QTextCharFormat& base)
{
    QList<Item> items;
    // polices maps font numbers to names from the font table. couleurs holds the colour table
    // entries, indexed from 0.
    QHash<int, QString> polices;
    QList<QColor> couleurs;
    int policeCourante = -1;
    QString nomPolice;
    // The red, green and blue values of the colour table entry being read, kept until its ';'.
    int rouge = 0, vert = 0, bleu = 0;
    bool couleurVue = false;

    QList<Etat> pile{Etat{base}};
    Paragraph modele;   // the paragraph properties in force (reset by \pard)
    Paragraph cur = modele;
    bool dansTable = false;
    // The kind of the next \tx (1 left); it returns to 1 after each \tx and on \pard.
    int tabKind = 1;
    Row ligne;
    QList<Paragraph> cellule;
    QList<Row> lignes;
    int pendingSkip = 0;

    // Adds the rows gathered so far as one table item. With no rows it does nothing, so it may be
    // called before every paragraph.
    auto finirTable = [&] {
        if (!lignes.isEmpty()) {
            Item it;
            it.isTable = true;
            it.rows = lignes;
            items.append(it);
            lignes.clear();
        }
    };
    // Text is routed by the group's destination; body text goes into runs of cur.
    auto texte = [&](const QString& t) {
        Etat& e = pile.last();
        if (e.skip)
            return;
        // Characters arrive singly, so the ';' is seen as it comes: "{\f0 Arial;}" stores
        // polices[0] = "Arial".
        if (e.dest == 1) {
            nomPolice += t;
            if (nomPolice.endsWith(QLatin1Char(';'))) {
                polices.insert(policeCourante, nomPolice.chopped(1).trimmed());
                nomPolice.clear();
            }
            return;
        }
        // Each ';' closes an entry, and one without \red, \green or \blue is the invalid colour.
        // For example, "\colortbl;\red255\green0\blue0;" gives [invalid, red].
        if (e.dest == 2) {
            if (t.contains(QLatin1Char(';'))) {
                couleurs.append(couleurVue ? QColor(rouge, vert, bleu) : QColor());
                rouge = vert = bleu = 0;
                couleurVue = false;
            }
            return;
        }
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        // Text joins the last run while the format is equal, so runs split only where the format
        // changes.
        if (!cur.runs.isEmpty() && cur.runs.last().format == e.fmt)
            cur.runs.last().text += t;
        else
            cur.runs.append(Run{t, e.fmt});
    };
    // A paragraph outside a table first flushes any pending table, so the table stands before it.
    // cur then starts again from modele, so paragraph properties last until \pard.
    auto finParagraphe = [&] {
        if (dansTable) {
            cellule.append(cur);
        } else {
            finirTable();
            Item it;
            it.paragraph = cur;
            items.append(it);
        }
        Paragraph p = modele;
        cur = p;
    };

    const int n = rtf.size();
    for (int i = 0; i < n; ++i) {
        const char ch = rtf[i];
        if (ch == '{') {
            Etat e = pile.last();
            pile.append(e);
            continue;
        }
        if (ch == '}') {
            if (pile.size() > 1)
                pile.removeLast();
            continue;
        }
        if (ch == '\r' || ch == '\n')
            continue;
        if (ch != '\\') {
            texte(cp1252::decode(QByteArray(1, ch)));
            continue;
        }
        if (i + 1 >= n)
            break;
        const char next = rtf[i + 1];
        if (next == '\\' || next == '{' || next == '}') {
            texte(QString(QLatin1Char(next)));
            ++i;
            continue;
        }
        if (next == '\'') {
            bool ok = false;
            // The two hex digits are read only when they exist; otherwise ok stays false and
            // nothing is added.
            const int byte = i + 3 < n ? rtf.mid(i + 2, 2).toInt(&ok, 16) : 0;
            if (ok)
                texte(cp1252::decode(QByteArray(1, char(byte))));
            i += 3;
            continue;
        }
        if (next == '*') {
            pile.last().skip = true;
            ++i;
            continue;
        }
        if (next == '~') { texte(QString(QChar(0x00A0))); ++i; continue; }
        if (next == '-' || next == '_') { ++i; continue; }
        int j = i + 1;
        QByteArray mot;
        while (j < n && ((rtf[j] >= 'a' && rtf[j] <= 'z') || (rtf[j] >= 'A' && rtf[j] <= 'Z')))
            mot.append(rtf[j++]);
        bool aParam = false;
        long param = 0;
        int signe = 1;
        if (j < n && rtf[j] == '-') { signe = -1; ++j; }
        while (j < n && rtf[j] >= '0' && rtf[j] <= '9') {
            aParam = true;
            // The parameter is capped at 10,000,000, so the long cannot overflow and int(param)
            // below stays in range.
            param = std::min<long>(param * 10 + (rtf[j++] - '0'), 10000000);
        }
        param *= signe;
        if (j < n && rtf[j] == ' ')
            ++j;
        i = j - 1;
        if (mot.isEmpty())
            continue;
        Etat& e = pile.last();
        const int p = int(param);
        // A toggle with no parameter or a nonzero one turns on: "\b" sets bold, "\b0" clears it.
        const bool on = !aParam || p != 0;
        // The destination is set on the current group; the words that follow within it are handled
        // by the branches below.
        if (mot == "fonttbl") { e.dest = 1; continue; }
        if (mot == "colortbl") { e.dest = 2; continue; }
        if (mot == "stylesheet" || mot == "info" || mot == "pict" || mot == "object" || mot == "header"
            || mot == "footer" || mot == "footnote" || mot == "listtable" || mot == "listoverridetable") {
            e.skip = true;
            continue;
        }
        // In the font table only \f matters: it picks the number that the next name is stored
        // under.
        if (e.dest == 1) {
            if (mot == "f" && aParam) { policeCourante = p; nomPolice.clear(); }
            continue;
        }
        if (e.dest == 2) {
            // Colour components are clamped to 0..255.
            if (mot == "red") { rouge = std::clamp(p, 0, 255); couleurVue = true; }
            else if (mot == "green") { vert = std::clamp(p, 0, 255); couleurVue = true; }
            else if (mot == "blue") { bleu = std::clamp(p, 0, 255); couleurVue = true; }
            continue;
        }
        if (mot == "par") finParagraphe();
        else if (mot == "line") texte(QString(QChar::LineSeparator));
        else if (mot == "tab") texte(QStringLiteral("\t"));
        else if (mot == "u" && aParam) {
            texte(QString(QChar(ushort(p < 0 ? p + 65536 : p))));
            pendingSkip = e.ucSkip;
        } else if (mot == "uc" && aParam) e.ucSkip = p;
        else if (mot == "emdash") texte(QString(QChar(0x2014)));
        else if (mot == "endash") texte(QString(QChar(0x2013)));
        else if (mot == "bullet") texte(QString(QChar(0x2022)));
        else if (mot == "lquote") texte(QString(QChar(0x2018)));
        else if (mot == "rquote") texte(QString(QChar(0x2019)));
        else if (mot == "ldblquote") texte(QString(QChar(0x201C)));
        else if (mot == "rdblquote") texte(QString(QChar(0x201D)));
        // characters
        else if (mot == "plain") e.fmt = base;
        else if (mot == "f" && aParam) {
            // An \f number missing from the font table leaves the family as it was.
            if (polices.contains(p)) e.fmt.setFontFamilies({polices.value(p)});
        } else if (mot == "fs" && aParam && p > 0) e.fmt.setFontPointSize(p / 2.0);
        else if (mot == "b") e.fmt.setFontWeight(on ? QFont::Bold : QFont::Normal);
        else if (mot == "i") e.fmt.setFontItalic(on);
        else if (mot == "ul") e.fmt.setFontUnderline(on);
        else if (mot == "ulnone") e.fmt.setFontUnderline(false);
        else if (mot == "strike") e.fmt.setFontStrikeOut(on);
        else if (mot == "cf" && aParam) {
            // Index 0 is the table's automatic entry. Together with out-of-range or invalid
            // entries, it restores the base colour.
            if (p > 0 && p < couleurs.size() && couleurs[p].isValid()) e.fmt.setForeground(couleurs[p]);
            else e.fmt.setForeground(base.foreground());
        } else if ((mot == "highlight" || mot == "cb") && aParam) {
            if (p > 0 && p < couleurs.size() && couleurs[p].isValid()) e.fmt.setBackground(couleurs[p]);
            else e.fmt.setBackground(base.background());
        }
        // paragraphs
        else if (mot == "pard") { modele = Paragraph{}; cur.alignment = 0; cur.leftIndent = cur.rightIndent = cur.firstIndent = 0;
                                  cur.spaceBefore = cur.spaceAfter = 0; cur.tabs.clear(); dansTable = false; tabKind = 1; }
        else if (mot == "ql") modele.alignment = cur.alignment = 0;
        else if (mot == "qr") modele.alignment = cur.alignment = 1;
        else if (mot == "qc") modele.alignment = cur.alignment = 2;
        else if (mot == "qj") modele.alignment = cur.alignment = 3;
        else if (mot == "li" && aParam) modele.leftIndent = cur.leftIndent = p;
        else if (mot == "ri" && aParam) modele.rightIndent = cur.rightIndent = p;
        else if (mot == "fi" && aParam) modele.firstIndent = cur.firstIndent = p;
        else if (mot == "sb" && aParam) modele.spaceBefore = cur.spaceBefore = p;
        else if (mot == "sa" && aParam) modele.spaceAfter = cur.spaceAfter = p;
        else if (mot == "tqr") tabKind = 2;
        else if (mot == "tqc") tabKind = 3;
        else if (mot == "tqdec") tabKind = 4;
        else if (mot == "tx" && aParam) {
            // only the tab stops a paragraph can keep: a file of tab stops
            // costs no more than its length
            if (p > 0 && modele.tabs.size() < MaxTabStops) {
                // The stop goes into modele and is copied to cur; the kind comes from a preceding
                // \tqr, \tqc or \tqdec. For example, "\tqr\tx4320" gives {4320, 2}.
                modele.tabs.append({p, tabKind});
                cur.tabs = modele.tabs;
            }
            tabKind = 1;
        }
        // tables
        else if (mot == "intbl") dansTable = true;
        else if (mot == "trowd") ligne.cellRight.clear();
        else if (mot == "cellx" && aParam) ligne.cellRight.append(p);
        else if (mot == "cell") {
            // \cell ends the cell's last paragraph, adds the cell to the row, and starts the next
            // paragraph from modele.
            cellule.append(cur);
            ligne.cells.append(cellule);
            cellule.clear();
            cur = modele;
        } else if (mot == "row") {
            if (!ligne.cells.isEmpty())
                lignes.append(ligne);
            ligne.cells.clear();
        }
    }
    // What follows the last paragraph mark.
    bool reste = false;
    // Text after the last \par becomes a paragraph only when it holds characters.
    for (const Run& r : cur.runs)
        reste = reste || !r.text.isEmpty();
    if (reste)
        finParagraphe();
    // A table that ends the document is still added.
    finirTable();
    return items;
}

} // namespace txrtf
