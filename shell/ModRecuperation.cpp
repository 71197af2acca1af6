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
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// The lists of the copies of one end: ".a-signaler.fin.<process>.<number
// in the process>.<random>".
const QRegularExpression& listeDeFin()
{
    static const QRegularExpression re(QStringLiteral("^\\.a-signaler\\.fin\\.[0-9]+\\.([0-9]+)\\.[0-9a-z]+$"));
    return re;
}

// The number of the lists this process made.
int s_listes = 0;

// A list of this process's own for the next start, made at its first line:
// a new file, ".a-signaler.fin.<process>.<number>.<random>", locked from
// before its first line until it is closed (the lock held by the open
// file), so that nothing waits to write into it; a start takes it only once
// it is let go (see prendreListe), that is once every line is in it and what
// the lines tell is done. A start that took it in the instant between its
// making and its lock (empty, then) leaves it to another made anew.
class ListePropre
{
public:
    explicit ListePropre(QString dossier)
        : m_dossier(std::move(dossier))
    {
    }
    ~ListePropre()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ListePropre(const ListePropre&) = delete;
    ListePropre& operator=(const ListePropre&) = delete;

    // Adds the line `ligne`; false once a line could not be written.
    bool noter(const QString& ligne)
    {
        if (!m_pourquoi.isEmpty())
            return false;
        if (m_fd < 0 && !ouvrir())
            return false;
        const QByteArray l = (ligne + QLatin1Char('\n')).toUtf8();
        const ssize_t n = ::write(m_fd, l.constData(), size_t(l.size()));
        if (n != ssize_t(l.size())) {
            m_pourquoi = QStringLiteral("impossible d'écrire dans la liste ") + m_chemin + QStringLiteral(" (")
                         + (n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("écriture incomplète"))
                         + QLatin1Char(')');
            return false;
        }
        return true;
    }
    // True while every line was written.
    bool complete() const { return m_pourquoi.isEmpty(); }
    // Why a line could not be written.
    const QString& pourquoi() const { return m_pourquoi; }

private:
    bool ouvrir()
    {
        for (int essai = 0; essai < 100; ++essai) {
            m_chemin = m_dossier + QLatin1Char('/') + kASignaler + QStringLiteral(".fin.")
                       + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('.')
                       + QString::number(++s_listes) + QLatin1Char('.')
                       + QString::number(QRandomGenerator::system()->generate64(), 36);
            m_fd = ::open(QFile::encodeName(m_chemin).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
            if (m_fd >= 0) {
                // A folder without locks goes on without it.
                const bool tenue = safesave::lockOpenFile(m_fd, false) || !safesave::lockWaitGaveUp(errno);
                if (tenue && safesave::namesFile(m_chemin, m_fd))
                    return true;
                ::close(m_fd);
                m_fd = -1;
                continue;
            }
            if (errno != EEXIST)
                break;
        }
        m_pourquoi = QStringLiteral("impossible de créer la liste ") + m_chemin + QStringLiteral(" (")
                     + QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')');
        return false;
    }

    QString m_dossier;
    QString m_chemin;
    int m_fd = -1;
    QString m_pourquoi;
};

// Reads the list open as `fd` under the name `nom`, then removes it, once
// it holds the lock on it without waiting (a list another holds is left).
// Nothing is read when that name no longer names the file: another start
// took it meanwhile, and names its lines. The descriptor is closed.
QStringList lireEtRetirer(const QString& nom, int fd)
{
    QStringList noms;
    if (!safesave::lockOpenFile(fd, false) && safesave::lockWaitGaveUp(errno)) {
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
            noms += lireEtRetirer(chemin, fd);
    }
    return noms;
}

