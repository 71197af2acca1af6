#pragma once
// The print and preview control: printers, paper, orientation, margins,
// header and footer, pens and brushes, drawing, text, tables, documents and
// pages, printing with or without the printer dialog, error codes and events.
//
// Units: every length is in twips (1440 per inch, 567 per cm), every colour
// an integer 0x00BBGGRR (red in the low byte); -1 and 0x40000000 mean "no
// single colour" and draw nothing.
//
// The drawing is VSPrinter.cpp, the PDF file VSPrinter_pdf.cpp, the job
// handed to a printer's queue VSPrinter_job.cpp.
//
// A document is recorded page by page (StartDoc, NewPage, EndDoc). Each page
// keeps its drawing operations (VSPage); the ended document stays in the
// control for the preview (VSPreview) and for PrintDoc until the next StartDoc.
// The device "PDF" is built in: printing on it writes
// <editions folder>/<DocName>.pdf. Events are Qt signals delivered
// synchronously, inside the call that raises them.
//
// Properties follow the project's convention: Name() reads, setName(v) writes.

#include "platform/print/VSPage.h"

#include <QObject>
#include <QPageSize>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

class VSPrinter : public QObject
{
    Q_OBJECT
public:
    // Windows paper codes known to the control.
    enum PaperCode : int16_t {
        PaperLetter = 1, PaperLegal = 5, PaperA3 = 8, PaperA4 = 9, PaperA5 = 11,
        PaperB5 = 13 /* JIS B5 */, PaperUser = 256 /* custom size */,
    };
    // Error codes (Error()).
    enum ErrorCode : int16_t {
        errNone = 0,
        errPrinterUnavailable = 3,  // unknown or vanished printer, cannot start a job
        errPrinterNotResponding = 4,// the job could not be completed
        errCancelled = 5,           // printer dialog cancelled
        errDocOpen = 6,             // StartDoc while a document is open
        errUnsupported = 7,         // the printer does not support the request (paper...)
        errDisk = 9,                // a file could not be written (or its name was refused)
        errPrinterRefused = 10,     // the printer's queue refused the job (not accepting jobs...)
    };
    // Pen styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 inside frame (solid).
    enum PenStyleCode : int16_t { psSolid = 0, psDash, psDot, psDashDot, psDashDotDot, psTransparent, psInsideFrame };
    // Brush styles: 0 solid, 1 transparent, 2 horizontal, 3 vertical, 4 upward diagonal,
    // 5 downward diagonal, 6 cross, 7 diagonal cross.
    enum BrushStyleCode : int16_t { bsSolid = 0, bsTransparent, bsHorizontal, bsVertical, bsUpDiagonal, bsDownDiagonal, bsCross, bsDiagCross };
    // Text alignment: code % 4 chooses left, right, justified, centred;
    // codes 0-3 put the text's baseline at CurrentY (Text), codes 4-7 its top.
    // Paragraphs always flow downward from CurrentY.
    enum TextAlignCode : int16_t {
        taLeftBaseline = 0, taRightBaseline, taJustBaseline, taCenterBaseline,
        taLeftTop = 4, taRightTop, taJustTop, taCenterTop,
    };
    // Table cell settings (TableCell / setTableCell).
    enum TableCellSetting : int16_t {
        tcText = 0,      // cell text (row 0 = header)
        tcColWidth = 1,  // column width in twips
        tcRows = 2,      // number of body rows
        tcCols = 3,      // number of columns (read only: from the format)
        tcFontBold = 4,  // bold cell text
        tcBackColor = 5, // cell background colour
        tcAlign = 6,     // cell alignment (TextAlign codes)
        tcRowHeader = 7, // header style: bold, shaded, repeated at the top of each page
    };

    explicit VSPrinter(QObject* parent = nullptr);
    ~VSPrinter() override;

