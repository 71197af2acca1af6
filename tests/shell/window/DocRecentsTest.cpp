// The five recent files: order, one entry per name, the stored keys, the
// menus of the main window and of every document window, and opening from
// them.

#include "WindowSupport.h"

#include "services/ModComOutils1.h"
#include "services/ModComOutils2.h"
#include "shell/ModDocRecents.h"

#include <functional>
#include <unistd.h>

using namespace wintest;

namespace {

// Fixture helpers that turn the recent-file list and a menu into string lists, so that one
// EXPECT_EQ compares all five places at once and a failure prints them all.
class DocRecents : public WindowTest
{
protected:
    // Gives one name per slot of g_DocRecents, in order, with an empty string for an empty slot,
    // so the result always has as many items as the array.
    QStringList noms() const
    {
        QStringList l;
        for (const DocRecent& r : g_DocRecents)
            l << r.doc;
        return l;
    }
    // A hidden item counts as an empty string, so a gap in the menu stays at its own index. In the
    // test below, slot 1 is empty and is shown as "" between "&1 Alpha" and "&2 Beta".
    static QStringList menu(const std::array<QAction*, 5>& items)
    {
        QStringList l;
        for (QAction* a : items)
            l << (a->isVisible() ? a->text() : QString());
        return l;
    }
};

} // namespace

TEST_F(DocRecents, OrderAndOneEntryPerName)
{
    struct Case { const char* path; QStringList names; };
    // The cases add up: each expected list is the state after this path is added to whatever the
    // earlier cases left. For "/d/Deux.ebn", Deux moves from second place to the head and the
    // three names before it each move down one place. Nothing is dropped, because the name was
    // already in the list.
    const Case cases[] = {
        {"/a/Fact.dbn", {"Fact", "", "", "", ""}},
        {"/b/Fact.ebn", {"Fact", "", "", "", ""}},      // same name: one place, the latest path
        {"/b/fact.dbn", {"fact", "Fact", "", "", ""}},  // case counts
        {"/c/Un.dbn", {"Un", "fact", "Fact", "", ""}},
        {"/c/Deux.dbn", {"Deux", "Un", "fact", "Fact", ""}},
        {"/c/Trois.dbn", {"Trois", "Deux", "Un", "fact", "Fact"}},
        {"/c/Quatre.dbn", {"Quatre", "Trois", "Deux", "Un", "fact"}},  // five at most
        {"/d/Deux.ebn", {"Deux", "Quatre", "Trois", "Un", "fact"}},
        {"+", {"Deux", "Quatre", "Trois", "Un", "fact"}},               // nothing for a new model
        {"", {"Deux", "Quatre", "Trois", "Un", "fact"}},
    };
    // The list is never reset between cases, so the order of the table is part of what is tested.
    for (const Case& c : cases) {
        fa_App_Ajouter_DocRecent(QString::fromUtf8(c.path));
        EXPECT_EQ(noms(), c.names) << c.path;
    }
    // The head keeps the path of the last addition under that name, /d/Deux.ebn, and not the
    // earlier /c/Deux.dbn.
    EXPECT_EQ(g_DocRecents[0].rep, QStringLiteral("/d/Deux.ebn"));

    // Saved whole at every addition and read back.
    EXPECT_EQ(GetSetting(kAppli, kSectionDocRecents, "doc 2"), QStringLiteral("Quatre"));
    // The stored keys are numbered from 1. Slot index 4 holds "fact", so it is stored as "rep 5",
    // with the path /b/fact.dbn from the third case. In the same way, slot index 1 holds Quatre
    // and is stored as "doc 2".
    EXPECT_EQ(GetSetting(kAppli, kSectionDocRecents, "rep 5"), QStringLiteral("/b/fact.dbn"));
    // The slots are blanked in memory before the reload, so the names checked next can only come
    // from the stored settings.
    for (auto& r : g_DocRecents)
        r = DocRecent{};
    fa_App_Charger_DocRecents();
    EXPECT_EQ(noms(), QStringList({"Deux", "Quatre", "Trois", "Un", "fact"}));
}

