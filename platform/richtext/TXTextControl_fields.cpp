// TXTextControl, fields: the helpers that find fields and tables in the document, then the
// fields themselves (inserting, making current, reading and writing their text and flags).

#include "platform/richtext/TXTextControl_p.h"

#include "platform/AppError.h"
#include "platform/SystemColours.h"
#include "platform/barcode/BarcodeFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QBrush>
#include <QColor>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>
#include <QStringList>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <tuple>

using namespace txctl;

// ---------------------------------------------------------------------------
// helpers over the document

namespace {

// The field number a fragment's format carries (0 for none). Formats are
// shared by index: each distinct index is read once per scan.
class FieldOfFormat
{
public:
    int operator()(const QTextFragment& fr)
    {
        const int idx = fr.charFormatIndex();
        if (idx >= 0 && idx < 64) {
            if (!(m_known & (quint64(1) << idx))) {
                m_small[idx] = fr.charFormat().intProperty(PropField);
                m_known |= quint64(1) << idx;
            }
            return m_small[idx];
        }
        auto it = m_large.constFind(idx);
        if (it == m_large.constEnd())
            it = m_large.insert(idx, fr.charFormat().intProperty(PropField));
        return *it;
    }

private:
    quint64 m_known = 0;
    int m_small[64] = {};
    QHash<int, int> m_large;
};

FieldRange findField(QTextDocument* doc, int n)
{
    FieldRange r{};
    if (n <= 0)
        return r;
    FieldOfFormat fieldOf;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            if (fieldOf(fr) != n)
                continue;
            if (r.number == 0) {
                r = {n, fr.position(), fr.position() + fr.length()};
            } else {
                r.start = std::min(r.start, fr.position());
                r.end = std::max(r.end, fr.position() + fr.length());
            }
        }
    return r;
}

} // namespace

namespace txctl {

QList<FieldRange> scanFields(QTextDocument* doc)
{
    QList<FieldRange> out;
    QHash<int, int> at;
    FieldOfFormat fieldOf;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const int n = fieldOf(fr);
            if (n <= 0)
                continue;
            auto found = at.find(n);
            if (found == at.end()) {
                at.insert(n, out.size());
                out.append({n, fr.position(), fr.position() + fr.length()});
            } else {
                FieldRange& r = out[*found];
                r.start = std::min(r.start, fr.position());
                r.end = std::max(r.end, fr.position() + fr.length());
            }
        }
    std::sort(out.begin(), out.end(), [](const FieldRange& a, const FieldRange& b) { return a.start < b.start; });
    return out;
}

// The field under a caret position: the one whose text holds the character
// after the caret.
int fieldAtCaret(QTextDocument* doc, int pos)
{
    const QTextBlock b = doc->findBlock(pos);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        if (pos >= fr.position() && pos < fr.position() + fr.length())
            return fr.charFormat().intProperty(PropField);
    }
    return 0;
}

// Text the program writes never lands inside a field: a caret standing
// within one moves to the field's end.
void leaveField(QTextDocument* doc, QTextCursor& cur)
{
    if (cur.hasSelection())
        return;
    const int pos = cur.position();
    for (const FieldRange& r : scanFields(doc))
        if (r.start < pos && pos < r.end) {
            cur.setPosition(r.end);
            return;
        }
}

void clearPropInRange(QTextDocument* doc, int s, int e, int prop)
{
    QList<std::tuple<int, int, QTextCharFormat>> pieces;
    forEachFragment(doc, s, e, [&](const QTextFragment& fr, int a, int z) {
        if (fr.charFormat().hasProperty(prop))
            pieces.append({a, z, fr.charFormat()});
    });
    QTextCursor c(doc);
    for (auto& [a, z, f] : pieces) {
        f.clearProperty(prop);
        c.setPosition(a);
        c.setPosition(z, QTextCursor::KeepAnchor);
        c.setCharFormat(f);
    }
}

