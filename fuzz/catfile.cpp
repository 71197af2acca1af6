// libFuzzer target: reads any bytes as a catalogue file (ClaCat::Load), then
// saves what was read and reads it back, as a host's catalogue goes. Every
// failure must end in the catalogue's error box, never in a crash.

#include "FuzzSupport.h"

#include "rules/ClaCat.h"
#include "rules/ColVariables.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::start("catfile_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzsupport::writeInput(QStringLiteral("fuzz.cbn"), data, size);
    if (path.isEmpty())
        return 0;
    ClaCat cat;
    cat.FilePath = path;
    cat.FileName = QStringLiteral("fuzz");
    if (cat.Load() == 0)
        return 0;
    // What was read saves and reads back.
    cat.FilePath = fuzzsupport::folder()->filePath(QStringLiteral("copie.cbn"));
    if (cat.Save() == 0)
        return 0;
    ClaCat back;
    back.FilePath = cat.FilePath;
    back.FileName = QStringLiteral("copie");
    if (back.Load() == 0 || back.Variables().Count() != cat.Variables().Count())
        __builtin_trap(); // a saved catalogue must read back whole
    return 0;
}
