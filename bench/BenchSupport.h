#pragma once
// What the benchmarks share: a start without a display, settings and
// temporary files in a folder of the run's own, the answer to boxes, the
// model folders, an edition run in this process, the 1,000-frame model of
// the window benchmarks, the model of one-character frames, frames and
// field labels placed in a document window, a print job that passes its
// calls on, one repaint of a document window's work area, PDF pages in
// twips, a free TCP port and the memory of a process.

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "document/DocFile.h"
#include "edition/EditionPrintHooks.h"
#include "editor/frmDoc.h"
#include "platform/MsgBox.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCat.h"
#include "rules/ClaScript.h"
#include "rules/ClaVariable.h"
#include "services/global.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsView>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <vector>

namespace banc {

// Offscreen unless the caller chose a platform. Before the application object.
inline void sansEcranParDefaut()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Settings, caches, data and temporary files of this run, and of the
// programs it starts, stay in a folder of its own, whichever of HOME and the
// XDG folders the desktop sets. Before the application object.
inline void reglagesDans(const QTemporaryDir& home)
{
    for (const char* n : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                          "XDG_RUNTIME_DIR", "XDG_CONFIG_DIRS"}) {
        const QString dir = home.path() + QLatin1Char('/') + QString::fromLatin1(n).toLower();
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(n, dir.toLocal8Bit());
    }
}

// The same for a benchmark that makes its application itself: a folder
// removed at exit.
inline void reglagesPrives()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/brivalin-banc-XXXXXX"));
    reglagesDans(home);
}

inline void nommerApplication(const QString& nom = QStringLiteral("Brivalin"))
{
    QCoreApplication::setOrganizationName(QStringLiteral("Korvan Software"));
    QCoreApplication::setApplicationName(nom);
}

// Every box takes its default answer; with surStderr its text is written
// to the error output.
inline void repondreAuxBoites(bool surStderr)
{
    msgbox::setHandler([surStderr](const msgbox::Request& r) {
        if (surStderr)
            std::fprintf(stderr, "boîte : %s\n", qPrintable(r.prompt));
        return msgbox::Reply{msgbox::defaultAnswer(r.style), {}};
    });
}

// Models and catalogues in one folder, workstation 100.
inline void racinesDans(const QString& dossier)
{
    g_Racine_Documents = dossier;
    g_Racine_Catalogues = dossier;
    g_DefPoste = 100;
}

// A benchmark's process: offscreen unless a platform is chosen, settings in
// a folder of its own, the application named "Brivalin", boxes answered by
// default (their text on the error output with surStderr), models and
// catalogues in a temporary folder, workstation 100.
class Processus
{
public:
    Processus(int& argc, char** argv, bool surStderr)
        : m_pret(preparer(m_home)), m_app(argc, argv)
    {
        nommerApplication();
        repondreAuxBoites(surStderr);
        // Made once the application is named: its name starts the folder's.
        m_dossier = std::make_unique<QTemporaryDir>();
        racinesDans(m_dossier->path());
    }
    QString dossier() const { return m_dossier->path(); }

private:
    static bool preparer(const QTemporaryDir& home)
    {
        sansEcranParDefaut();
        reglagesDans(home);
        return true;
    }
    QTemporaryDir m_home;
    bool m_pret;   // the environment is set before the application is made
    QApplication m_app;
    std::unique_ptr<QTemporaryDir> m_dossier;
};

// An edition run in this process: editions written in dossier, no file log,
// one script for the whole run.
class EditionsDans
{
public:
    explicit EditionsDans(const QString& dossier)
    {
        g_Racine_Editions = dossier;
        g_Journal = 0;
        g_Script = &m_script;
    }

private:
    ClaScript m_script;
};

constexpr int kFeuilles = 50;
constexpr int kCadresParFeuille = 20;

// A new A4 model named nom, to be saved in dossier.
inline void modeleA4(ClaDoc& doc, const QString& dossier, const QString& nom)
{
    doc.FileName = nom;
    doc.FilePath = dossier + QLatin1Char('/') + nom + QStringLiteral(".dbn");
    doc.setPageFormat(QStringLiteral("A4"));
    doc.setWidth(11906);
    doc.setHeight(16837);
}

