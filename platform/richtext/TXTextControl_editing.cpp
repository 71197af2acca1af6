// TXTextControl, editing: the user's changes checked against the fields and noted for
// undo, caret moves, the clipboard, undo and redo, find and replace.

#include "platform/richtext/TXTextControl_p.h"

#include "platform/richtext/TXContentBlock.h"
#include "platform/richtext/UserStepGuard.h"

#include <QAbstractUndoItem>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
#include <optional>

using namespace txctl;

bool TXTextControl::Impl::allowed(TXTextControl& tx, int s, int e, int* notify)
{
    *notify = 0;
    if (tx.m_programEditing || tx.m_editMode != 0)
        return false;
    for (const FieldRange& r : scanFields(tx.doc())) {
        const txblock::FieldInfo info = tx.d->fields.value(r.number, txblock::FieldInfo{false, true, 0});
        if (s == e) {
            if (r.start < s && s < r.end) {          // typing inside a field
                if (!info.changeable)
                    return false;
                *notify = r.number;
            }
            continue;
        }
        if (e <= r.start || s >= r.end)
            continue;                                  // untouched
        if (s <= r.start && e >= r.end) {              // the whole field goes
            if (!info.deleteable)
                return false;
            continue;
        }
        if (info.changeable && s >= r.start && e <= r.end) {   // a part of a changeable field
            *notify = r.number;
            continue;
        }
        return false;                                  // would split a field apart
    }
    return true;
}

void TXTextControl::Impl::noteUndo(TXTextControl& tx, int before, int kind)
{
    // one kind per command of the document's undo stack
    const int n = tx.doc()->availableUndoSteps();
    auto& k = tx.d->undoKinds;
    if (n <= before)
        return;
    k.resize(std::min<qsizetype>(k.size(), before));
    while (k.size() < before)
        k.append(UndoTyping);
    while (k.size() < n)
        k.append(kind);
}

