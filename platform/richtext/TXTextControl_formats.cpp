// TXTextControl, selection and character formats: the selection and its text, colours,
// font and its styles (over the selection or the whole text), the caret's line and column.

#include "platform/richtext/TXTextControl_p.h"

#include "platform/SystemColours.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

using namespace txctl;

// Positions count the text as it is read (Impl::readPos).
int TXTextControl::SelStart() const { return Impl::readPos(*this, caret().selectionStart()); }
// The length is the difference of the two ends, each converted separately by readPos, so it counts
// read characters rather than document positions.
int TXTextControl::SelLength() const
{
    return Impl::readPos(*this, caret().selectionEnd()) - Impl::readPos(*this, caret().selectionStart());
}

// The position is clamped to the range 0 to TextLength() in read positions before it is converted.
// For example, -5 becomes 0. setPosition without KeepAnchor moves the anchor too, so any selection
// collapses to a caret.
void TXTextControl::setSelStart(int pos)
{
    const int end = TextLength();
    caret().setPosition(Impl::docPos(*this, std::clamp(pos, 0, end)));
    update();
}

// The selection start stays as the anchor. A negative length selects to the end of the text; any
// other length is clamped between the start and the end. For example, start 3, length 10 and
// TextLength 8 give e = 8.
void TXTextControl::setSelLength(int len)
{
    const int s = caret().selectionStart();
    const int end = TextLength();
    const int from = Impl::readPos(*this, s);
    const int e = len < 0 ? end : std::clamp(from + len, from, end);
    caret().setPosition(s);
    caret().setPosition(Impl::docPos(*this, e), QTextCursor::KeepAnchor);
    update();
}

// The anchor comes first and the moving end second, so the pair keeps the selection's direction,
// unlike SelStart and SelLength.
TXTextControl::Extremites TXTextControl::SelExtremites() const
{
    return {Impl::readPos(*this, caret().anchor()), Impl::readPos(*this, caret().position())};
}

// The anchor must be placed first without KeepAnchor and the caret second with KeepAnchor; in the
// other order the selection would collapse.
void TXTextControl::setSelExtremites(const Extremites& e)
{
    const int end = TextLength();
    caret().setPosition(Impl::docPos(*this, std::clamp(e.ancre, 0, end)));
    caret().setPosition(Impl::docPos(*this, std::clamp(e.curseur, 0, end)), QTextCursor::KeepAnchor);
    update();
}

// selectedText returns paragraph breaks as U+2029, so they become '\n' before withoutJoiners is
// applied.
QString TXTextControl::SelText() const
{
    QString t = caret().selectedText();
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return withoutJoiners(t);
}

// CRLF is replaced before lone CR. In the other order, "\r\n" would become two newlines and insert
// an extra empty paragraph.
void TXTextControl::setSelText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    leaveField(doc(), caret());
    // The typing format is read after leaveField, so it reflects the caret where that call leaves
    // it, and every inserted piece uses it.
    const QTextCharFormat f = typingFormat(doc(), caret());
    // The edit block groups the removal and every insertion into a single undo step.
    caret().beginEditBlock();
    caret().removeSelectedText();
    // Each '\n' starts a new block that copies the current block format. "a\nb" inserts a, a
    // block, then b; "\n" gives two empty parts, so it inserts one block and no text.
    const QStringList parts = t.split(QLatin1Char('\n'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            caret().insertBlock(caret().blockFormat(), f);
        if (!parts[i].isEmpty())
            caret().insertText(parts[i], f);
    }
    caret().endEditBlock();
    // After the insertion the caret has no selection, so this sets the format used by later
    // typing.
    caret().setCharFormat(f);
    emit Change(m_index);
}

namespace {
// The character formats that the selection (or the caret) shows.
QList<QTextCharFormat> selectionFormats(QTextDocument* doc, const QTextCursor& cur, bool whole)
{
    QList<QTextCharFormat> out;
    // When whole is true, the selection is ignored. The range runs to characterCount() - 1, which
    // leaves out the final paragraph separator that characterCount includes.
    int s = cur.selectionStart(), e = cur.selectionEnd();
    if (whole) {
        s = 0;
        e = doc->characterCount() - 1;
    }
    // An empty range yields one format: what typing would use at a bare caret, or the format at s
    // otherwise.
    if (s == e) {
        if (!cur.hasSelection()) {
            out.append(typingFormat(doc, cur));   // the caret's own format, what typing will use
        } else {
            QTextCursor c(doc);
            c.setPosition(s);
            out.append(c.charFormat());
        }
        return out;
    }
    // One format is added per fragment in the range, with a fallback to the cursor's format. The
    // returned list is therefore never empty.
    forEachFragment(doc, s, e, [&](const QTextFragment& fr, int, int) { out.append(fr.charFormat()); });
    if (out.isEmpty())
        out.append(cur.charFormat());
    return out;
}

// Returns true only when the list is non-empty and every value equals the first, which is stored
// in *value. Sizes 12, 12 give true and 12; sizes 12, 14 stop at the second with false. Only
// operator== is needed on T.
template <class T, class F>
bool single(const QList<QTextCharFormat>& fmts, F&& get, T* value)
{
    bool first = true;
    for (const auto& f : fmts) {
        const T v = get(f);
        if (first) {
            *value = v;
            first = false;
        } else if (!(v == *value)) {
            return false;
        }
    }
    return !first;
}
} // namespace

