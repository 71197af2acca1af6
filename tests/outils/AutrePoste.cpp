// Another machine sharing a folder, for the tests of saves: saves a model or
// a catalogue into that folder with the program's own save, as a user of
// that machine would. Started by the tests in a process namespace of its
// own, where none of the test's processes can be seen, and under a clock of
// its own when a test asks for one.
//
// Usage: brivalin_autre_poste modele|catalogue <path> <title>
// Exit code 0 when the save went through, 1 when it failed, 2 on misuse.
//
// brivalin_autre_poste modele|catalogue <path> --boucle
// saves once for each line read on the standard input, with that line as
// its title, and answers each on the standard output: "OK" when the save
// went through, "ECHEC" when it failed; ends at the end of the input. Its
// folder answers as a busy file server does: each step of a save takes a
// few milliseconds, more or fewer (making the backup's second name up to
// twenty), so that two programs' saves overlap in every way.
//
// brivalin_autre_poste verrou <path> tenir
// holds a save's lock on the file <path> (created when missing), writes
// "TENU" (or "ECHEC") on the standard output, and keeps it until the end of
// its input: a machine whose save holds a lock, for the tests that stop it
// there (SIGSTOP).

#include "document/ClaDoc.h"
#include "document/DocFile.h"
#include "platform/FileFault.h"
#include "platform/MsgBox.h"
#include "platform/SafeSave.h"
#include "rules/ClaCat.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Saves a model or a catalogue at `path` with `title`: 0 when the save
// went through, 1 when it failed, 2 for an unknown kind.
int save(const QString& kind, const QString& path, const QString& title)
{
    if (kind == QLatin1String("modele")) {
        ClaDoc doc;
        doc.FilePath = path;
        doc.FileName = QFileInfo(path).completeBaseName();
        doc.setTitle(title);
        doc.setPageFormat(QStringLiteral("A4"));
        doc.setWidth(11906);
        doc.setHeight(16837);
        doc.NewPage(false);
        doc.NeedUpdate(true);
        return docfile::saveDocument(doc, {}) ? 0 : 1;
    }
    if (kind == QLatin1String("catalogue")) {
        ClaCat cat;
        cat.FilePath = path;
        cat.FileName = QFileInfo(path).completeBaseName();
        cat.setTitle(title);
        return cat.Save() > 0 ? 0 : 1;
    }
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString kind = args[1], path = args[2];
    if (kind == QLatin1String("verrou")) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        const bool held = fd >= 0 && safesave::lockOpenFile(fd, false);
        std::printf("%s\n", held ? "TENU" : "ECHEC");
        std::fflush(stdout);
        char line[256];
        while (std::fgets(line, sizeof line, stdin)) {
        }
        return held ? 0 : 1;
    }
    // Every box goes to the standard error, answered by default.
    msgbox::setLogSink([](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
    if (args[3] != QLatin1String("--boucle"))
        return save(kind, path, args[3]);
    filefault::setStepHook([](const char* step) {
        QThread::msleep(QRandomGenerator::global()->bounded(qstrcmp(step, "sauvegarde liee") == 0 ? 20 : 3));
    });
    char line[4096];
    while (std::fgets(line, sizeof line, stdin)) {
        const QString title = QString::fromUtf8(line).trimmed();
        const int r = save(kind, path, title);
        if (r == 2)
            return 2;
        std::printf("%s\n", r == 0 ? "OK" : "ECHEC");
        std::fflush(stdout);
    }
    return 0;
}
