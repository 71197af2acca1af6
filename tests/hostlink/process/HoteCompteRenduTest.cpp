// What a host reads back after an edition or a catalogue, against the real
// program: rows its model's body cannot hold, a decimal comma in a calculated
// field, a catalogue nested thousands of levels deep, and one with entries
// under the standard root "$".

#include "HoteSupport.h"
#include "rules/ClaCat.h"
#include "rules/ColVariables.h"
#include "tests/edition/EditionSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace hotetest;

namespace {

QString texteDuPdf(const QString& pdf)
{
    QProcess texte;
    texte.start("pdftotext", {"-layout", pdf, "-"});
    texte.waitForFinished(testsupport::kGarde);
    return QString::fromUtf8(texte.readAllStandardOutput());
}

// The invoice with a dynamic body from 4500 to 11999 twips: its rows of 500
// twips ("Lignes", the article and the quantity) are stacked there, fifteen
// at most (the fifteenth starts within the body).
void corpsDynamique(const Programme& prog)
{
    QFile modele(prog.dossier("modeles") + "/Facture.dbn");
    ASSERT_TRUE(modele.open(QIODevice::ReadWrite));
    QByteArray octets = modele.readAll();
    const QByteArray doc = R"("Doc","Facture client","Facture",1,"100",2,6,"0000")";
    const QByteArray format = R"("Format","A4",11906,16837,11906,16837,1,1,0,0,567,567,567,567,0,0)";
    ASSERT_TRUE(octets.contains(doc) && octets.contains(format));
    octets.replace(doc, R"("Doc","Facture client","Facture",1,"100",2,6,"0010")");
    octets.replace(format, R"("Format","A4",11906,16837,11906,16837,1,1,0,0,567,567,567,567,4500,11999)");
    modele.resize(0);
    modele.write(octets);
}

} // namespace

// Forty rows sent into a body that holds fifteen: the edition names the first
// row that did not fit and does not read "OK", in every mode; fifteen rows
// print whole and read "OK".
TEST(HoteCompteRendu, RowsPastTheBodyAreNamedAndTheEditionIsNotOk)
{
    PROGRAMME_REQUIS();
    Programme prog;
    corpsDynamique(prog);
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    struct Cas {
        int mode;
        int lignes;
    };
    for (const Cas c : {Cas{3, 15}, Cas{3, 40}, Cas{2, 40}, Cas{1, 40}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.lignes << " lignes");
        const QString spool = QStringLiteral("Lignes%1_%2").arg(c.mode).arg(c.lignes);
        QStringList ordres = {"SETDEVICE(PDF)", QStringLiteral("STARTPRINT(Facture,,x,%1)").arg(c.mode),
                              "SETSPOOLNAME(" + spool + ")", "NEWHEADER(F" + QString::number(c.mode) + ")",
                              "SETFIELD(Numero,0,F1)"};
        for (int r = 1; r <= c.lignes; ++r)
            ordres << QStringLiteral("NEWROW(Lignes,%1)").arg(r) << QStringLiteral("SETFIELD(Article,%1,Art%1)").arg(r);
        ordres << "ENDPRINT";
        ASSERT_TRUE(h.ordres(ordres));
        const QString statut = h.envoyer("GETVAR exec_ok");
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), spool);
        const QString j = journal(prog);
        const QString premiere = QStringLiteral("ANOMALIE ligne hors du corps de la page : groupe Lignes, ligne 16, entête F%1 ")
                                     .arg(c.mode);
        if (c.lignes == 15) {
            EXPECT_EQ(statut, QStringLiteral("OK"));
            EXPECT_FALSE(j.contains("ligne hors du corps")) << j.toStdString();
            const QString t = texteDuPdf(prog.dossier("editions") + "/" + spool + ".pdf");
            for (int r = 1; r <= 15; ++r)
                EXPECT_TRUE(t.contains(QRegularExpression(QStringLiteral("\\bArt%1\\b").arg(r)))) << r << t.toStdString();
        } else {
            EXPECT_EQ(statut, QStringLiteral("INCOMPLET")) << j.toStdString();
            EXPECT_TRUE(j.contains(premiere)) << j.toStdString();
            EXPECT_FALSE(j.contains("groupe Lignes, ligne 17,"));
            EXPECT_TRUE(j.contains("ERREUR édition incomplète : 25 ligne(s) hors du corps de la page"));
        }
    }
    // The next edition starts afresh.
    ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Apres)", "NEWHEADER(G1)",
                          "NEWROW(Lignes,1)", "SETFIELD(Article,1,Seul)", "ENDPRINT"}));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
}

