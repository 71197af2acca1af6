// libFuzzer target: the orders a host sends, as any bytes. Each line of the
// input (Windows-1252, at most the 255 characters of a message) is run
// through the dispatcher as a carrier hands it over, against the main window,
// a model and its catalogue in their folders: editions on screen, in
// preview and printed to PDF, catalogues declared by orders, lists, copies.
// After each input the windows are closed and the dispatcher starts afresh.
// The file log is on: each catalogue and edition opens, closes and archives
// a log file of its own, and the hosts' records close theirs as they go.

#include "HostFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    hostfuzz::start("hostorders_fuzz", 100);
    g_Journal = -1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hostfuzz::beginInput();
    // The log files of the inputs before do not pile up.
    QDir journaux(g_Racine_Journaux);
    for (const QString& f : journaux.entryList(QDir::Files))
        journaux.remove(f);
    for (const QString& message : hostfuzz::messages(data, size, 200)) {
        fa_Pil_Executer_ordre(message);
        QCoreApplication::processEvents();
    }
    hostfuzz::endInput();
    return 0;
}