QTextCharFormat plainFormat(QTextCharFormat f)
{
    f.clearProperty(PropField);
    f.clearProperty(PropObject);
    f.clearProperty(PropScaleX);
    f.clearProperty(PropScaleY);
    if (f.isImageFormat()) {
        f.clearProperty(QTextFormat::ImageName);
        f.clearProperty(QTextFormat::ImageWidth);
        f.clearProperty(QTextFormat::ImageHeight);
        f.setObjectType(QTextFormat::NoObject);
    }
    return f;
}

// Whether a family is one of the barcode fonts, whose every character is a
// part of a symbol.
static bool isBarcodeFamily(const QString& family)
{
    return family.compare(QLatin1String(barcode::PoliceCode128), Qt::CaseInsensitive) == 0
           || family.compare(QLatin1String(barcode::PoliceDataMatrix), Qt::CaseInsensitive) == 0;
}

// Next to a field label the caret's format is the label's. Its colours are
// the label's own, and the editor may have given it its highlight pair: text
// written there takes the colours of the text the label stands in instead,
// the nearest before the label in its paragraph, else the nearest after it,
// else none (the control's own). The label's font goes on, but for a label in
// a barcode font: text written there would print as bars, so it takes the
// font of that same text (none: the control's own).
QTextCharFormat typingFormat(QTextDocument* doc, const QTextCursor& cur)
{
    QTextCharFormat f = cur.charFormat();
    const int n = f.intProperty(PropField);
    f = plainFormat(f);
    if (n <= 0)
        return f;
    FieldRange r = findField(doc, n);
    if (r.number == 0)
        r = {n, cur.position(), cur.position()};
    const QTextBlock b = doc->findBlock(r.start);
    QTextCharFormat around;
    bool before = false, after = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        const QTextCharFormat ff = fr.charFormat();
        if (ff.intProperty(PropField) > 0 || ff.isImageFormat())
            continue;
        if (fr.position() + fr.length() <= r.start) {
            around = ff;
            before = true;
        } else if (!before && !after && fr.position() >= r.end) {
            around = ff;
            after = true;
        }
    }
    if (!before && !after && !b.charFormat().hasProperty(PropField))
        around = b.charFormat();
    QList<int> props = {int(QTextFormat::ForegroundBrush), int(QTextFormat::BackgroundBrush)};
    const QStringList familles = f.fontFamilies().toStringList();
    if (isBarcodeFamily(familles.isEmpty() ? f.stringProperty(QTextFormat::FontFamily) : familles.first()))
        props += {int(QTextFormat::FontFamily), int(QTextFormat::FontFamilies), int(QTextFormat::FontPointSize),
                  int(QTextFormat::FontWeight), int(QTextFormat::FontItalic), int(QTextFormat::FontUnderline),
                  int(QTextFormat::TextUnderlineStyle), int(QTextFormat::FontStrikeOut)};
    for (int p : props) {
        if (around.hasProperty(p))
            f.setProperty(p, around.property(p));
        else
            f.clearProperty(p);
    }
    return f;
}

void allTables(QTextFrame* frame, QList<QTextTable*>& out)
{
    for (QTextFrame* f : frame->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(f))
            out.append(t);
        allTables(f, out);
    }
}

namespace {

// A label's colour as shown (BGR, -1 for none): its text colour, or its
// background, which may be the one the control paints itself.
int shownColour(const QTextCharFormat& f, int property)
{
    if (f.hasProperty(property) && f.brushProperty(property).style() != Qt::NoBrush)
        return TXTextControl::fromQColor(f.brushProperty(property).color());
    if (property == QTextFormat::BackgroundBrush && f.hasProperty(PropFieldBack))
        return shownColour(f, PropFieldBack);
    return -1;
}

// A colour of a label's own onto a format: -1 and 0x40000000 (no single
// colour) leave the property out.
void ownColour(QTextCharFormat& f, int property, int bgr)
{
    QColor sys;
    if ((bgr >= 0 && bgr <= 0xFFFFFF) || syscolours::resolve(bgr, &sys))
        f.setProperty(property, QBrush(TXTextControl::toQColor(bgr)));
    else
        f.clearProperty(property);
}

} // namespace

