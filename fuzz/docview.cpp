// libFuzzer target: a model or edition opened from any bytes and then used
// as a user would: every frame's text laid out and painted, copied to the
// clipboard as HTML, and shown at the file's zoom code and at other zooms.

#include "FuzzSupport.h"

#include "document/ClaDoc.h"
#include "document/CodeZoom.h"
#include "document/ColCadres.h"
#include "document/DocFile.h"
#include "platform/richtext/TXTextControl.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::start("docview_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzsupport::writeInput(QStringLiteral("fuzz.dbn"), data, size);
    if (path.isEmpty())
        return 0;
    ClaDoc doc;
    doc.FilePath = path;
    doc.FileName = QStringLiteral("fuzz");
    qint64 offset = doc.Load();
    // every frame the file holds gets its control, however many
    if (offset <= 0)
        return 0;
    std::vector<std::unique_ptr<TXTextControl>> controls;
    std::vector<std::unique_ptr<docfile::TXStore>> stores;
    for (int i = 0; i <= doc.Cadres().Count(); ++i) {
        controls.push_back(std::make_unique<TXTextControl>(i));
        stores.push_back(std::make_unique<docfile::TXStore>(controls.back().get()));
    }
    docfile::loadFrameBlocks(doc, path, offset, [&](int i) -> docfile::ContentStore* {
        return i >= 0 && i < int(stores.size()) ? stores[size_t(i)].get() : nullptr;
    });
    const int fileZoom = std::max(20, fc_Pourcentage_code_zoom(doc.ZoomCode()));
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (size_t i = 1; i < controls.size(); ++i) {
        TXTextControl* tx = controls[i].get();
        for (int zoom : {fileZoom, 100, 20}) {
            tx->setZoomFactor(zoom);
            tx->document()->documentLayout()->documentSize();
            QPainter painter(&image);
            tx->document()->drawContents(&painter, QRectF(0, 0, 64, 64));
        }
        tx->setSelStart(0);
        tx->setSelLength(-1);
        tx->Clip(TXTextControl::ClipCopy);
        tx->document()->toHtml();
    }
    return 0;
}
