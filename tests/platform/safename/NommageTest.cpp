// A file takes a name only while no file has it, on every folder: where the
// system renames without replacing, where only hard links do it, and where
// there is neither (tests/machines: SansLiens.*, with slow renames
// SansLiensLents.*, and a real exFAT folder through FUSE, ExFat.*, run
// these tests again). Several processes naming their files at once each keep
// their own, and a file another program creates under the name meanwhile
// is never replaced (one it renames onto a claim in the instant between the
// last look and the move is: platform/SafeName.h).

#include "platform/FileFault.h"
#include "platform/SafeName.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray contenu(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ecrire(const QString& chemin, const QByteArray& texte)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(texte) == texte.size();
}

// Every name of the folder, hidden ones included.
QStringList noms(const QString& dossier)
{
    return QDir(dossier).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The first free name of "copie.dbn", "copie (2).dbn"... that the file
// `de` takes; "" when none.
QString nommerLibre(const QString& dossier, const QString& de)
{
    for (int n = 1; n < 100; ++n) {
        const QString nom = n == 1 ? QStringLiteral("copie.dbn") : QStringLiteral("copie (%1).dbn").arg(n);
        const int err = safesave::nameWithoutReplacing(de, dossier + QLatin1Char('/') + nom);
        if (err == 0)
            return nom;
        if (err != EEXIST)
            return QString();
    }
    return QString();
}

} // namespace

// A free name is taken, the file keeping its content; a name that any file
// has (a document, an empty file, a link, even one to nothing) stays as it
// is, and so does the file that asked for it; a file that is not there
// leaves no name behind.
TEST(Nommage, ANameIsTakenOnlyWhileNoFileHasIt)
{
    struct Cas {
        const char* nom;
        const char* occupant;   // what has the name first: "", "fichier", "vide", "lien", "lien mort"
        bool source;            // the file to name exists
        int attendu;
    };
    for (const Cas& c : {Cas{"nom libre", "", true, 0}, Cas{"nom d'un document", "fichier", true, EEXIST},
                         Cas{"nom d'un fichier vide", "vide", true, EEXIST},
                         Cas{"nom d'un lien", "lien", true, EEXIST},
                         Cas{"nom d'un lien vers rien", "lien mort", true, EEXIST},
                         Cas{"fichier absent", "", false, ENOENT}}) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir d(testsupport::tempRoot() + QStringLiteral("/nommage-XXXXXX"));
        ASSERT_TRUE(d.isValid());
        const QString de = d.filePath(QStringLiteral(".cachee.entier"));
        const QString vers = d.filePath(QStringLiteral("copie.dbn"));
        if (c.source) {
            ASSERT_TRUE(ecrire(de, "la copie"));
        }
        const QString occupant(QString::fromLatin1(c.occupant));
        if (occupant == QLatin1String("fichier")) {
            ASSERT_TRUE(ecrire(vers, "le document d'un autre"));
        } else if (occupant == QLatin1String("vide")) {
            ASSERT_TRUE(ecrire(vers, QByteArray()));
        } else if (occupant.startsWith(QLatin1String("lien"))) {
            const QString cible = d.filePath(QStringLiteral("cible"));
            if (occupant == QLatin1String("lien")) {
                ASSERT_TRUE(ecrire(cible, "la cible"));
            }
            if (::symlink(QFile::encodeName(cible).constData(), QFile::encodeName(vers).constData()) != 0)
                continue; // a folder without links: no such occupant there
        }
        const QStringList avant = noms(d.path());
        const int err = safesave::nameWithoutReplacing(de, vers);
        if (c.attendu == EEXIST && err == EPERM)
            continue; // never replaced all the same
        EXPECT_EQ(err, c.attendu) << std::strerror(err);
        if (c.attendu == 0) {
            EXPECT_EQ(contenu(vers), QByteArray("la copie"));
            EXPECT_FALSE(QFile::exists(de));
            continue;
        }
        // Nothing changed: no claim left, nothing replaced or moved.
        EXPECT_EQ(noms(d.path()), avant);
        if (c.source) {
            EXPECT_EQ(contenu(de), QByteArray("la copie"));
        }
        if (occupant == QLatin1String("fichier")) {
            EXPECT_EQ(contenu(vers), QByteArray("le document d'un autre"));
        }
        if (occupant == QLatin1String("vide")) {
            EXPECT_EQ(QFileInfo(vers).size(), 0);
        }
        if (occupant.startsWith(QLatin1String("lien"))) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(vers).constData(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
    }
}

