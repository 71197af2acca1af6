#pragma once
// Private to the TXTextControl_*.cpp files: the control's hidden state (Impl), the numbers
// of its format properties, and the document helpers that more than one file needs.

#include "platform/richtext/TXContentBlock.h"
#include "platform/richtext/TXTextControl.h"

#include <QAbstractUndoItem>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QVariant>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <tuple>

class QAbstractTextDocumentLayout;
class QPaintDevice;
class QPainter;
class QTextDocumentFragment;
class QTextFrame;
class QTextTable;
class QUrl;

namespace txctl {

enum Prop {
    PropField = QTextFormat::UserProperty + 1,     // char: field number
    PropObject = QTextFormat::UserProperty + 2,    // image char: object id
    PropScaleX = QTextFormat::UserProperty + 3,    // image char: scale in percent
    PropScaleY = QTextFormat::UserProperty + 4,
    PropTableId = QTextFormat::UserProperty + 5,   // table: table number
    PropFrameStyle = QTextFormat::UserProperty + 6, // block: border bits
    PropFrameWidth = QTextFormat::UserProperty + 7, // block: line width (twips)
    PropFrameDist = QTextFormat::UserProperty + 8,  // block: distance (twips)
    PropPadLeft = QTextFormat::UserProperty + 9,    // block: room made for the frame lines (units)
    PropPadTop = QTextFormat::UserProperty + 10,
    PropPadRight = QTextFormat::UserProperty + 11,
    PropPadBottom = QTextFormat::UserProperty + 12,
    // char: the background of a field whose lines stand under its first
    // character, painted by the control under the whole text at its exact
    // place (the layout rounds a background out to whole units, which would
    // cover the bottom of the line above)
    PropFieldBack = QTextFormat::UserProperty + 13,
};

constexpr double Unit = TXTextControl::TwipsPerUnit;
// The word joiner that stands between each two characters of a field kept
// whole on its line (FieldKeptWhole): the layout's, drawn as nothing by the
// barcode font that shapes such a field, never part of the text read.
constexpr char16_t WordJoiner = 0x2060;
// The text as it is read: without word joiners.
inline QString withoutJoiners(QString text)
{
    text.remove(QChar(WordJoiner));
    return text;
}
constexpr int DefaultFrameWidth = 20;
constexpr int DefaultFrameDist = 0;
constexpr double DocMargin = 2;   // layout units between the frame's edge and the text
constexpr double Grip = 4;        // layout units of the move/resize border

struct FieldRange { int number = 0; int start = -1; int end = -1; };  // [start, end) positions
// A selection: anchor and caret positions (-1: none).
struct CaretPlace { int anchor = -1; int position = -1; };

// The control's document: pictures are read from their files, and only
// from regular files (a name may point at a FIFO or a device).
class TXDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;
protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Every fragment piece of [s, e) with its document position.
template <class F>
void forEachFragment(QTextDocument* doc, int s, int e, F&& fn)
{
    for (QTextBlock b = doc->findBlock(s); b.isValid() && b.position() < std::max(e, s + 1); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const int fs = fr.position(), fe = fr.position() + fr.length();
            const int a = std::max(fs, s), z = std::min(fe, e);
            if (a < z)
                fn(fr, a, z);
        }
    }
}

// the text and its fields
QList<FieldRange> scanFields(QTextDocument* doc);
int fieldAtCaret(QTextDocument* doc, int pos);
void leaveField(QTextDocument* doc, QTextCursor& cur);
void clearPropInRange(QTextDocument* doc, int s, int e, int prop);
QTextCharFormat plainFormat(QTextCharFormat f);
// The format of text written at the caret: its own without field or picture
// marks, and, next to a field label, with the colours of the text around it.
QTextCharFormat typingFormat(QTextDocument* doc, const QTextCursor& cur);
void allTables(QTextFrame* frame, QList<QTextTable*>& out);
void forgetUndo(QTextDocument* doc);
// Pieces of the text, each with its format.
using FormatPieces = QList<std::tuple<int, int, QTextCharFormat>>;
// The pieces of the field labels shown in the editor's highlight, each with
// the format it has without it (its own colours); none when no label shows
// it. The document is left as it is.
FormatPieces labelsWithoutHighlight(QTextDocument* doc, const TXTextControl::FieldColours& colours);
void setFormats(QTextDocument& doc, const FormatPieces& pieces);

// A change outside the document's text (a picture placed on the frame, the
// entry of a field, the program's own records), undone and redone with the
// step of Annuler it is put into.
class ChangeMark : public QAbstractUndoItem
{
public:
    ChangeMark(std::function<void()> onUndo, std::function<void()> onRedo)
        : m_onUndo(std::move(onUndo)), m_onRedo(std::move(onRedo))
    {
    }
    void undo() override
    {
        if (m_onUndo)
            m_onUndo();
    }
    void redo() override
    {
        if (m_onRedo)
            m_onRedo();
    }

private:
    std::function<void()> m_onUndo, m_onRedo;
};