FormatPieces labelsWithoutHighlight(QTextDocument* doc, const TXTextControl::FieldColours& colours)
{
    FormatPieces pieces;
    if (!colours)
        return pieces;
    forEachFragment(doc, 0, doc->characterCount(), [&](const QTextFragment& fr, int a, int z) {
        QTextCharFormat f = fr.charFormat();
        const int n = f.intProperty(PropField);
        if (n <= 0 || f.isImageFormat())
            return;
        const int fore = shownColour(f, QTextFormat::ForegroundBrush);
        const int back = shownColour(f, QTextFormat::BackgroundBrush);
        int ownFore = fore, ownBack = back;
        if (!colours(n, &ownFore, &ownBack) || (ownFore == fore && ownBack == back))
            return;
        if (ownFore != fore)
            ownColour(f, QTextFormat::ForegroundBrush, ownFore);
        if (ownBack != back) {
            // a background the control paints itself stays the control's
            const bool control = f.background().style() == Qt::NoBrush && f.hasProperty(PropFieldBack);
            ownColour(f, control ? int(PropFieldBack) : int(QTextFormat::BackgroundBrush), ownBack);
        }
        pieces.append({a, z, f});
    });
    return pieces;
}

void setFormats(QTextDocument& doc, const FormatPieces& pieces)
{
    QTextCursor c(&doc);
    for (const auto& [a, z, f] : pieces) {
        c.setPosition(a);
        c.setPosition(z, QTextCursor::KeepAnchor);
        c.setCharFormat(f);
    }
}

} // namespace txctl

// ---------------------------------------------------------------------------
// fields

int TXTextControl::FieldInsert(const QString& text)
{
    if (text.isEmpty())
        raiseError(ErrBadValue, QStringLiteral("Le texte d'un champ ne peut pas être vide"));
    leaveField(doc(), caret());
    const int n = d->nextField++;
    QTextCharFormat f = typingFormat(doc(), caret());
    f.setProperty(PropField, n);
    caret().insertText(text, f);
    d->fields.insert(n, txblock::FieldInfo{false, true, 0});
    if (d->userStepDepth == 0) {
        forgetUndo(doc());
        d->undoKinds.clear();
        d->redoKinds.clear();
    } else {
        // the field's entry goes with its text when the step is undone
        Impl::recordFieldEntry(*this, n, true, Impl::FieldEntry());
    }
    d->explicitField = n;
    d->explicitFieldSet = true;
    emit Change(m_index);
    return n;
}

int TXTextControl::FieldCurrent() const
{
    if (d->explicitFieldSet)
        return d->explicitField;
    return fieldAtCaret(doc(), caret().selectionStart());
}

void TXTextControl::setFieldCurrent(int number)
{
    if (number > 0 && findField(doc(), number).number == 0)
        raiseError(ErrNoField, QStringLiteral("Champ inexistant : ") + QString::number(number));
    d->explicitField = std::max(0, number);
    d->explicitFieldSet = true;
}

static FieldRange currentRange(const TXTextControl& tx, QTextDocument* doc)
{
    const int n = tx.FieldCurrent();
    FieldRange r = n > 0 ? findField(doc, n) : FieldRange{};
    if (r.number == 0)
        throw AppError(TXTextControl::ErrNoField, QStringLiteral("Aucun champ courant"));
    return r;
}

int TXTextControl::FieldStart() const { return Impl::readPos(*this, currentRange(*this, doc()).start) + 1; }
int TXTextControl::FieldEnd() const { return Impl::readPos(*this, currentRange(*this, doc()).end); }