namespace {

// The archived log of the edition published as `spool`.
QString journalEdition(const Programme& prog, const QString& spool)
{
    const QDir d(prog.dossier("journaux"));
    const QStringList archives = d.entryList({spool + "." + QString::number(prog.port) + ".*"}, QDir::Files);
    if (archives.size() != 1)
        return QString();
    QFile f(d.filePath(archives[0]));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// The invoice's group "Lignes" has one fixed row per sheet: rows sent
// beyond it are named, once each, and the edition reads "INCOMPLET", while
// the row it has still prints; one row reads "OK".
TEST(HoteCompteRendu, RowsAFixedGroupCannotHoldAreNamedAndTheEditionIsNotOk)
{
    PROGRAMME_REQUIS();
    Programme prog;
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    struct Cas {
        const char* nom;
        bool nouvellesLignes;   // NEWROW before each row's values, or the values alone
        int lignes;
        int mode;
    };
    for (const Cas c : {Cas{"Une", true, 1, 3}, Cas{"Trois", true, 3, 3}, Cas{"Valeurs", false, 3, 3},
                        Cas{"Ecran", true, 3, 1}}) {
        SCOPED_TRACE(c.nom);
        const QString spool = QStringLiteral("Fixe") + QString::fromLatin1(c.nom);
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", QStringLiteral("STARTPRINT(Facture,,x,%1)").arg(c.mode),
                              "INITVARLIST", "TRANSVARLIST"}));
        // The group's item gives its row count.
        bool groupe = false;
        for (int i = 0; i < 50; ++i)
            groupe = groupe || h.envoyer(QStringLiteral("GETVAR txt_enreg(%1)").arg(i)) == QLatin1String("[GRP][01]Lignes");
        EXPECT_TRUE(groupe);
        QStringList ordres = {"SETSPOOLNAME(" + spool + ")", "NEWHEADER(F1)", "SETFIELD(Numero,0,F1)"};
        for (int r = 1; r <= c.lignes; ++r) {
            if (c.nouvellesLignes)
                ordres << QStringLiteral("NEWROW(Lignes,%1)").arg(r);
            ordres << QStringLiteral("SETFIELD(Article,%1,Art%1)").arg(r);
        }
        ordres << "ENDPRINT";
        ASSERT_TRUE(h.ordres(ordres));
        const QString statut = h.envoyer("GETVAR exec_ok");
        EXPECT_EQ(h.envoyer("GETVAR DocFinal"), spool);
        const QString j = journalEdition(prog, spool);
        ASSERT_FALSE(j.isEmpty()) << journal(prog).toStdString();
        if (c.lignes == 1) {
            EXPECT_EQ(statut, QStringLiteral("OK"));
            EXPECT_FALSE(j.contains("ANOMALIE ligne")) << j.toStdString();
            EXPECT_FALSE(j.contains("ERREUR")) << j.toStdString();
        } else {
            EXPECT_EQ(statut, QStringLiteral("INCOMPLET")) << j.toStdString();
            EXPECT_EQ(j.count("ANOMALIE ligne au-delà des lignes du groupe : "), 2) << j.toStdString();
            for (int r = 2; r <= 3; ++r)
                EXPECT_EQ(j.count(QStringLiteral("] ANOMALIE ligne au-delà des lignes du groupe : groupe Lignes, ligne "
                                                  "%1, entête F1 (le groupe a 1 ligne(s) par feuille)\r\n")
                                      .arg(r)),
                          1)
                    << r << j.toStdString();
            EXPECT_TRUE(j.contains("ERREUR édition incomplète : 2 ligne(s) au-delà des lignes de leur groupe"))
                << j.toStdString();
        }
        if (c.mode == 3) {
            const QString t = texteDuPdf(prog.dossier("editions") + "/" + spool + ".pdf");
            EXPECT_TRUE(t.contains(QRegularExpression("\\bArt1\\b"))) << t.toStdString();
            EXPECT_FALSE(t.contains("Art2") || t.contains("Art3")) << t.toStdString();
        }
    }
    // Rows start again from 1 on the next sheet: one row on each of two
    // sheets fits.
    ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(DeuxFeuilles)", "NEWHEADER(G1)",
                          "NEWROW(Lignes,1)", "SETFIELD(Article,1,Un)", "NEWHEADER(G2)", "NEWROW(Lignes,1)",
                          "SETFIELD(Article,1,Deux)", "ENDPRINT"}));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK")) << journal(prog).toStdString();
}