    // ---- Printers ----
    // The system's printers sorted by name (case ignored), then "PDF". NDevices()
    // reads the system's list again; Devices(i) uses the list it read.
    int NDevices() const;
    QString Devices(int index) const;           // 0 .. NDevices()-1; "" out of range
    QString Device() const;                     // printer of the next document / print
    void setDevice(const QString& name);        // "" = default printer; unknown: error 3, unchanged (see ServerAway)
    QString Driver() const;                     // driver (make and model) of Device()
    static QString DriverOf(const QString& device); // driver of any printer ("" for an unknown one)
    // The system's default printer; without one, the first printer (by name)
    // that takes jobs, passing over a queue that CUPS reports stopped or
    // refusing jobs; else "PDF".
    static QString DefaultDevice();
    // The printer the printer dialog proposes for `device` ("" = the
    // default printer): that printer when it would print a job now; else
    // the system's default printer, else the first printer by name, that
    // would; else "PDF". A queue that CUPS reports stopped or refusing jobs
    // is never proposed.
    static QString ProposedDevice(const QString& device);
    // False for a queue that CUPS reports stopped or refusing jobs (the
    // queues ProposedDevice passes over); true for any other name.
    static bool TakesJobs(const QString& device);
    static QString PdfDevice() { return QStringLiteral("PDF"); }
    // How long a job handed to a printer's queue is followed, whatever its
    // number of pages: the print waits until CUPS has ended it, at most this.
    static constexpr int kJobFollowMs = 5000;
    // "" while the print server answers, or where the machine has none;
    // else what a person reads of it: "le serveur d'impression <serveur> ne
    // répond pas (<what a connection to it meets>)". A printer named while the server is
    // away can be neither found nor said not to exist: setDevice keeps it,
    // and its print is not made (error 3), saying this.
    static QString ServerAway();
    // CUPS's reasons for a queue's state (printer-state-reasons keywords,
    // then the administrator's message) as a person reads them, in French:
    // "en pause : file arrêtée (essai)". A keyword not known here is given
    // as CUPS gives it.
    static QString queueReasons(const QStringList& keywords, const QString& message);
    // Replaces the list of system printers (tests); an empty function restores it.
    using PrinterSource = std::function<QStringList()>;
    static void setPrinterSource(PrinterSource source);

    // ---- Paper and orientation ----
    // The paper of the pages recorded next. A document records its own paper
    // whatever the printer: whether the printer that prints it has that
    // paper is decided by PrintDoc, once that printer is known.
    bool PaperSupported(int16_t code) const;    // by Device()
    int16_t PaperSize() const { return m_PaperSize; }
    void setPaperSize(int16_t code);            // a code outside the table: error 7, unchanged
    double PaperWidth() const { return m_PaperWidth; }   // portrait width, twips
    double PaperHeight() const { return m_PaperHeight; } // portrait height, twips
    void setPaperHeight(double twips);          // makes the paper custom (256); <= 0: error 7
    void setPaperWidth(double twips);           // makes the paper custom (256); <= 0: error 7
    static bool paperSizeOf(int16_t code, double& width, double& height); // false: unknown code
    int16_t Orientation() const { return m_Orientation; }
    // 0 portrait, 1 landscape: taken by the next StartDoc or NewPage.
    void setOrientation(int16_t value);

    // ---- Documents and pages ----
    void StartDoc();        // error 6 while a document is open; raises docStarted
    void EndDoc();          // closes the last page; raises docEnded
    void NewPage();         // closes the current page, starts the next one
    // Drops the document, open or ended: no page is left to show or print.
    // Raises docEnded when one was open.
    void KillDoc();
    bool IsDocOpen() const { return m_DocOpen; }
    QString DocName() const { return m_DocName; }
    // Where documents printed on the built-in "PDF" printer go: the program
    // gives its editions folder; without one, the user's documents folder.
    static void setPdfFolder(std::function<QString()> source);
    void setDocName(const QString& name) { m_DocName = name; }
    int CurrentPage() const;                    // page being recorded, 0 when none
    int PageCount() const;                      // pages of the ended (or open) document
    const VSPage* Page(int number) const;       // 1 .. PageCount(); null otherwise
    double PageWidth() const;                   // current page (or next one), twips
    double PageHeight() const;

    // ---- Margins, header and footer (twips) ----
    double MarginHeader() const { return m_MarginHeader; }
    void setMarginHeader(double v) { m_MarginHeader = v; }
    double MarginFooter() const { return m_MarginFooter; }
    void setMarginFooter(double v) { m_MarginFooter = v; }
    double MarginLeft() const { return m_MarginLeft; }
    void setMarginLeft(double v) { m_MarginLeft = v; }
    double MarginTop() const { return m_MarginTop; }
    void setMarginTop(double v) { m_MarginTop = v; }
    double MarginRight() const { return m_MarginRight; }
    void setMarginRight(double v) { m_MarginRight = v; }
    double MarginBottom() const { return m_MarginBottom; }
    void setMarginBottom(double v) { m_MarginBottom = v; }
    // "left|centre|right"; "%d" stands for the page number; line feeds allowed.
    // The footer's top is at PageHeight - MarginFooter, the header's at MarginHeader.
    QString Footer() const { return m_Footer; }
    void setFooter(const QString& text) { m_Footer = text; }
    QString Header() const { return m_Header; }
    void setHeader(const QString& text) { m_Header = text; }
    QString HdrFontName() const { return m_HdrFontName; }
    void setHdrFontName(const QString& v) { m_HdrFontName = v; }
    double HdrFontSize() const { return m_HdrFontSize; }
    void setHdrFontSize(double v) { m_HdrFontSize = v; }
    bool HdrFontBold() const { return m_HdrFontBold; }
    void setHdrFontBold(bool v) { m_HdrFontBold = v; }
    bool HdrFontItalic() const { return m_HdrFontItalic; }
    void setHdrFontItalic(bool v) { m_HdrFontItalic = v; }