// Writes the catalogue titre in dossier with one variable of that name.
// False when it was not written.
inline bool ecrireCatalogue(ClaCat& cat, const QString& dossier, const QString& titre, const QString& variable)
{
    cat.setTitle(titre);
    cat.Variables().Add(QString(), variable, true, false)->setTitle(variable);
    cat.FilePath = dossier + QLatin1Char('/') + titre + QStringLiteral(".cbn");
    return cat.Save();
}

// Writes the model nom in dossier: frames of 300 x 200 twips in rows on
// sheets of 1,000, each holding one character; the smallest block a
// control writes. Empty when it was not written.
inline QString ecrireModeleUnCaractere(const QString& dossier, const QString& nom, int cadres)
{
    ClaDoc doc;
    modeleA4(doc, dossier, nom);
    TXTextControl tx(1);
    tx.setText(QStringLiteral("x"));
    docfile::TXStore store(&tx);
    for (int i = 0; i < cadres; ++i) {
        if (i % 1000 == 0)
            doc.NewPage(false);
        const int k = i % 1000;
        ClaCadre* f = doc.Cadres().Add(int16_t(doc.Pages().Count()), QString());
        f->setLeft(int16_t(300 + (k % 30) * 370));
        f->setTop(int16_t(300 + (k / 30) * 480));
        f->setWidth(300);
        f->setHeight(200);
    }
    const bool ok = docfile::saveDocument(doc, [&store](int) -> docfile::ContentStore* { return &store; });
    return ok ? doc.FilePath : QString();
}

// Writes the model: 50 sheets, 20 frames each in a 4 x 5 grid, each frame
// with two lines of text and one field label, bound to the catalogue
// "Banc" written beside it, which holds the fields' variable, so opening the
// model keeps every field. Empty when either file was not written. The
// folder is the models' and catalogues' folder (racinesDans).
inline QString ecrireModele(const QString& dossier)
{
    ClaCat cat;
    if (!ecrireCatalogue(cat, dossier, QStringLiteral("Banc"), QStringLiteral("Client")))
        return QString();
    ClaDoc doc;
    modeleA4(doc, dossier, QStringLiteral("Banc"));
    doc.setCatalogue(QStringLiteral("Banc"));
    doc.setVersionCat(cat.VersionCat());
    std::vector<std::unique_ptr<TXTextControl>> controles;
    std::vector<std::unique_ptr<docfile::TXStore>> stores;
    for (int p = 1; p <= kFeuilles; ++p) {
        doc.NewPage(false);
        for (int k = 0; k < kCadresParFeuille; ++k) {
            ClaCadre* f = doc.Cadres().Add(int16_t(p), QString());
            f->setLeft(int16_t(600 + (k % 4) * 2700));
            f->setTop(int16_t(600 + (k / 4) * 3100));
            f->setWidth(2500);
            f->setHeight(2800);
            auto tx = std::make_unique<TXTextControl>(doc.Cadres().Count());
            tx->setProgramEditing(true);
            tx->setText(QStringLiteral("Feuille %1, cadre %2\nLigne de texte ordinaire ").arg(p).arg(k + 1));
            tx->setSelStart(tx->TextLength());
            const int n = tx->FieldInsert(QStringLiteral("[Client]"));
            f->Champs.Add(int16_t(n), QStringLiteral("Client"));
            stores.push_back(std::make_unique<docfile::TXStore>(tx.get()));
            controles.push_back(std::move(tx));
        }
    }
    const bool ok = docfile::saveDocument(doc, [&stores](int i) -> docfile::ContentStore* {
        return i >= 1 && i <= int(stores.size()) ? stores[i - 1].get() : nullptr;
    });
    return ok ? doc.FilePath : QString();
}

// A frame on sheet 1 of the window's model, placed in the window; its index.
inline int poserCadre(frmDoc& w, int left, int top, int width, int height)
{
    ClaCadre* f = w.x_Doc->Cadres().Add(1, QString());
    f->setGeometryValues(left, top, width, height);
    const int idx = w.x_Doc->Cadres().Count();
    w.fm_Poser_cadre(int16_t(idx));
    return idx;
}

