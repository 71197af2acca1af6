#pragma once
// The preview of the print control: the recorded pages of its document shown
// one under the other at the control's zoom (at 100 %, 15 twips per screen
// pixel), with page navigation. The pages are drawn by VSPage::replay, the same
// path as printing, so the preview shows exactly what is printed.
// Keys reach the control's keyDown event first; PageUp/PageDown, Home/End move
// between pages, "+"/"-" and Ctrl+wheel change the zoom. A key pressed on the
// preview stops there: the window holding it does not receive it again.

#include <QAbstractScrollArea>
#include <QPointer>

class VSPrinter;

class VSPreview : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit VSPreview(VSPrinter* printer, QWidget* parent = nullptr);

    VSPrinter* printer() const { return m_printer; }
    int PreviewPage() const;              // page at the top of the view, 0 when none
    void setPreviewPage(int page);        // scrolls to that page (bounded)
    double pixelsPerTwip() const;         // zoom / 100 / 15
    // Top-left of a page in the scrolled content, pixels.
    QPointF pageOrigin(int page) const;

public slots:
    void refresh();                       // the document or the zoom changed

signals:
    void previewPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    QSizeF contentSize() const;

    QPointer<VSPrinter> m_printer;
    int m_lastPage = 0;
};
