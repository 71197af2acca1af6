// TXTextControl, paragraphs: frame lines around paragraphs, alignment, lists, indents and
// tab stops of the selected paragraphs.

#include "platform/richtext/TXTextControl_p.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <algorithm>
#include <cmath>

using namespace txctl;

namespace txctl {
// Collects the paragraphs touched by the cursor's range, from the one holding the selection start
// up to, but not including, a paragraph that starts at or after the end. The first paragraph is
// always taken, so a cursor without a selection yields its own paragraph. Example: paragraphs at
// 0, 5 and 10, five characters each, with selection 3..7, give the paragraphs at 0 and 5; a
// selection ending at 10 leaves the paragraph at 10 out.
QList<QTextBlock> selectedBlocks(QTextDocument* doc, const QTextCursor& cur)
{
    QList<QTextBlock> out;
    const int s = cur.selectionStart(), e = cur.selectionEnd();
    for (QTextBlock b = doc->findBlock(s); b.isValid(); b = b.next()) {
        if (!out.isEmpty() && b.position() >= e)
            break;
        out.append(b);
        // Stop at the paragraph that runs past the end. The first paragraph takes this test only
        // when the selection starts exactly at its beginning.
        if (b.position() + b.length() > e && b.position() >= s)
            break;
    }
    return out;
}
} // namespace txctl

// Makes room between the paragraph's text and its frame lines: the margins
// grow by the distance and the lines' width on every side that has a line.
static void applyFramePadding(QTextBlockFormat& f)
{
    const int bits = f.intProperty(PropFrameStyle);
    const double w = (f.hasProperty(PropFrameWidth) ? f.intProperty(PropFrameWidth) : DefaultFrameWidth) / Unit;
    const double dist = (f.hasProperty(PropFrameDist) ? f.intProperty(PropFrameDist) : DefaultFrameDist) / Unit;
    // A double frame needs three line widths, which covers the inner line that drawContent draws
    // 2·w inside the outer one.
    const double room = dist + ((bits & TXTextControl::FrameDouble) ? 3 * w : w);
    auto side = [&](int bit, int prop, double margin, auto set) {
        // The padding added last time is stored on the format, so it can be taken back before the
        // new padding is added. Without this, every call would make the margin grow again.
        const double old = f.doubleProperty(prop);
        const double pad = (bits & bit) ? room : 0;
        set(std::max(0.0, margin - old + pad));
        if (pad > 0)
            f.setProperty(prop, pad);
        else
            f.clearProperty(prop);
    };
    side(TXTextControl::FrameLeft, PropPadLeft, f.leftMargin(), [&](double v) { f.setLeftMargin(v); });
    side(TXTextControl::FrameRight, PropPadRight, f.rightMargin(), [&](double v) { f.setRightMargin(v); });
    side(TXTextControl::FrameTop, PropPadTop, f.topMargin(), [&](double v) { f.setTopMargin(v); });
    side(TXTextControl::FrameBottom, PropPadBottom, f.bottomMargin(), [&](double v) { f.setBottomMargin(v); });
}

int TXTextControl::FrameStyle() const
{
    const QList<QTextBlock> blocks = selectedBlocks(doc(), caret());
    // The sides shown are the ones every selected paragraph has. The double flag is reported only
    // when every paragraph has it, and the single flag only when some side is common and not all
    // are double.
    int sides = 0x1F;
    bool allDouble = true;
    for (const auto& b : blocks) {
        const int bits = b.blockFormat().intProperty(PropFrameStyle);
        sides &= bits;
        allDouble = allDouble && (bits & FrameDouble);
    }
    if (blocks.isEmpty())
        return 0;
    if (allDouble)
        return sides | FrameDouble;
    return sides ? (sides | FrameSingle) : 0;
}

void TXTextControl::setFrameStyle(int value)
{
    // The low byte holds the flags to set and the next byte the flags to clear. Only the five low
    // bits are taken as sides.
    const int set = value & 0xFF, clear = (value >> 8) & 0xFF;
    if (!set && !clear)
        return;
    changeBlocks(doc(), caret(), [&](QTextBlockFormat& f) {
        int bits = f.intProperty(PropFrameStyle);
        bits |= set & 0x1F;
        bits &= ~(clear & 0x1F);
        // Setting double or clearing single turns double on. Setting single or clearing double
        // turns it off, and this second test wins when both apply.
        if ((set & FrameDouble) || (clear & FrameSingle))
            bits |= FrameDouble;
        if ((set & FrameSingle) || (clear & FrameDouble))
            bits &= ~FrameDouble;
        if (bits)
            f.setProperty(PropFrameStyle, bits);
        else
            f.clearProperty(PropFrameStyle);
        // Margins are rebuilt so the text makes room for the new set of lines.
        applyFramePadding(f);
    });
    update();
}

