// ModRecuperation: recovery copies written at a signal's end, and their
// notice at the next start.

#include "shell/ModRecuperation.h"

#include "document/ClaDoc.h"
#include "editor/frmDoc.h"
#include "platform/AppError.h"
#include "platform/AppFolders.h"
#include "platform/FileFault.h"
#include "platform/MsgBox.h"
#include "platform/SafeSave.h"
#include "services/global.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kASignaler = QStringLiteral(".a-signaler");

// A document name as a plain file name: no folder separator, no NUL, no
// leading dot.
QString nomDeFichier(const QString& nom)
{
    QString n = nom;
    for (QChar& c : n)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    n = n.trimmed();
    while (n.startsWith(QLatin1Char('.')))
        n.remove(0, 1);
    if (n.isEmpty())
        n = QStringLiteral("Document");
    // Room for the date, a number and the extension within a file name's 255 bytes.
    while (n.toUtf8().size() > 200)
        n.chop(1);
    return n;
}

// A message of the save path as one line of the log.
QString surUneLigne(const QStringList& textes)
{
    QStringList lignes;
    for (const QString& t : textes)
        for (const QString& l : t.split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                lignes << l.trimmed();
    return lignes.join(QLatin1Char(' '));
}

// The copies this start took from the list and has not yet told in a box.
QStringList& aSignaler()
{
    static QStringList copies;
    return copies;
}

// True once this start took the list (until its notice).
bool s_prise = false;

// Gives the file `de` the name `vers` only when no file has it, in one step
// (or, where the file system cannot, as a second name, the first then
// removed); 0, or errno (EEXIST: the name is taken).
int nommerSansRemplacer(const QString& de, const QString& vers)
{
    const QByteArray d = QFile::encodeName(de), v = QFile::encodeName(vers);
    if (::renameat2(AT_FDCWD, d.constData(), AT_FDCWD, v.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(d.constData(), v.constData()) != 0)
        return errno;
    ::unlink(d.constData());
    return 0;
}


// Puts a lock on the whole open file, waiting for one held by another (an
// end writing its line, a start reading the list): held by the open file
// itself, so it goes when that file is closed.
void verrouiller(int fd)
{
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Adds the copy `nom` to the folder's list for the next start. The line goes
// into the file that still bears the list's name once it is locked: a start
// that took the list meanwhile (renamed it) read it under that lock, after
// every line written into it.
bool noterCopie(const QString& dossier, const QString& nom)
{
    const QString liste = dossier + QLatin1Char('/') + kASignaler;
    const QByteArray ligne = (nom + QLatin1Char('\n')).toUtf8();
    for (int essai = 0; essai < 100; ++essai) {
        const int fd = ::open(QFile::encodeName(liste).constData(),
                              O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        verrouiller(fd);
        if (!safesave::namesFile(liste, fd)) {
            ::close(fd);
            continue;
        }
        const bool ecrite = ::write(fd, ligne.constData(), size_t(ligne.size())) == ssize_t(ligne.size());
        const int err = errno;
        ::close(fd);
        errno = err;
        return ecrite;
    }
    errno = EAGAIN;
    return false;
}

// Reads the list open as `fd` under the name `nom`, then removes it, once
// it holds the lock on it: waiting for the end that writes a line into it
// (`attendre`), or else leaving a list another holds. Nothing is read when
// that name no longer names the file: another start took it meanwhile, and
// names its lines. The descriptor is closed.
QStringList lireEtRetirer(const QString& nom, int fd, bool attendre)
{
    QStringList noms;
    if (attendre)
        verrouiller(fd);
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return noms;
    }
    if (safesave::namesFile(nom, fd)) {
        QFile f;
        if (f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            for (const QByteArray& ligne : f.readAll().split('\n'))
                noms << QString::fromUtf8(ligne).trimmed();
        f.close();
        ::unlink(QFile::encodeName(nom).constData());
    }
    ::close(fd);
    return noms;
}

// The lists that starts took and never read to the end (killed meanwhile):
// each one under its taker's name, taken once that start is certainly gone,
// by the rule that removes stopped saves' leftovers.
QStringList prendreListesOrphelines(const QString& dossier)
{
    static const QRegularExpression prive(QStringLiteral("^\\.a-signaler\\.([0-9]+)\\.[0-9a-z]+$"));
    QStringList noms;
    const QStringList entrees
        = QDir(dossier).entryList({kASignaler + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entree : entrees) {
        const auto m = prive.match(entree);
        const QString chemin = dossier + QLatin1Char('/') + entree;
        if (!m.hasMatch() || !safesave::isLeftOverOf(chemin, m.captured(1).toLongLong()))
            continue;
        const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            noms += lireEtRetirer(chemin, fd, false);
    }
    return noms;
}

// Takes the folder's list: renamed to a name of this process's own, so that
// no other start reads it and each end that is writing into it finishes
// first (its lock), then read once and removed; and the lists that starts
// killed before the end of their reading left.
QStringList prendreListe(const QString& dossier)
{
    QStringList noms = prendreListesOrphelines(dossier);
    const QString liste = dossier + QLatin1Char('/') + kASignaler;
    const QString prise = liste + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid())
                          + QLatin1Char('.') + QString::number(QRandomGenerator::system()->generate64(), 36);
    if (::rename(QFile::encodeName(liste).constData(), QFile::encodeName(prise).constData()) != 0)
        return noms;
    filefault::step("liste prise");
    const int fd = ::open(QFile::encodeName(prise).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        noms += lireEtRetirer(prise, fd, true);
    return noms;
}

} // namespace

QString fa_App_Dossier_recuperation()
{
    const QString data = appfolders::dataFolder();
    return data.isEmpty() ? QString() : data + QStringLiteral("/recuperation");
}

QString fa_App_Garder_copie_recuperation(frmDoc& p_Doc, const QDateTime& p_Moment)
{
    if (!p_Doc.x_Doc)
        return QStringLiteral(" perdues : document absent");
    QString dossier = fa_App_Dossier_recuperation();
    if (dossier.isEmpty()) {
        const QString pourquoi = appfolders::whyNoDataFolder();
        if (!pourquoi.isEmpty() || (dossier = fa_App_Dossier_recuperation()).isEmpty())
            return QStringLiteral(" perdues : aucun dossier de données (")
                   + (pourquoi.isEmpty() ? QStringLiteral("indisponible") : pourquoi) + QLatin1Char(')');
    }
    if (const QString pourquoi = appfolders::createFolder(dossier); !pourquoi.isEmpty())
        return QStringLiteral(" perdues : impossible de créer le dossier ") + dossier + QStringLiteral(" (")
               + pourquoi + QLatin1Char(')');
    const ClaDoc& d = *p_Doc.x_Doc;
    const QString ext = d.Edition() > 0 ? QStringLiteral(".ebn") : QStringLiteral(".dbn");
    const QString base = dossier + QLatin1Char('/') + nomDeFichier(d.FileName) + QLatin1Char(' ')
                         + p_Moment.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    // The copy is written whole under a hidden name of its own, of the form
    // of a save's temporary files (a kill leaves it to the removal of
    // stopped saves' leftovers, as it leaves the save's own temporary).
    QString ecrite;
    try {
        ecrite = safesave::hiddenName(dossier + QStringLiteral("/copie") + ext);
    } catch (const std::exception& e) {
        return QStringLiteral(" perdues : impossible d'écrire dans ") + dossier + QStringLiteral(" (")
               + apperr::describe(e) + QLatin1Char(')');
    }
    msgbox::Collector messages;
    if (!p_Doc.fa_Doc_Ecrire_copie(ecrite)) {
        // A failed save leaves nothing under that name. (The reason names
        // the copy, not the name it was written under.)
        const QString raison = surUneLigne(messages.texts()).replace(ecrite, base + ext);
        return QStringLiteral(" perdues : ") + (raison.isEmpty() ? QStringLiteral("écriture impossible") : raison);
    }
    // Then it is given a free name without replacing anything: never over
    // another copy (two documents of one name, an earlier end, another
    // instance of the same user ending at the same moment); a name taken
    // already gives " (2)", " (3)"...
    QString copie;
    QString raison;
    for (int n = 1; n < 10000 && copie.isEmpty() && raison.isEmpty(); ++n) {
        const QString nom = n == 1 ? base + ext : base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + ext;
        const int err = nommerSansRemplacer(ecrite, nom);
        if (err == 0)
            copie = nom;
        else if (err != EEXIST)
            raison = QString::fromLocal8Bit(std::strerror(err));
    }
    if (copie.isEmpty()) {
        QFile::remove(ecrite);
        return QStringLiteral(" perdues : impossible de nommer la copie dans ") + dossier + QStringLiteral(" (")
               + (raison.isEmpty() ? QStringLiteral("tous les noms de copie de ce document sont pris") : raison)
               + QLatin1Char(')');
    }
    if (!noterCopie(dossier, QFileInfo(copie).fileName()))
        return QStringLiteral(" gardées dans ") + copie + QStringLiteral(" (non notées pour le prochain démarrage : ")
               + QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')');
    return QStringLiteral(" gardées dans ") + copie;
}

QStringList fa_App_Prendre_recuperation_a_signaler()
{
    const QString dossier = fa_App_Dossier_recuperation();
    if (dossier.isEmpty())
        return {};
    s_prise = true;
    QStringList prises;
    for (const QString& nom : prendreListe(dossier))
        if (!nom.isEmpty() && !nom.contains(QLatin1Char('/')) && !aSignaler().contains(nom)
            && QFileInfo(dossier + QLatin1Char('/') + nom).isFile()) {
            aSignaler() << nom;
            prises << nom;
        }
    return prises;
}

void fa_App_Signaler_recuperation()
{
    // What ends write after the start took the list waits for the next
    // start, which names it in its log.
    if (!std::exchange(s_prise, false))
        fa_App_Prendre_recuperation_a_signaler();
    s_prise = false;
    const QStringList copies = std::exchange(aSignaler(), {});
    if (copies.isEmpty() || g_DefPoste == 20 || !msgbox::attended())
        return;
    msgbox::show(QStringLiteral("Des documents non enregistrés à l'arrêt de Brivalin ont été gardés dans ")
                     + QDir::toNativeSeparators(fa_App_Dossier_recuperation()) + QStringLiteral(".\r\n\r\n")
                     + copies.join(QStringLiteral("\r\n")),
                 msgbox::OKOnly | msgbox::Information);
}
