// A test host driving the real program, started as a process without a
// display, over both carriers: the TCP carrier on the loopback address and
// the local socket standing in for DDE.

#include "hostlink/frmSocketTCP.h"
#include "platform/Cp1252.h"
#include "rules/ClaCat.h"
#include "rules/ColVariables.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

namespace {

QString programme()
{
    return QCoreApplication::applicationDirPath() + "/../brivalin";
}

// A free port below 32768: the setting is read as a 16-bit number. Test
// processes run side by side and start their programs one after another: a
// random start keeps two of them from probing the same ports and handing one
// port to two programs (consecutive process ids did).
quint16 portLibre()
{
    static quint16 suivant = quint16(20000 + QRandomGenerator::global()->bounded(12000));
    for (int essai = 0; essai < 1000; ++essai) {
        const quint16 p = suivant++;
        if (suivant > 32000)
            suivant = 20000;
        QTcpServer s;
        if (s.listen(QHostAddress::LocalHost, p))
            return p;
    }
    return 0;
}

// The program with private folders and settings, a print station by default,
// under the regional settings named (those of the tests when none).
class Programme
{
public:
    explicit Programme(int poste = 10, const QStringList& args = {}, const QString& langue = QString())
        : dir(testsupport::tempRoot() + "/hote-XXXXXX")
    {
        port = portLibre();
        for (const char* d : {"modeles", "catalogues", "editions", "journaux", "config", "data", "machine"})
            QDir().mkpath(dir.path() + "/" + d);
        QFile::copy(QStringLiteral(BRIVALIN_FIXTURES) + "/Facture.dbn", dossier("modeles") + "/Facture.dbn");
        {
            QSettings s(dir.path() + "/config/Korvan Software/Brivalin.ini", QSettings::IniFormat);
            s.setValue("Configuration/Racine_Documents", dossier("modeles"));
            s.setValue("Configuration/Racine_Catalogues", dossier("catalogues"));
            s.setValue("Configuration/Racine_Editions", dossier("editions"));
            s.setValue("Configuration/Racine_Journaux", dossier("journaux"));
            s.setValue("Configuration/Port_TCP", QString::number(port));
            s.setValue("Configuration/DefPoste", QString::number(poste));
            s.setValue("Configuration/Journal", "1");
            s.setValue("Configuration/Version", "1.8");
        }
        QProcessEnvironment env = testsupport::programEnvironment(dir.path());
        env.remove("SESSIONNAME");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (!langue.isEmpty()) {
            env.insert("LANG", langue);
            env.insert("LC_ALL", langue);
        }
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programme(), args);
        p.waitForStarted(10000);
    }
    ~Programme()
    {
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(10000))
                p.kill();
            p.waitForFinished(5000);
        }
    }
    QString dossier(const char* d) const { return dir.path() + "/" + d; }
    QString cheminDde() const { return dir.path() + "/run/brivalin/CnDDE"; }
    bool finiDans(int ms) { return p.state() == QProcess::NotRunning || p.waitForFinished(ms); }

    QTemporaryDir dir;
    quint16 port = 0;
    QProcess p;
};

// A TCP host: one message, its reply.
class HoteTcp
{
public:
    bool connecter(quint16 port, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(1000))
                return true;
            s.abort();
            QThread::msleep(100);
        }
        return false;
    }
    QByteArray brut(const QByteArray& m, int ms = 30000)
    {
        s.write(m);
        s.flush();
        QElapsedTimer t;
        t.start();
        while (recu.size() < 255 && t.elapsed() < ms) {
            if (!s.waitForReadyRead(200) && s.state() != QAbstractSocket::ConnectedState)
                break;
            recu += s.readAll();
        }
        QByteArray r = recu.left(255);
        recu.remove(0, r.size());
        return r;
    }
    QString envoyer(const QString& m)
    {
        return cp1252::decode(brut(cp1252::encode(m + frmSocketTCP::fa_Somme_controle(m)))).trimmed();
    }
    QTcpSocket s;
    QByteArray recu;
};

