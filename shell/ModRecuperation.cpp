// ModRecuperation: recovery copies written at a signal's end, and their
// notice at the next start.

#include "shell/ModRecuperation.h"

#include "document/ClaDoc.h"
#include "editor/frmDoc.h"
#include "platform/AppError.h"
#include "platform/AppFolders.h"
#include "platform/FileFault.h"
#include "platform/MsgBox.h"
#include "platform/SafeLock.h"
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

// Puts a lock on the whole open file, waiting for one held by another (an
// end writing its line, a start reading the list): held by the open file
// itself, so it goes when that file is closed. False, with errno, when
// another still holds it at the wait's limit or a signal cut the wait short;
// a folder without locks goes on without it.
bool verrouiller(int fd)
{
    return safesave::lockOpenFile(fd, true) || !safesave::lockWaitGaveUp(errno);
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
        if (!verrouiller(fd)) {
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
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
    else if (!safesave::lockOpenFile(fd, false)) {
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
        const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            noms += lireEtRetirer(chemin, fd, false);
    }
    return noms;
}

// Takes the folder's list: locked (once each end that is writing into it
// has finished), then renamed to a name of this process's own, so that no
// other start reads it, then read once and removed; and the lists that
// starts killed before the end of their reading left. The lock is held from
// before the list has this start's name, so that a list under a start's name
// and not locked is one whose start is gone.
QStringList prendreListe(const QString& dossier)
{
    QStringList noms = prendreListesOrphelines(dossier);
    const QString liste = dossier + QLatin1Char('/') + kASignaler;
    const QString prise = liste + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid())
                          + QLatin1Char('.') + QString::number(QRandomGenerator::system()->generate64(), 36);
    const int fd = ::open(QFile::encodeName(liste).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return noms;
    if (!verrouiller(fd)) {
        // Another start that reads it, or an end that writes into it, holds
        // it still: it stays for the next start.
        msgbox::log(QStringLiteral("Liste des copies de récupération ") + liste
                    + QStringLiteral(" laissée au prochain démarrage : son verrou est tenu par un autre programme"));
        ::close(fd);
        return noms;
    }
    if (!safesave::namesFile(liste, fd)
        || ::rename(QFile::encodeName(liste).constData(), QFile::encodeName(prise).constData()) != 0) {
        ::close(fd);
        return noms;
    }
    filefault::step("liste prise");
    noms += lireEtRetirer(prise, fd, true);
    return noms;
}

// The number of the file `chemin` names (without following a link); 0 when
// none.
qulonglong numeroDe(const QString& chemin)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(chemin).constData(), &st) == 0 && S_ISREG(st.st_mode) ? qulonglong(st.st_ino) : 0;
}

// Gives the copy under the hidden name `cachee` the name `nom`, or the first
// free one of " (2)", " (3)"... before the extension, without replacing a
// file. The file name given ("" when none could be).
QString nommerCachee(const QString& cachee, const QString& nom)
{
    const QString base = nom.left(nom.size() - 4);
    const QString ext = nom.right(4);
    for (int n = 1; n < 10000; ++n) {
        const QString essai = n == 1 ? nom : base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + ext;
        const int err = safesave::nameWithoutReplacing(cachee, essai);
        if (err == 0)
            return QFileInfo(essai).fileName();
        if (err != EEXIST)
            break;
    }
    return QString();
}

