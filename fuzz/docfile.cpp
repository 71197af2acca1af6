// libFuzzer target: reads any bytes as a model or edition file, the text
// part through ClaDoc::Load and then the frame blocks through rich-text
// controls, as opening a document does. Every failure must end in the
// program's error box, never in a crash.

#include "FuzzSupport.h"

#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/DocFile.h"
#include "platform/richtext/TXTextControl.h"

#include <memory>
#include <vector>

namespace {

bool g_textOnly = false; // BRIVALIN_FUZZ_TEXT_ONLY=1: the text part alone

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::start("docfile_fuzz");
    g_textOnly = qEnvironmentVariableIntValue("BRIVALIN_FUZZ_TEXT_ONLY") != 0;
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
    if (g_textOnly || offset <= 0)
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
    return 0;
}