// Three processes name their files at the same moment, each the first free
// of "copie.dbn", "copie (2).dbn", "copie (3).dbn": each keeps its own under
// a name of its own, twenty rounds out of twenty, and no claim is left.
TEST(Nommage, ProcessesNamingAtOnceEachKeepTheirOwnFile)
{
    constexpr int kProcessus = 3;
    for (int tour = 0; tour < 20; ++tour) {
        SCOPED_TRACE(tour);
        QTemporaryDir d(testsupport::tempRoot() + QStringLiteral("/nommage-XXXXXX"));
        ASSERT_TRUE(d.isValid());
        int depart[2];
        ASSERT_EQ(::pipe(depart), 0);
        std::vector<pid_t> enfants;
        for (int i = 0; i < kProcessus; ++i) {
            const QString de = d.filePath(QStringLiteral(".copie-%1.entier").arg(i));
            ASSERT_TRUE(ecrire(de, QByteArray("instance ") + QByteArray::number(i)));
            const pid_t p = ::fork();
            ASSERT_GE(p, 0);
            if (p == 0) {
                ::close(depart[1]);
                char c;
                [[maybe_unused]] const ssize_t n = ::read(depart[0], &c, 1);
                _exit(nommerLibre(d.path(), de).isEmpty() ? 1 : 0);
            }
            enfants.push_back(p);
        }
        ::close(depart[0]);
        ::close(depart[1]);
        for (const pid_t p : enfants) {
            int statut = 0;
            ASSERT_EQ(::waitpid(p, &statut, 0), p);
            EXPECT_TRUE(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) << statut;
        }
        const QStringList restes = noms(d.path());
        ASSERT_EQ(restes.size(), kProcessus) << restes.join(QStringLiteral(", ")).toStdString();
        QStringList contenus;
        for (const QString& n : restes) {
            EXPECT_TRUE(n.startsWith(QLatin1String("copie"))) << n.toStdString();
            contenus << QString::fromLatin1(contenu(d.filePath(n)));
        }
        contenus.sort();
        EXPECT_EQ(contenus, QStringList({"instance 0", "instance 1", "instance 2"}));
    }
}

// Another program makes a file under the name (an exclusive create, as
// a save of it would) while this one names its own file there: whoever gets
// the name first keeps it, and the other program's file is never replaced.
TEST(Nommage, AFileAnotherProgramNamesMeanwhileIsNeverReplaced)
{
    int autreGagne = 0;
    for (int tour = 0; tour < 20; ++tour) {
        SCOPED_TRACE(tour);
        QTemporaryDir d(testsupport::tempRoot() + QStringLiteral("/nommage-XXXXXX"));
        ASSERT_TRUE(d.isValid());
        const QString de = d.filePath(QStringLiteral(".cachee.entier"));
        const QString vers = d.filePath(QStringLiteral("copie.dbn"));
        ASSERT_TRUE(ecrire(de, "la copie"));
        std::atomic<bool> fini{false};
        std::atomic<bool> cree{false};
        std::thread autre([&] {
            const QByteArray v = QFile::encodeName(vers);
            while (!fini.load()) {
                const int fd = ::open(v.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    [[maybe_unused]] const ssize_t n = ::write(fd, "l'autre", 7);
                    ::close(fd);
                    cree = true;
                    return;
                }
            }
        });
        // Once the other program tries, this one names its file.
        const int err = safesave::nameWithoutReplacing(de, vers);
        fini = true;
        autre.join();
        if (cree) {
            ++autreGagne;
            EXPECT_EQ(err, EEXIST) << std::strerror(err);
            EXPECT_EQ(contenu(vers), QByteArray("l'autre"));
            EXPECT_EQ(contenu(de), QByteArray("la copie"));
        } else {
            EXPECT_EQ(err, 0) << std::strerror(err);
            EXPECT_EQ(contenu(vers), QByteArray("la copie"));
            EXPECT_FALSE(QFile::exists(de));
        }
    }
    std::printf("l'autre programme a eu le nom %d fois sur 20\n", autreGagne);
}

// On a folder without links, the name is claimed by an empty file first:
// another program that puts its own file there in place of the claim
// (a rename onto it, as its save does) keeps it, and the file to name keeps
// its own name.
TEST(Nommage, AClaimAnotherProgramReplacedIsLeftToIt)
{
    QTemporaryDir d(testsupport::tempRoot() + QStringLiteral("/nommage-XXXXXX"));
    ASSERT_TRUE(d.isValid());
    const QString de = d.filePath(QStringLiteral(".cachee.entier"));
    const QString vers = d.filePath(QStringLiteral("copie.dbn"));
    const QString autre = d.filePath(QStringLiteral(".autre.tmp"));
    ASSERT_TRUE(ecrire(de, "la copie"));
    ASSERT_TRUE(ecrire(autre, "l'autre"));
    bool reserve = false;
    filefault::setStepHook([&](const char* s) {
        if (qstrcmp(s, "nom reserve") == 0 && !reserve) {
            reserve = true;
            ::rename(QFile::encodeName(autre).constData(), QFile::encodeName(vers).constData());
        }
    });
    const int err = safesave::nameWithoutReplacing(de, vers);
    filefault::setStepHook({});
    if (!reserve)
        GTEST_SKIP() << "ce dossier donne un nom sans le réserver d'abord";
    EXPECT_EQ(err, EEXIST) << std::strerror(err);
    EXPECT_EQ(contenu(vers), QByteArray("l'autre"));
    EXPECT_EQ(contenu(de), QByteArray("la copie"));
}