// The copy a line of the list names: a copy's name; or, as an end writes it
// before the copy takes that name, "<name>\t<hidden name>\t<file number>":
// the name once the copy has it; the copy still hidden once its end has
// let it go (its lock; the end was killed before naming it), then named by
// this start; the name still, when the copy is gone from its hidden name and
// a file has that name under another number (the folder copied or restored
// elsewhere). The line an end writes before it writes the copy,
// "<name>\t<hidden name>\t0": the copy under its hidden name (a file has
// that name only whole) once its end has let it go, named by this start;
// nothing when there is none (the end was killed before it was whole, or
// named it, which its own line tells). "" when the line names no copy.
QString copieDeLaLigne(const QString& dossier, const QString& ligne)
{
    const QStringList champs = ligne.split(QLatin1Char('\t'));
    for (const QString& c : champs)
        if (c.isEmpty() || c.contains(QLatin1Char('/')) || c.startsWith(QLatin1String("..")) || c == QLatin1String("."))
            return QString();
    if (champs.size() == 1)
        return ligne;
    if (champs.size() != 3)
        return QString();
    const qulonglong numero = champs[2].toULongLong();
    const QString nom = dossier + QLatin1Char('/') + champs[0];
    const QString cachee = dossier + QLatin1Char('/') + champs[1];
    if (numero == 0) {
        if (champs[2] != QLatin1String("0") || !safesave::isHiddenName(champs[1]))
            return QString();
        const int fd = ::open(QFile::encodeName(cachee).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return QString();
        // The end that wrote it names it meanwhile: this start waits for it.
        safesave::lockOpenFile(fd, true);
        struct stat st {};
        QString prise;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && safesave::namesFile(cachee, fd))
            prise = nommerCachee(cachee, nom);
        ::close(fd);
        return prise;
    }
    if (numeroDe(nom) == numero)
        return champs[0];
    const int fd = ::open(QFile::encodeName(cachee).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // The copy named, its file number changed since (the folder copied
        // or restored elsewhere): the name.
        return numeroDe(nom) != 0 ? champs[0] : QString();
    }
    // The end that writes it names it meanwhile: this start waits for it.
    // One that holds it still at the wait's limit (stopped, not ended) keeps
    // it: its line goes back to the list, for the next start.
    if (!safesave::lockOpenFile(fd, true) && safesave::lockWaitGaveUp(errno)) {
        msgbox::log(QStringLiteral("Copie de récupération ") + cachee
                    + QStringLiteral(" laissée au prochain démarrage : l'arrêt qui l'écrit la tient encore"));
        ::close(fd);
        noterCopie(dossier, ligne);
        return QString();
    }
    struct stat st {};
    QString prise;
    if (::fstat(fd, &st) == 0 && qulonglong(st.st_ino) == numero) {
        if (numeroDe(nom) == numero)
            prise = champs[0];
        else if (safesave::namesFile(cachee, fd))
            prise = nommerCachee(cachee, nom);
    }
    ::close(fd);
    return prise;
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
    // The copy is written whole under a hidden name of its own, which a file
    // has only once its save is finished (a kill before leaves only its
    // save's temporary, which the removal of stopped saves' leftovers takes;
    // the copy itself is never taken for one). Its line goes into the list
    // first, so that a kill after it is whole leaves it to the next start.
    QString ecrite;
    try {
        ecrite = safesave::hiddenName(dossier + QStringLiteral("/copie") + ext);
    } catch (const std::exception& e) {
        return QStringLiteral(" perdues : impossible d'écrire dans ") + dossier + QStringLiteral(" (")
               + apperr::describe(e) + QLatin1Char(')');
    }
    bool notee = noterCopie(dossier, QFileInfo(base + ext).fileName() + QLatin1Char('\t')
                                         + QFileInfo(ecrite).fileName() + QStringLiteral("\t0"));
    int pourquoiNonNotee = notee ? 0 : errno;
    msgbox::Collector messages;
    // The copy stays locked from the moment it is whole: a start waits for
    // this end to name it.
    safesave::KeptAfterCommit tenue(ecrite);
    if (!p_Doc.fa_Doc_Ecrire_copie(ecrite)) {
        // A failed save leaves nothing under that name. (The reason names
        // the copy, not the name it was written under.)
        const QString raison = surUneLigne(messages.texts()).replace(ecrite, base + ext);
        return QStringLiteral(" perdues : ") + (raison.isEmpty() ? QStringLiteral("écriture impossible") : raison);
    }
    // Then it is given a free name without replacing anything: never over
    // another copy (two documents of one name, an earlier end, another
    // instance of the same user ending at the same moment); a name taken
    // already gives " (2)", " (3)"... Each name is noted in the list for the
    // next start before the copy takes it, with the copy's hidden name and
    // its file number, and the copy is locked meanwhile: a kill between the
    // two leaves a line by which the next start finds the copy, named or
    // not (see copieDeLaLigne).
    int verrou = tenue.take();
    if (verrou < 0 && (verrou = ::open(QFile::encodeName(ecrite).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC)) >= 0)
        safesave::lockOpenFile(verrou, false);
    struct stat faite {};
    if (verrou >= 0)
        ::fstat(verrou, &faite);
    QString copie;
    QString raison;
    for (int n = 1; n < 10000 && copie.isEmpty() && raison.isEmpty(); ++n) {
        const QString nom = n == 1 ? base + ext : base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + ext;
        struct stat pris {};
        if (::lstat(QFile::encodeName(nom).constData(), &pris) == 0)
            continue;
        if (verrou >= 0 && notee
            && !(notee = noterCopie(dossier, QFileInfo(nom).fileName() + QLatin1Char('\t') + QFileInfo(ecrite).fileName()
                                                  + QLatin1Char('\t') + QString::number(qulonglong(faite.st_ino)))))
            pourquoiNonNotee = errno;
        const int err = safesave::nameWithoutReplacing(ecrite, nom);
        if (err == 0) {
            copie = nom;
            filefault::step("copie nommee");
        }
        else if (err != EEXIST)
            raison = QString::fromLocal8Bit(std::strerror(err));
    }
    if (verrou >= 0)
        ::close(verrou);
    if (copie.isEmpty()) {
        // The copy written stays, under its hidden name.
        return QStringLiteral(" gardées sous le nom caché ") + ecrite
               + QStringLiteral(" (impossible de lui donner son nom : ")
               + (raison.isEmpty() ? QStringLiteral("tous les noms de copie de ce document sont pris") : raison)
               + QLatin1Char(')');
    }
    if (verrou < 0 && !(notee = noterCopie(dossier, QFileInfo(copie).fileName())))
        pourquoiNonNotee = errno;
    if (!notee)
        return QStringLiteral(" gardées dans ") + copie + QStringLiteral(" (non notées pour le prochain démarrage : ")
               + QString::fromLocal8Bit(std::strerror(pourquoiNonNotee)) + QLatin1Char(')');
    return QStringLiteral(" gardées dans ") + copie;
}

QStringList fa_App_Prendre_recuperation_a_signaler()
{
    const QString dossier = fa_App_Dossier_recuperation();
    if (dossier.isEmpty())
        return {};
    s_prise = true;
    QStringList prises;
    for (const QString& ligne : prendreListe(dossier))
        if (const QString nom = copieDeLaLigne(dossier, ligne);
            !nom.isEmpty() && !aSignaler().contains(nom) && QFileInfo(dossier + QLatin1Char('/') + nom).isFile()) {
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
