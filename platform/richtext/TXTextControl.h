#pragma once
// TXTextControl: the rich-text control of one frame.
//
// A light graphics item (not a widget) placed on its sheet item inside a
// QGraphicsScene and edited in place. Its text lives in a QTextDocument laid
// out once at a fixed resolution (1 layout unit = 15 twips, design metrics),
// so line breaks are the same at every zoom and on paper; the view's transform
// does the zooming. The document is made on first need (a paint, an edit, a
// query, a print): until then the control keeps only the content block it
// was given, checked when loaded, or its plain text, so that the many frames
// of a model that are never shown cost little.
//
// Units
//  - Scene / parent-item coordinates: layout units, i.e. twips / 15 (pixels of
//    the sheet at zoom 100). The document window zooms with its view transform.
//  - Left, Top, Width, Height: display units of the sheet picture, that is
//    twips x ZoomFactor / 100 rounded up. The control keeps its geometry in
//    twips: writing back the value read at the current zoom changes nothing,
//    so zooming in and out never drifts a frame or changes its line breaks.
//  - Positions in the text (SelStart, field start/end...): characters of the
//    plain text (paragraph ends and table cell ends count one each).
//    SelStart counts from 0; field and table-cell starts count from 1.
//  - Colours: integers 0x00BBGGRR (red in the low byte). Reading a colour over
//    a selection that holds several answers -1 (no single colour).
//  - Tab positions, paragraph border width/distance, image distances: twips.
//
// Fields are numbered ranges of text marked by a character-format property.
// While ProgramEditing is off the user cannot type into a protected field,
// split one apart, paste field marks or undo across a program change.
//
// Errors are raised as AppError (platform/AppError.h).

#include <QByteArray>
#include <QColor>
#include <QGraphicsObject>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <functional>
#include <memory>

class QGraphicsView;
class QImage;
class QTextDocument;
class QTextTable;
class QPainter;

class TXTextControl : public QGraphicsObject
{
    Q_OBJECT
public:
    // Length of one layout unit in twips (1 pixel of the sheet at zoom 100).
    static constexpr int TwipsPerUnit = 15;
    // Errors raised by the control (AppError numbers).
    static constexpr int ErrBadBlock = 31001;     // content block not ours / damaged
    static constexpr int ErrFileIO = 31002;       // file cannot be opened, read or written
    static constexpr int ErrNoField = 31003;      // no current field
    static constexpr int ErrNoObject = 31004;     // no current image
    static constexpr int ErrBadValue = 31005;     // value out of range
    static constexpr int ErrImage = 31006;        // image file cannot be read
    static constexpr int ErrNoTable = 31007;      // caret not in a table / cell out of range
    static constexpr int ErrTooLarge = 31008;     // an import the content block could not hold
    // Picture (object) numbers stay within what a caller's 16-bit Integer
    // holds: a new picture takes one above the highest in use, or the lowest
    // number free once that would pass this bound.
    static constexpr int MaxObject = 32767;

    // Table cell attributes (TableCellAttribute).
    enum CellAttr { CellWidth = 1, CellLeftDistance = 2, CellTopDistance = 3,
                    CellRightDistance = 4, CellBottomDistance = 5 };
    // Tab kinds (TabType).
    enum TabKind { TabLeft = 1, TabRight = 2, TabCenter = 3, TabDecimal = 4 };
    // Paragraph frame style bits (FrameStyle).
    enum FrameBits { FrameLeft = 0x01, FrameRight = 0x02, FrameTop = 0x04, FrameBottom = 0x08,
                     FrameTabLines = 0x10, FrameSingle = 0x20, FrameDouble = 0x40 };
    // Clip modes.
    enum ClipMode { ClipCut = 1, ClipCopy = 2, ClipPaste = 3, ClipDelete = 4 };
    // Undo kinds (CanUndo) and redo kinds (CanRedo).
    enum UndoKind { UndoNone = 0, UndoTyping = 1, UndoDeletion = 2, UndoFormat = 3,
                    RedoTyping = 10, RedoDeletion = 11, RedoFormat = 12 };

    explicit TXTextControl(int index = 0, QGraphicsItem* sheet = nullptr);
    ~TXTextControl() override;