// Inserts the field label [variable] at the cursor of frame idx's control,
// which the caller has put in program editing, ends the editing and adds
// the field, of that data type, to the frame.
inline ClaChamp* insererChamp(frmDoc& w, int idx, const QString& variable, const QString& type)
{
    TXTextControl* tx = w.TX_Cadre[size_t(idx)];
    const int n = tx->FieldInsert(QStringLiteral("[") + variable + QStringLiteral("]"));
    tx->setFieldCurrent(0);
    tx->setProgramEditing(false);
    ClaChamp* c = w.x_Doc->Cadres().Item(idx)->Champs.Add(int16_t(n), variable);
    c->setLabel(variable);
    c->setDataType(type);
    return c;
}

// Writes the window's model as nom in dossier and locks it; its path, empty
// when it was not written.
inline QString enregistrerModele(frmDoc& w, const QString& dossier, const QString& nom)
{
    w.x_Doc->FilePath = dossier + QLatin1Char('/') + nom + QStringLiteral(".dbn");
    w.x_Doc->FileName = nom;
    w.fm_Ecrire_document();
    w.x_Doc->setLocked(true);
    return QFile::exists(w.x_Doc->FilePath) ? w.x_Doc->FilePath : QString();
}

// The program's print job with every call passed on to it: a benchmark
// overrides the calls it measures and calls the same one of reel.
class RelaisImpression : public EditionPrintHooks
{
public:
    explicit RelaisImpression(EditionPrintHooks& reel) : m_reel(reel) {}
    bool fa_Imp_Initialiser_impression(frmDoc* f, ClaDoc* d) override
    {
        return m_reel.fa_Imp_Initialiser_impression(f, d);
    }
    void fa_Imp_Imprimer_document() override { m_reel.fa_Imp_Imprimer_document(); }
    void fa_Imp_Terminer_impression_doc(bool apercu, bool liste) override
    {
        m_reel.fa_Imp_Terminer_impression_doc(apercu, liste);
    }
    QString fa_Imp_Chemin_edition(const QString& n, const QString& c) override { return m_reel.fa_Imp_Chemin_edition(n, c); }
    void fa_Imp_Preparer_champs_cadre(TXTextControl& tx, ClaCadre& c) override { m_reel.fa_Imp_Preparer_champs_cadre(tx, c); }

protected:
    EditionPrintHooks& m_reel;
};

// Milliseconds of one repaint of the window's work area (the current sheet).
inline double peindreFeuille(frmDoc* w)
{
    QElapsedTimer t;
    t.start();
    QImage image(w->pic_Espace->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    QPainter painter(&image);
    w->pic_Espace->render(&painter);
    painter.end();
    return t.nsecsElapsed() / 1e6;
}

// A PDF writer in twips on A4 portrait pages without margins.
inline void enTwipsSurA4(QPdfWriter& writer)
{
    writer.setResolution(1440);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

// A free TCP port on the loopback, from one that depends on the process id
// (so that runs side by side seldom try the same); 0 when none is free.
inline quint16 portLibre()
{
    for (quint16 p = quint16(21000 + QCoreApplication::applicationPid() % 9000); p < 32000; ++p) {
        QTcpServer s;
        if (s.listen(QHostAddress::LocalHost, p))
            return p;
    }
    return 0;
}

// The environment of the program started as a process by a bench: no
// display (Qt's offscreen platform), no numbered session, and its home and
// every XDG home folder under `racine`, so it reads and writes nothing of
// the user's.
inline QProcessEnvironment environnementProgramme(const QString& racine)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* n : {"DISPLAY", "WAYLAND_DISPLAY", "SESSIONNAME"})
        env.remove(QString::fromLatin1(n));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", racine);
    env.insert("XDG_CONFIG_HOME", racine + "/config");
    env.insert("XDG_DATA_HOME", racine + "/data");
    env.insert("XDG_CACHE_HOME", racine + "/cache");
    env.insert("XDG_STATE_HOME", racine + "/state");
    env.insert("XDG_RUNTIME_DIR", racine + "/run");
    return env;
}

// A memory figure in KB ("VmHWM:", "VmRSS:"...) of this process, or of the
// process pid when one is given; -1 when unknown.
inline long memoireProcessusKo(const QByteArray& champ, qint64 pid = 0)
{
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(champ))
            return line.mid(champ.size()).trimmed().split(' ').first().toLong();
    return -1;
}

// The process's peak resident memory in KB (VmHWM), -1 when unknown.
inline long picMemoireKo()
{
    return memoireProcessusKo("VmHWM:");
}

} // namespace banc