TEST_F(DocRecents, AnEmptyHeadClearsAHandEditedList)
{
    // Slots 1 to 4 are filled and their "doc" keys are saved as if edited by hand, but slot 0 is
    // not set here. The check below shows that adding a file then keeps only the new name.
    for (int i = 1; i < 5; ++i) {
        g_DocRecents[i] = DocRecent{QStringLiteral("X%1").arg(i), QStringLiteral("/x/X%1.dbn").arg(i)};
        SaveSetting(kAppli, kSectionDocRecents, QStringLiteral("doc %1").arg(i + 1), g_DocRecents[i].doc);
    }
    fa_App_Ajouter_DocRecent(QStringLiteral("/y/Neuf.dbn"));
    EXPECT_EQ(noms(), QStringList({"Neuf", "", "", "", ""}));
    // The stored key is cleared as well as the memory, so the hand-made entries do not come back
    // on the next reload.
    EXPECT_EQ(GetSetting(kAppli, kSectionDocRecents, "doc 3"), QString());
}

TEST_F(DocRecents, MenusNumberTheShownEntriesAndOpenTheirOwn)
{
    const QString a = g_Racine_Documents + "/Alpha.dbn";
    const QString b = g_Racine_Documents + "/Beta.dbn";
    creerModele(a, 1);
    creerModele(b, 1);
    // All slots are cleared and then only slots 0 and 2 are filled, so slots 1, 3 and 4 are gaps.
    for (auto& r : g_DocRecents)
        r = DocRecent{};
    g_DocRecents[0] = DocRecent{QStringLiteral("Alpha"), a};
    g_DocRecents[2] = DocRecent{QStringLiteral("Beta"), b};
    // This window is created before the two refresh calls, so its own menu is included in the
    // check below.
    frmDoc* w = nouveau();   // New adds nothing but rebuilds the menus
    main->fm_Raffraichir_DocRecents_menu();
    fa_App_Raffraichir_DocRecents();
    // The accelerator numbers count shown items only. Beta is in slot 2 but gets "&2", because the
    // empty slot 1 is skipped and left as a hidden item in its place.
    const QStringList attendu({"&1 Alpha", "", "&2 Beta", "", ""});
    EXPECT_EQ(menu(main->mnu_DocRecent), attendu);
    EXPECT_EQ(menu(w->mnu_DocRecent), attendu);

    // The second shown item opens entry 2, which goes to the head everywhere.
    w->mnu_DocRecent[2]->trigger();
    // The window that the menu opens becomes the active window, and that is how it is found here.
    frmDoc* ouvert = main->docActif();
    ASSERT_NE(ouvert, nullptr);
    EXPECT_EQ(ouvert->x_Doc->FilePath, b);
    // Opening Beta moves it to the head. Alpha follows it, and the former gap closes.
    EXPECT_EQ(menu(main->mnu_DocRecent), QStringList({"&1 Beta", "&2 Alpha", "", "", ""}));
    EXPECT_EQ(menu(w->mnu_DocRecent), menu(main->mnu_DocRecent));

    // The same file again from the menus: already open.
    testsupport::MsgBoxRecorder boxes;
    // The window count is taken before the click, so the check can show that the refusal opens no
    // window.
    const int fenetres = frmDoc::fenetres().size();
    // Slot 0 is now Beta, which is already shown in ouvert, so this click has to be refused.
    main->mnu_DocRecent_Click(0);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Ce fichier est déjà ouvert"));
    // The style is masked with 0x70 before it is compared with msgbox::Critical, so other bits of
    // the style do not affect the check.
    EXPECT_EQ(boxes.boxes[0].style & 0x70, msgbox::Critical);
    EXPECT_EQ(frmDoc::fenetres().size(), fenetres);
}