// Rows that no group of the invoice has, a negative one or one of a group
// it lacks, are named once each, with fixed rows and with a dynamic body,
// printed and on screen. A negative row's values are lost: the edition reads
// "INCOMPLET". A NEWROW of a group the invoice lacks carries no value, and a
// header variable sent with a negative row still reaches its field: nothing
// is lost, the edition reads "OK".
TEST(HoteCompteRendu, RowsOfNoGroupAreNamedAndTheEditionIsNotOk)
{
    PROGRAMME_REQUIS();
    Programme prog;
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    struct Cas {
        const char* nom;
        QStringList ordres;
        const char* ligne;   // the line logged, none when there is none
        bool complete;       // the edition reads "OK"
    };
    const QString negative = QStringLiteral(
        "ANOMALIE ligne négative : groupe Lignes, ligne -1, entête F1 (les lignes se comptent à partir de 1)");
    const QString inconnu = QStringLiteral("ANOMALIE ligne d'un groupe inconnu : groupe Inconnu, ligne 2, entête F1 "
                                           "(le modèle n'a pas de groupe de ce nom)");
    const QString inconnuNegatif = QStringLiteral(
        "ANOMALIE ligne d'un groupe inconnu : groupe Inconnu, ligne -1, entête F1 "
        "(le modèle n'a pas de groupe de ce nom)");
    const std::vector<Cas> cas = {
        {"Negative", {"SETFIELD(Article,-1,Perdu)"}, "negative", false},
        {"Inconnu", {"NEWROW(Inconnu,2)"}, "inconnu", true},
        // A group the model lacks, with a negative row: no value either.
        {"InconnuNegatif", {"NEWROW(Inconnu,-1)"}, "inconnuNegatif", true},
        {"NouvelleNegative", {"NEWROW(Lignes,-1)", "SETFIELD(Article,-1,Perdu)", "SETFIELD(Quantite,-1,9)"}, "negative",
         false},
        {"Entete", {"SETFIELD(Nom,-1,Dupont)"}, nullptr, true},
    };
    for (const bool dynamique : {false, true}) {
        if (dynamique)
            corpsDynamique(prog);
        for (const int mode : {3, 1}) {
            for (const Cas& c : cas) {
                const QString spool = QStringLiteral("%1%2%3").arg(QLatin1String(c.nom)).arg(dynamique ? "Dyn" : "Fixe").arg(mode);
                SCOPED_TRACE(spool.toStdString());
                QStringList ordres = {"SETDEVICE(PDF)", QStringLiteral("STARTPRINT(Facture,,x,%1)").arg(mode),
                                      "SETSPOOLNAME(" + spool + ")", "NEWHEADER(F1)", "SETFIELD(Numero,0,F1)",
                                      "NEWROW(Lignes,1)", "SETFIELD(Article,1,Art1)"};
                ordres << c.ordres << "ENDPRINT";
                ASSERT_TRUE(h.ordres(ordres)) << journal(prog).toStdString();
                const QString statut = h.envoyer("GETVAR exec_ok");
                EXPECT_EQ(h.envoyer("GETVAR DocFinal"), spool);
                const QString j = journalEdition(prog, spool);
                ASSERT_FALSE(j.isEmpty()) << journal(prog).toStdString();
                if (!c.ligne) {
                    EXPECT_EQ(statut, QStringLiteral("OK")) << j.toStdString();
                    EXPECT_FALSE(j.contains("ANOMALIE ligne")) << j.toStdString();
                    if (mode == 3) {
                        EXPECT_TRUE(texteDuPdf(prog.dossier("editions") + "/" + spool + ".pdf").contains("Dupont"));
                    }
                    continue;
                }
                const QString ligne = QLatin1String(c.ligne) == QLatin1String("negative") ? negative
                                      : QLatin1String(c.ligne) == QLatin1String("inconnu") ? inconnu
                                                                                           : inconnuNegatif;
                EXPECT_EQ(statut, c.complete ? QStringLiteral("OK") : QStringLiteral("INCOMPLET")) << j.toStdString();
                EXPECT_EQ(j.count("] ANOMALIE ligne"), 1) << j.toStdString();
                EXPECT_EQ(j.count("] " + ligne + "\r\n"), 1) << j.toStdString();
                if (c.complete)
                    EXPECT_FALSE(j.contains("ERREUR édition incomplète")) << j.toStdString();
                else
                    EXPECT_TRUE(j.contains("] ERREUR édition incomplète : 1 ligne(s) négative(s)\r\n"))
                        << j.toStdString();
                if (mode == 3) {
                    const QString t = texteDuPdf(prog.dossier("editions") + "/" + spool + ".pdf");
                    EXPECT_TRUE(t.contains("Art1")) << t.toStdString();
                    EXPECT_FALSE(t.contains("Perdu")) << t.toStdString();
                }
            }
        }
    }
}

