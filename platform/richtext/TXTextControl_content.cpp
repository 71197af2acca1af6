// TXTextControl, content: saving the whole content as a block (into a file at an offset or
// to memory), loading it back, emptying it, and the text as plain text.

#include "platform/richtext/TXTextControl_p.h"

#include "platform/DataFile.h"
#include "platform/RegularFile.h"
#include "platform/SafeSave.h"
#include "platform/richtext/TXContentBlock.h"

#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <functional>
#include <memory>

using namespace txctl;

// ---------------------------------------------------------------------------
// content blocks

bool TXTextControl::LoadRetry() const { return d->loadRetry; }
void TXTextControl::setLoadRetry(bool on) { d->loadRetry = on; }
bool TXTextControl::LoadedDespiteChecksum() const { return d->loadedDespiteSum; }

QByteArray TXTextControl::SaveToMemory() const
{
    if (m_doc)
        return blockOf(*m_doc);
    // the kept content, as the document would hold it, without keeping one
    TXDocument kept;
    readKept(kept);
    return blockOf(kept);
}

QByteArray TXTextControl::blockOf(const QTextDocument& doc) const
{
    txblock::Properties p;
    p.backColor = m_backColor;
    p.verticalOffset = m_verticalOffset;
    p.nextField = d->nextField;
    // the number the next picture takes: how many pictures came and went
    // before is not kept, so printing and previewing never change it
    p.nextObject = highestObject(doc, d->placed) + 1;
    p.nextTable = d->nextTable;
    p.fields = d->fields;
    p.placed = d->placed;
    return txblock::encode(doc, p);
}

void TXTextControl::readKept(QTextDocument& doc) const
{
    settle(doc);
    if (d->kept == Impl::Kept::Block) {
        txblock::Properties p;
        txblock::decode(d->keptBlock, doc, p, true);   // it was read when loaded
    } else if (d->kept == Impl::Kept::Text) {
        const bool undo = doc.isUndoRedoEnabled();
        doc.setUndoRedoEnabled(false);
        doc.setPlainText(d->keptText);
        doc.setUndoRedoEnabled(undo);
    }
    settle(doc);
}

bool TXTextControl::LoadFromMemory(const QByteArray& bytes)
{
    return loadBlock(bytes).isEmpty();
}

QString TXTextControl::loadBlock(const QByteArray& bytes)
{
    txblock::Properties p;
    d->loadedDespiteSum = false;
    bool mismatch = false;
    // A control that has not made its document reads the block to check it
    // and keeps its bytes; the document is made from them on first need.
    std::unique_ptr<TXDocument> checked;
    if (!m_doc) {
        checked = std::make_unique<TXDocument>();
        const txblock::Status st = txblock::decode(bytes, *checked, p, d->loadRetry, &mismatch);
        if (st != txblock::Status::Ok)
            return txblock::describe(st);
    }
    // a control that holds nothing yet reads straight into its document
    const bool empty = !checked && m_doc->isEmpty() && d->placed.isEmpty()
                       && m_doc->rootFrame()->childFrames().isEmpty() && !m_doc->isUndoAvailable()
                       && !m_doc->isRedoAvailable();
    if (checked) {
        d->kept = Impl::Kept::Block;
        d->keptBlock = bytes;
        d->keptText = QString();
    } else if (empty) {
        const bool undo = m_doc->isUndoRedoEnabled();
        const QTextFrameFormat rootFormat = m_doc->rootFrame()->frameFormat();
        const QTextBlockFormat blockFormat = m_doc->begin().blockFormat();
        const QTextCharFormat charFormat = m_doc->begin().charFormat();
        const txblock::Status st = txblock::decode(bytes, *m_doc, p, d->loadRetry, &mismatch);
        m_doc->setUndoRedoEnabled(false);
        if (st != txblock::Status::Ok) {
            // back to the empty content it had, formats included
            m_doc->clear();
            m_doc->rootFrame()->setFrameFormat(rootFormat);
            QTextCursor c(m_doc);
            c.setBlockFormat(blockFormat);
            c.setBlockCharFormat(charFormat);
        }
        m_doc->setUndoRedoEnabled(undo);
        if (st != txblock::Status::Ok) {
            relayout();
            return txblock::describe(st);
        }
    } else {
        auto* doc = new TXDocument(this);
        doc->setUndoRedoEnabled(false);
        const txblock::Status st = txblock::decode(bytes, *doc, p, d->loadRetry, &mismatch);
        if (st != txblock::Status::Ok) {
            delete doc;
            return txblock::describe(st);
        }
        settle(*doc);   // before undo is on: nothing of the load is undone
        QTextDocument* old = m_doc;
        m_doc = doc;
        d->layoutReady = false;
        delete old;
        connect(m_doc, &QTextDocument::contentsChanged, this, [this] { update(); });
        m_doc->setUndoRedoEnabled(!m_programEditing);
    }
    relayout();
    d->loadedDespiteSum = mismatch;
    if (m_doc)
        m_cursor = QTextCursor(m_doc);
    const QTextDocument* content = m_doc ? m_doc : checked.get();
    m_backColor = p.backColor;
    m_verticalOffset = p.verticalOffset;
    d->fields = p.fields;
    d->placed = p.placed;
    // Numbers are never given twice, whatever the stored counters say. A
    // picture takes its number from those in use (Impl::newObject): an
    // object counter stored by an older save, however high, is not kept.
    int maxField = 0, maxObject = 0, maxTable = 0;
    bool images = false;
    for (QTextBlock b = content->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            maxField = std::max(maxField, f.intProperty(PropField));
            maxObject = std::max(maxObject, f.intProperty(PropObject));
            images = images || (f.isImageFormat() && f.intProperty(PropObject) > 0);
        }
    for (const auto& pi : d->placed)
        maxObject = std::max(maxObject, int(pi.id));
    std::function<void(QTextFrame*)> walk = [&](QTextFrame* frame) {
        for (QTextFrame* f : frame->childFrames()) {
            maxTable = std::max(maxTable, f->frameFormat().intProperty(PropTableId));
            walk(f);
        }
    };
    walk(content->rootFrame());
    d->keptImages = checked && images;
    d->keptTables = checked && !content->rootFrame()->childFrames().isEmpty();
    d->nextField = std::max({int(p.nextField), maxField + 1, 1});
    d->nextObject = maxObject + 1;
    d->nextTable = std::max({int(p.nextTable), maxTable + 1, 1});
    d->explicitField = 0;
    d->explicitFieldSet = false;
    d->lastCaretField = 0;
    d->undoKinds.clear();
    d->redoKinds.clear();
    m_objectCurrent = 0;
    update();
    return QString();
}