namespace {

// The text with a word joiner between each two of its characters (between
// graphemes, so that a letter keeps its accents), none around a line break.
QString joined(const QString& text)
{
    QString t = text;
    t.remove(QChar(WordJoiner));
    QString out;
    out.reserve(t.size() * 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, t);
    int from = 0;
    for (int to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
        if (from > 0 && t.at(from - 1) != QLatin1Char('\n') && t.at(from) != QLatin1Char('\n'))
            out += QChar(WordJoiner);
        out += QStringView(t).mid(from, to - from);
        from = to;
    }
    return out;
}

// The format of a joiner in a field of format `f`: the field's, in the
// control's text font at 1 point. The text shaper draws a joiner as its
// font's blank; a barcode font's blank is a symbol's bars (the space is a
// Code 128 value), which a joiner in the field's own font would draw over
// the symbol wherever no system font has the joiner (DejaVu Sans has it,
// the Liberation and URW fonts do not). Of no width, and too small to make
// its line higher.
QTextCharFormat joinerFormat(const QTextCharFormat& f)
{
    QTextCharFormat j = f;
    j.clearProperty(QTextFormat::FontStyleName);
    j.setFontFamilies(QStringList{QStringLiteral("Arial")});
    j.setFontPointSize(1);
    return j;
}

} // namespace

QString TXTextControl::FieldText() const
{
    const FieldRange r = currentRange(*this, doc());
    QTextCursor c(doc());
    c.setPosition(r.start);
    c.setPosition(r.end, QTextCursor::KeepAnchor);
    QString t = c.selectedText();
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // Without the joiners of a field kept whole, whether it is kept whole
    // still or its text came so from a file (which keeps them).
    return withoutJoiners(t);
}