// A host under French settings sends its price with a decimal comma: the
// calculated amount is the product, never "***".
TEST(HoteCompteRendu, ADecimalCommaCountsInACalculatedField)
{
    PROGRAMME_REQUIS();
    Programme prog(10, {}, [](QSettings&, QProcessEnvironment& env) {
        env.insert("LANG", "fr_FR.UTF-8");
        env.insert("LC_ALL", "fr_FR.UTF-8");
    });
    {
        edtest::Modele m;
        const int c = m.cadre(1, 1000, 1000, 8000, 600);
        m.texte(c, QStringLiteral("Montant : "));
        m.calcul(c, QStringLiteral("C"), QStringLiteral("%1*%2"), {QStringLiteral("QTE"), QStringLiteral("PRIX")},
                 QStringLiteral("Montant"))
            ->setFormatStr(QStringLiteral("0.00"));
        m.sauver(prog.dossier("modeles") + "/Montant.dbn");
    }
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Montant,,x,3)", "SETSPOOLNAME(Virgule)", "NEWHEADER(F1)",
                          "SETFIELD(QTE,0,3)", "SETFIELD(PRIX,0,\"2,50\")", "ENDPRINT"}));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
    const QString j = journal(prog);
    EXPECT_FALSE(j.contains("Erreur Evaluation")) << j.toStdString();
    EXPECT_TRUE(j.contains("Evaluation de Montant : 3*2.50 = 7.5")) << j.toStdString();
    const QString t = texteDuPdf(prog.dossier("editions") + "/Virgule.pdf");
    EXPECT_TRUE(t.contains("Montant : 7,50")) << t.toStdString();
}