bool TXTextControl::Impl::replace(TXTextControl& tx, int s, int e, const QString& text, int kind,
                                  const QTextDocumentFragment* frag, bool typed)
{
    int notify = 0;
    if (!allowed(tx, s, e, &notify)) {
        QApplication::beep();
        return false;
    }
    // A change inside a field the user may change, and what the window does
    // when told of it (the field turned into text), are one step of Annuler:
    // it brings back the text and the field together.
    std::optional<UserStepGuard> step;
    if (notify > 0)
        step.emplace(tx, kind);
    QTextDocument* doc = tx.doc();
    const int before = doc->availableUndoSteps();
    QTextCursor c(doc);
    c.setPosition(s);
    QTextCharFormat fmt;
    if (notify > 0) {
        QTextCursor f(doc);
        f.setPosition(s + 1);
        fmt = f.charFormat();                     // the field's own format and mark
    } else {
        fmt = typingFormat(doc, tx.caret());
    }
    c.setPosition(e, QTextCursor::KeepAnchor);
    // a key typed where the last typed one ended, with nothing done between,
    // goes into the same undo step
    const bool joins = typed && before > 0 && tx.d->runEnd == s && tx.d->runSteps == before;
    if (joins)
        c.joinPreviousEditBlock();
    else
        c.beginEditBlock();
    c.removeSelectedText();
    const int from = c.position();
    if (frag) {
        c.insertFragment(*frag);
        const int to = c.position();
        clearPropInRange(doc, from, to, PropField);
        // pasted pictures get numbers of this control
        QList<int> imagePositions;
        forEachFragment(doc, from, to, [&](const QTextFragment& fr, int a, int z) {
            if (fr.charFormat().isImageFormat())
                for (int p = a; p < z; ++p)
                    imagePositions.append(p);
        });
        for (int p : imagePositions) {
            QTextImageFormat f = imageFormatAt(doc, p);
            f.setProperty(PropObject, tx.d->nextObject++);
            QTextCursor ic(doc);
            ic.setPosition(p);
            ic.setPosition(p + 1, QTextCursor::KeepAnchor);
            ic.setCharFormat(f);
        }
        c.setPosition(to);
    } else {
        const QStringList parts = text.split(QLatin1Char('\n'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                c.insertBlock(c.blockFormat(), fmt);   // not the format of a label before it
            if (!parts[i].isEmpty())
                c.insertText(parts[i], fmt);
        }
    }
    c.endEditBlock();
    // a pasted table wider than the frame shares its width, undone with the paste
    if (frag)
        fitToFrame(tx, true);
    tx.caret() = c;
    tx.caret().setCharFormat(fmt);
    noteUndo(tx, before, kind);
    emit tx.Change(tx.m_index);
    if (notify > 0) {
        emit tx.FieldNotify(tx.m_index, notify);
        step->fin();
    }
    caretMoved(tx);
    if (typed && notify == 0) {
        tx.d->runEnd = tx.caret().position();
        tx.d->runSteps = doc->availableUndoSteps();
    }
    return true;
}

void TXTextControl::Impl::caretMoved(TXTextControl& tx)
{
    tx.d->explicitFieldSet = false;
    tx.d->runEnd = -1;
    const int f = fieldAtCaret(tx.doc(), tx.caret().position());
    const int last = tx.d->lastCaretField;
    if (f != last) {
        tx.d->lastCaretField = f;
        if (last > 0)
            emit tx.FieldLeft(tx.m_index, last);
        if (f > 0)
            emit tx.FieldEntered(tx.m_index, f);
    }
    emit tx.PosChange(tx.m_index);
    tx.update();
}

QList<int> TXTextControl::Impl::joinerPositions(const TXTextControl& tx)
{
    QList<int> j;
    const QString raw = tx.doc()->toRawText();
    for (qsizetype i = raw.indexOf(QChar(WordJoiner)); i >= 0; i = raw.indexOf(QChar(WordJoiner), i + 1))
        j.append(int(i));
    return j;
}

int TXTextControl::Impl::readPos(const TXTextControl& tx, int docPos)
{
    const QList<int> j = joinerPositions(tx);
    if (j.isEmpty())
        return docPos;
    return docPos - int(std::lower_bound(j.begin(), j.end(), docPos) - j.begin());
}

int TXTextControl::Impl::docPos(const TXTextControl& tx, int readPos)
{
    const QList<int> j = joinerPositions(tx);
    if (j.isEmpty() || readPos < 0)
        return readPos;
    // the joiners before the place, then those right at it
    qsizetype k = 0;
    while (k < j.size() && j[k] < readPos + k)
        ++k;
    int pos = readPos + int(k);
    while (k < j.size() && j[k] == pos) {
        ++pos;
        ++k;
    }
    return pos;
}

void TXTextControl::Impl::passJoiners(TXTextControl& tx, int way, QTextCursor::MoveMode mode)
{
    const QList<int> j = joinerPositions(tx);
    if (j.isEmpty())
        return;
    QTextCursor& c = tx.caret();
    int pos = c.position();
    while (std::binary_search(j.begin(), j.end(), pos) && pos + way >= 0)
        pos += way;
    if (pos == c.position())
        return;
    if (mode == QTextCursor::KeepAnchor) {
        c.setPosition(pos, QTextCursor::KeepAnchor);
    } else {
        c.setPosition(pos);
    }
}

void TXTextControl::setFieldColours(FieldColours colours)
{
    d->fieldColours = std::move(colours);
}

namespace {

// The selection as the clipboard gets it: the labels of fields the editor
// shows in its highlight take back their own colours, so that neither a
// paste here nor another program gets the highlight as real formatting, and
// the text of a field kept whole comes without the joiners that keep it so.
QTextDocumentFragment clipboardFragment(const QTextCursor& selection, const TXTextControl::FieldColours& colours)
{
    QTextDocumentFragment frag(selection);
    const bool joints = frag.toPlainText().contains(QChar(WordJoiner));
    if (!colours && !joints)
        return frag;
    QTextDocument copy;
    QTextCursor(&copy).insertFragment(frag);
    const FormatPieces pieces = colours ? labelsWithoutHighlight(&copy, colours) : FormatPieces();
    if (pieces.isEmpty() && !joints)
        return frag;
    if (!pieces.isEmpty())
        setFormats(copy, pieces);
    const QString joint = QString(QChar(WordJoiner));
    for (QTextCursor j = copy.find(joint); !j.isNull(); j = copy.find(joint, j))
        j.removeSelectedText();
    QTextCursor c(&copy);
    c.select(QTextCursor::Document);
    return QTextDocumentFragment(c);
}

} // namespace

void TXTextControl::Clip(int mode)
{
    QClipboard* cb = QGuiApplication::clipboard();
    const int s = caret().selectionStart(), e = caret().selectionEnd();
    switch (mode) {
    case ClipCut:
    case ClipCopy: {
        if (s == e)
            return;
        if (mode == ClipCut) {
            int notify = 0;
            if (!Impl::allowed(*this, s, e, &notify)) {
                QApplication::beep();
                return;
            }
        }
        const QTextDocumentFragment frag = clipboardFragment(caret(), d->fieldColours);
        auto* mime = new QMimeData;
        mime->setHtml(frag.toHtml());           // field marks do not travel
        QString t = frag.toPlainText();
        t.remove(QChar::ObjectReplacementCharacter);
        mime->setText(t);
        cb->setMimeData(mime);
        if (mode == ClipCut)
            Impl::replace(*this, s, e, QString(), UndoDeletion);
        return;
    }
    case ClipPaste: {
        const QMimeData* mime = cb->mimeData();
        if (!mime)
            return;
        if (mime->hasHtml()) {
            QTextDocumentFragment frag = QTextDocumentFragment::fromHtml(mime->html(), doc());
            // tables nested deeper than a content block may hold are refused
            QTextDocument pasted;
            QTextCursor(&pasted).insertFragment(frag);
            if (txblock::nestingAt(*doc(), s) + txblock::nestingDepth(pasted) > txblock::MaxNesting) {
                QApplication::beep();
                return;
            }
            // indents and list numbers as a content block holds them, so that
            // what is pasted is read back once saved
            if (txblock::bringWithinBounds(pasted))
                frag = QTextDocumentFragment(&pasted);
            Impl::replace(*this, s, e, QString(), UndoTyping, &frag);
        } else if (mime->hasText()) {
            QString t = mime->text();
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            Impl::replace(*this, s, e, t, UndoTyping);
        }
        return;
    }
    case ClipDelete:
        if (s != e)
            Impl::replace(*this, s, e, QString(), UndoDeletion);
        return;
    default:
        raiseError(ErrBadValue, QStringLiteral("Mode de presse-papiers incorrect"));
    }
}

bool TXTextControl::CanPaste() const
{
    if (m_programEditing || m_editMode != 0)
        return false;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && (mime->hasHtml() || (mime->hasText() && !mime->text().isEmpty()));
}

namespace {

// A mark in a user step's edit block, telling where the caret goes when the
// document undoes or redoes it (-1: no word on that).
class CaretMark : public QAbstractUndoItem
{
public:
    using Place = CaretPlace;
    CaretMark(std::shared_ptr<Place> slot, Place onUndo, Place onRedo)
        : m_slot(std::move(slot)), m_onUndo(onUndo), m_onRedo(onRedo)
    {
    }
    void undo() override
    {
        if (m_onUndo.position >= 0)
            *m_slot = m_onUndo;
    }
    void redo() override
    {
        if (m_onRedo.position >= 0)
            *m_slot = m_onRedo;
    }

private:
    std::shared_ptr<Place> m_slot;
    Place m_onUndo, m_onRedo;
};

} // namespace

void TXTextControl::Impl::markCaret(TXTextControl& tx)
{
    QTextDocument* doc = tx.doc();
    // a step that recorded nothing gets no mark: a mark alone would be a
    // step, and would take Répéter away
    if (!doc->isUndoRedoEnabled() || doc->availableUndoSteps() <= tx.d->userStepBefore)
        return;
    const CaretPlace here{tx.caret().anchor(), tx.caret().position()};
    doc->appendUndoItem(new CaretMark(tx.d->replayedCaret, tx.d->userStepCaret, here));
}

void TXTextControl::Impl::replay(TXTextControl& tx, bool undo)
{
    QTextDocument* doc = tx.doc();
    *tx.d->replayedCaret = CaretPlace{};
    if (undo)
        doc->undo(&tx.caret());
    else
        doc->redo(&tx.caret());
    const CaretPlace at = *tx.d->replayedCaret;
    *tx.d->replayedCaret = CaretPlace{};
    if (at.position >= 0) {
        const int last = std::max(0, doc->characterCount() - 1);
        tx.caret().setPosition(std::clamp(at.anchor, 0, last));
        tx.caret().setPosition(std::clamp(at.position, 0, last), QTextCursor::KeepAnchor);
    }
}

void TXTextControl::Undo()
{
    if (m_programEditing || !doc()->isUndoAvailable())
        return;
    Impl::replay(*this, true);
    emit Change(m_index);
    Impl::caretMoved(*this);
}

void TXTextControl::Redo()
{
    if (m_programEditing || !doc()->isRedoAvailable())
        return;
    Impl::replay(*this, false);
    emit Change(m_index);
    Impl::caretMoved(*this);
}

bool TXTextControl::Impl::recording(const TXTextControl& tx)
{
    // a program change outside a user step is not the user's to undo
    return tx.m_doc && tx.m_doc->isUndoRedoEnabled() && (!tx.m_programEditing || tx.d->userStepDepth > 0);
}

bool TXTextControl::Impl::recordChange(TXTextControl& tx, std::function<void()> onUndo, std::function<void()> onRedo)
{
    if (!recording(tx))
        return false;
    QTextDocument* doc = tx.doc();
    const int before = doc->availableUndoSteps();
    doc->appendUndoItem(new ChangeMark(std::move(onUndo), std::move(onRedo)));
    if (tx.d->userStepDepth == 0)
        noteUndo(tx, before, UndoTyping);
    return true;
}

void TXTextControl::recordUserStepChange(std::function<void()> onUndo, std::function<void()> onRedo)
{
    if (d->userStepDepth <= 0 || !m_doc || !m_doc->isUndoRedoEnabled())
        return;
    if (Impl::recordChange(*this, std::move(onUndo), std::move(onRedo)))
        d->userStepOwnChange = true;
}

void TXTextControl::endTypingRun()
{
    d->runEnd = -1;
}

int TXTextControl::CanUndo() const
{
    const int s = doc()->availableUndoSteps();
    if (m_programEditing || s == 0 || !doc()->isUndoAvailable())
        return UndoNone;
    return s - 1 < d->undoKinds.size() ? d->undoKinds[s - 1] : int(UndoTyping);
}

int TXTextControl::CanRedo() const
{
    if (m_programEditing || !doc()->isRedoAvailable())
        return UndoNone;
    const int s = doc()->availableUndoSteps();
    return (s < d->undoKinds.size() ? d->undoKinds[s] : int(UndoTyping)) + 9;
}

int TXTextControl::Find(const QString& text, int from, bool matchCase, bool wholeWord)
{
    if (text.isEmpty())
        return -1;
    QTextDocument::FindFlags fl;
    if (matchCase)
        fl |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        fl |= QTextDocument::FindWholeWords;
    const int start = from < 0 ? caret().selectionEnd() : Impl::docPos(*this, from);
    const QTextCursor found = Impl::findText(*this, text, start, fl);
    if (found.isNull())
        return -1;
    caret() = found;
    Impl::caretMoved(*this);
    return Impl::readPos(*this, found.selectionStart());
}

QTextCursor TXTextControl::Impl::findText(const TXTextControl& tx, const QString& text, int from,
                                          QTextDocument::FindFlags flags)
{
    QTextDocument* doc = tx.doc();
    if (joinerPositions(tx).isEmpty() || text.contains(QChar(WordJoiner)))
        return doc->find(text, from, flags);
    // The text as it is read, each character with its document position:
    // a field kept whole is found by its text.
    const QString raw = doc->toRawText();
    QString read;
    QList<int> at;
    read.reserve(raw.size());
    at.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i)
        if (raw.at(i) != QChar(WordJoiner)) {
            read += raw.at(i);
            at.append(i);
        }
    const Qt::CaseSensitivity cs = flags & QTextDocument::FindCaseSensitively ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const bool whole = flags & QTextDocument::FindWholeWords;
    const int n = int(text.size());
    for (int i = int(read.indexOf(text, readPos(tx, std::max(0, from)), cs)); i >= 0;
         i = int(read.indexOf(text, i + 1, cs))) {
        const int s = at[i], e = at[i + n - 1] + 1;
        // within one paragraph, as the document finds text
        if (doc->findBlock(s) != doc->findBlock(e - 1))
            continue;
        if (whole && ((i > 0 && read.at(i - 1).isLetterOrNumber())
                      || (i + n < read.size() && read.at(i + n).isLetterOrNumber())))
            continue;
        QTextCursor c(doc);
        c.setPosition(s);
        c.setPosition(e, QTextCursor::KeepAnchor);
        return c;
    }
    return QTextCursor();
}

int TXTextControl::ReplaceAll(const QString& find, const QString& with, bool matchCase)
{
    if (find.isEmpty())
        return 0;
    QTextDocument::FindFlags fl;
    if (matchCase)
        fl |= QTextDocument::FindCaseSensitively;
    int count = 0, pos = 0;
    for (;;) {
        const QTextCursor found = Impl::findText(*this, find, pos, fl);
        if (found.isNull())
            break;
        const int s = found.selectionStart(), e = found.selectionEnd();
        caret() = found;
        if (Impl::replace(*this, s, e, with, UndoTyping)) {
            ++count;
            pos = s + with.size();
        } else {
            pos = e;                       // a protected field keeps its text
        }
    }
    return count;
}