    // ---- Pens and brushes ----
    int32_t PenColor() const { return m_PenColor; }
    void setPenColor(int32_t c) { m_PenColor = c; }
    int32_t PenWidth() const { return m_PenWidth; }
    void setPenWidth(int32_t twips) { m_PenWidth = twips; }
    int16_t PenStyle() const { return m_PenStyle; }
    void setPenStyle(int16_t s) { m_PenStyle = s; }
    int32_t BrushColor() const { return m_BrushColor; }
    void setBrushColor(int32_t c) { m_BrushColor = c; }
    int16_t BrushStyle() const { return m_BrushStyle; }
    void setBrushStyle(int16_t s) { m_BrushStyle = s; }

    // ---- Drawing (current page; ignored when no document is open) ----
    void DrawLine(double x1, double y1, double x2, double y2);
    void DrawRectangle(double x1, double y1, double x2, double y2);  // filled with the brush
    // Points "x y x y ...": decimal whole numbers, a blank before a number that is
    // not negative, "-" before a negative one (" 100 200-60 300"). Any other
    // character raises AppError 5.
    void Polyline(const QString& points);
    void Polygon(const QString& points);        // closed, filled with the brush
    static QList<QPointF> parsePoints(const QString& points);
    // The current page's painter, coordinates in twips from the paper's corner;
    // null while no document is open. Valid until the next NewPage or EndDoc.
    // Whoever draws on it saves and restores the painter's state.
    QPainter* hDC() const;

    // ---- Text ----
    QString FontName() const { return m_FontName; }
    void setFontName(const QString& v) { m_FontName = v; }
    double FontSize() const { return m_FontSize; }
    void setFontSize(double points) { m_FontSize = points; }
    bool FontBold() const { return m_FontBold; }
    void setFontBold(bool v) { m_FontBold = v; }
    bool FontItalic() const { return m_FontItalic; }
    void setFontItalic(bool v) { m_FontItalic = v; }
    bool FontUnderline() const { return m_FontUnderline; }
    void setFontUnderline(bool v) { m_FontUnderline = v; }
    bool FontStrikethru() const { return m_FontStrikethru; }
    void setFontStrikethru(bool v) { m_FontStrikethru = v; }
    int32_t TextColor() const { return m_TextColor; }
    void setTextColor(int32_t c) { m_TextColor = c; }
    int16_t TextAlign() const { return m_TextAlign; }
    void setTextAlign(int16_t code) { m_TextAlign = code; }
    double CurrentX() const { return m_CurrentX; }
    void setCurrentX(double v) { m_CurrentX = v; }
    double CurrentY() const { return m_CurrentY; }
    void setCurrentY(double v) { m_CurrentY = v; }
    double SpaceBefore() const { return m_SpaceBefore; }
    void setSpaceBefore(double v) { m_SpaceBefore = v; }
    double SpaceAfter() const { return m_SpaceAfter; }
    void setSpaceAfter(double v) { m_SpaceAfter = v; }
    double IndentLeft() const { return m_IndentLeft; }
    void setIndentLeft(double v) { m_IndentLeft = v; }
    double IndentRight() const { return m_IndentRight; }
    void setIndentRight(double v) { m_IndentRight = v; }
    // Width of a text in the current font, twips.
    double TextWidth(const QString& text) const;
    // Prints a text at (CurrentX, CurrentY) on one line; CurrentX moves past it.
    void Text(const QString& text);
    // Prints a paragraph between MarginLeft + IndentLeft and
    // PageWidth - MarginRight - IndentRight, from CurrentY (plus SpaceBefore),
    // wrapping words and starting new pages at the bottom margin; CurrentY
    // then stands below it (plus SpaceAfter) and CurrentX at the left margin.
    void Paragraph(const QString& text);