static QFont docFont(QTextDocument* doc) { return doc->defaultFont(); }

int TXTextControl::ForeColor() const
{
    int v = 0;
    // A missing or NoBrush foreground counts as 0. Mixed colours make single fail, and the result
    // is -1.
    const bool one = single<int>(selectionFormats(doc(), caret(), false), [](const QTextCharFormat& f) {
        return f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush
                   ? fromQColor(f.foreground().color()) : 0;
    }, &v);
    return one ? v : -1;
}

int TXTextControl::TextBkColor() const
{
    int v = 0;
    const int back = m_backColor;
    // A field's stored background (PropFieldBack) is used when the format has no background brush.
    // With neither, the control's m_backColor is used, so unformatted text reports the control's
    // back colour.
    const bool one = single<int>(selectionFormats(doc(), caret(), false), [back](const QTextCharFormat& f) {
        if (f.hasProperty(PropFieldBack) && f.background().style() == Qt::NoBrush)
            return fromQColor(qvariant_cast<QBrush>(f.property(PropFieldBack)).color());
        return f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush
                   ? fromQColor(f.background().color()) : back;
    }, &v);
    return one ? v : -1;
}

QString TXTextControl::FontName() const
{
    QString v;
    const QString def = docFont(doc()).family();
    // The family is the first entry of fontFamilies, then the FontFamily property, then the
    // document's default family. Mixed families return an empty string.
    const bool one = single<QString>(selectionFormats(doc(), caret(), false), [&def](const QTextCharFormat& f) {
        const QStringList fams = f.fontFamilies().toStringList();
        if (!fams.isEmpty())
            return fams.first();
        return f.hasProperty(QTextFormat::FontFamily) ? f.stringProperty(QTextFormat::FontFamily) : def;
    }, &v);
    return one ? v : QString();
}

int TXTextControl::FontSize() const
{
    int v = 0;
    const double def = docFont(doc()).pointSizeF();
    const bool one = single<int>(selectionFormats(doc(), caret(), false), [def](const QTextCharFormat& f) {
        // An unset size (0 or less) falls back to the default font. Sizes are rounded before
        // comparing, so 11.6 and 12.4 both count as 12. Mixed sizes return 0.
        const double p = f.fontPointSize() > 0 ? f.fontPointSize() : def;
        return int(std::lround(p));
    }, &v);
    return one ? v : 0;
}

bool TXTextControl::FontBold() const
{
    // The text is bold only if every format's weight is at least DemiBold (600). Because the list
    // is never empty, true means every fragment passes.
    for (const auto& f : selectionFormats(doc(), caret(), false))
        if (f.fontWeight() < QFont::DemiBold)
            return false;
    return true;
}

bool TXTextControl::FontItalic() const
{
    // Like FontBold, one format without the style makes the whole answer false.
    for (const auto& f : selectionFormats(doc(), caret(), false))
        if (!f.fontItalic())
            return false;
    return true;
}

bool TXTextControl::FontUnderLine() const
{
    for (const auto& f : selectionFormats(doc(), caret(), false))
        if (!f.fontUnderline())
            return false;
    return true;
}

bool TXTextControl::FontStrikeThru() const
{
    for (const auto& f : selectionFormats(doc(), caret(), false))
        if (!f.fontStrikeOut())
            return false;
    return true;
}

bool TXTextControl::FontStyleMixed(FontStyle style) const
{
    bool v = false;
    // Since the format list is never empty, single fails only when two formats disagree, so this
    // is true exactly for a mixed selection. The bold threshold matches FontBold.
    return !single<bool>(selectionFormats(doc(), caret(), false), [style](const QTextCharFormat& f) {
        switch (style) {
        case StyleBold: return f.fontWeight() >= QFont::DemiBold;
        case StyleItalic: return f.fontItalic();
        case StyleUnderLine: return f.fontUnderline();
        case StyleStrikeThru: return f.fontStrikeOut();
        }
        return false;
    }, &v);
}

