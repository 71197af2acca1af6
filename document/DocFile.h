#pragma once
// Saving and loading a whole model or edition file without a window: the
// text part through ClaDoc::Save / ClaDoc::Load, and one rich-text block per
// active frame, read and written through a content store per frame (the
// frame's rich-text control in a document window, or any other object that
// saves its content into a file at a byte offset and loads it back).
//
// The document window's save (fm_Ecrire_document) calls saveDocument once it
// has zoomed to 100 and set the field colouring; its block loader
// (fm_Charger_Cadres) is loadFrameBlocks.

#include <QString>
#include <cstdint>
#include <functional>

class ClaDoc;
class TXTextControl;

namespace docfile {

// The frame blocks' section name and its marker line.
inline const QString kSectionCadre = QStringLiteral("TX Cadre");

// What the file needs of one frame's content.
class ContentStore
{
public:
    virtual ~ContentStore() = default;
    // Writes the whole content into the file at the offset; returns the
    // offset after the block. Raises AppError on failure.
    virtual qint64 saveContent(const QString& path, qint64 offset) = 0;
    // Replaces the content by the block stored at the offset; returns the
    // offset after the block. Raises AppError and keeps the content on failure.
    virtual qint64 loadContent(const QString& path, qint64 offset) = 0;
    // Second-attempt switch of the loader.
    virtual void setRetry(bool on) = 0;
    // True when the last load (a second attempt) kept a block whose check sum
    // did not match.
    virtual bool keptDespiteChecksum() const { return false; }
    // True when the content holds nothing (no text, table or picture).
    virtual bool isEmpty() const { return false; }
};

// A frame's rich-text control as its content store.
class TXStore final : public ContentStore
{
public:
    explicit TXStore(TXTextControl* tx) : m_tx(tx) {}
    qint64 saveContent(const QString& path, qint64 offset) override;
    qint64 loadContent(const QString& path, qint64 offset) override;
    void setRetry(bool on) override;
    bool keptDespiteChecksum() const override;
    bool isEmpty() const override;

private:
    TXTextControl* m_tx;
};

// The store of the frame at a collection index (from 1); null when none.
using StoreOf = std::function<ContentStore*(int frameIndex)>;

// Saves the document into its FilePath: text part and every active frame's
// block are written into the temporary file, which then replaces the file
// (the old one kept as its backup). Locked is true meanwhile; an on-screen
// edition (Edition 1) becomes a saved edition (4). Every failure is shown once
// in a message box; the file and its backup are then as they were. True on
// success. A frame whose block could not be read when the file was opened
// (ClaCadre::UnreadBlock) gets that block back unchanged as long as its
// content is empty; once something was put into it, the save is refused
// rather than lose the block.
bool saveDocument(ClaDoc& doc, const StoreOf& storeOf);

// Loads the frame blocks of the file at path into the stores of frames 1 to
// the frame count, starting at the offset ClaDoc::Load returned; leaves the
// offset after the last block read. A block that cannot be read (twice) is
// shown once; its frame keeps its fields and the block's bytes (for the
// save to write back), and the next block is still found where it is. A block kept on the second attempt although its check sum
// does not match is shown too, as its content may be altered. A file with
// several such blocks gives one message listing them. Returns the number of
// blocks that could not be read.
int loadFrameBlocks(ClaDoc& doc, const QString& path, qint64& offset, const StoreOf& storeOf);

// Backup names beside a file. A model keeps "Facture.bak"; an edition file
// (".ebn") keeps "Facture.ebn.bak", so that a model and an edition of the
// same name do not overwrite each other's backup; a path whose backup would
// be itself (a ".bak" opened and saved again) gets ".bak" appended.
QString backupPath(const QString& path);
// The copy made before a file of an older format is first saved again:
// "Facture avant maj v1.8.bak" ("Facture.ebn avant maj v1.8.bak" for an edition).
QString versionBackupPath(const QString& path);

} // namespace docfile
