#pragma once
// Helpers of the host-link tests: private folders, a reply panel, the log
// lines written meanwhile, and orders run through the dispatcher.

#include "editor/frmDoc.h"
#include "hostlink/Conversation.h"
#include "hostlink/ModPilote.h"
#include "hostlink/ModTour.h"
#include "hostlink/frmComCnDDE.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/frmMain.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace pilotetest {

// The record of the host whose orders run (the program's own outside any
// message).
inline Conversation& hote()
{
    return tour::fa_Conversation();
}

inline QStringList& lignes()
{
    static QStringList l;
    return l;
}

inline void capter(const QString& line)
{
    // "[time] text": keep the text.
    const int at = int(line.indexOf(QStringLiteral("] ")));
    lignes().append(at >= 0 ? line.mid(at + 2) : line);
}

class PiloteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::make_unique<QTemporaryDir>(testsupport::tempRoot() + QStringLiteral("/pil-XXXXXX"));
        g_Racine_Documents = dir("modeles");
        g_Racine_Catalogues = dir("catalogues");
        g_Racine_Editions = dir("editions");
        g_Racine_Journaux = dir("journaux");
        g_Journal = 0;
        g_DefPoste = 100;
        g_FermetureAuto = 0;
        g_MainMini = 0;
        g_ArretAuto = false;
        g_arret_suite_imp_directe = false;
        fa_Pil_Reinitialiser();
        panneau = std::make_unique<frmComCnDDE>();
        g_Trace_console = 1;
        fa_App_Enregistrer_trace(&capter);
        lignes().clear();
    }
    void TearDown() override
    {
        fa_App_Enregistrer_trace(nullptr);
        g_Trace_console = 0;
        fa_Pil_Reinitialiser();
        panneau.reset();
    }
    QString dir(const char* name)
    {
        const QString p = root->path() + u'/' + QString::fromLatin1(name);
        QDir().mkpath(p);
        return p;
    }
    // Runs orders as a carrier hands them over.
    void ordres(std::initializer_list<QString> list)
    {
        for (const QString& o : list)
            fa_Pil_Executer_ordre(o);
    }
    bool logue(const QString& text) const { return lignes().contains(text); }
    QStringList blocs() const
    {
        QStringList s;
        for (int i = 0; i < 50; ++i)
            s << panneau->enreg(i);
        return s;
    }

    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<frmComCnDDE> panneau;
};

// The same, with the invoice model in the models folder and the main window
// shown, for orders that open editions.
class FenetreTest : public PiloteTest
{
protected:
    void SetUp() override
    {
        PiloteTest::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRIVALIN_FIXTURES) + "/Facture.dbn",
                                g_Racine_Documents + "/Facture.dbn"));
        main = std::make_unique<frmMain>();
        main->resize(1000, 800);
        main->show();
    }
    void TearDown() override
    {
        fermerFenetres();
        main.reset();
        g_FermetureAuto = 0;
        g_ArretAuto = false;
        g_arret_suite_imp_directe = false;
        PiloteTest::TearDown();
    }
    void fermerFenetres()
    {
        for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
            delete w;
        // The windows the orders took away wait for an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    int fenetres() const { return int(main->mdiArea()->subWindowList().size()); }
    std::unique_ptr<frmMain> main;
};

} // namespace pilotetest