// Gives the value all the paragraphs share, or -1 when they differ. A paragraph without the
// property counts as def, and an empty list also gives def.
static int blocksValue(const QList<QTextBlock>& blocks, int prop, int def)
{
    int v = 0;
    bool first = true;
    for (const auto& b : blocks) {
        const QTextBlockFormat f = b.blockFormat();
        const int x = f.hasProperty(prop) ? f.intProperty(prop) : def;
        if (first) {
            v = x;
            first = false;
        } else if (x != v) {
            return -1;
        }
    }
    return first ? def : v;
}

int TXTextControl::FrameLineWidth() const
{
    return blocksValue(selectedBlocks(doc(), caret()), PropFrameWidth, DefaultFrameWidth);
}

void TXTextControl::setFrameLineWidth(int twips)
{
    // Values outside 0..32767 raise ErrBadValue.
    if (twips < 0 || twips > 32767)
        raiseError(ErrBadValue, QStringLiteral("Epaisseur de trait incorrecte"));
    // The padding is recomputed because the room around the text depends on the line width.
    changeBlocks(doc(), caret(), [&](QTextBlockFormat& f) {
        f.setProperty(PropFrameWidth, twips);
        applyFramePadding(f);
    });
    update();
}

int TXTextControl::FrameDistance() const
{
    return blocksValue(selectedBlocks(doc(), caret()), PropFrameDist, DefaultFrameDist);
}

void TXTextControl::setFrameDistance(int twips)
{
    if (twips < 0 || twips > 32767)
        raiseError(ErrBadValue, QStringLiteral("Distance du texte incorrecte"));
    changeBlocks(doc(), caret(), [&](QTextBlockFormat& f) {
        f.setProperty(PropFrameDist, twips);
        applyFramePadding(f);
    });
    update();
}

int TXTextControl::ParagraphStart(int pos) const
{
    // The control's position is clamped to 0..TextLength and turned into a document position. The
    // paragraph's start is then turned back into the control's numbering.
    const int doc = Impl::docPos(*this, std::clamp(pos, 0, TextLength()));
    return Impl::readPos(*this, this->doc()->findBlock(doc).position());
}

int TXTextControl::Alignment() const
{
    // -2 marks that no paragraph has been seen yet. Differing alignments give -1, and an empty
    // selection gives 0.
    int v = -2;
    for (const auto& b : selectedBlocks(doc(), caret())) {
        const Qt::Alignment a = b.blockFormat().alignment();
        // Right is tested before centre and justify, and anything else counts as left. The codes
        // match the order of the table in setAlignment.
        const int x = (a & Qt::AlignRight) ? 1 : (a & Qt::AlignHCenter) ? 2 : (a & Qt::AlignJustify) ? 3 : 0;
        if (v == -2)
            v = x;
        else if (v != x)
            return -1;
    }
    return v == -2 ? 0 : v;
}

