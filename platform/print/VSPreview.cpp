/*
 * Shows the printer's recorded pages one under the other in a scroll area and keeps no layout of
 * its own: every position is worked out again from pixelsPerTwip() and the pages' sizes each time
 * it is needed. contentSize() sums the pages' heights and gaps and gives the scroll bars their
 * ranges, pageOrigin() walks the pages above one to find its top, and PreviewPage() walks them the
 * other way to find which page the scroll value falls in. paintEvent() replays each visible page
 * through a painter scaled from twips to pixels. refresh() runs when the document or the zoom
 * changes and keeps the page that was at the top.
 */
#include "platform/print/VSPreview.h"

#include "platform/print/VSPrinter.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// contentSize, pageOrigin, PreviewPage and setPreviewPage all count this gap the same way;
// changing how one of them uses it puts pages where the others do not expect them.
constexpr double kGap = 12;        // pixels between pages and around them
// At zoom 100 a page 12240 twips wide is 12240 / 15 = 816 pixels wide.
constexpr double kTwipsPerPixel = 15;
}

VSPreview::VSPreview(VSPrinter* printer, QWidget* parent)
    : QAbstractScrollArea(parent), m_printer(printer)
{
    // Without keyboard focus the preview would receive no keys, and the control's KeyDown would
    // not be called.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    viewport()->setPalette(pal);
    // m_printer is a QPointer, so it becomes null when the printer is destroyed; every method
    // checks it before use.
    if (printer) {
        connect(printer, &VSPrinter::documentChanged, this, &VSPreview::refresh);
        connect(printer, &VSPrinter::zoomChanged, this, &VSPreview::refresh);
    }
    updateScrollBars();
}

double VSPreview::pixelsPerTwip() const
{
    // With no printer the zoom is taken as 100. At zoom 150: 150 / 100 / 15 = 0.1 pixel per twip.
    return (m_printer ? m_printer->Zoom() : 100) / 100.0 / kTwipsPerPixel;
}

QSizeF VSPreview::contentSize() const
{
    if (!m_printer)
        return {};
    const double k = pixelsPerTwip();
    // The height starts with the gap above the first page, then each page adds its own height and
    // the gap below it; the width is the widest page with a gap on each side.
    double w = 0, h = kGap;
    for (int n = 1; n <= m_printer->PageCount(); ++n) {
        const VSPage* page = m_printer->Page(n);
        w = qMax(w, page->Width() * k);
        h += page->Height() * k + kGap;
    }
    return {w + 2 * kGap, h};
}

QPointF VSPreview::pageOrigin(int page) const
{
    if (!m_printer)
        return {};
    const double k = pixelsPerTwip();
    // Pages are centred in the wider of the content and the viewport, so a narrow page stays in
    // the middle of a wide window; the horizontal scroll is subtracted later, in paintEvent.
    const double total = contentSize().width();
    double y = kGap;
    for (int n = 1; n < page && n <= m_printer->PageCount(); ++n)
        y += m_printer->Page(n)->Height() * k + kGap;
    // Page() gives null for a number outside 1..PageCount(), and the width is then taken as zero.
    const VSPage* p = m_printer->Page(page);
    const double w = p ? p->Width() * k : 0;
    const double viewW = qMax(total, double(viewport()->width()));
    return {(viewW - w) / 2, y};
}

