// A host's direct print to PDF into an editions folder on a full disk,
// against the real program: a library put in front of the C library
// (LD_PRELOAD, tests/outils/DisquePlein.cpp) leaves no room, or a few KiB,
// in that folder, or fails its files' close as a network file system does.
// The print is not made: the host reads ERREUR, DocFinal names no file, the
// PDF of that name written earlier stays whole, and the edition's archived
// log says why, its closing ERREUR line included.

#include "HoteSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace hotetest;

namespace {

QByteArray lire(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The archived logs of the edition published under that name.
QStringList journauxArchives(const Programme& prog, const QString& spool)
{
    QStringList l;
    for (const QString& n : QDir(prog.dossier("journaux")).entryList(QDir::Files))
        if (n.startsWith(spool + "." + QString::number(prog.port) + "."))
            l << n;
    return l;
}

} // namespace

TEST(HoteDisque, APdfThatCannotBeWrittenWholeIsAnErrorAndLeavesTheOldOne)
{
    PROGRAMME_REQUIS();
    struct Cas {
        const char* nom;
        const char* octets;   // the room left in the folder
        bool fermeture;       // the writes go through, the close tells the full disk
        bool ancien;          // a PDF of that name was written before
    };
    const Cas cas[] = {
        {"aucune place", "0", false, true},
        {"4 Kio de place", "4096", false, true},
        {"8 Kio de place", "8192", false, true},
        {"disque plein dit à la fermeture", "0", true, true},
        {"nouveau nom", "0", false, false},
    };
    // A PDF written earlier under the edition's name, ended as a PDF ends.
    const QByteArray ancien = "%PDF-1.4\n% écrit avant\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        QTemporaryDir plein(testsupport::tempRoot() + "/plein-XXXXXX");
        ASSERT_TRUE(plein.isValid());
        const QString spool = QStringLiteral("Disque");
        const QString pdf = plein.path() + "/" + spool + ".pdf";
        if (c.ancien) {
            QFile f(pdf);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ancien);
        }
        Programme prog(10, {}, [&](QSettings& s, QProcessEnvironment& env) {
            s.setValue("Configuration/Racine_Editions", plein.path());
            env.insert("LD_PRELOAD", QStringLiteral(BRIVALIN_DISQUE_PLEIN));
            env.insert("BRIVALIN_DISQUE_PLEIN", plein.path());
            env.insert("BRIVALIN_DISQUE_PLEIN_OCTETS", QString::fromLatin1(c.octets));
            env.insert("BRIVALIN_DISQUE_PLEIN_FERMETURE", c.fermeture ? "1" : "0");
        });
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(" + spool + ")",
                              "NEWHEADER(F1)", "SETFIELD(Numero,0,F1)", "SETFIELD(Nom,0,Martin)", "ENDPRINT"}))
            << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR")) << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), QString()) << journal(prog).toStdString();
        // The earlier PDF as it was, and nothing else left in the folder.
        if (c.ancien)
            EXPECT_EQ(lire(pdf), ancien);
        else
            EXPECT_FALSE(QFileInfo::exists(pdf));
        const QStringList restes = QDir(plein.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(restes, c.ancien ? QStringList{spool + ".pdf"} : QStringList{});
        // Why, in the edition's own archived log, with its closing line.
        const QStringList archives = journauxArchives(prog, spool);
        ASSERT_EQ(archives.size(), 1) << journal(prog).toStdString();
        const QString lignes = QString::fromUtf8(lire(prog.dossier("journaux") + "/" + archives.front()));
        EXPECT_TRUE(lignes.contains("] Impression PDF impossible : " + pdf + " (Disque plein)\r\n")) << lignes.toStdString();
        EXPECT_TRUE(lignes.contains("] ERREUR impression de l'édition " + spool + "\r\n")) << lignes.toStdString();
        // The reply to its ENDPRINT is in it too, after that line.
        EXPECT_GT(lignes.indexOf("] Envoi réponse (", lignes.indexOf("] ERREUR impression de l'édition ")), 0)
            << lignes.toStdString();
        // The next edition's log does not open with that line.
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Suivante)",
                              "NEWHEADER(F2)", "SETFIELD(Numero,0,F2)", "ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("ERREUR"));
        const QStringList suivantes = journauxArchives(prog, QStringLiteral("Suivante"));
        ASSERT_EQ(suivantes.size(), 1) << journal(prog).toStdString();
        const QString suite = QString::fromUtf8(lire(prog.dossier("journaux") + "/" + suivantes.front()));
        EXPECT_FALSE(suite.contains("ERREUR impression de l'édition " + spool)) << suite.toStdString();
        // Nor with the ERREUR the host read of the first one: each
        // edition's log starts with its own lines.
        EXPECT_FALSE(suite.contains(QRegularExpression(R"(\] Envoi réponse [^\r\n]*: ERREUR\r\n)"))) << suite.toStdString();
        // What it holds before its own STARTPRINT's lines is its host's
        // SETDEVICE, sent before that STARTPRINT, and nothing of the first.
        const qsizetype debut = suite.indexOf("[...Vidage du buffer...]");
        const QString avant = debut < 0 ? QString() : suite.mid(debut, suite.indexOf("[...Fin du buffer...]") - debut);
        EXPECT_FALSE(avant.contains("ERREUR") || avant.contains(spool)) << suite.toStdString();
        EXPECT_TRUE(debut < 0 || avant.contains("SETDEVICE(PDF)")) << suite.toStdString();
    }
}