void TXTextControl::setAlignment(int a)
{
    static const Qt::Alignment map[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    if (a < 0 || a > 3)
        raiseError(ErrBadValue, QStringLiteral("Alignement incorrect"));
    changeBlocks(doc(), caret(), [&](QTextBlockFormat& f) { f.setAlignment(map[a]); });
}

int TXTextControl::ListType() const
{
    // Only the list at the caret position is looked at, not every selected paragraph.
    QTextList* l = caret().currentList();
    if (!l)
        return 0;
    // numbers in figures, letters or roman numerals; the others are bullets
    const auto st = l->format().style();
    return (st == QTextListFormat::ListDecimal || st == QTextListFormat::ListLowerAlpha
            || st == QTextListFormat::ListUpperAlpha || st == QTextListFormat::ListLowerRoman
            || st == QTextListFormat::ListUpperRoman) ? 2 : 1;
}

void TXTextControl::setListType(int type)
{
    QTextCursor c = caret();
    // One edit block, so the whole change undoes as one step.
    c.beginEditBlock();
    if (type == 0) {
        // each paragraph back at its own indent (a list's removal adds the
        // list's indent to it)
        for (const auto& b : selectedBlocks(doc(), caret()))
            if (QTextList* l = b.textList()) {
                // The indent is read before the removal and put back afterwards.
                const QVariant indent = b.blockFormat().property(QTextFormat::BlockIndent);
                l->remove(b);
                QTextBlockFormat f = b.blockFormat();
                if (indent.isValid())
                    f.setProperty(QTextFormat::BlockIndent, indent);
                else
                    f.clearProperty(QTextFormat::BlockIndent);
                QTextCursor(b).setBlockFormat(f);
            }
    } else {
        QTextListFormat lf;
        // Type 2 gives decimal numbers; any other nonzero type gives bullets. The new list has
        // indent level 1.
        lf.setStyle(type == 2 ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
        lf.setIndent(1);
        c.createList(lf);
    }
    c.endEditBlock();
}

int TXTextControl::TabCurrent() const { return d->tabCurrent; }

void TXTextControl::setTabCurrent(int k)
{
    // Tab numbers are 1-based and follow the tabs sorted by position.
    if (k < 1 || k > 14)
        raiseError(ErrBadValue, QStringLiteral("Numéro de tabulation incorrect"));
    d->tabCurrent = k;
}

// Tab numbers index this sorted copy, so TabPos, TabType and the setters agree on which tab is
// meant.
static QList<QTextOption::Tab> sortedTabs(const QTextBlockFormat& f)
{
    QList<QTextOption::Tab> tabs = f.tabPositions();
    std::sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    return tabs;
}

// Indents leave out the room a paragraph's frame lines take.
int TXTextControl::IndentL() const
{
    const QTextBlockFormat f = caret().blockFormat();
    // Only the caret's paragraph is read. The frame padding is subtracted, so the indent does not
    // include the room the frame lines take. The result is rounded to twips.
    return int(std::lround((f.leftMargin() - f.doubleProperty(PropPadLeft)) * Unit));
}

void TXTextControl::setIndentL(int twips)
{
    changeBlocks(doc(), caret(), [&](QTextBlockFormat& f) {
        // Negative values become 0, and the paragraph's frame padding is added back so its lines
        // keep their room.
        f.setLeftMargin(std::max(0, twips) / Unit + f.doubleProperty(PropPadLeft));
    });
    emit Change(m_index);
}

int TXTextControl::IndentR() const
{
    const QTextBlockFormat f = caret().blockFormat();
    return int(std::lround((f.rightMargin() - f.doubleProperty(PropPadRight)) * Unit));
}

void TXTextControl::setIndentR(int twips)
{
    changeBlocks(doc(), caret(), [&](QTextBlockFormat& f) {
        f.setRightMargin(std::max(0, twips) / Unit + f.doubleProperty(PropPadRight));
    });
    emit Change(m_index);
}

int TXTextControl::IndentFL() const
{
    return int(std::lround(caret().blockFormat().textIndent() * Unit));
}

void TXTextControl::setIndentFL(int twips)
{
    // There is no clamp here, so a negative first-line indent is stored as given.
    changeBlocks(doc(), caret(), [&](QTextBlockFormat& f) { f.setTextIndent(twips / Unit); });
    emit Change(m_index);
}

int TXTextControl::TabPos() const
{
    const QList<QTextOption::Tab> tabs = sortedTabs(caret().blockFormat());
    // A tab number past the paragraph's tabs reads as 0.
    return d->tabCurrent <= tabs.size() ? int(std::lround(tabs[d->tabCurrent - 1].position * Unit)) : 0;
}

int TXTextControl::TabType() const
{
    const QList<QTextOption::Tab> tabs = sortedTabs(caret().blockFormat());
    if (d->tabCurrent > tabs.size())
        return 0;
    // Qt tab types are turned into the control's codes, and any other type gives 0.
    switch (tabs[d->tabCurrent - 1].type) {
    case QTextOption::LeftTab: return TabLeft;
    case QTextOption::RightTab: return TabRight;
    case QTextOption::CenterTab: return TabCenter;
    case QTextOption::DelimiterTab: return TabDecimal;
    }
    return 0;
}

void TXTextControl::setTabPos(int twips)
{
    const int k = d->tabCurrent;
    changeBlocks(doc(), caret(), [&](QTextBlockFormat& f) {
        QList<QTextOption::Tab> tabs = sortedTabs(f);
        // A position of zero or less removes tab k. When k is past the last tab, a positive
        // position adds a left tab at the end instead.
        if (k <= tabs.size()) {
            if (twips <= 0)
                tabs.removeAt(k - 1);
            else
                tabs[k - 1].position = twips / Unit;
        } else if (twips > 0) {
            tabs.append(QTextOption::Tab(twips / Unit, QTextOption::LeftTab));
        }
        // The tabs are sorted again, so a moved tab can change its number. Example: with tabs at
        // 1000 and 2000 twips and tab 1 moved to 3000, tab 1 is then the one at 2000.
        std::sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
        f.setTabPositions(tabs);
    });
}

void TXTextControl::setTabType(int kind)
{
    if (kind < TabLeft || kind > TabDecimal)
        raiseError(ErrBadValue, QStringLiteral("Type de tabulation incorrect"));
    static const QTextOption::TabType map[] = {QTextOption::LeftTab, QTextOption::RightTab,
                                               QTextOption::CenterTab, QTextOption::DelimiterTab};
    const int k = d->tabCurrent;
    changeBlocks(doc(), caret(), [&](QTextBlockFormat& f) {
        QList<QTextOption::Tab> tabs = sortedTabs(f);
        if (k <= tabs.size()) {
            // The table is read at kind - 1, in the order left, right, centre, decimal. A decimal
            // tab aligns on a comma, and the other kinds clear the delimiter. Paragraphs without a
            // tab k are left unchanged.
            tabs[k - 1].type = map[kind - 1];
            tabs[k - 1].delimiter = kind == TabDecimal ? QChar(QLatin1Char(',')) : QChar();
            f.setTabPositions(tabs);
        }
    });
}