// STARTCAT, 20,000 nested ADDNODE and ENDCAT: the catalogue is saved whole
// and reads back with its chain. The orders go a hundred at a time, each
// ended with LF, as a host that does not wait for each reply sends them.
TEST(HoteCompteRendu, ADeeplyNestedCatalogueIsSaved)
{
    PROGRAMME_REQUIS();
    Programme prog(10, {}, [](QSettings& s, QProcessEnvironment&) { s.setValue("Configuration/Journal", "0"); });
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    const int profondeur = 20000;
    ASSERT_EQ(h.envoyer("STARTCAT(Profond,Profond,1)"), QStringLiteral("OK"));
    QString parent;
    for (int debut = 0; debut < profondeur; debut += 100) {
        QByteArray lot;
        for (int i = debut; i < debut + 100; ++i) {
            const QString code = QStringLiteral("N%1").arg(i);
            lot += HoteTcp::message(QStringLiteral("ADDNODE(%1,%2,Niveau %3,0)").arg(parent, code).arg(i)) + "\n";
            parent = code;
        }
        h.s.write(lot);
        h.s.flush();
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(cp1252::decode(h.reponse()).trimmed(), QStringLiteral("OK")) << debut + i;
    }
    // The reply comes once the catalogue is saved. The wait only guards
    // against a save that does not end: saving once cost the square of the
    // depth (82 s for this catalogue), now a few milliseconds.
    EXPECT_EQ(h.envoyer("ENDCAT"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QString());
    ClaCat cat;
    cat.FilePath = prog.dossier("catalogues") + "/Profond.cbn";
    ASSERT_GT(cat.Load(), 0);
    EXPECT_EQ(cat.Variables().ActivesCount(), profondeur);
    ASSERT_NE(cat.Variables().Item(QStringLiteral("N19999")), nullptr);
    EXPECT_EQ(cat.Variables().Item(QStringLiteral("N19999"))->NodeParent(), QStringLiteral("N19998"));
}

// A catalogue in which the host placed entries under "$" (the root of the
// standard data, which every catalogue makes itself and never saves) instead
// of "": the rest is saved over the previous file, which becomes the backup,
// and reads back; the log names each entry left out, with everything below
// it (its parent would be missing from the file), and the status word reads
// "INCOMPLET".
TEST(HoteCompteRendu, ACatalogueWithEntriesUnderTheStandardRootSavesTheRest)
{
    PROGRAMME_REQUIS();
    Programme prog;
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    const QString chemin = prog.dossier("catalogues") + "/Ventes.cbn";
    const QString sauvegarde = ClaCat::BackupPath(chemin);
    const QString horsDuHaut = QStringLiteral("(parent '$', la racine des données standard ; une entrée du haut du "
                                              "catalogue a pour parent \"\")");
    struct Cas {
        const char* nom;
        int version;
        QStringList ordres;
        QStringList dansLeFichier;
        QStringList laisses;   // the log lines of the entries left out, in order
    };
    const Cas cas[] = {
        {"a variable under $", 2,
         {"STARTCAT(Ventes,Ventes,2)", "ADDVAR($,REMISE,Remise,,N,5,,1)", "ADDNODE(,CLIENT,Client,0)",
          "ADDVAR(CLIENT,NOM,Nom,,A,30,,1)", "ADDVAR(CLIENT,VILLE,Ville,,A,30,,1)", "ENDCAT"},
         {"CLIENT", "NOM", "VILLE"},
         {"REMISE " + horsDuHaut}},
        {"a node under $ and what is below it", 3,
         {"STARTCAT(Ventes,Ventes,3)", "ADDNODE(,CLIENT,Client,0)", "ADDNODE($,TARIF,Tarif,0)",
          "ADDNODE(TARIF,REMISES,Remises,1)", "ADDVAR(REMISES,TAUX,Taux,,N,5,,1)", "ADDVAR(CLIENT,NOM,Nom,,A,30,,1)",
          "ADDVAR(CLIENT,VILLE,Ville,,A,30,,1)", "ENDCAT"},
         {"CLIENT", "NOM", "VILLE"},
         {"TARIF " + horsDuHaut, "REMISES (parent 'TARIF', non sauvegardée)",
          "TAUX (parent 'REMISES', non sauvegardée)"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The previous catalogue, without VILLE.
        ASSERT_TRUE(h.ordres({"STARTCAT(Ventes,Ventes,1)", "ADDNODE(,CLIENT,Client,0)", "ADDVAR(CLIENT,NOM,Nom,,A,30,,1)",
                              "ENDCAT"}));
        ASSERT_EQ(h.envoyer("GETVAR exec_ok"), QString());
        QFile avant(chemin);
        ASSERT_TRUE(avant.open(QIODevice::ReadOnly));
        const QByteArray precedent = avant.readAll();
        avant.close();

        ASSERT_TRUE(h.ordres(c.ordres));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("INCOMPLET"));
        // This build's log: those of the earlier builds are archived beside it.
        QFile log(prog.dossier("journaux") + "/Ventes.log");
        const QString j = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : journal(prog);
        QStringList laisses;
        const QRegularExpression re(QStringLiteral("ANOMALIE entrée du catalogue non sauvegardée : ([^\r\n]*)"));
        for (auto it = re.globalMatch(j); it.hasNext();)
            laisses << it.next().captured(1);
        EXPECT_EQ(laisses, c.laisses) << j.toStdString();
        EXPECT_TRUE(j.contains(QStringLiteral("ERREUR catalogue Ventes incomplet : %1 entrée(s) non sauvegardée(s)")
                                   .arg(c.laisses.size())))
            << j.toStdString();
        // The previous file is the backup; the new one reads back without
        // the entries left out.
        QFile bak(sauvegarde);
        ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
        EXPECT_EQ(bak.readAll(), precedent);
        ClaCat cat;
        cat.FilePath = chemin;
        cat.FileName = QStringLiteral("Ventes");
        ASSERT_GT(cat.Load(), 0);
        EXPECT_EQ(cat.VersionCat(), c.version);
        QStringList lues;
        for (const auto& e : cat.Variables())
            if (e->Key() != QLatin1String("$") && e->NodeParent() != QLatin1String("$"))
                lues << e->Key();
        EXPECT_EQ(lues, c.dansLeFichier);
    }

    // The next catalogue is judged on its own.
    ASSERT_TRUE(h.ordres({"STARTCAT(Autre,Autre,1)", "ADDNODE(,CLIENT,Client,0)", "ENDCAT"}));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QString());
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("catalogues") + "/Autre.cbn"));
}

