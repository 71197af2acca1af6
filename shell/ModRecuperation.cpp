// ModRecuperation: recovery copies written at a signal's end, and their
// notice at the next start.

#include "shell/ModRecuperation.h"

#include "document/ClaDoc.h"
#include "editor/frmDoc.h"
#include "platform/AppFolders.h"
#include "platform/MsgBox.h"
#include "services/global.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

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
    const QString dossier = fa_App_Dossier_recuperation();
    if (dossier.isEmpty())
        return QStringLiteral(" perdues : aucun dossier de données");
    if (!QDir().mkpath(dossier) || !QFileInfo(dossier).isDir())
        return QStringLiteral(" perdues : impossible de créer le dossier ") + dossier;
    const ClaDoc& d = *p_Doc.x_Doc;
    const QString ext = d.Edition() > 0 ? QStringLiteral(".ebn") : QStringLiteral(".dbn");
    const QString base = dossier + QLatin1Char('/') + nomDeFichier(d.FileName) + QLatin1Char(' ')
                         + p_Moment.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    // Never over another copy (two documents of one name, an earlier end,
    // another instance of the same user ending at the same moment): the
    // name is taken by creating it exclusively, in one step; a name taken
    // already gives " (2)", " (3)"...
    QString copie;
    QString erreur;
    for (int n = 1; n < 10000; ++n) {
        const QString nom = n == 1 ? base + ext : base + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')') + ext;
        QFile reserve(nom);
        if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            copie = nom;
            break;
        }
        if (!QFileInfo::exists(nom) && !QFileInfo(nom).isSymLink()) {
            erreur = reserve.errorString();
            break;
        }
    }
    if (copie.isEmpty())
        return QStringLiteral(" perdues : impossible de créer la copie dans ") + dossier
               + (erreur.isEmpty() ? QString() : QStringLiteral(" (") + erreur + QLatin1Char(')'));
    // The copy is written whole under a name of its own, hidden, and then
    // takes the name reserved for it, which is this instance's alone.
    const QString ecrite = dossier + QStringLiteral("/.copie-") + QString::number(QCoreApplication::applicationPid())
                           + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate64(), 36) + ext;
    msgbox::Collector messages;
    if (!p_Doc.fa_Doc_Ecrire_copie(ecrite)) {
        QFile::remove(ecrite);
        QFile::remove(copie);
        // (The reason names the copy, not the name it was written under.)
        const QString raison = surUneLigne(messages.texts()).replace(ecrite, copie);
        return QStringLiteral(" perdues : ") + (raison.isEmpty() ? QStringLiteral("écriture impossible") : raison);
    }
    if (std::rename(QFile::encodeName(ecrite).constData(), QFile::encodeName(copie).constData()) != 0) {
        const QString raison = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(ecrite);
        QFile::remove(copie);
        return QStringLiteral(" perdues : ") + raison;
    }
    QFile liste(dossier + QLatin1Char('/') + kASignaler);
    if (liste.open(QIODevice::WriteOnly | QIODevice::Append))
        liste.write((QFileInfo(copie).fileName() + QLatin1Char('\n')).toUtf8());
    return QStringLiteral(" gardées dans ") + copie;
}

QStringList fa_App_Recuperation_a_signaler()
{
    const QString dossier = fa_App_Dossier_recuperation();
    if (dossier.isEmpty())
        return {};
    QFile liste(dossier + QLatin1Char('/') + kASignaler);
    if (!liste.open(QIODevice::ReadOnly))
        return {};
    QStringList copies;
    for (const QByteArray& ligne : liste.readAll().split('\n')) {
        const QString nom = QString::fromUtf8(ligne).trimmed();
        if (!nom.isEmpty() && !nom.contains(QLatin1Char('/')) && !copies.contains(nom)
            && QFileInfo(dossier + QLatin1Char('/') + nom).isFile())
            copies << nom;
    }
    return copies;
}

void fa_App_Signaler_recuperation()
{
    const QString dossier = fa_App_Dossier_recuperation();
    if (dossier.isEmpty() || !QFileInfo::exists(dossier + QLatin1Char('/') + kASignaler))
        return;
    const QStringList copies = fa_App_Recuperation_a_signaler();
    // Told once: the list goes before the box, so that a second start while
    // it is open does not tell it again.
    QFile::remove(dossier + QLatin1Char('/') + kASignaler);
    if (copies.isEmpty() || g_DefPoste == 20 || !msgbox::attended())
        return;
    msgbox::show(QStringLiteral("Des documents non enregistrés à l'arrêt de Brivalin ont été gardés dans ")
                     + QDir::toNativeSeparators(dossier) + QStringLiteral(".\r\n\r\n") + copies.join(QStringLiteral("\r\n")),
                 msgbox::OKOnly | msgbox::Information);
}