// Takes the list `entree` of the folder: locked, without waiting, then
// renamed to a name of this process's own, so that no other start reads
// it, then read once and removed. A list another holds (the end that writes
// it, not finished or stopped; a start that reads it) is left to the next
// start: a start never waits for one. The lock is held from before the list
// has this start's name, so that a list under a start's name and not
// locked is one whose start is gone.
QStringList prendreListe(const QString& dossier, const QString& entree)
{
    const QString liste = dossier + QLatin1Char('/') + entree;
    const QString prise = dossier + QLatin1Char('/') + kASignaler + QLatin1Char('.')
                          + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('.')
                          + QString::number(QRandomGenerator::system()->generate64(), 36);
    const int fd = ::open(QFile::encodeName(liste).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    if (!safesave::lockOpenFile(fd, false) && safesave::lockWaitGaveUp(errno)) {
        msgbox::log(QStringLiteral("Liste des copies de récupération ") + liste
                    + QStringLiteral(" laissée au prochain démarrage : elle est tenue par un autre programme (l'arrêt "
                                     "qui l'écrit, pas encore fini ou suspendu, ou un démarrage qui la lit)"));
        ::close(fd);
        return {};
    }
    if (!safesave::namesFile(liste, fd)
        || ::rename(QFile::encodeName(liste).constData(), QFile::encodeName(prise).constData()) != 0) {
        ::close(fd);
        return {};
    }
    filefault::step("liste prise");
    return lireEtRetirer(prise, fd);
}

// Every list of the folder a start takes: those of starts killed before
// the end of their reading, those of the ends, and the folder's list.
QStringList prendreListes(const QString& dossier)
{
    QStringList noms = prendreListesOrphelines(dossier);
    // In the order they were written: by their last write, and those of
    // one process in the order it made them.
    struct Liste {
        qint64 ecrite;
        qulonglong numero;
        QString nom;
    };
    std::vector<Liste> listes;
    for (const QFileInfo& fi : QDir(dossier).entryInfoList({kASignaler + QStringLiteral(".fin.*")},
                                                           QDir::Files | QDir::Hidden | QDir::System))
        if (const auto m = listeDeFin().match(fi.fileName()); m.hasMatch())
            listes.push_back({fi.lastModified().toMSecsSinceEpoch(), m.captured(1).toULongLong(), fi.fileName()});
    std::stable_sort(listes.begin(), listes.end(), [](const Liste& a, const Liste& b) {
        return a.ecrite != b.ecrite ? a.ecrite < b.ecrite : a.numero < b.numero;
    });
    for (const Liste& l : listes)
        noms += prendreListe(dossier, l.nom);
    noms += prendreListe(dossier, kASignaler);
    return noms;
}

// The number of the file `chemin` names (without following a link); 0 when
// none.
qulonglong numeroDe(const QString& chemin)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(chemin).constData(), &st) == 0 && S_ISREG(st.st_mode) ? qulonglong(st.st_ino) : 0;
}

