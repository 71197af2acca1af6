// libFuzzer target: reads any bytes as a model or edition file, the text
// part through ClaDoc::Load and then the frame blocks through rich-text
// controls, as opening a document does. Every failure must end in the
// program's error box, never in a crash.

#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/DocFile.h"
#include "platform/LocalDrives.h"
#include "platform/MsgBox.h"
#include "platform/richtext/TXTextControl.h"
#include "services/global.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

QTemporaryDir* g_dir = nullptr;
QString g_path;
bool g_textOnly = false; // BRIVALIN_FUZZ_TEXT_ONLY=1: the text part alone

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Private folders, removed at exit (libFuzzer ends with exit()).
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/docfile_fuzz-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    static int argc = 1;
    static char arg0[] = "docfile_fuzz";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
    msgbox::setHandler([](const msgbox::Request&) { return msgbox::Reply{}; });
    static QTemporaryDir inputs(home.filePath(QStringLiteral("entrees-XXXXXX")));
    g_dir = &inputs;
    g_path = g_dir->filePath(QStringLiteral("fuzz.dbn"));
    // Read in place: the temp folder's volume counts as local.
    g_Lecteurs_locaux = {localdrives::mountPointOf(g_path)};
    g_textOnly = qEnvironmentVariableIntValue("BRIVALIN_FUZZ_TEXT_ONLY") != 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile f(g_path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    ClaDoc doc;
    doc.FilePath = g_path;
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
    docfile::loadFrameBlocks(doc, g_path, offset, [&](int i) -> docfile::ContentStore* {
        return i >= 0 && i < int(stores.size()) ? stores[size_t(i)].get() : nullptr;
    });
    return 0;
}