namespace {
// A format given at the caret (no selection) starts from what typing would
// use there, so that a colour chosen next to a field label is kept.
void mergeAtCaret(QTextDocument* doc, QTextCursor& cur, const QTextCharFormat& mod)
{
    // With a selection, only the selected characters change.
    if (cur.hasSelection()) {
        cur.mergeCharFormat(mod);
        return;
    }
    // At a bare caret, the merge starts from the typing format rather than the cursor's plain
    // charFormat. setCharFormat then sets the format that later typing will use.
    QTextCharFormat f = typingFormat(doc, cur);
    f.merge(mod);
    cur.setCharFormat(f);
}

void applyCharFormat(QTextDocument* doc, QTextCursor& cur, bool selectionScope, const QTextCharFormat& mod)
{
    // Whole-text scope merges into every character and then into the caret's typing format, so
    // text typed next matches the rest.
    if (!selectionScope) {
        QTextCursor all(doc);
        all.select(QTextCursor::Document);
        all.mergeCharFormat(mod);
        mergeAtCaret(doc, cur, mod);   // and the caret's
        return;
    }
    mergeAtCaret(doc, cur, mod);
}
} // namespace

// The do/while(0) makes the macro one statement, which the unbraced ifs in the colour setters
// need. The undo count is taken before the change so noteUndo can compare with it.
// m_formatSelection chooses selection or whole-text scope.
#define TX_SET_CHAR(body)                                                   \
    do {                                                                    \
        QTextCharFormat mod;                                                \
        body;                                                               \
        const int before = doc()->availableUndoSteps();                     \
        d->runEnd = -1;                                                     \
        applyCharFormat(doc(), caret(), m_formatSelection, mod);           \
        Impl::noteUndo(*this, before, UndoFormat);                          \
        update();                                                           \
    } while (0)

// -1 and 0x40000000 stand for "no single colour": writing them back changes
// nothing. A system colour is written as its classic value.
static bool singleColour(int bgr)
{
    // Plain BGR values 0 to 0xFFFFFF pass, as do values syscolours::resolve accepts; the resolved
    // colour itself is discarded.
    QColor sys;
    return (bgr >= 0 && bgr <= 0xFFFFFF) || syscolours::resolve(bgr, &sys);
}

void TXTextControl::setForeColor(int bgr)
{
    if (singleColour(bgr))
        TX_SET_CHAR(mod.setForeground(toQColor(bgr)));
}

void TXTextControl::setTextBkColor(int bgr)
{
    if (singleColour(bgr))
        TX_SET_CHAR(mod.setBackground(toQColor(bgr)));
}
void TXTextControl::setFontName(const QString& name) { TX_SET_CHAR(mod.setFontFamilies(QStringList{name})); }
void TXTextControl::setFontSize(int points)
{
    // Sizes outside 1 to 1638 points go to raiseError before the format step.
    if (points <= 0 || points > 1638)
        raiseError(ErrBadValue, QStringLiteral("Taille de police incorrecte"));
    TX_SET_CHAR(mod.setFontPointSize(points));
}
// Bold is written as weight 700 and normal as 400; FontBold reads anything from 600 up as bold.
void TXTextControl::setFontBold(bool on) { TX_SET_CHAR(mod.setFontWeight(on ? QFont::Bold : QFont::Normal)); }
void TXTextControl::setFontItalic(bool on) { TX_SET_CHAR(mod.setFontItalic(on)); }
void TXTextControl::setFontUnderLine(bool on) { TX_SET_CHAR(mod.setFontUnderline(on)); }
void TXTextControl::setFontStrikeThru(bool on) { TX_SET_CHAR(mod.setFontStrikeOut(on)); }

int TXTextControl::CaretLine() const
{
    // The layout's document size is requested so that block layouts carry current line counts; the
    // returned size is unused.
    Impl::layout(*this)->documentSize();
    const int pos = caret().position();
    int line = 0;
    // Visual lines of the earlier blocks are summed, with a block that has no lines counting as
    // one. The caret's line within its own block is then added. Blocks of 3 and 2 lines with the
    // caret on the second line of the third block give 3 + 2 + 1 = 6, counting from zero.
    for (QTextBlock b = doc()->begin(); b.isValid(); b = b.next()) {
        QTextLayout* lay = b.layout();
        const int count = std::max(1, lay ? lay->lineCount() : 1);
        // The last block is also accepted, so a position past every block still ends in the final
        // block.
        if (b.contains(pos) || !b.next().isValid()) {
            if (lay && lay->lineCount() > 0) {
                const QTextLine l = lay->lineForTextPosition(pos - b.position());
                return line + (l.isValid() ? l.lineNumber() : 0);
            }
            return line;
        }
        line += count;
    }
    return line;
}

int TXTextControl::CaretColumn() const
{
    Impl::layout(*this)->documentSize();
    const int pos = caret().position();
    const QTextBlock b = doc()->findBlock(pos);
    // The column is measured in read positions from the start of the caret's visual line. It falls
    // back to the block start when the block has no laid-out lines.
    if (QTextLayout* lay = b.layout(); lay && lay->lineCount() > 0) {
        const QTextLine l = lay->lineForTextPosition(pos - b.position());
        if (l.isValid())
            return Impl::readPos(*this, pos) - Impl::readPos(*this, b.position() + l.textStart());
    }
    return Impl::readPos(*this, pos) - Impl::readPos(*this, b.position());
}