    // ---- Tables ----
    void StartTable();
    // format: one item per column separated by "|", each an optional alignment
    // ("<" left, ">" right, "^" centre, "=" justified) and an optional width in
    // twips (default: the free width shared out). header: titles separated by "|".
    // body: rows separated by ";", cells by "|".
    void AddTable(const QString& format, const QString& header, const QString& body);
    void EndTable();        // prints the table at CurrentY, then CurrentY stands below it
    QVariant TableCell(int16_t setting, int row = 0, int col = 0) const;
    // Applies to rows row1..row2 and columns col1..col2 (0 for row2/col2: the same as row1/col1).
    void setTableCell(int16_t setting, int row1, int col1, int row2, int col2, const QVariant& value);
    void setTableCell(int16_t setting, int row, int col, const QVariant& value) { setTableCell(setting, row, col, 0, 0, value); }

    // ---- Printing the ended document ----
    // Prints pages fromPage..toPage (0: first / last) on Device(), after the
    // printer dialog when showDialog is true. True when the pages were sent
    // and, on a printer, its queue took the job (a queue that refuses it:
    // error 10; a queue that no longer exists: error 3). Each page goes out
    // on its own paper and orientation, drawn from the paper's corner
    // whatever margins the printer cannot print; the built-in PDF printer
    // takes any paper. A paper the printer lacks goes out on the queue's own
    // default paper, sent as that paper, the page drawn from its corner and
    // reduced to fit when it is larger (a queue that names no paper of its
    // own for it: error 10); a queue that CUPS reports stopped keeps the job
    // until it is started again: both are printed jobs, said in the log and
    // in Notices(). A job that CUPS has already cancelled or aborted when
    // the print returns is no print made (error 10). The number of copies chosen in the dialog reaches a
    // printer with its collation; with the page order "last page first" the
    // pages are sent last first, so a printer prints them as the built-in
    // PDF printer writes them (each copy whole in turn when collated, else
    // each page its copies in a row). With withCopies false the dialog
    // offers neither copies nor page order, and the pages are printed once
    // in their order. Printing on both sides, odd or even pages only and the
    // printer's own options chosen in the dialog reach the printer's queue
    // with the job (CUPS's "sides", "page-set"...). The dialog proposes
    // ProposedDevice(Device()). What a print that is not made would have
    // said (a paper the printer lacks) is not said.
    bool PrintDoc(bool showDialog = false, int fromPage = 0, int toPage = 0, bool withCopies = true);
    // What the last PrintDoc did otherwise than its document asked, or
    // where its job waits, though the print was made; each one also logged.
    struct Notice {
        enum Kind { PaperMissing, QueueStopped };
        Kind kind;
        QString device;     // the printer
        QString text;       // the log line
        QString reasons;    // QueueStopped: CUPS's reasons, in French (queueReasons)
    };
    const QList<Notice>& Notices() const { return m_Notices; }
    // The printer the last PrintDoc printed on, or tried to: the one chosen
    // in the printer dialog, "PDF" for a PDF file; "" when it was cancelled.
    QString PrintedDevice() const { return m_PrintedDevice; }
    // The paper of a recorded page as a person names it: "A3", or
    // "personnalisé 15,88 x 22,93 cm".
    static QString paperName(const VSPage& page);
    // Print actions: 1 prints the whole ended document on Device(), 2 does so
    // after the printer dialog (the preview's Ctrl+P). Other codes do nothing.
    enum ActionCode : int16_t { paNone = 0, paPrint = 1, paChoosePrint = 2 };
    void Action(int16_t code);
    // The file a print on "PDF" writes: <editions folder>/<DocName>.pdf;
    // "" when DocName is not a plain file name.
    QString PdfPath() const;
    // The program's rule for plain file names (platform/FileNames.h).
    static bool isPlainFileName(const QString& name);

    // ---- Preview and errors ----
    int16_t Zoom() const { return m_Zoom; }
    void setZoom(int16_t percent);              // 10..1000; raises zoomChanged when it changes
    int16_t Error() const { return m_Error; }
    // For the last error of a print that a printer refused (errPrinterRefused),
    // that could not reach a printer's server (errPrinterUnavailable), or
    // whose PDF file could not be written (errDisk, device "PDF": the file
    // and why, "disque plein"): the printer, and the reason, as a person
    // reads it; "" otherwise.
    QString ErrorDevice() const { return m_ErrorDevice; }
    QString ErrorReason() const { return m_ErrorReason; }
    // Sets the error code and raises the error event (tests, and the control itself).
    void RaiseError(int16_t code);
    // Key pressed on the preview: raises keyDown.
    void KeyDown(int keyCode, int shift) { emit keyDown(keyCode, shift); }