// tables
// Narrows the fixed columns of every table that passes the right edge of its
// frame (or of its cell), in proportion, so that every column shows; true
// when a table changed. Tables within their room are left as they are. With
// join, the change goes into the last undo step (the edit that made the
// table too wide), else into one of its own.
bool fitTables(QTextDocument* doc, QAbstractTextDocumentLayout* layout, bool join);
// True when a table passes the right edge of its frame (or of its cell):
// what fitTables would narrow. Changes nothing.
bool tablesPastFrame(QTextDocument* doc, QAbstractTextDocumentLayout* layout);

// paragraphs
QList<QTextBlock> selectedBlocks(QTextDocument* doc, const QTextCursor& cur);

template <class F>
void changeBlocks(QTextDocument* doc, const QTextCursor& cur, F&& fn)
{
    QTextCursor c(doc);
    c.beginEditBlock();
    for (const QTextBlock& b : selectedBlocks(doc, cur)) {
        QTextBlockFormat f = b.blockFormat();
        fn(f);
        c.setPosition(b.position());
        c.setBlockFormat(f);
    }
    c.endEditBlock();
}

// Fixed-resolution device on which every document is laid out (96 dpi: 1 unit = 15 twips).
QPaintDevice* layoutDevice();

// pictures
QSizeF naturalTwips(const QImage& img);
QImage placeholderImage();
QTextImageFormat imageFormatAt(QTextDocument* doc, int pos);
// The highest object number of the pictures in the text and on the frame (0
// when none); used, when given, receives every number in use.
int highestObject(const QTextDocument& doc, const QList<txblock::PlacedImage>& placed, QSet<int>* used = nullptr);
txblock::PlacedImage* placedById(QList<txblock::PlacedImage>& list, int id);

} // namespace txctl

struct TXTextControl::Impl {
    QMap<qint32, txblock::FieldInfo> fields;
    int nextField = 1, nextObject = 1, nextTable = 1;
    QList<txblock::PlacedImage> placed;
    QHash<QString, QImage> imageCache;
    int explicitField = 0;        // made current by the program, or just removed
    bool explicitFieldSet = false;
    FieldColours fieldColours;    // a label's own colours under a highlight
    int lastCaretField = 0;       // for entered/left notifications
    QList<int> undoKinds, redoKinds;
    // The typing run under way: where it ends and the undo steps then; a
    // caret move or any other change ends it.
    int runEnd = -1;
    int runSteps = -1;
    // A program change under way while the user had something to undo: the
    // mark left in the undo stack (false once the stack let it go), the
    // steps, their kinds and the text before it.
    struct History {
        std::shared_ptr<bool> mark;
        int steps = 0;
        QList<int> kinds;
        QString text;
        int blocks = 0;
    };
    std::unique_ptr<History> history;
    // At the end of that change: true when the history could be kept.
    static bool keepHistory(TXTextControl& tx, const History& h);
    int batchDepth = 0;          // open groups of program changes
    // A program change the user undoes as one step: open steps, the undo
    // steps before it, and the cursor holding its edit block.
    int userStepDepth = 0;
    int userStepBefore = 0;
    QByteArray userStepContent;   // the content when the step began
    QTextCursor userStepCursor;
    // Where the caret goes once a user step is undone (its selection when
    // the step began) or redone (where the step left it): marks at the two
    // ends of the step's edit block write it here as the document replays
    // them, the last one replayed having the last word.
    using CaretPlace = txctl::CaretPlace;
    std::shared_ptr<CaretPlace> replayedCaret = std::make_shared<CaretPlace>();
    // The step under way holds a change of the program's own, outside the
    // text (recordUserStepChange): it counts as a change.
    bool userStepOwnChange = false;
    // Whether a change made now is recorded for Annuler (the user's own, or
    // one of a user step), and puts a change outside the text into the
    // record when it is (true then).
    static bool recording(const TXTextControl& tx);
    static bool recordChange(TXTextControl& tx, std::function<void()> onUndo, std::function<void()> onRedo);
    // The entry of a field in the control's tables (its flags, its lines
    // aligned or kept whole): taken out, and put back.
    struct FieldEntry {
        bool present = false;
        txblock::FieldInfo info;
        bool aligned = false;
        bool whole = false;
    };
    static FieldEntry takeFieldEntry(TXTextControl& tx, int n);
    static void putFieldEntry(TXTextControl& tx, int n, const FieldEntry& e);
    // Records a field's entry made (inserted) or taken out (removed, e being
    // what it held), so that Annuler takes it out or puts it back with the
    // field's text; true when recorded.
    static bool recordFieldEntry(TXTextControl& tx, int n, bool made, const FieldEntry& e);
    // The caret when the step under way began.
    CaretPlace userStepCaret;
    // Puts a mark at the end of the step under way when it recorded
    // something: the caret for an undo (where the step began) and for a
    // redo (where it is now).
    static void markCaret(TXTextControl& tx);
    // Undoes or redoes one step, the caret then where the step's marks say,
    // else where the document puts it.
    static void replay(TXTextControl& tx, bool undo);
    QTextCursor batchCursor;     // holds the edit block of the outermost group
    // mouse
    enum Drag { None, Select, Move, Resize } drag = None;
    int resizeEdges = 0;          // 1 left, 2 top, 4 right, 8 bottom
    QPointF dragStart;            // in parent coordinates
    double startL = 0, startT = 0, startW = 0, startH = 0;
    bool geometryChanged = false;
    // content blocks: second-attempt switch, and a block kept despite its check sum
    bool loadRetry = false;
    bool loadedDespiteSum = false;
    // tab stop the Tab* members read and write (1 to 14)
    int tabCurrent = 1;
    // PrintPage's device (coordinates in twips) and position on it
    QPainter* printDevice = nullptr;
    double printX = 0, printY = 0;
    // What the control keeps until it makes its document: a content block
    // (checked when loaded) or a plain text.
    enum class Kept { Nothing, Block, Text } kept = Kept::Nothing;
    QByteArray keptBlock;
    QString keptText;
    bool keptImages = false;      // the kept block's text holds pictures
    bool keptTables = false;      // the kept block's text holds tables
    // A frame made narrower while a group of program changes or a user
    // step held the layout back: its tables are fitted when that ends.
    bool fitPending = false;
    // Fits the tables to the frame as an edit of its own (a formatting
    // undo step and a Change), or with join into the last step, the edit
    // that made a table too wide (whose caller tells the change); true when
    // a table changed. Put off while the layout is held back (a group of
    // program changes, a user step), until it ends.
    static bool fitToFrame(TXTextControl& tx, bool join);