    // ---- identity and container -------------------------------------------
    int Index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    // The sheet item that holds the control (same as setParentItem).
    void setContainer(QGraphicsItem* sheet);
    // The document, laid out at the control's fixed resolution.
    QTextDocument* document() const;
    // True once the control has made its document, on its first paint,
    // edit, query or print. Until then it keeps the content it was given:
    // a content block (checked when it was loaded) or a plain text.
    bool hasDocument() const { return m_doc != nullptr; }

    // ---- display-unit helpers ------------------------------------------------
    // Smallest whole number not below twips x zoom / 100.
    static int toDisplay(double twips, int zoom);
    static double toTwips(int display, int zoom) { return double(display) * 100.0 / zoom; }
    static QColor toQColor(int bgr);
    static int fromQColor(const QColor& c);

    // ---- geometry (display units) -----------------------------------------------
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void setLeft(int v);
    void setTop(int v);
    void setWidth(int v);
    void setHeight(int v);
    void Move(int left, int top, int width, int height);
    // Geometry in twips (what the display units stand for).
    double leftTwips() const { return m_leftTw; }
    double topTwips() const { return m_topTw; }
    double widthTwips() const { return m_widthTw; }
    double heightTwips() const { return m_heightTw; }
    void setGeometryTwips(double left, double top, double width, double height);
    // Zoom percentage (16-bit, at least 1; 100 = actual size).
    int ZoomFactor() const { return m_zoom; }
    void setZoomFactor(int zoom);
    // Move and resize by the user: 3 both, 1 move only, 2 resize only, 0 none.
    int SizeMode() const { return m_sizeMode; }
    void setSizeMode(int mode) { m_sizeMode = mode; }
    // 0 edit, 1 read and select, 2 read-only (no caret, no selection by the user).
    int EditMode() const { return m_editMode; }
    void setEditMode(int mode);
    // Border drawn around the control (0 none, 1 thin line).
    int BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style) { m_borderStyle = style; update(); }
    // Show paragraph marks and tabs.
    bool ControlChars() const { return m_controlChars; }
    void setControlChars(bool on) { m_controlChars = on; update(); }
    // Show the grid of tables without borders.
    bool TableGridLines() const { return m_tableGrid; }
    void setTableGridLines(bool on) { m_tableGrid = on; update(); }

    // ---- content blocks --------------------------------------------------------
    // Writes the whole content into the file at the byte offset (the file is
    // created when missing, bytes after the block are kept). Returns the
    // offset just after the block. Raises ErrFileIO, or error 61 "Disque
    // plein" when the disk is full.
    qint64 Save(const QString& path, qint64 offset) const;
    // Replaces the content by the block stored at the offset; returns the
    // offset just after the block. Raises ErrFileIO / ErrBadBlock and then
    // keeps the content it had.
    qint64 Load(const QString& path, qint64 offset);
    QByteArray SaveToMemory() const;
    // True on success; on failure the content is unchanged.
    bool LoadFromMemory(const QByteArray& bytes);
    // Second-attempt switch of the loaders: when on, a block whose check sum
    // does not match is still read when its payload can be decoded.
    bool LoadRetry() const;
    void setLoadRetry(bool on);
    // True when the last load kept a block whose check sum did not match
    // (possible on the second attempt only): its content may be altered.
    bool LoadedDespiteChecksum() const;
    // Empties the control.
    void ResetContents();

    // Narrows the columns of every table wider than the frame (content
    // saved so, or a frame made narrower), so that every column shows; true
    // when a table changed. A step the user can undo ("formatting") and a
    // Change, unless the program is editing. A control that keeps its
    // content unmade makes its document for this only when it holds a table.
    // The control does it by itself when its width shrinks.
    bool FitTables();

    // ---- plain text ---------------------------------------------------------------
    QString Text() const;
    void setText(const QString& text);   // replaces everything, fields included
    int TextLength() const;
    // Inserts a file at the caret: RTF when rtf is true, else plain text
    // (Windows-1252 unless the file is valid UTF-8). Raises ErrFileIO when
    // path names no regular file or it cannot be read.
    void InsertFile(const QString& path, bool rtf);
    // Inserts a file's content, read by the caller, the same way. Raises
    // ErrTooLarge, the text unchanged, when the result would exceed what a
    // content block holds (it could not be saved).
    void InsertContent(const QByteArray& bytes, bool rtf);

    // ---- editing switches --------------------------------------------------------------
    // On while the program rewrites the text: protection is lifted and the
    // changes are not undoable (the undo history is cleared).
    bool ProgramEditing() const { return m_programEditing; }
    void setProgramEditing(bool on);
    // Insert (true) or overwrite (false) mode of typing.
    bool InsertionMode() const { return m_insertMode; }
    void setInsertionMode(bool on) { m_insertMode = on; }
    // Format-scope switch: true, formats apply to the selection; false, the
    // character setters apply to the whole text.
    bool FormatSelection() const { return m_formatSelection; }
    void setFormatSelection(bool on) { m_formatSelection = on; }

    // ---- fields ------------------------------------------------------------------------
    // Inserts text as a new field at the caret (replacing the selection);
    // the field becomes current; returns its number (> 0).
    int FieldInsert(const QString& text);
    // Number of the field at the caret, or the one made current; 0 none.
    int FieldCurrent() const;
    void setFieldCurrent(int number);
    // First and last character positions (from 1, inclusive) of the current field.
    int FieldStart() const;
    int FieldEnd() const;
    // Text of the current field; writing it replaces the field's text and
    // keeps its number, flags and the format of its first character.
    QString FieldText() const;
    void setFieldText(const QString& text);
    // Groups the program's changes (field texts, formats, caret moves): the
    // text is laid out once, when the outermost group ends, instead of after
    // every change. Groups nest; each begin needs its end.
    void beginProgramBatch();
    void endProgramBatch();
    // Makes the program's changes between begin and end one step the user
    // can undo, of that kind (UndoTyping...), after the history the user
    // already has: inside, program editing only lifts the protection and a
    // field inserted or its text written keeps the history. A step that
    // leaves the content as it found it adds nothing to the history. Steps
    // nest; each begin needs its end, which tells (for the outermost step)
    // whether the step changed the content.
    void beginUserStep();
    bool endUserStep(int kind);
    // Adds to the user step under way a change the program makes outside
    // the text (its own records of the fields, say): Annuler of the step
    // runs onUndo, Répéter onRedo. Such a change counts as one the step
    // made. Outside a step, or while nothing is recorded, nothing is kept.
    void recordUserStepChange(std::function<void()> onUndo, std::function<void()> onRedo);
    // Whether the user may change the current field's text.
    bool FieldChangeable() const;
    void setFieldChangeable(bool on);
    // Whether the user may delete the current field as a whole.
    bool FieldDeleteable() const;
    void setFieldDeleteable(bool on);
    // Whether the lines of the current field's text start under its first
    // character, wherever the field stands on its line (a symbol a barcode
    // font draws as several lines); off, they start at the paragraph's edge.
    // Kept while the field's text is written again; not stored with the text,
    // which keeps the indents it was given.
    bool FieldLinesAligned() const;
    void setFieldLinesAligned(bool on);
    // Whether the current field's text is kept whole on one line: it goes
    // whole to the next line when the rest of a line is too short, whatever
    // characters it holds (a Code 128 symbol's font text holds '-', '/' or
    // '.', where lines would break). A word joiner (U+2060) stands between
    // each two of its characters in the document, in the control's text font
    // at 1 point, whose blank it is drawn as whatever fonts the system has (in
    // a barcode font it would be drawn as that font's blank, a Code 128
    // symbol's bars, wherever no system font has it); what the text is read
    // through (Text, SelText, FieldText, TableCellText, the clipboard)
    // has none, whether the field is kept whole or its text came so from a
    // file. Kept while the field's text is written again; not stored with the
    // text, which keeps its joiners.
    bool FieldKeptWhole() const;
    void setFieldKeptWhole(bool on);
    // Whether the current field's text stands on one line, within the
    // control's width (a barcode's symbol must, to be read).
    bool FieldOnOneLine() const;
    // Keeps the current field's paragraph from wrapping, so that the field's
    // text stays on one line even when wider than the control.
    void keepFieldLineWhole();
    // Free per-field attribute of the current field (the program stores 17).
    int FieldType() const;
    void setFieldType(int v);
    // Keeps the field from growing or shrinking when its text is written
    // (off) or lets it follow (on); kept for callers, text always follows.
    bool AutoExpand() const { return m_autoExpand; }
    void setAutoExpand(bool on) { m_autoExpand = on; }
    // Next field after the given number in text order (0: the first); 0 at the end.
    int FieldNext(int after) const;
    // Removes the current field's mark (text kept when keepText, else the
    // text goes too). FieldCurrent keeps answering the removed number until
    // the caret moves or another field is made current.
    void FieldDelete(bool keepText = true);
    int FieldCount() const;
    QList<int> fieldNumbers() const;   // in text order

    // ---- selection and character formats -------------------------------------------------
    int SelStart() const;
    void setSelStart(int pos);
    int SelLength() const;
    void setSelLength(int len);         // -1: to the end of the text
    QString SelText() const;
    void setSelText(const QString& text);   // replaces the selection, caret after
    int ForeColor() const;
    void setForeColor(int bgr);
    int TextBkColor() const;
    void setTextBkColor(int bgr);
    QString FontName() const;          // "" when mixed
    void setFontName(const QString& name);
    int FontSize() const;              // points; 0 when mixed
    void setFontSize(int points);
    bool FontBold() const;             // true when the whole selection is
    void setFontBold(bool on);
    bool FontItalic() const;
    void setFontItalic(bool on);
    bool FontUnderLine() const;
    void setFontUnderLine(bool on);
    bool FontStrikeThru() const;
    void setFontStrikeThru(bool on);
    // Whether the selection holds parts with and parts without a style.
    enum FontStyle { StyleBold, StyleItalic, StyleUnderLine, StyleStrikeThru };
    bool FontStyleMixed(FontStyle style) const;
    // Background of the control (not of the text).
    int BackColor() const { return m_backColor; }
    void setBackColor(int bgr);
    // Caret line and column, counted from 0 (line within the whole text).
    int CaretLine() const;
    int CaretColumn() const;
    // The selection's two ends, the fixed one first and the caret's last
    // (SelStart and SelLength do not tell which end the caret is at), and
    // the selection put back from them.
    struct Extremites {
        int ancre = 0;
        int curseur = 0;
    };
    Extremites SelExtremites() const;
    void setSelExtremites(const Extremites& e);

    // ---- paragraph frame (borders) ------------------------------------------------------
    // Read: bits of every selected paragraph (a side counts when all have it);
    // written: low byte bits to set, high byte bits to clear, 0 changes nothing.
    int FrameStyle() const;
    void setFrameStyle(int value);
    // Twips; -1 read when the selected paragraphs differ.
    int FrameLineWidth() const;
    void setFrameLineWidth(int twips);
    int FrameDistance() const;
    void setFrameDistance(int twips);
    // Paragraph alignment of the selection: 0 left, 1 right, 2 centre, 3 justify; -1 mixed.
    int Alignment() const;
    // The position where the paragraph (or table cell line) holding a
    // position starts, both counted as SelStart counts them.
    int ParagraphStart(int pos) const;
    void setAlignment(int a);

    // ---- paragraph indents (twips; read at the caret, written to the selected paragraphs) ----
    // Left and right indents from the frame's edges, first-line indent from the left indent.
    int IndentL() const;
    void setIndentL(int twips);
    int IndentR() const;
    void setIndentR(int twips);
    int IndentFL() const;
    void setIndentFL(int twips);

    // ---- tab stops (paragraph at the caret; 1 to 14) ---------------------------------------
    int TabCurrent() const;
    void setTabCurrent(int k);
    int TabPos() const;                // twips, 0 when not set
    void setTabPos(int twips);
    int TabType() const;               // TabKind, 0 when not set
    void setTabType(int kind);

    // ---- tables --------------------------------------------------------------------------
    // Inserts a table at the caret (pos -1) or at a text position; returns its number.
    int TableInsert(int rows, int columns, int pos = -1);
    // Number of the table at the caret (0 none).
    int TableAtInputPos() const;
    int TableRowAtInputPos() const;     // from 1, 0 outside a table
    int TableColAtInputPos() const;
    int TableRows(int table) const;
    int TableColumns(int table) const;
    // Cell attribute in twips (CellAttr) of a table's cell (row/col from 1).
    int TableCellAttribute(int table, int row, int col, int attr) const;
    void setTableCellAttribute(int table, int row, int col, int attr, int value);
    int TableCellStart(int table, int row, int col) const;   // from 1
    int TableCellLength(int table, int row, int col) const;
    QString TableCellText(int table, int row, int col) const;
    void setTableCellText(int table, int row, int col, const QString& text);
    bool TableCanInsertLines() const;
    bool TableCanInsertColumn() const;
    bool TableCanDeleteLines() const;
    bool TableCanDeleteColumn() const;
    bool TableCanChangeAttr() const;
    // Inserts rows at the caret's row: position 1 before it, 2 after it.
    void TableInsertLines(int position, int count);
    // Inserts a column at the caret's column: 1 before it, 2 after it.
    void TableInsertColumn(int position);
    // Deletes the rows of the selection (the caret's row) / the caret's column.
    void TableDeleteLines();
    void TableDeleteColumn();

    // ---- images ---------------------------------------------------------------------------
    // Image in the text flow at a position (-1: the caret), scales in percent;
    // returns its object number. Raises ErrImage when the file is not a picture.
    int ObjectInsertAsChar(const QString& file, int pos = -1, double scaleX = 100, double scaleY = 100);
    // Same with the picture of that file already read by the caller: the
    // control keeps it under the file's name (a null picture raises ErrImage).
    int ObjectInsertAsChar(const QString& file, const QImage& picture, int pos = -1, double scaleX = 100,
                           double scaleY = 100);
    // Image placed at a position of the frame (twips from its top-left corner).
    int ObjectInsertFixed(const QString& file, int xTwips = 0, int yTwips = 0,
                          double scaleX = 100, double scaleY = 100);
    int ObjectCurrent() const { return m_objectCurrent; }
    void setObjectCurrent(int id);
    void ObjectDelete(int id);
    int ObjectNext(int after) const;    // text order, placed images after; 0 at the end
    QString ObjectFileName() const;
    void setObjectFileName(const QString& file);   // raises ErrImage
    double ObjectScaleX() const;
    double ObjectScaleY() const;
    void setObjectScaleX(double percent);          // raises ErrBadValue (1..1000)
    void setObjectScaleY(double percent);
    // Margin flag of the current image: not 0 when it has distances (placed images).
    int ObjectMargins() const;
    // Distance between the image and the text: 1 left, 2 top, 3 right, 4 bottom.
    int ObjectDistance(int side) const;
    void setObjectDistance(int side, int twips);
    // Accepted picture types as an open-dialog filter ("text|patterns|...").
    QString ImageFilters() const;

    // ---- clipboard, undo, find ------------------------------------------------------------
    void Clip(int mode);
    // Whether a paste (Clip 3) would put something into this control: the
    // control may be edited and the system clipboard offers rich text or
    // plain text, the richer form being pasted where both are offered.
    bool CanPaste() const;
    void Undo();
    void Redo();
    // Ends the typing run under way: the next key typed begins a step of
    // Annuler of its own, even with the caret where the run left it (a
    // save, a preview or a print between the two keys).
    void endTypingRun();
    int CanUndo() const;   // 0 or an undo kind
    int CanRedo() const;   // 0 or a redo kind
    // Opens the find (1) or replace (2) dialog.
    void FindReplace(int mode);
    // Finds text from a position (-1: the selection's end); selects and
    // returns its start, or -1.
    int Find(const QString& text, int from = -1, bool matchCase = false, bool wholeWord = false);
    // Replaces every occurrence; returns the count.
    int ReplaceAll(const QString& find, const QString& with, bool matchCase = false);

    // ---- the control's own dialogs -------------------------------------------------------------
    void ParagraphDialog();
    void ListAttrDialog();
    void TableAttrDialog();
    // The unit in which the paragraph and table cell dialogs show their
    // lengths (the lengths stay twips).
    enum DialogUnits { DialogTwips = 0, DialogCm = 1, DialogInch = 2 };
    int DialogUnit() const { return m_dialogUnit; }
    void setDialogUnit(int unit) { m_dialogUnit = unit; }
    // Tests and headless stations script the dialogs: when set, a hook is
    // called instead of showing the dialog (kind: "find", "replace",
    // "paragraph", "list", "table").
    using DialogHook = std::function<void(TXTextControl&, const QString& kind)>;
    static void setDialogHook(DialogHook hook);

    // ---- field labels shown in other colours -------------------------------------------------------
    // The editor may paint field labels in a highlight of its own, which the
    // screen alone shows. Given the colours a label shows (BGR text and
    // background, -1 for none), it writes in place those the label has
    // without the highlight (its own) and returns true; false when the label
    // shows no highlight. What is copied to the clipboard and what is printed
    // (printTo, PrintPage) carry the label's own colours, the text left as
    // it is.
    using FieldColours = std::function<bool(int field, int* fore, int* back)>;
    void setFieldColours(FieldColours colours);
    // Bullets of the selected paragraphs: 0 none, 1 bullets, 2 numbers.
    int ListType() const;
    void setListType(int type);

    // ---- printing --------------------------------------------------------------------------------
    // Device used by PrintPage: a painter whose coordinates are twips.
    void setPrintDevice(QPainter* painter);
    QPainter* PrintDevice() const;
    // Print position (twips) of the top-left corner on that device.
    double PrintOffsetX() const;
    double PrintOffsetY() const;
    void setPrintOffset(double xTwips, double yTwips);
    // Prints page 1 (the content within the frame) on the print device.
    void PrintPage(int page = 1);
    // Draws the content onto a painter whose coordinates are twips, with the
    // frame's top-left corner at (x, y), laid out as on screen, clipped to
    // the frame, without caret or selection.
    void printTo(QPainter& painter, double xTwips, double yTwips) const;
    // Vertical offset value added to the frame's top when printing (display units).
    int VerticalOffset() const { return m_verticalOffset; }
    void setVerticalOffset(int v) { m_verticalOffset = v; }

    // Tab and Shift+Tab typed into a control shown by this view go to the
    // control (a tab, or the next or previous table cell) instead of moving
    // the focus out of the view: called once for a view of controls.
    static void keepTabKeys(QGraphicsView* view);

    // ---- QGraphicsItem ------------------------------------------------------------------------
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void GotFocus(int index);
    void LostFocus(int index);
    void Change(int index);
    void PosChange(int index);
    // keyCode (Windows virtual-key code) and shift (1 Shift, 2 Ctrl, 4 Alt)
    // can be rewritten by a direct connection; key code 0 stops the key.
    void KeyDown(int index, int* keyCode, int* shift);
    // button 1 left, 2 right, 4 middle; x, y in display units of the control.
    void MouseDown(int index, int button, int shift, int x, int y);
    void MouseMove(int index, int button, int shift, int x, int y);
    // The pop-up menu asked from the keyboard (the Menu key, Shift+F10):
    // x, y the foot of the caret, in display units of the control.
    void ContextMenu(int index, int x, int y);
    void Moved(int index);       // moved by the user
    void Resized(int index);     // resized by the user
    void FieldEntered(int index, int field);
    void FieldLeft(int index, int field);
    void FieldDblClicked(int index, int field);
    void ObjectDblClicked(int index, int object);
    // The user changed the text of a changeable field.
    void FieldNotify(int index, int field);
    // The control's size changed through the user or its content.
    void SizeNotify(int index);
    // The user clicked the control while it had no focus.
    void RequestFocus(int index, int unused);
    // An error of the control; set *cancelDisplay to keep it from showing its box.
    void Error(int index, int number, const QString& description, int scode,
               const QString& source, const QString& helpFile, int helpContext,
               bool* cancelDisplay);