// A DDE host over the local socket.
class HoteDde
{
public:
    bool connecter(const QString& chemin, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            s.connectToServer(chemin);
            if (s.waitForConnected(1000))
                return true;
            s.abort();
            QThread::msleep(100);
        }
        return false;
    }
    QString requete(const QString& text, int ms = 30000)
    {
        const QByteArray data = text.toUtf8();
        char n[4];
        qToBigEndian<quint32>(quint32(data.size()), n);
        s.write(n, 4);
        s.write(data);
        s.flush();
        QByteArray recu;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (recu.size() >= 4 && quint32(recu.size()) >= 4 + qFromBigEndian<quint32>(recu.constData()))
                break;
            if (!s.waitForReadyRead(200) && s.state() != QLocalSocket::ConnectedState)
                break;
            recu += s.readAll();
        }
        return recu.size() >= 4 ? QString::fromUtf8(recu.mid(4)) : QString();
    }
    QLocalSocket s;
};

QString journal(const Programme& prog)
{
    QFile f(prog.dossier("journaux") + "/Brivalin.log");
    QString t = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(pas de journal)");
    QFile c(prog.dir.path() + "/config/Korvan Software/Brivalin.ini");
    if (c.open(QIODevice::ReadOnly))
        t += QString::fromUtf8(c.readAll());
    return t;
}

bool programmePresent()
{
    return QFileInfo(programme()).isExecutable();
}

} // namespace