void TXTextControl::setFieldText(const QString& text)
{
    const FieldRange r = currentRange(*this, doc());
    if (text.isEmpty())
        raiseError(ErrBadValue, QStringLiteral("Le texte d'un champ ne peut pas être vide"));
    QTextCursor c(doc());
    c.setPosition(r.start + 1);
    QTextCharFormat f = c.charFormat();   // format of the field's first character
    f.setProperty(PropField, r.number);
    c.setPosition(r.start);
    c.setPosition(r.end, QTextCursor::KeepAnchor);
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const bool whole = d->wholeFields.contains(r.number);
    if (whole)
        t = joined(t);
    const QTextCharFormat fj = joinerFormat(f);
    c.beginEditBlock();
    c.removeSelectedText();
    const QStringList parts = t.split(QLatin1Char('\n'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            c.insertBlock();
        if (!whole) {
            if (!parts[i].isEmpty())
                c.insertText(parts[i], f);
            continue;
        }
        const QStringList pieces = parts[i].split(QChar(WordJoiner));
        for (int k = 0; k < pieces.size(); ++k) {
            if (k > 0)
                c.insertText(QString(QChar(WordJoiner)), fj);
            if (!pieces[k].isEmpty())
                c.insertText(pieces[k], f);
        }
    }
    c.endEditBlock();
    if (d->batchDepth == 0)
        Impl::alignFieldLines(*this);
    // in a user step, the new text is one more step of the user's history
    if (d->batchDepth == 0 && d->userStepDepth == 0)
        forgetUndo(doc());
    if (d->userStepDepth == 0) {
        d->undoKinds.clear();
        d->redoKinds.clear();
    }
    emit Change(m_index);
}

void TXTextControl::beginProgramBatch()
{
    if (d->batchDepth++ == 0) {
        d->batchCursor = QTextCursor(doc());
        d->batchCursor.beginEditBlock();
    }
}

void TXTextControl::endProgramBatch()
{
    if (d->batchDepth <= 0)
        return;
    if (--d->batchDepth == 0) {
        d->batchCursor.endEditBlock();
        d->batchCursor = QTextCursor();
        if (d->fitPending && d->userStepDepth == 0)
            fitTables(doc(), Impl::layout(*this), false);
        d->fitPending = d->fitPending && d->userStepDepth > 0;
        Impl::alignFieldLines(*this);
        forgetUndo(doc());
        d->undoKinds.clear();
        d->redoKinds.clear();
    }
}

void TXTextControl::beginUserStep()
{
    if (d->userStepDepth++ > 0)
        return;
    d->runEnd = -1;
    d->userStepBefore = doc()->isUndoRedoEnabled() ? doc()->availableUndoSteps() : 0;
    d->userStepOwnChange = false;
    d->userStepContent = blockOf(*doc());
    d->userStepCursor = QTextCursor(doc());
    d->userStepCursor.beginEditBlock();
    // Annuler brings the caret back where the step found it: noted now, put
    // into the step at its end, and only when the step recorded something, so
    // that a step that changes nothing leaves Répéter as it was
    d->userStepCaret = {caret().anchor(), caret().position()};
}

bool TXTextControl::endUserStep(int kind)
{
    if (d->userStepDepth <= 0 || --d->userStepDepth > 0)
        return false;
    // and Répéter where the step left it
    Impl::markCaret(*this);
    d->userStepCursor.endEditBlock();
    d->userStepCursor = QTextCursor();
    // a frame made narrower during the step: the fit is part of it
    if (d->fitPending && d->batchDepth == 0) {
        d->fitPending = false;
        fitTables(doc(), Impl::layout(*this), d->userStepBefore < doc()->availableUndoSteps());
    }
    const bool changed = blockOf(*doc()) != d->userStepContent || d->userStepOwnChange;
    d->userStepContent.clear();
    d->userStepOwnChange = false;
    d->runEnd = -1;
    QTextDocument* document = doc();
    if (!changed) {
        // what the step wrote was there already (a dialog confirmed as it
        // was opened): the user has nothing more to undo
        if (document->isUndoRedoEnabled() && document->availableUndoSteps() > d->userStepBefore) {
            const int anchor = caret().anchor(), position = caret().position();
            while (document->availableUndoSteps() > d->userStepBefore && document->isUndoAvailable())
                document->undo();
            document->clearUndoRedoStacks(QTextDocument::RedoStack);
            d->redoKinds.clear();
            caret().setPosition(anchor);
            caret().setPosition(position, QTextCursor::KeepAnchor);
        }
        return false;
    }
    Impl::noteUndo(*this, d->userStepBefore, kind);
    d->redoKinds.clear();
    return true;
}

TXTextControl::Impl::FieldEntry TXTextControl::Impl::takeFieldEntry(TXTextControl& tx, int n)
{
    FieldEntry e;
    e.present = tx.d->fields.contains(n);
    e.info = tx.d->fields.value(n);
    tx.d->fields.remove(n);
    e.aligned = tx.d->alignedFields.remove(n);
    e.whole = tx.d->wholeFields.remove(n);
    return e;
}

void TXTextControl::Impl::putFieldEntry(TXTextControl& tx, int n, const FieldEntry& e)
{
    if (e.present)
        tx.d->fields.insert(n, e.info);
    if (e.aligned)
        tx.d->alignedFields.insert(n);
    if (e.whole)
        tx.d->wholeFields.insert(n);
}

bool TXTextControl::Impl::recordFieldEntry(TXTextControl& tx, int n, bool made, const FieldEntry& e)
{
    // what the entry holds when it is out: for a field made, what it holds
    // when its making is undone; for one removed, what it held
    auto out = std::make_shared<FieldEntry>(e);
    TXTextControl* t = &tx;
    auto takeOut = [t, n, out] { *out = takeFieldEntry(*t, n); };
    auto putBack = [t, n, out] { putFieldEntry(*t, n, *out); };
    return made ? recordChange(tx, takeOut, putBack) : recordChange(tx, putBack, takeOut);
}

bool TXTextControl::FieldChangeable() const
{
    return d->fields.value(currentRange(*this, doc()).number).changeable;
}

void TXTextControl::setFieldChangeable(bool on)
{
    d->fields[currentRange(*this, doc()).number].changeable = on;
}

bool TXTextControl::FieldDeleteable() const
{
    return d->fields.value(currentRange(*this, doc()).number).deleteable;
}

void TXTextControl::setFieldDeleteable(bool on)
{
    d->fields[currentRange(*this, doc()).number].deleteable = on;
}

bool TXTextControl::FieldLinesAligned() const
{
    return d->alignedFields.contains(currentRange(*this, doc()).number);
}

void TXTextControl::setFieldLinesAligned(bool on)
{
    const int n = currentRange(*this, doc()).number;
    if (on == d->alignedFields.contains(n))
        return;
    bool rendu = false;
    if (on) {
        d->alignedFields.insert(n);
    } else {
        d->alignedFields.remove(n);
        // The layout paints the field's background again.
        const FieldRange r = currentRange(*this, doc());
        QList<std::tuple<int, int, QTextCharFormat>> fonds;
        forEachFragment(doc(), r.start, r.end, [&](const QTextFragment& fr, int a, int z) {
            if (fr.charFormat().hasProperty(PropFieldBack))
                fonds.append({a, z, fr.charFormat()});
        });
        for (auto& [a, z, f] : fonds) {
            QTextCursor c(doc());
            c.setPosition(a);
            c.setPosition(z, QTextCursor::KeepAnchor);
            f.setBackground(qvariant_cast<QBrush>(f.property(PropFieldBack)));
            f.clearProperty(PropFieldBack);
            c.setCharFormat(f);
            rendu = true;
        }
    }
    if ((d->batchDepth == 0 && Impl::alignFieldLines(*this)) || rendu) {
        forgetUndo(doc());
        d->undoKinds.clear();
        d->redoKinds.clear();
    }
}

bool TXTextControl::FieldKeptWhole() const
{
    return d->wholeFields.contains(currentRange(*this, doc()).number);
}

void TXTextControl::setFieldKeptWhole(bool on)
{
    const FieldRange r = currentRange(*this, doc());
    const int n = r.number;
    if (on == d->wholeFields.contains(n))
        return;
    if (!on)
        d->wholeFields.remove(n);
    // The text as the document holds it, joiners and all.
    QTextCursor c(doc());
    c.setPosition(r.start);
    c.setPosition(r.end, QTextCursor::KeepAnchor);
    const QString avant = c.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QString t = withoutJoiners(avant);
    if (on) {
        d->wholeFields.insert(n);
        t = joined(t);
    }
    if (t != avant)
        setFieldText(t);
}

bool TXTextControl::FieldOnOneLine() const
{
    const FieldRange r = currentRange(*this, doc());
    const QTextBlock b = doc()->findBlock(r.start);
    const int dernier = std::max(r.start, r.end - 1);
    if (!b.isValid() || !b.contains(dernier))
        return false;
    Impl::layout(*this)->blockBoundingRect(b);
    const QTextLayout* l = b.layout();
    if (!l || l->lineCount() == 0)
        return true;
    const QTextLine premiere = l->lineForTextPosition(r.start - b.position());
    const QTextLine derniere = l->lineForTextPosition(dernier - b.position());
    if (!premiere.isValid() || !derniere.isValid() || premiere.lineNumber() != derniere.lineNumber())
        return false;
    // A line that wraps holds what fits its width; one of a paragraph kept
    // whole may run past it.
    const double fin = std::max(premiere.cursorToX(r.start - b.position()), premiere.cursorToX(r.end - b.position()));
    return fin <= premiere.x() + premiere.width() + 0.5;
}

void TXTextControl::keepFieldLineWhole()
{
    const FieldRange r = currentRange(*this, doc());
    QTextCursor c(doc());
    c.setPosition(r.start);
    QTextBlockFormat f = c.blockFormat();
    if (f.nonBreakableLines())
        return;
    f.setNonBreakableLines(true);
    c.setBlockFormat(f);
    forgetUndo(doc());
    d->undoKinds.clear();
    d->redoKinds.clear();
    update();
}

namespace {

// A font's ascent and descent as its glyphs are printed: the layout measures
// the font at a whole number of pixels (an 11-point font at 96 dots per inch
// is laid out 15 pixels tall), a printer draws it at its size in points.
std::pair<double, double> exactMetrics(const QFont& font, QPaintDevice* device)
{
    const QFontMetricsF arrondi(font, device);
    QRawFont brut = QRawFont::fromFont(font);
    const double em = brut.isValid() ? brut.unitsPerEm() : 0;
    if (em <= 0)
        return {arrondi.ascent(), arrondi.descent()};
    const double taille = font.pixelSize() > 0 ? font.pixelSize()
                          : font.pointSizeF() * (device ? device->logicalDpiY() : 1440.0 / Unit) / 72.0;
    brut.setPixelSize(em);
    return {brut.ascent() / em * taille, brut.descent() / em * taille};
}

} // namespace

bool TXTextControl::Impl::alignFieldLines(TXTextControl& tx)
{
    if (tx.d->alignedFields.isEmpty())
        return false;
    return alignFieldLines(tx.doc(), Impl::layout(tx), tx.d->alignedFields);
}

bool TXTextControl::Impl::alignFieldLines(QTextDocument* doc, QAbstractTextDocumentLayout* layout,
                                          const QSet<int>& fields)
{
    if (fields.isEmpty())
        return false;
    // A paragraph's layout, laid out first; null when it has no line.
    auto lignes = [&](const QTextBlock& b) -> const QTextLayout* {
        layout->blockBoundingRect(b);
        const QTextLayout* l = b.layout();
        return l && l->lineCount() ? l : nullptr;
    };
    auto changer = [](const QTextBlock& b, const QTextBlockFormat& f) {
        QTextCursor c(b);
        c.setBlockFormat(f);
    };
    const double presque = 1.0 / 128;
    bool changed = false;
    // The field's background is painted by the control under the whole
    // text, not by the layout line after line.
    for (const FieldRange& r : scanFields(doc)) {
        if (!fields.contains(r.number) || r.end <= r.start)
            continue;
        QList<std::tuple<int, int, QTextCharFormat>> fonds;
        forEachFragment(doc, r.start, r.end, [&](const QTextFragment& fr, int a, int z) {
            if (fr.charFormat().background().style() != Qt::NoBrush)
                fonds.append({a, z, fr.charFormat()});
        });
        for (auto& [a, z, f] : fonds) {
            QTextCursor c(doc);
            c.setPosition(a);
            c.setPosition(z, QTextCursor::KeepAnchor);
            f.setProperty(PropFieldBack, f.background());
            f.clearBackground();
            c.setCharFormat(f);
            changed = true;
        }
    }
    // A margin moves the paragraph's line, which may move the field's first
    // character (a centred paragraph) or the lines below: a few rounds
    // settle it.
    for (int round = 0; round < 4; ++round) {
        bool moved = false;
        for (const FieldRange& r : scanFields(doc)) {
            if (!fields.contains(r.number) || r.end <= r.start)
                continue;
            const QTextBlock first = doc->findBlock(r.start);
            const QTextBlock last = doc->findBlock(r.end - 1);
            if (!first.isValid() || !last.isValid() || first == last)
                continue;
            const QTextLayout* l1 = lignes(first);
            if (!l1)
                continue;
            const int rel = r.start - first.position();
            const QTextLine debut = l1->lineForTextPosition(rel);
            if (!debut.isValid())
                continue;
            // Across: each later line starts under the field's first character.
            const double x = l1->position().x() + debut.cursorToX(rel);
            // Down: each line of the field's font starts where the one above
            // it ends, however tall the text before the field makes its line.
            QTextCursor premier(doc);
            premier.setPosition(r.start + 1);
            // The rows of the symbol are as tall as the printer draws the
            // field's font, which the layout's whole-pixel lines are not; a
            // taller text before the field makes its line taller still.
            const auto [montee, descente] = exactMetrics(premier.charFormat().font(), layout->paintDevice());
            for (QTextBlock b = first.next(); b.isValid() && b.position() <= last.position(); b = b.next()) {
                const QTextLayout* l = lignes(b);
                const QTextBlock avant = b.previous();
                const QTextLayout* la = lignes(avant);
                if (!l || !la)
                    continue;
                const QTextLine ligne = l->lineAt(0);
                QTextBlockFormat f = b.blockFormat();
                const Qt::Alignment sens = f.alignment() & Qt::AlignHorizontal_Mask;
                const bool gauche = sens == Qt::AlignLeft || sens == Qt::AlignLeading;
                const double ecart = x - (l->position().x() + ligne.x());
                if (std::abs(ecart) >= presque || !gauche || f.textIndent() != 0) {
                    f.setLeftMargin(std::max(0.0, f.leftMargin() + ecart));
                    f.setTextIndent(0);
                    f.setAlignment(Qt::AlignLeft);
                    changer(b, f);
                    moved = true;
                    continue;
                }
                const QTextLine dessus = la->lineAt(la->lineCount() - 1);
                const double basDessus = la->position().y() + dessus.y() + dessus.ascent() + descente;
                const double haut = l->position().y() + ligne.y() + ligne.ascent() - montee;
                const double trou = haut - basDessus;
                if (std::abs(trou) >= presque) {
                    // The space between two paragraphs is the larger of the
                    // upper one's space after and the lower one's space
                    // before: both take the new space, which may be negative.
                    QTextBlockFormat fa = avant.blockFormat();
                    const double espace = std::max(fa.bottomMargin(), f.topMargin()) - trou;
                    fa.setBottomMargin(espace);
                    f.setTopMargin(espace);
                    changer(avant, fa);
                    changer(b, f);
                    moved = true;
                }
            }
        }
        if (!moved)
            break;
        changed = true;
    }
    return changed;
}

int TXTextControl::FieldType() const
{
    return d->fields.value(currentRange(*this, doc()).number).type;
}

void TXTextControl::setFieldType(int v)
{
    d->fields[currentRange(*this, doc()).number].type = v;
}

int TXTextControl::FieldNext(int after) const
{
    const QList<FieldRange> all = scanFields(doc());
    if (after <= 0)
        return all.isEmpty() ? 0 : all.first().number;
    for (int i = 0; i < all.size(); ++i)
        if (all[i].number == after)
            return i + 1 < all.size() ? all[i + 1].number : 0;
    return 0;
}

void TXTextControl::FieldDelete(bool keepText)
{
    const FieldRange r = currentRange(*this, doc());
    if (keepText) {
        clearPropInRange(doc(), r.start, r.end, PropField);
    } else {
        QTextCursor c(doc());
        c.setPosition(r.start);
        c.setPosition(r.end, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    const Impl::FieldEntry entry = Impl::takeFieldEntry(*this, r.number);
    // in a user step, the field comes back with Annuler and the history
    // before it stays
    if (d->userStepDepth == 0 || !Impl::recordFieldEntry(*this, r.number, false, entry)) {
        forgetUndo(doc());
        d->undoKinds.clear();
        d->redoKinds.clear();
    }
    d->explicitField = r.number;   // still answered right after the removal
    d->explicitFieldSet = true;
    emit Change(m_index);
}

int TXTextControl::FieldCount() const { return scanFields(doc()).size(); }

QList<int> TXTextControl::fieldNumbers() const
{
    QList<int> out;
    for (const auto& r : scanFields(doc()))
        out.append(r.number);
    return out;
}
