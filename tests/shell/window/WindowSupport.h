#pragma once
// Helpers of the window tests: a main window with private folders, a
// scripted common dialog, and models built and saved through a document
// window.

#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "editor/ModCadre.h"
#include "editor/frmDoc.h"
#include "platform/CommonDialog.h"
#include "platform/richtext/TXTextControl.h"
#include "shell/frmMain.h"
#include "services/global.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace wintest {

// Answers the common dialogs from a queue (cancel once it is empty) and
// records every request.
class DialogScript
{
public:
    DialogScript()
    {
        m_previous = commondialog::setHandler([this](const commondialog::Request& r) {
            requests.push_back(r);
            commondialog::Reply reply;
            if (!m_paths.empty()) {
                reply.path = m_paths.front();
                reply.accepted = !reply.path.isEmpty();
                m_paths.pop_front();
            }
            return reply;
        });
    }
    ~DialogScript() { commondialog::setHandler(std::move(m_previous)); }
    // The next dialog chooses this path ("" cancels it).
    void choose(const QString& path) { m_paths.push_back(path); }
    std::vector<commondialog::Request> requests;

private:
    commondialog::Handler m_previous;
    std::deque<QString> m_paths;
};

// Private folders, design station, display options "0011011", no recent
// files, and a main window of a fixed size.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::make_unique<QTemporaryDir>(testsupport::tempRoot() + QStringLiteral("/win-XXXXXX"));
        g_Racine_Documents = dir("modeles");
        g_Racine_Catalogues = dir("catalogues");
        g_Racine_Editions = dir("editions");
        g_Racine_Journaux = dir("journaux");
        g_DefPoste = 100;
        g_Journal = 0;
        g_Affichage = {0, 0, 1, 1, 0, 1, 1};
        for (auto& r : g_DocRecents)
            r = DocRecent{};
        // The catalogue of the models these tests build: it holds the
        // variable of their field labels, so opening them keeps the fields.
        {
            ClaCat cat;
            cat.setTitle(QStringLiteral("Essai"));
            cat.Variables().Add(QString(), QStringLiteral("Client"), true, false)->setTitle(QStringLiteral("Client"));
            cat.FilePath = g_Racine_Catalogues + QStringLiteral("/Essai.cbn");
            cat.Save();
        }
        // The catalogues of the fixture models (tests/fixtures/Facture.dbn).
        const QDir fixtures(QStringLiteral(BRIVALIN_FIXTURES "/catalogues"));
        for (const QString& f : fixtures.entryList({QStringLiteral("*.cbn")}, QDir::Files))
            QFile::copy(fixtures.filePath(f), g_Racine_Catalogues + QLatin1Char('/') + f);
        main = std::make_unique<frmMain>();
        main->resize(1000, 800);
        main->show();
    }
    void TearDown() override
    {
        // Windows go without their closing question.
        for (frmDoc* w : frmDoc::fenetres())
            if (w->x_Doc)
                w->x_Doc->setLocked(true);
        main.reset();
        root.reset();
    }
    QString dir(const char* name)
    {
        const QString d = root->path() + QLatin1Char('/') + QString::fromLatin1(name);
        QDir().mkpath(d);
        return d;
    }
    // Opens from the menus (mode 0) or for a host mode.
    frmDoc* ouvrir(const QString& path, int16_t mode = 0) { return main->fa_Main_Ouvrir_document(path, mode); }
    frmDoc* nouveau() { return ouvrir(QStringLiteral("+")); }
    // A host's on-screen edition of a model, ended after one header "E":
    // its window names the edition file it saves to.
    frmDoc* editionEcran(const QString& modele)
    {
        frmDoc* e = ouvrir(modele, 1);
        if (e) {
            e->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("E"), 0);
            e->fa_Doc_Lancer_impression_auto();
        }
        return e;
    }

    // Adds a frame on a sheet of the window's document, with its control,
    // a text and optionally one field label.
    static int ajouterCadre(frmDoc* w, int16_t sheet, int left, int top, int width, int height,
                            const QString& texte = QStringLiteral("Texte"), bool champ = false)
    {
        ClaCadre* f = w->x_Doc->Cadres().Add(sheet, QString());
        f->setLeft(int16_t(left));
        f->setTop(int16_t(top));
        f->setWidth(int16_t(width));
        f->setHeight(int16_t(height));
        const int idx = w->x_Doc->Cadres().Count();
        w->fm_Poser_cadre(int16_t(idx));
        TXTextControl* tx = w->TX_Cadre[idx];
        tx->setProgramEditing(true);
        tx->setText(texte);
        if (champ) {
            tx->setSelStart(tx->TextLength());
            const int n = tx->FieldInsert(QStringLiteral("[Client]"));
            f->Champs.Add(int16_t(n), QStringLiteral("Client"));
            if (w->x_Doc->Catalogue().isEmpty())
                w->x_Doc->setCatalogue(QStringLiteral("Essai"));
        }
        tx->setProgramEditing(false);
        if (champ)   // a label inserted in a model takes the colouring shown
            fa_Cad_Basculer_couleur_champs_cadre(*tx, *f, w->mnu_ColorChamps->isChecked());
        return idx;
    }

    // A model of that many sheets (the last one landscape when asked) with
    // one frame per sheet, saved as path; the window is closed again.
    void creerModele(const QString& path, int sheets, bool lastLandscape = false)
    {
        frmDoc* w = nouveau();
        ASSERT_NE(w, nullptr);
        for (int s = 2; s <= sheets; ++s)
            w->fm_Ajouter_feuille(false);
        if (lastLandscape)
            w->x_Doc->Pages().Item(sheets)->setOrientation(1);
        for (int s = 1; s <= sheets; ++s)
            ajouterCadre(w, int16_t(s), 1000, 1000 + 100 * s, 3000, 1500, QStringLiteral("Feuille %1").arg(s), true);
        DialogScript dlg;
        dlg.choose(path);
        w->mnu_SauverSous_Click();
        ASSERT_TRUE(QFile::exists(path)) << qPrintable(path);
        fermer(w);
    }
    // Closes a document window without its question.
    void fermer(frmDoc* w)
    {
        if (w->x_Doc)
            w->x_Doc->setLocked(true);
        for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
            if (s->widget() == w)
                delete s;
    }

    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<frmMain> main;
};

} // namespace wintest