TEST(HoteProcessus, CatalogueListsAndStopOverTcp)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    Programme prog;
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));
    for (const char* o : {"STARTCAT(Hote,Catalogue de l'hôte,2)", "ADDNODE(,CLIENT,Client,0)",
                          "ADDVAR(CLIENT,NOM,Nom,,A,30,,1)", "ADDVAR(,TOTAL,Total,,N,12,# ##0.00,0)", "ENDCAT"})
        EXPECT_EQ(h.envoyer(QString::fromUtf8(o)), QStringLiteral("OK")) << o;
    ClaCat cat;
    cat.FilePath = prog.dossier("catalogues") + "/Hote.cbn";
    ASSERT_GT(cat.Load(), 0);
    EXPECT_EQ(cat.Title(), QStringLiteral("Catalogue de l'hôte"));
    EXPECT_NE(cat.Variables().Item("TOTAL"), nullptr);

    EXPECT_EQ(h.envoyer("INITDOCLIST()"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("TRANSDOCLIST"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("Facture"));
    EXPECT_EQ(h.envoyer("GETVAR txt_enreg(1)"), QStringLiteral("End"));

    // The variables of a model opened for an edition.
    EXPECT_EQ(h.envoyer("STARTPRINT(Facture,,x,2)"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("INITVARLIST"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("TRANSVARLIST"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("[VAR]Numero"));
    // Garbage and a bad checksum leave the program ready.
    EXPECT_EQ(cp1252::decode(h.brut(QByteArray("\x00\x01\xfe garbage", 12))).trimmed(), QStringLiteral("CRC_ERROR"));
    EXPECT_EQ(h.envoyer("GETVAR version"), QStringLiteral("1.8"));

    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    EXPECT_TRUE(prog.finiDans(15000));
    EXPECT_EQ(prog.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prog.p.exitCode(), 0);
}

TEST(HoteProcessus, ConversationOverTheLocalSocket)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    Programme prog;
    HoteDde h;
    ASSERT_TRUE(h.connecter(prog.cheminDde())) << journal(prog).toStdString();
    EXPECT_EQ(h.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [STARTCAT(Dde,Par DDE,1)]"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [ADDVAR(,CODE,Code,,A,5,,0)]"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [ENDCAT]"), QStringLiteral("ACK"));
    EXPECT_TRUE(QFileInfo::exists(prog.dossier("catalogues") + "/Dde.cbn"));
    EXPECT_EQ(h.requete("EXECUTE [STARTPRINT(Facture,,x,2)]"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [INITVARLIST]"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [TRANSVARLIST]"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("REQUEST exec_ok"), QStringLiteral("DATA OK"));
    EXPECT_EQ(h.requete("REQUEST enreg0"), QStringLiteral("DATA [VAR]Numero"));
    EXPECT_EQ(h.requete("TERMINATE"), QStringLiteral("ACK"));
    // Both carriers share the panel: a TCP host reads what DDE left.
    HoteTcp t;
    ASSERT_TRUE(t.connecter(prog.port));
    EXPECT_EQ(t.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("[VAR]Numero"));
    EXPECT_EQ(h.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
    EXPECT_EQ(h.requete("EXECUTE [STOPBRIVALIN]"), QStringLiteral("ACK"));
    EXPECT_TRUE(prog.finiDans(15000));
}

TEST(HoteProcessus, HostLeavingInTheMiddleOfAnEditionThenAnotherConnects)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    Programme prog(10);
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        // A second host cannot connect while the first is there.
        QTcpSocket second;
        second.connectToHost(QHostAddress::LocalHost, prog.port);
        if (second.waitForConnected(1000))
            EXPECT_TRUE(second.waitForDisconnected(3000));
        EXPECT_EQ(h.envoyer("STARTPRINT(Facture,,x,2)"), QStringLiteral("OK"));
        EXPECT_EQ(h.envoyer("SETFIELD(Nom,0,Dupont)"), QStringLiteral("OK"));
        h.s.write("NEWHEADER(F1");   // half a message, then gone
        h.s.flush();
        h.s.disconnectFromHost();
    }
    QElapsedTimer t;
    t.start();
    HoteTcp autre;
    ASSERT_TRUE(autre.connecter(prog.port, 5000));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(prog.p.state(), QProcess::Running);
    EXPECT_EQ(autre.envoyer("GETVAR version"), QStringLiteral("1.8"));
    EXPECT_EQ(autre.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    EXPECT_TRUE(prog.finiDans(15000));
}

TEST(HoteProcessus, PrintServerStationEndsWhenItsHostLeaves)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    Programme prog(20);
    {
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        EXPECT_EQ(h.envoyer("SETFIELD(a,0,b)"), QStringLiteral("OK"));
        h.s.disconnectFromHost();
    }
    EXPECT_TRUE(prog.finiDans(15000));
    EXPECT_EQ(prog.p.exitCode(), 0);
}

TEST(HoteProcessus, OnScreenEditionOverTcp)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    Programme prog(10);
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    for (const char* o : {"STARTPRINT(Facture,,x,1)", "SETSPOOLNAME(Ecran)", "NEWHEADER(F1)",
                          "SETFIELD(Numero,0,F1)", "SETFIELD(Nom,0,Dupont)", "NEWHEADER(F2)",
                          "SETFIELD(Numero,0,F2)", "SETFIELD(Nom,0,Martin)"})
        EXPECT_EQ(h.envoyer(QString::fromUtf8(o)), QStringLiteral("OK")) << o;
    // Nothing has run yet: no trigger since STARTPRINT.
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QString());
    EXPECT_EQ(h.envoyer("ENDPRINT"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR DocFinal"), QStringLiteral("Ecran"));
    EXPECT_EQ(h.envoyer("GETVAR txt_enreg(49)"), QString());   // one blank, trimmed
    // The variables of the model of the edition still open.
    EXPECT_EQ(h.envoyer("INITVARLIST"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("TRANSVARLIST"), QStringLiteral("OK"));
    EXPECT_EQ(h.envoyer("GETVAR txt_enreg(0)"), QStringLiteral("[VAR]Numero"));
    EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
    EXPECT_TRUE(prog.finiDans(15000));
}

TEST(HoteProcessus, WholeEditionOverEachCarrier)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    for (int carrier = 0; carrier < 2; ++carrier) {
        SCOPED_TRACE(carrier == 0 ? "TCP" : "DDE");
        Programme prog(10);
        const QStringList ordres = {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Lot" + QString::number(carrier) + ")",
                                    "NEWHEADER(F1)", "SETFIELD(Numero,0,F1)", "SETFIELD(Nom,0,Dupont)",
                                    "NEWHEADER(F2)", "SETFIELD(Numero,0,F2)", "SETFIELD(Nom,0,Martin)", "ENDPRINT"};
        QString execOk, docFinal;
        if (carrier == 0) {
            HoteTcp h;
            ASSERT_TRUE(h.connecter(prog.port));
            for (const QString& o : ordres)
                EXPECT_EQ(h.envoyer(o), QStringLiteral("OK"));
            execOk = h.envoyer("GETVAR exec_ok");
            docFinal = h.envoyer("GETVAR DocFinal");
        } else {
            HoteDde h;
            ASSERT_TRUE(h.connecter(prog.cheminDde()));
            EXPECT_EQ(h.requete("INITIATE CnDDE"), QStringLiteral("ACK"));
            for (const QString& o : ordres)
                EXPECT_EQ(h.requete("EXECUTE [" + o + "]"), QStringLiteral("ACK"));
            execOk = h.requete("REQUEST exec_ok").mid(5);
            docFinal = h.requete("REQUEST txtDocFinal").mid(5);
        }
        EXPECT_EQ(execOk, QStringLiteral("OK"));
        EXPECT_EQ(docFinal, QStringLiteral("Lot") + QString::number(carrier));
        // The direct print to the built-in PDF printer: two invoices of two sheets.
        const QString pdf = prog.dossier("editions") + "/" + docFinal + ".pdf";
        ASSERT_TRUE(QFileInfo::exists(pdf)) << journal(prog).toStdString();
        QProcess info;
        info.start("pdfinfo", {pdf});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+4\\b")));
        QProcess texte;
        texte.start("pdftotext", {pdf, "-"});
        ASSERT_TRUE(texte.waitForFinished(30000));
        const QString t = QString::fromUtf8(texte.readAllStandardOutput());
        for (const char* v : {"F1", "F2", "Dupont", "Martin"})
            EXPECT_TRUE(t.contains(QString::fromLatin1(v))) << v;
    }
}

// A numeric total sent with "." by the host prints with its cents in the
// decimal mark of the user's regional settings.
TEST(HoteProcessus, NumericTotalKeepsItsCentsUnderTheUsersLocale)
{
    if (!programmePresent())
        GTEST_SKIP() << "program not built";
    const struct { const char* langue; const char* total; } cas[] = {
        {"fr_FR.UTF-8", "1 234,50"},
        {"C.UTF-8", "1 234.50"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.langue);
        Programme prog(10, {}, QString::fromLatin1(c.langue));
        // The invoice's total made a numeric field with a grouped two-decimal format.
        QFile modele(prog.dossier("modeles") + "/Facture.dbn");
        ASSERT_TRUE(modele.open(QIODevice::ReadWrite));
        QByteArray octets = modele.readAll();
        const QByteArray avant = R"("Champ","TxIdx 1","Total","","A",0,"",)";
        ASSERT_TRUE(octets.contains(avant));
        octets.replace(avant, R"("Champ","TxIdx 1","Total","","N",0,"# ##0.00",)");
        modele.resize(0);
        modele.write(octets);
        modele.close();
        HoteTcp h;
        ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
        for (const char* o : {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Totaux)", "NEWHEADER(F1)",
                              "SETFIELD(Numero,0,F1)", "SETFIELD(Total,0,1234.50)", "ENDPRINT"})
            EXPECT_EQ(h.envoyer(QString::fromLatin1(o)), QStringLiteral("OK")) << o;
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
        const QString pdf = prog.dossier("editions") + "/Totaux.pdf";
        ASSERT_TRUE(QFileInfo::exists(pdf)) << journal(prog).toStdString();
        QProcess texte;
        texte.start("pdftotext", {"-layout", pdf, "-"});
        ASSERT_TRUE(texte.waitForFinished(30000));
        const QString t = QString::fromUtf8(texte.readAllStandardOutput());
        EXPECT_TRUE(t.contains(QString::fromLatin1(c.total))) << t.toStdString();
        EXPECT_EQ(h.envoyer("STOPBRIVALIN"), QStringLiteral("OK"));
        EXPECT_TRUE(prog.finiDans(15000));
    }
}