TEST_F(DocRecents, TheOpenDialogByStationAndItsStartFolder)
{
    const QString a = g_Racine_Documents + "/Gamma.dbn";
    creerModele(a, 1);
    // This folder is the one the Open dialog must start in, as checked through r.folder below.
    main->v_Dossier_ouverture = g_Racine_Documents;
    {
        // DialogScript records each common-dialog request and answers it with the path queued by
        // choose.
        DialogScript dlg;
        dlg.choose(a);
        main->mnu_Ouvrir_Click();
        ASSERT_EQ(dlg.requests.size(), 1u);
        const commondialog::Request& r = dlg.requests[0];
        EXPECT_EQ(r.title, QStringLiteral("Ouvrir un modèle de document ou un document Brivalin"));
        EXPECT_EQ(r.filter, QStringLiteral("Fichiers Brivalin (*.dbn;*.ebn)|*.dbn;*.ebn|Modèles (*.dbn)|*.dbn|"
                                           "Documents (*.ebn)|*.ebn|Sauvegardes (*.bak)|*.bak"));
        EXPECT_EQ(r.folder, g_Racine_Documents);
        EXPECT_EQ(r.filterIndex, 1);
        EXPECT_EQ(r.defaultExtension, QStringLiteral("dbn"));
        ASSERT_NE(main->docActif(), nullptr);
        EXPECT_EQ(main->docActif()->x_Doc->FilePath, a);
    }
    {
        testsupport::MsgBoxRecorder boxes;
        DialogScript dlg;
        dlg.choose(a);
        main->mnu_Ouvrir_Click();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Ce fichier est déjà ouvert"));
        // Only one answer was queued and the first call used it, so this call finds the dialog
        // cancelled. It must add no box.
        main->mnu_Ouvrir_Click();   // cancelled: silent
        EXPECT_EQ(boxes.boxes.size(), 1);
    }
    {
        // A file whose name differs in letter case only is another file.
        const QString b = g_Racine_Documents + "/gamma.dbn";
        // The copy only succeeds when the file system treats gamma.dbn and Gamma.dbn as two names.
        // Opening the copy must then raise no "already open" box.
        ASSERT_TRUE(QFile::copy(a, b));
        testsupport::MsgBoxRecorder boxes;
        DialogScript dlg;
        dlg.choose(b);
        main->mnu_Ouvrir_Click();
        EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.value(0).prompt);
        ASSERT_NE(main->docActif(), nullptr);
        EXPECT_EQ(main->docActif()->x_Doc->FilePath, b);
    }
    // With g_DefPoste 7 the dialog offers documents only. No answer is queued, so this request is
    // simply cancelled.
    g_DefPoste = 7;
    DialogScript dlg;
    main->mnu_Ouvrir_Click();
    ASSERT_EQ(dlg.requests.size(), 1u);
    EXPECT_EQ(dlg.requests[0].title, QStringLiteral("Ouvrir un document Brivalin"));
    EXPECT_EQ(dlg.requests[0].filter, QStringLiteral("Documents (*.ebn)|*.ebn|Sauvegardes (*.bak)|*.bak"));
    EXPECT_EQ(dlg.requests[0].defaultExtension, QStringLiteral("ebn"));
}