qint64 TXTextControl::Save(const QString& path, qint64 offset) const
{
    if (offset < 0)
        raiseError(ErrFileIO, QStringLiteral("Position incorrecte dans le fichier ") + path);
    // the kept content, as the document would hold it, without keeping one
    std::unique_ptr<TXDocument> kept;
    if (!m_doc) {
        kept = std::make_unique<TXDocument>();
        readKept(*kept);
    }
    const QTextDocument& content = m_doc ? *m_doc : *kept;
    // A text that could not be read back is not written: the save fails.
    const QString beyond = txblock::exceedsBounds(content);
    if (!beyond.isEmpty())
        raiseError(ErrFileIO, QStringLiteral("Texte trop volumineux pour être enregistré : ") + beyond);
    const QByteArray block = blockOf(content);
    QFile f(path);
    if (!safesave::openForWriting(f, QIODevice::ReadWrite))
        raiseError(ErrFileIO, QStringLiteral("Impossible d'ouvrir le fichier ") + path);
    if (f.size() < offset && !f.resize(offset))
        raiseError(ErrFileIO, QStringLiteral("Impossible d'écrire dans le fichier ") + path);
    if (!f.seek(offset))
        raiseError(ErrFileIO, QStringLiteral("Impossible d'écrire dans le fichier ") + path);
    if (!datafile::writeBlockAt(f, path, offset, block))
        raiseError(ErrFileIO, QStringLiteral("Impossible d'écrire dans le fichier ") + path);
    f.close();
    return offset + block.size();
}

qint64 TXTextControl::Load(const QString& path, qint64 offset)
{
    const std::unique_ptr<QFile> opened = regularfile::open(path);
    if (!opened)
        raiseError(ErrFileIO, QStringLiteral("Impossible d'ouvrir le fichier ") + path);
    QFile& f = *opened;
    if (offset < 0 || offset > f.size() || !f.seek(offset))
        raiseError(ErrBadBlock, txblock::describe(txblock::Status::Truncated));
    const QByteArray header = f.read(txblock::HeaderSize);
    quint32 len = 0;
    const txblock::Status st = txblock::readHeader(header, &len, nullptr, nullptr);
    if (st != txblock::Status::Ok)
        raiseError(ErrBadBlock, txblock::describe(st));
    if (quint64(f.size() - offset) < quint64(txblock::HeaderSize) + len)
        raiseError(ErrBadBlock, txblock::describe(txblock::Status::Truncated));
    const QByteArray block = header + f.read(len);
    f.close();
    const QString refused = loadBlock(block);
    if (!refused.isEmpty())
        raiseError(ErrBadBlock, refused);
    return offset + block.size();
}

void TXTextControl::ResetContents()
{
    doc()->clear();
    m_doc->setUndoRedoEnabled(false);
    m_doc->setUndoRedoEnabled(true);
    relayout();
    m_cursor = QTextCursor(m_doc);
    d->fields.clear();
    d->placed.clear();
    d->explicitField = 0;
    d->explicitFieldSet = false;
    d->undoKinds.clear();
    d->redoKinds.clear();
    m_objectCurrent = 0;
    update();
}

// ---------------------------------------------------------------------------
// plain text

QString TXTextControl::Text() const
{
    QString t = doc()->toPlainText();
    t.replace(QChar::ObjectReplacementCharacter, QString());
    return withoutJoiners(t);
}

void TXTextControl::setText(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!m_doc && d->kept != Impl::Kept::Block) {
        // kept until the document is made (a name tag is seldom shown)
        d->kept = Impl::Kept::Text;
        d->keptText = t;
    } else {
        const bool undo = doc()->isUndoRedoEnabled();
        m_doc->setUndoRedoEnabled(false);
        m_doc->setPlainText(t);
        m_doc->setUndoRedoEnabled(undo);
        relayout();
        m_cursor = QTextCursor(m_doc);
    }
    d->fields.clear();
    d->placed.clear();
    m_objectCurrent = 0;
    d->undoKinds.clear();
    d->redoKinds.clear();
    d->explicitFieldSet = false;
    emit Change(m_index);
}

int TXTextControl::TextLength() const
{
    // the text as it is read, without the joiners of fields kept whole
    return doc()->characterCount() - 1 - int(Impl::joinerPositions(*this).size());
}