protected:
    // Tab and Shift+Tab go to keyPressEvent, not to the scene's focus chain.
    bool sceneEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct Impl;
    friend struct Impl;
    void applyGeometry();
    void relayout();
    // Gives a document the control's settings (font, margin, width).
    void settle(QTextDocument& doc) const;
    // The document and the caret in it, made on first need with the content
    // the control keeps until then.
    QTextDocument* doc() const { if (!m_doc) makeDocument(); return m_doc; }
    QTextCursor& caret() const { if (!m_doc) makeDocument(); return m_cursor; }
    void makeDocument() const;
    // Puts the kept content into a new document, as the control's own
    // document holds it once made.
    void readKept(QTextDocument& doc) const;
    // The content block of a document with the control's properties.
    QByteArray blockOf(const QTextDocument& doc) const;
    void raiseError(int number, const QString& description) const;
    // Replaces the content by a block: empty on success, else why it was
    // refused (the content is then unchanged).
    QString loadBlock(const QByteArray& bytes);
    // Inserts RTF content at the caret with its formatting.
    void insertRtf(const QByteArray& bytes);

    int m_index;
    mutable QTextDocument* m_doc = nullptr;
    mutable QTextCursor m_cursor;
    std::unique_ptr<Impl> d;

    double m_leftTw = 0, m_topTw = 0, m_widthTw = 1500, m_heightTw = 750;
    int m_zoom = 100;
    int m_sizeMode = 0;
    int m_editMode = 0;
    int m_borderStyle = 0;
    bool m_controlChars = false;
    bool m_tableGrid = true;
    bool m_programEditing = false;
    bool m_insertMode = true;
    bool m_formatSelection = true;
    bool m_autoExpand = false;
    int m_backColor = 0xFFFFFF;
    int m_objectCurrent = 0;
    int m_verticalOffset = 0;
    int m_dialogUnit = DialogTwips;
};