// A file shows in one window at a time, whatever made that window: opened by
// the user, a model saved under a new name, a host's on-screen edition the
// user saved under its own name or another. Fichier > Ouvrir and the recent
// files refuse it with "Ce fichier est déjà ouvert", by any of its names (a
// hard link is the same file). A host's printed edition only reads its
// model, which still opens.
TEST_F(DocRecents, AFileShownInAnyWindowIsNotOpenedAgain)
{
    const QString modele = g_Racine_Documents + "/Ed.dbn";
    creerModele(modele, 1);
    // Each case has a routine that builds its window and returns the path that is then opened a
    // second time; refuse says whether that second opening must fail.
    struct Cas {
        const char* nom;
        std::function<QString()> fenetre;   // opens the window, gives the path to open again
        bool refuse;
    };
    const Cas cas[] = {
        {"a model the user opened", [&] { return ouvrir(modele)->x_Doc->FilePath; }, true},
        {"a model saved under a new name",
         [&] {
             frmDoc* w = ouvrir(modele);
             // The target is removed first, so each pass starts without the file the save will
             // write.
             QFile::remove(g_Racine_Documents + "/Nouveau.dbn");
             DialogScript dlg;
             dlg.choose(g_Racine_Documents + "/Nouveau.dbn");
             w->mnu_SauverSous_Click();
             return w->x_Doc->FilePath;
         },
         true},
        {"a host's on-screen edition the user saved",
         [&] {
             frmDoc* e = editionEcran(modele);
             // The edition's file is removed before saving, so the isFile check below proves that
             // the save wrote it.
             QFile::remove(e->x_Doc->FilePath);
             e->mnu_Sauver_Click();
             return e->x_Doc->FilePath;
         },
         true},
        {"a host's on-screen edition saved under another name",
         [&] {
             frmDoc* e = editionEcran(modele);
             QFile::remove(g_Racine_Editions + "/Autre.ebn");
             DialogScript dlg;
             dlg.choose(g_Racine_Editions + "/Autre.ebn");
             e->mnu_SauverSous_Click();
             return e->x_Doc->FilePath;
         },
         true},
        {"a model open under another name of its file",
         [&] {
             ouvrir(modele);
             const QString dur = g_Racine_Documents + "/Dur.dbn";
             QFile::remove(dur);
             // ::link makes a second name for the same file. If it fails, the empty path makes the
             // ASSERT_FALSE below stop this case.
             return ::link(QFile::encodeName(modele).constData(), QFile::encodeName(dur).constData()) == 0
                        ? dur
                        : QString();
         },
         true},
        {"a model a host prints", [&] { return ouvrir(modele, 2) ? modele : QString(); }, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case runs twice, once through Fichier > Ouvrir and once through the recent files.
        // The window is rebuilt each time because every pass ends by closing all windows.
        for (const bool recent : {false, true}) {
            SCOPED_TRACE(recent ? "recent files" : "Fichier > Ouvrir");
            const QString chemin = c.fenetre();
            ASSERT_FALSE(chemin.isEmpty());
            ASSERT_TRUE(QFileInfo(chemin).isFile()) << qPrintable(chemin);
            const int avant = int(frmDoc::fenetres().size());
            testsupport::MsgBoxRecorder boxes;
            DialogScript dlg;
            if (recent) {
                // Slot 0 is pointed at the path so that clicking item 0 opens exactly that file.
                g_DocRecents[0] = DocRecent{fc_Extraire_chemin(chemin, 3), chemin};
                main->mnu_DocRecent_Click(0);
            } else {
                dlg.choose(chemin);
                main->mnu_Ouvrir_Click();
            }
            // A refusal means exactly one critical box and no new window.
            if (c.refuse) {
                EXPECT_EQ(boxes.boxes.size(), 1);
                EXPECT_EQ(boxes.boxes.value(0).prompt, QStringLiteral("Ce fichier est déjà ouvert"));
                EXPECT_EQ(boxes.boxes.value(0).style & 0x70, msgbox::Critical);
                EXPECT_EQ(int(frmDoc::fenetres().size()), avant);
            } else {
                EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.value(0).prompt);
                EXPECT_EQ(int(frmDoc::fenetres().size()), avant + 1);
            }
            // Every window is closed so that the next pass, and the next case, start with none
            // open.
            for (frmDoc* w : frmDoc::fenetres())
                fermer(w);
        }
    }
}

TEST_F(DocRecents, NewIsOfferedOnADesignStationOnly)
{
    // With g_DefPoste 20, a new model made by the program (mode -1) opens but offers no New. With
    // 100, New is enabled.
    g_DefPoste = 20;
    frmDoc* w = ouvrir(QStringLiteral("+"), -1);   // a new model made by the program itself
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->mnu_Nouveau->isEnabled());
    g_DefPoste = 100;
    frmDoc* d = nouveau();
    EXPECT_TRUE(d->mnu_Nouveau->isEnabled());
}

TEST_F(DocRecents, TheColourDialogStartsFromAPlainColourAndGivesMinusOneOnCancel)
{
    std::vector<commondialog::Request> asked;
    // The handler accepts only the first request and always replies 0x123456, so the second call
    // tests what a cancel returns.
    auto previous = commondialog::setHandler([&asked](const commondialog::Request& r) {
        asked.push_back(r);
        commondialog::Reply reply;
        reply.accepted = asked.size() == 1;
        reply.color = 0x123456;
        return reply;
    });
    // The value 0x40000000 is passed in, yet asked[0].color shows the dialog was started from 0.
    EXPECT_EQ(main->fa_Main_Choisir_couleur(0x40000000), 0x123456);
    EXPECT_EQ(main->fa_Main_Choisir_couleur(-1), -1);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].color, 0);
    EXPECT_EQ(asked[1].color, 0);
    // The previous handler is put back so that later tests see the usual dialogs.
    commondialog::setHandler(std::move(previous));
}