// An ENDCAT reads empty only after a whole save, on both carriers: after a
// refused STARTCAT, or none, nothing is saved and it reads "ERREUR"; an entry
// refused at ADDVAR or ADDNODE (its code already taken, case aside, or a
// standard one) is left out as an entry under "$" is, and it reads
// "INCOMPLET" with the count of entries left out.
TEST(HoteCompteRendu, AnEndcatReadsEmptyOnlyAfterAWholeSave)
{
    PROGRAMME_REQUIS();
    Programme prog;
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    HoteDde d;
    ASSERT_TRUE(d.ouvrir(prog.cheminDde())) << journal(prog).toStdString();
    struct Cas {
        const char* nom;
        QStringList ordres;   // the catalogue's name is %1
        QString statut;
        int laisses;          // the entries the log counts as left out (saved catalogues)
        QString ligne;        // a line the log holds
    };
    const Cas cas[] = {
        {"refused name with ..", {"STARTCAT(..\\%1,T,1)", "ADDVAR(,A,A,,A,5,,0)", "ENDCAT"}, "ERREUR", 0,
         "ANOMALIE Sauver Catalogue non initialisé"},
        {"absolute name", {"STARTCAT(/%1,T,1)", "ADDVAR(,A,A,,A,5,,0)", "ENDCAT"}, "ERREUR", 0,
         "ANOMALIE nom refusé (catalogue) : /"},
        {"too few parameters", {"STARTCAT(%1,T)", "ADDVAR(,A,A,,A,5,,0)", "ENDCAT"}, "ERREUR", 0,
         "ANOMALIE nombre de paramètres Nouveau catalogue"},
        {"no STARTCAT", {"ADDVAR(,A,A,,A,5,,0)", "ENDCAT"}, "ERREUR", 0,
         "ANOMALIE Ajouter Variable dans catalogue non initialisé"},
        {"code of another case", {"STARTCAT(%1,T,1)", "ADDNODE(,CLIENT,Client,0)", "ADDVAR($,client,c,,A,5,,0)", "ENDCAT"},
         "INCOMPLET", 1, "Cette clé est déjà associée à un élément de cette collection Fonction : Add(client) ColVariables"},
        {"standard code", {"STARTCAT(%1,T,1)", "ADDNODE(,CLIENT,Client,0)", "ADDVAR($,DATE,d,,D,10,,0)", "ENDCAT"},
         "INCOMPLET", 1, "ANOMALIE Erreur Ajout Variable $/DATE"},
        {"node of a taken code and a variable short of parameters",
         {"STARTCAT(%1,T,1)", "ADDNODE(,CLIENT,Client,0)", "ADDNODE(,Client,Autre,0)", "ADDVAR(CLIENT,NOM,Nom,,A,5,,0)",
          "ADDVAR(CLIENT,VILLE,Ville)", "ENDCAT"},
         "INCOMPLET", 2, "ANOMALIE Erreur Ajout Noeud /Client"},
        {"whole", {"STARTCAT(%1,T,1)", "ADDNODE(,CLIENT,Client,0)", "ADDVAR(CLIENT,NOM,Nom,,A,5,,0)", "ENDCAT"}, "", 0,
         ""},
    };
    struct Attendu {
        const char* cas;
        QString nom;
        QString ligne;
        int laisses;
    };
    std::vector<Attendu> attendus;
    int n = 0;
    for (const Cas& c : cas) {
        for (const bool tcp : {true, false}) {
            SCOPED_TRACE(std::string(c.nom) + (tcp ? " (TCP)" : " (socket local)"));
            const QString nom = QStringLiteral("Cat%1").arg(++n);
            QString statut;
            if (tcp) {
                for (const QString& o : c.ordres)
                    ASSERT_EQ(h.envoyer(o.contains("%1") ? o.arg(nom) : o), QStringLiteral("OK"));
                statut = h.envoyer("GETVAR exec_ok");
            } else {
                for (const QString& o : c.ordres)
                    ASSERT_EQ(d.requete("EXECUTE [" + (o.contains("%1") ? o.arg(nom) : o) + "]"), QStringLiteral("ACK"));
                statut = d.requete("REQUEST exec_ok").mid(5);
            }
            EXPECT_EQ(statut, c.statut) << journal(prog).toStdString();
            const bool sauve = c.statut != QLatin1String("ERREUR");
            EXPECT_EQ(QFileInfo::exists(prog.dossier("catalogues") + "/" + nom + ".cbn"), sauve);
            attendus.push_back({c.nom, nom, c.ligne, c.laisses});
        }
    }
    // The log, whole once the program has ended (lines logged while no log
    // file was open end in Brivalin.log).
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    ASSERT_TRUE(prog.finiDans());
    const QString j = journal(prog);
    for (const Attendu& a : attendus) {
        SCOPED_TRACE(a.cas);
        EXPECT_TRUE(a.ligne.isEmpty() || j.contains(a.ligne)) << j.toStdString();
        const QString incomplet = QStringLiteral("ERREUR catalogue %1 incomplet : %2 entrée(s) non sauvegardée(s)")
                                      .arg(a.nom)
                                      .arg(a.laisses);
        EXPECT_EQ(j.contains(incomplet), a.laisses > 0) << j.toStdString();
        EXPECT_EQ(j.count("ERREUR catalogue " + a.nom + " "), a.laisses > 0 ? 1 : 0);
    }
}