    // Bytes of recorded pages a document keeps in memory before it spools
    // the next ones to a temporary file (16 MB; tests lower it).
    static size_t MemoryForPages();
    static void setMemoryForPages(size_t bytes);

    // Colour of the Qt edge: 0x00BBGGRR to QColor (invalid for -1 and 0x40000000).
    static QColor toQColor(int32_t bgr);
    // The brush of a hatch style, scaled in page twips.
    static QBrush hatchBrush(int16_t style, const QColor& colour);

signals:
    void docStarted();
    void docEnded();
    void error();                   // read Error()
    void pageFooter(int page);      // before the footer of each page is drawn
    void zoomChanged();
    void keyDown(int keyCode, int shift); // shift: 1 Shift, 2 Ctrl, 4 Alt
    void documentChanged();         // the ended document was replaced (preview refresh)

private:
    struct Table;
    void beginPage();
    void closePage();
    // Forgets the pages, the spool and the table of the document.
    void dropDocument();
    void applyPen(QPainter* p) const;
    void applyBrush(QPainter* p) const;
    void prepare(QPainter* p) const;
    QFont currentFont() const;
    void drawHeaderFooter(QPainter* p, const QString& text, double top, int page);
    void drawPointList(const QString& points, bool closed);
    // Renders the given pages (numbers from 1), in that order. A page whose
    // paper is the first of a pair of `sheets` goes out on the second, from
    // its corner, reduced to fit when it is larger (vsprint::fitOn). A page
    // that comes out on another paper or orientation than the one asked is
    // said in `notices`, for the caller to log once the print is made.
    bool renderTo(class QPagedPaintDevice& device, const QString& deviceName, const QList<int>& pages, QString& failure,
                  QList<Notice>& notices, const QList<QPair<QPageSize, QPageSize>>& sheets = {});
    // What PrintDoc sends, once its pages and the dialog's answer are known
    // (VSPrinter_p.h), and the two ways it goes out: a PDF file written at
    // `path` (VSPrinter_pdf.cpp), or a job on a printer's queue
    // (VSPrinter_job.cpp). Each says its failure (Error(), the log) itself.
    struct PrintRun;
    bool printToPdf(const QString& path, const PrintRun& run);
    bool printToQueue(const QString& device, const PrintRun& run);

    const QStringList& printers(bool refresh) const;

    std::vector<std::unique_ptr<VSPage>> m_Pages;
    // Once the pages kept in memory hold MemoryForPages() bytes, each further
    // page of the document is spooled to a temporary file as it closes, so a
    // long edition keeps a flat memory.
    size_t m_PagesBytes = 0;
    std::shared_ptr<class QFile> m_Spool;
    mutable QStringList m_Printers;      // system printers as last read
    mutable bool m_PrintersRead = false;
    bool m_DocOpen = false;
    QString m_Device;
    QString m_DocName;
    static std::function<QString()>& pdfFolderSource();
    int16_t m_PaperSize = PaperA4;
    double m_PaperWidth = 11906;
    double m_PaperHeight = 16838;
    int16_t m_Orientation = 0;
    double m_MarginHeader = 0, m_MarginFooter = 0;
    double m_MarginLeft = 1440, m_MarginTop = 1440, m_MarginRight = 1440, m_MarginBottom = 1440;
    QString m_Footer, m_Header;
    QString m_HdrFontName = QStringLiteral("Times New Roman");
    double m_HdrFontSize = 8;
    bool m_HdrFontBold = false, m_HdrFontItalic = false;
    int32_t m_PenColor = 0;
    int32_t m_PenWidth = 10;
    int16_t m_PenStyle = 0;
    int32_t m_BrushColor = 0xFFFFFF;
    int16_t m_BrushStyle = 1;
    QString m_FontName = QStringLiteral("Arial");
    double m_FontSize = 10;
    bool m_FontBold = false, m_FontItalic = false, m_FontUnderline = false, m_FontStrikethru = false;
    int32_t m_TextColor = 0;
    int16_t m_TextAlign = taLeftTop;
    double m_CurrentX = 0, m_CurrentY = 0;
    double m_SpaceBefore = 0, m_SpaceAfter = 0, m_IndentLeft = 0, m_IndentRight = 0;
    int16_t m_Zoom = 100;
    int16_t m_Error = 0;
    QString m_ErrorDevice, m_ErrorReason;
    QString m_PrintedDevice;
    QList<Notice> m_Notices;
    std::unique_ptr<Table> m_Table;
};
