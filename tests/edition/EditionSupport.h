#pragma once
// Helpers of the edition tests: models built in a design window and saved,
// edition windows loaded from them without the main window, a recording
// print job, and the texts the frame controls show.

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "edition/EditionPrintHooks.h"
#include "edition/frmApercu.h"
#include "editor/frmDoc.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCond.h"
#include "rules/ClaExpr.h"
#include "rules/ClaScript.h"
#include "services/global.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace edtest {

// A model under construction in a design window of its own.
class Modele
{
public:
    Modele()
    {
        w = std::make_unique<frmDoc>();
        w->x_Amorce_FilePath = QStringLiteral("+");
        w->x_Amorce_Edition = 0;
        w->fa_Doc_Charger();
    }
    ClaDoc& doc() { return *w->x_Doc; }
    ClaCadre* frame(int idx) { return doc().Cadres().Item(idx); }
    TXTextControl* tx(int idx) { return w->TX_Cadre[size_t(idx)]; }

    // A frame on a sheet holding a text; returns its index.
    int cadre(int sheet, int left, int top, int width, int height, const QString& texte = {})
    {
        ClaCadre* f = doc().Cadres().Add(int16_t(sheet), QString());
        f->setGeometryValues(left, top, width, height);
        const int idx = doc().Cadres().Count();
        w->fm_Poser_cadre(int16_t(idx));
        TXTextControl* t = tx(idx);
        t->setProgramEditing(true);
        t->setText(texte);
        t->setProgramEditing(false);
        return idx;
    }
    // A field label "[label]" at the end of frame idx's text, bound to a variable.
    ClaChamp* champ(int idx, const QString& variable, const QString& type = QStringLiteral("A"),
                    const QString& label = {})
    {
        TXTextControl* t = tx(idx);
        t->setProgramEditing(true);
        t->setSelStart(t->TextLength());
        const QString lib = label.isEmpty() ? variable : label;
        const int n = t->FieldInsert(QStringLiteral("[") + lib + QStringLiteral("]"));
        t->setFieldCurrent(0);
        t->setSelStart(t->TextLength());
        t->setProgramEditing(false);
        ClaChamp* c = frame(idx)->Champs.Add(int16_t(n), variable);
        c->setLabel(lib);
        c->setDataType(type);
        if (!frame(idx)->RowGroup().isEmpty())
            c->setIsRow(true);
        return c;
    }
    // Plain text after the last label of frame idx.
    void texte(int idx, const QString& s)
    {
        TXTextControl* t = tx(idx);
        t->setProgramEditing(true);
        t->setFieldCurrent(0);
        t->setSelStart(t->TextLength());
        t->setSelText(s);
        t->setProgramEditing(false);
    }
    // A computed field ("C" or "T") whose parameters %1.. are bound to the variables.
    ClaChamp* calcul(int idx, const QString& type, const QString& expression, const QStringList& variables,
                     const QString& label = QStringLiteral("Calcul"))
    {
        ClaChamp* c = champ(idx, type == QLatin1String("C") ? QStringLiteral("Calcul") : QStringLiteral("Concatenation"),
                            type, label);
        ClaExpr* e = frame(idx)->Exprs.Add(c->Key());
        e->setDataType(type);
        e->setParamExpr(expression);
        for (int i = 0; i < variables.size(); ++i) {
            ClaChamp* p = e->Champs().Add(QStringLiteral("%") + QString::number(i + 1), variables[i]);
            p->setDataType(type == QLatin1String("C") ? QStringLiteral("N") : QStringLiteral("A"));
        }
        return c;
    }
    // Makes frame idx the row matrix of a group of that many rows.
    void lignes(int idx, const QString& groupe, int rows)
    {
        ClaCadre* f = frame(idx);
        f->setRowGroup(groupe);
        f->setRowNum(1);
        f->setRowCount(int16_t(rows));
        if (rows > 1)
            w->fm_Creer_cadres_lignes(int16_t(idx), 1);
    }
    void sauver(const QString& path)
    {
        doc().FilePath = path;
        doc().FileName = QFileInfo(path).completeBaseName();
        w->fm_Ecrire_document();
        ASSERT_TRUE(QFile::exists(path)) << qPrintable(path);
    }

    std::unique_ptr<frmDoc> w;
};

// Records what the series hand to the print job, and the text of every
// frame of each series at the moment it is printed. The job's state is the
// preview window's (apercu()).
class PrintRecorder : public EditionPrintHooks
{
public:
    PrintRecorder() { fa_Imp_Installer_hooks(this); }
    ~PrintRecorder() override { fa_Imp_Installer_hooks(nullptr); }

    static frmApercu* apercu() { return frmApercu::instance(); }

    void fa_Imp_Imprimer_document() override
    {
        QStringList textes;
        frmDoc* fenetre = apercu()->x_FormAppel;
        if (ClaDoc* doc = apercu()->docImp(); fenetre && doc)
            for (int i = 1; i <= doc->Cadres().Count(); ++i)
                textes << fenetre->TX_Cadre[size_t(i)]->Text();
        series.append(textes);
        EditionPrintHooks::fa_Imp_Imprimer_document();
    }
    void fa_Imp_Terminer_impression_doc(bool p_Apercu, bool p_AfficherListe) override
    {
        fins.append(p_Apercu ? 1 : 0);
        Q_UNUSED(p_AfficherListe);
        EditionPrintHooks::fa_Imp_Terminer_impression_doc(p_Apercu, p_AfficherListe);
    }

    QList<QStringList> series;
    QList<int> fins;
};

class EditionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = std::make_unique<QTemporaryDir>(testsupport::tempRoot() + QStringLiteral("/ed-XXXXXX"));
        g_Racine_Documents = dir->path() + QStringLiteral("/modeles");
        g_Racine_Editions = dir->path() + QStringLiteral("/editions");
        g_Racine_Catalogues = dir->path() + QStringLiteral("/catalogues");
        QDir().mkpath(g_Racine_Documents);
        QDir().mkpath(g_Racine_Editions);
        QDir().mkpath(g_Racine_Catalogues);
        g_Journal = 0;
        g_Script = &script;
        g_Affichage = {0, 0, 1, 1, 0, 1, 1};
    }
    void TearDown() override
    {
        g_Script = nullptr;
        fenetres.clear();
        dir.reset();
    }
    QString chemin(const QString& nom) { return g_Racine_Documents + QStringLiteral("/") + nom + QStringLiteral(".dbn"); }
    // An edition window loaded in a mode, as the main window would open it; null when the loader failed.
    frmDoc* ouvrir(const QString& path, int16_t mode)
    {
        auto w = std::make_unique<frmDoc>();
        w->x_Amorce_FilePath = path;
        w->x_Amorce_Edition = mode;
        w->fa_Doc_Charger();
        if (w->x_Amorce_FilePath == QLatin1String("?"))
            return nullptr;
        fenetres.push_back(std::move(w));
        return fenetres.back().get();
    }
    // Text shown by frame idx of a window.
    static QString texte(frmDoc* w, int idx) { return w->TX_Cadre[size_t(idx)]->Text(); }

    ClaScript script;
    PrintRecorder job;
    std::unique_ptr<QTemporaryDir> dir;
    std::vector<std::unique_ptr<frmDoc>> fenetres;
};

} // namespace edtest