// True when `chemin` names a regular file that holds something: a copy
// is never empty (an empty file there is a name claimed and never filled).
bool tientUnDocument(const QString& chemin)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(chemin).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// Removes the empty file under `chemin` when it is the claim numbered
// `claim` an end made for its copy and never filled (killed before its
// move onto it): a regular empty file of that number, nothing else.
void retirerReservation(const QString& chemin, qulonglong claim)
{
    const QByteArray c = QFile::encodeName(chemin);
    const int fd = ::open(c.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && qulonglong(st.st_ino) == claim
        && safesave::namesFile(chemin, fd))
        ::unlink(c.constData());
    ::close(fd);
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

// The copy a line of the list names; "" when the line names no copy. The
// lines of one copy are written by its end before each step, so its last
// line tells how far the end went (the start reads only that one):
//  - "<name>": the copy's name.
//  - "<name>\t<hidden name>\t0", written before the copy: the copy under its
//    hidden name (a file has that name only whole), named by this start;
//    nothing when there is none (the end was killed before it was whole).
//  - "<name>\t<hidden name>\t<file number>", written before the copy takes
//    that name: the name once the copy has it; the copy still hidden, named
//    by this start; the name still, when the copy is gone from its hidden
//    name and a file that holds something has that name under another number
//    (the folder copied or restored elsewhere).
//  - The same with "\t<claim's file number>", written once the name is
//    claimed on a folder without links: likewise, the claim first removed
//    when it is still the empty file the end made (killed before its move).
// A copy its end still holds (a line of a list an end of an earlier version
// wrote into the folder's list; that end stopped, not ended) is left to
// the next start: its line goes into `renvoi`.
QString copieDeLaLigne(const QString& dossier, const QString& ligne, ListePropre& renvoi)
{
    const QStringList champs = ligne.split(QLatin1Char('\t'));
    for (const QString& c : champs)
        if (c.isEmpty() || c.contains(QLatin1Char('/')) || c.startsWith(QLatin1String("..")) || c == QLatin1String("."))
            return QString();
    if (champs.size() == 1)
        return ligne;
    if (champs.size() != 3 && champs.size() != 4)
        return QString();
    const qulonglong numero = champs[2].toULongLong();
    const qulonglong reservation = champs.size() == 4 ? champs[3].toULongLong() : 0;
    const QString nom = dossier + QLatin1Char('/') + champs[0];
    const QString cachee = dossier + QLatin1Char('/') + champs[1];
    if (numero == 0 && (champs.size() != 3 || champs[2] != QLatin1String("0") || !safesave::isHiddenName(champs[1])))
        return QString();
    if (numero != 0 && numeroDe(nom) == numero)
        return champs[0];
    const int fd = ::open(QFile::encodeName(cachee).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // The copy named, its file number changed since (the folder copied
        // or restored elsewhere): the name, when it holds a document.
        return numero != 0 && tientUnDocument(nom) && numeroDe(nom) != reservation ? champs[0] : QString();
    }
    // Its end holds it still (stopped, not ended): this start does not wait
    // for it, and leaves it, and its line, to the next start.
    if (!safesave::lockOpenFile(fd, false) && safesave::lockWaitGaveUp(errno)) {
        msgbox::log(QStringLiteral("Copie de récupération ") + cachee
                    + QStringLiteral(" laissée au prochain démarrage : l'arrêt qui l'écrit la tient encore"));
        ::close(fd);
        renvoi.noter(ligne);
        return QString();
    }
    struct stat st {};
    QString prise;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (numero == 0 || qulonglong(st.st_ino) == numero)) {
        if (numero != 0 && numeroDe(nom) == numero)
            prise = champs[0];
        else if (safesave::namesFile(cachee, fd)) {
            if (reservation != 0)
                retirerReservation(nom, reservation);
            prise = nommerCachee(cachee, nom);
        }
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
    // the copy itself is never taken for one). Its lines go into a list of
    // this end's own, which nothing else holds, so that nothing the end does
    // waits for another program (a start that reads a list, a program stopped
    // while it holds one): the first one before the copy is written, so that
    // a kill after it is whole leaves it to the next start, which takes that
    // list only once this end has let it go.
    QString ecrite;
    try {
        ecrite = safesave::hiddenName(dossier + QStringLiteral("/copie") + ext);
    } catch (const std::exception& e) {
        return QStringLiteral(" perdues : impossible d'écrire dans ") + dossier + QStringLiteral(" (")
               + apperr::describe(e) + QLatin1Char(')');
    }
    const QString cachee = QFileInfo(ecrite).fileName();
    ListePropre liste(dossier);
    liste.noter(QFileInfo(base + ext).fileName() + QLatin1Char('\t') + cachee + QStringLiteral("\t0"));
    msgbox::Collector messages;
    // The copy stays locked from the moment it is whole until it has its
    // name.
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
    // already gives " (2)", " (3)"... Each name is noted in the list before
    // the copy takes it, with the copy's hidden name and its file number (and,
    // where the name is claimed first, the claim's once it is made): a kill
    // between the two leaves a line by which the next start finds the copy,
    // named or not, and clears a claim never filled (see copieDeLaLigne).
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
        const QString ligne = QFileInfo(nom).fileName() + QLatin1Char('\t') + cachee + QLatin1Char('\t')
                              + QString::number(qulonglong(faite.st_ino));
        if (verrou >= 0)
            liste.noter(ligne);
        filefault::step("copie a nommer");
        const int err = safesave::nameWithoutReplacing(ecrite, nom, [&](unsigned long long reservation) {
            if (verrou >= 0)
                liste.noter(ligne + QLatin1Char('\t') + QString::number(reservation));
        });
        if (err == 0) {
            copie = nom;
            filefault::step("copie nommee");
        }
        else if (err != EEXIST)
            raison = QString::fromLocal8Bit(std::strerror(err));
    }
    // Its hidden name taken from it meanwhile (by a start, on a folder
    // without locks): the copy was named by another.
    const bool nommeeParUnAutre = copie.isEmpty() && verrou >= 0 && !safesave::namesFile(ecrite, verrou)
                                  && ::fstat(verrou, &faite) == 0 && faite.st_nlink > 0;
    if (verrou >= 0)
        ::close(verrou);
    if (nommeeParUnAutre)
        return QStringLiteral(" gardées dans ") + dossier + QStringLiteral(" (la copie ") + ecrite
               + QStringLiteral(" y a été nommée par un démarrage de Brivalin pendant cet arrêt)");
    if (copie.isEmpty()) {
        // The copy written stays, under its hidden name.
        return QStringLiteral(" gardées sous le nom caché ") + ecrite
               + QStringLiteral(" (impossible de lui donner son nom : ")
               + (raison.isEmpty() ? QStringLiteral("tous les noms de copie de ce document sont pris") : raison)
               + QLatin1Char(')');
    }
    if (verrou < 0)
        liste.noter(QFileInfo(copie).fileName());
    if (!liste.complete())
        return QStringLiteral(" gardées dans ") + copie + QStringLiteral(" (non notées pour le prochain démarrage : ")
               + liste.pourquoi() + QLatin1Char(')');
    return QStringLiteral(" gardées dans ") + copie;
}

QStringList fa_App_Prendre_recuperation_a_signaler()
{
    const QString dossier = fa_App_Dossier_recuperation();
    if (dossier.isEmpty())
        return {};
    s_prise = true;
    QStringList prises;
    const QStringList lignes = prendreListes(dossier);
    // The last line of each copy (by its hidden name) tells how far its end
    // went.
    QHash<QString, qsizetype> derniere;
    for (qsizetype i = 0; i < lignes.size(); ++i)
        if (const QStringList champs = lignes[i].split(QLatin1Char('\t')); champs.size() >= 3)
            derniere[champs[1]] = i;
    // The lines of copies left to the next start.
    ListePropre renvoi(dossier);
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        if (const QStringList champs = lignes[i].split(QLatin1Char('\t'));
            champs.size() >= 3 && derniere.value(champs[1]) != i)
            continue;
        // Only a copy that holds a document is named.
        if (const QString nom = copieDeLaLigne(dossier, lignes[i], renvoi);
            !nom.isEmpty() && !aSignaler().contains(nom) && tientUnDocument(dossier + QLatin1Char('/') + nom)) {
            aSignaler() << nom;
            prises << nom;
        }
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