    // user edits: checked against the fields, undoable with their kind
    static bool allowed(TXTextControl& tx, int s, int e, int* notify);
    // typed: a key the user typed, which joins the typing run that ended
    // where it starts (one undo step for the run).
    static bool replace(TXTextControl& tx, int s, int e, const QString& text, int kind,
                        const QTextDocumentFragment* frag = nullptr, bool typed = false);
    static void noteUndo(TXTextControl& tx, int stepsBefore, int kind);
    static void caretMoved(TXTextControl& tx);
    // Fields whose lines start under their first character (a barcode
    // symbol drawn as several lines of a font), and the routine that moves
    // their later lines there; true when it changed a paragraph.
    QSet<int> alignedFields;
    static bool alignFieldLines(TXTextControl& tx);
    // The same for the given fields of any document (a copy made for paper).
    static bool alignFieldLines(QTextDocument* doc, QAbstractTextDocumentLayout* layout, const QSet<int>& fields);
    // Fields whose text is kept whole on one line (word joiners between its
    // characters).
    QSet<int> wholeFields;
    // Positions as the members count them (SelStart, FieldStart, TextLength,
    // CaretColumn, Find...): in the text as it is read, without the word
    // joiners of such fields, what the user sees; and as the document holds
    // them. A read position between two characters of such a field stands
    // after the joiner between them, where the caret stops.
    // The document positions of the joiners, in order: read from the text
    // at each call (the document tells its changes late, or not at all
    // before it is laid out).
    static QList<int> joinerPositions(const TXTextControl& tx);
    static int readPos(const TXTextControl& tx, int docPos);
    static int docPos(const TXTextControl& tx, int readPos);
    // The caret, put down before a joiner, goes past it (and past those
    // that follow) in the way it went: forward (+1) or back (-1); the
    // anchor stays where it is with KeepAnchor.
    static void passJoiners(TXTextControl& tx, int way, QTextCursor::MoveMode mode);
    // Finds text in the text as it is read from a document position; a null
    // cursor when it is not there.
    static QTextCursor findText(const TXTextControl& tx, const QString& text, int from,
                                QTextDocument::FindFlags flags);
    // Draws the control's content from doc: its own document, or the one
    // printedDocument made.
    static void drawContent(const TXTextControl& tx, QTextDocument* doc, QPainter* p, bool screen);
    // The document as paper shows it: a copy, laid out as the control's own,
    // whose field labels have their own colours instead of the editor's
    // highlight, whose tables are fitted to the frame and whose aligned
    // fields stand under their first character; null when the control's
    // own document already is all that. The control is left as it is.
    static std::unique_ptr<QTextDocument> printedDocument(const TXTextControl& tx);
    static bool runDialog(TXTextControl& tx, const QString& kind);
    // The scale in percent of the current object along X (x) or Y; setting it
    // checks the value and raises as the public accessors do.
    static double objectScale(const TXTextControl& tx, bool x);
    static void setObjectScale(TXTextControl& tx, bool x, double percent);
    // An error met while serving the user: the Error event, then a box unless cancelled.
    static void userError(TXTextControl& tx, const std::exception& e);
    // The layout is made on first need, at the fixed resolution.
    static QAbstractTextDocumentLayout* layout(const TXTextControl& tx);
    bool layoutReady = false;

    QImage picture(const QString& file);
    // The number of a new picture: one above the highest in use, or the
    // lowest free one when that would pass MaxObject.
    static int newObject(TXTextControl& tx);
};