void VSPreview::updateScrollBars()
{
    const QSizeF size = contentSize();
    const QSize view = viewport()->size();
    // The range is what the content exceeds the viewport by, and zero when it fits, so no scroll
    // bar can move past the last page.
    horizontalScrollBar()->setRange(0, qMax(0, qCeil(size.width()) - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, qMax(0, qCeil(size.height()) - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void VSPreview::refresh()
{
    // The top page is read before the scroll bars change, because a new zoom moves every page's
    // pixel position.
    const int keep = PreviewPage();
    updateScrollBars();
    // keep is 0 only when there are no pages, and there is then nothing to scroll to.
    if (keep > 0)
        setPreviewPage(keep);
    viewport()->update();
}

int VSPreview::PreviewPage() const
{
    if (!m_printer || m_printer->PageCount() == 0)
        return 0;
    const double top = verticalScrollBar()->value();
    const double k = pixelsPerTwip();
    double y = kGap;
    for (int n = 1; n <= m_printer->PageCount(); ++n) {
        const double bottom = y + m_printer->Page(n)->Height() * k;
        // The one-pixel allowance counts a page whose bottom is at most one pixel below the top of
        // the view as already scrolled past.
        if (bottom > top + 1)
            return n;
        y = bottom + kGap;
    }
    // A view scrolled into the gap below the last page still reports the last page.
    return m_printer->PageCount();
}

void VSPreview::setPreviewPage(int page)
{
    if (!m_printer || m_printer->PageCount() == 0)
        return;
    page = qBound(1, page, m_printer->PageCount());
    // The view is scrolled so that the gap above the page is at its top; the scroll bar keeps the
    // value inside its range, so the last pages may stop short of the top.
    verticalScrollBar()->setValue(qRound(pageOrigin(page).y() - kGap));
    viewport()->update();
}

void VSPreview::scrollContentsBy(int, int)
{
    viewport()->update();
    // The signal goes out only when the top page changes, not at every scrolled pixel.
    const int page = PreviewPage();
    if (page != m_lastPage) {
        m_lastPage = page;
        emit previewPageChanged(page);
    }
}

void VSPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!m_printer)
        return;
    const double k = pixelsPerTwip();
    // The scroll bars' values are pixel offsets into the content, subtracted here to place the
    // pages in the viewport.
    const double dx = -horizontalScrollBar()->value();
    const double dy = -verticalScrollBar()->value();
    const QRectF visible(0, 0, viewport()->width(), viewport()->height());
    for (int n = 1; n <= m_printer->PageCount(); ++n) {
        const VSPage* page = m_printer->Page(n);
        const QPointF origin = pageOrigin(n) + QPointF(dx, dy);
        const QRectF box(origin, QSizeF(page->Width() * k, page->Height() * k));
        // Only pages that overlap the viewport are replayed, so a long document costs only its
        // visible pages.
        if (!box.intersects(visible))
            continue;
        // The shadow and the white sheet are drawn in viewport pixels, so any transform left over
        // is dropped first.
        painter.resetTransform();
        painter.fillRect(box.translated(3, 3), QColor(64, 64, 64));
        painter.fillRect(box, Qt::white);
        painter.save();
        // Clip, translate and scale together make the painter map page twips to pixels, which is
        // what replay() requires; save and restore keep them from reaching the next page.
        painter.setClipRect(box);
        painter.translate(origin);
        painter.scale(k, k);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        page->replay(&painter);
        painter.restore();
    }
}

void VSPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void VSPreview::keyPressEvent(QKeyEvent* event)
{
    if (m_printer) {
        int shift = 0;
        // Modifier bits as KeyDown receives them: 1 Shift, 2 Ctrl, 4 Alt, so Ctrl+Shift gives 3.
        if (event->modifiers() & Qt::ShiftModifier) shift |= 1;
        if (event->modifiers() & Qt::ControlModifier) shift |= 2;
        if (event->modifiers() & Qt::AltModifier) shift |= 4;
        // KeyDown sees every key before the preview acts on it.
        m_printer->KeyDown(event->key(), shift);
    }
    if (!m_printer)
        return;
    switch (event->key()) {
    case Qt::Key_PageDown: setPreviewPage(PreviewPage() + 1); break;
    case Qt::Key_PageUp: setPreviewPage(PreviewPage() - 1); break;
    case Qt::Key_Home: setPreviewPage(1); break;
    case Qt::Key_End: setPreviewPage(m_printer->PageCount()); break;
    // setZoom keeps the zoom within 10..1000 and emits zoomChanged only when it changes, which
    // calls refresh().
    case Qt::Key_Plus: m_printer->setZoom(int16_t(m_printer->Zoom() + 25)); break;
    case Qt::Key_Minus: m_printer->setZoom(int16_t(m_printer->Zoom() - 25)); break;
    default: QAbstractScrollArea::keyPressEvent(event); break;
    }
    // The key was the control's (its keyDown event had it): it does not go on
    // to the window, whose own key handler would act on it a second time.
    event->accept();
}

void VSPreview::wheelEvent(QWheelEvent* event)
{
    if (m_printer && (event->modifiers() & Qt::ControlModifier)) {
        // A standard wheel notch is 120; a smaller delta from a high-resolution wheel gives 0
        // steps and changes nothing. Each notch changes the zoom by 10.
        const int steps = event->angleDelta().y() / 120;
        if (steps != 0)
            m_printer->setZoom(int16_t(m_printer->Zoom() + 10 * steps));
        event->accept();
        return;
    }
    // Without Ctrl the wheel scrolls as in any scroll area.
    QAbstractScrollArea::wheelEvent(event);
}
