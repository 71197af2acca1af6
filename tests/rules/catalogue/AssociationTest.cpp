// Associating a model with a catalogue: the open check with its distant-folder
// question, cancelling an association and its refusals, and whether the
// clipboard's field fits a frame.

#include "tests/shell/window/WindowSupport.h"

#include "document/ClaChamp.h"
#include "rules/ModCatalogue.h"
#include "conditions/frmListeVar.h"
#include "shell/frmListeCat.h"
#include "tests/common/ModalScript.h"

#include <QPushButton>
#include <QTreeWidget>

#include <QLabel>

#include <QFile>

using namespace wintest;

namespace {

// The catalogue chooser's next showing picks the catalogue of that key.
void choisir(testsupport::ModalScript& dlg, const QString& key)
{
    // Queues a step for the next catalogue chooser shown. The step selects the tree node of the
    // key and clicks Select, as a user would.
    dlg.then(std::function<void(frmListeCat&)>([key](frmListeCat& l) {
        l.TreeView1->setCurrentItem(l.noeud(key));
        l.btn_Select->click();
    }));
}


class Association : public WindowTest
{
protected:
    // A catalogue file under the catalogues folder ("Ventes\Clients" is a sub-folder).
    QString catalogueFichier(const QString& nom, int versionCat = 3)
    {
        // A saved catalogue holding the single variable CLIENT. Its path comes from
        // fa_Cat_Chemin_catalogue, so "Ventes\Clients" lands in a Ventes sub-folder. That folder
        // is created first, and Save must return a positive value.
        ClaCat cat;
        cat.setTitle(nom);
        cat.setVersionCat(versionCat);
        cat.Variables().Add(QString(), QStringLiteral("CLIENT"), true, false);
        cat.FilePath = fa_Cat_Chemin_catalogue(nom);
        QDir().mkpath(QFileInfo(cat.FilePath).absolutePath());
        EXPECT_GT(cat.Save(), 0);
        return cat.FilePath;
    }
};

TEST_F(Association, OpenCheckQuestionsAndChooser)
{
    catalogueFichier(QStringLiteral("Simple"));
    const QString sous = catalogueFichier(QStringLiteral("Ventes\\Clients"));
    // The model's folder must exist for the catalogue's folder part "Ventes" to match it.
    // fa_Cat_Dossier_catalogue falls back to the base folder when it does not.
    QDir().mkpath(g_Racine_Documents + QStringLiteral("/Ventes"));
    ClaDoc doc;
    std::unique_ptr<ClaCat> cat;

    // No catalogue: an empty one, no question.
    testsupport::MsgBoxRecorder rec;
    // With no catalogue name, opening still succeeds and produces a catalogue whose Variables
    // count is 10.
    EXPECT_TRUE(fa_Cat_Ouvrir_catalogue(doc, cat));
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->Variables().Count(), 10);

    // A name without folder part never asks, wherever the model lies.
    doc.setCatalogue(QStringLiteral("Simple"));
    doc.FilePath = QStringLiteral("/ailleurs/Facture.dbn");
    EXPECT_TRUE(fa_Cat_Ouvrir_catalogue(doc, cat));
    EXPECT_TRUE(cat->Variables().ExistKey(QStringLiteral("CLIENT")));
    EXPECT_TRUE(rec.boxes.isEmpty());

    // A model in a folder of the catalogue's folder name opens silently.
    doc.setCatalogue(QStringLiteral("Ventes\\Clients"));
    doc.FilePath = g_Racine_Documents + QStringLiteral("/Ventes/Facture.dbn");
    EXPECT_TRUE(fa_Cat_Ouvrir_catalogue(doc, cat));
    EXPECT_TRUE(rec.boxes.isEmpty());

    // Elsewhere: the question; Yes keeps the catalogue.
    doc.FilePath = g_Racine_Documents + QStringLiteral("/Facture.dbn");
    // The recorder answers the next message box with Yes, so the association stays and the
    // document keeps its catalogue name.
    rec.answer(msgbox::Yes);
    EXPECT_TRUE(fa_Cat_Ouvrir_catalogue(doc, cat));
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes[0].title, QStringLiteral("Ouverture Catalogue"));
    EXPECT_EQ(rec.boxes[0].style, msgbox::YesNo | msgbox::Question);
    // The prompt uses CRLF line breaks. It names the catalogue file, the document path and the
    // catalogues root in turn.
    const QString nl = QStringLiteral("\r\n");
    EXPECT_EQ(rec.boxes[0].prompt,
              QStringLiteral("Le catalogue et le document se situent dans des dossiers éloignés.") + nl + nl
                  + QStringLiteral("Cliquez sur   [ OUI ]   pour garder le catalogue :") + nl + QStringLiteral("      ") + sous
                  + nl + QStringLiteral("associé au document :") + nl + QStringLiteral("      ") + doc.FilePath + nl + nl
                  + QStringLiteral("Cliquez sur   [ NON ]   pour choisir un autre catalogue dans :") + nl
                  + QStringLiteral("      ") + g_Racine_Catalogues);
    EXPECT_EQ(doc.Catalogue(), QStringLiteral("Ventes\\Clients"));

    // No: the chooser; choosing another catalogue associates it.
    rec.answer(msgbox::No);
    {
        testsupport::ModalScript dlg;
        choisir(dlg, QStringLiteral("Simple"));
        EXPECT_TRUE(fa_Cat_Ouvrir_catalogue(doc, cat));
    }
    EXPECT_EQ(doc.Catalogue(), QStringLiteral("Simple"));
    EXPECT_EQ(doc.VersionCat(), 3);

    // A missing file with a folder part: no question, the load fails, the
    // chooser is cancelled: the model is left without catalogue and refused.
    rec.boxes.clear();
    doc.setCatalogue(QStringLiteral("Ventes\\Absent"));
    {
        // A script with no step leaves the chooser to be cancelled. Opening then fails and clears
        // the name and version.
        testsupport::ModalScript dlg;   // the chooser is cancelled
        EXPECT_FALSE(fa_Cat_Ouvrir_catalogue(doc, cat));
    }
    EXPECT_EQ(doc.Catalogue(), QString());
    EXPECT_EQ(doc.VersionCat(), 0);
    // A missing file is never questioned, so none of the boxes shown may be the "Ouverture
    // Catalogue" question.
    for (const auto& b : rec.boxes)
        EXPECT_NE(b.title, QStringLiteral("Ouverture Catalogue"));
}

TEST_F(Association, CancellingIsRefusedWhileTheModelUsesTheCatalogue)
{
    const QString champ = QStringLiteral("Le modèle de document contient au moins 1 champ.");
    const QString groupe = QStringLiteral("Le modèle de document contient au moins 1 cadre associé à un groupe de variables multi-lignes.");
    const QString conds = QStringLiteral("Le modèle de document contient au moins 1 cadre avec mise en forme conditionnée.");
    // A frame is described as active (kept), in a row group, holding a field, and holding
    // conditional formatting.
    struct Frame { bool active; bool row; bool field; bool cond; };
    struct Case { QList<Frame> frames; QString reason; };
    // A field anywhere outranks conditional formatting, even when the frame with conditions comes
    // first. The first row-group frame decides before any field. A deleted frame with a field does
    // not block.
    const QList<Case> cases = {
        {{}, {}},
        {{{true, false, false, false}}, {}},
        {{{true, false, true, false}}, champ},
        {{{true, false, false, true}}, conds},
        {{{true, false, false, true}, {true, false, true, false}}, champ},
        // The first row frame decides, even before a frame with fields.
        {{{true, true, false, false}, {true, false, true, false}}, groupe},
        {{{false, false, true, false}, {true, false, false, false}}, {}},
    };
    for (const Case& c : cases) {
        ClaDoc doc;
        doc.setCatalogue(QStringLiteral("Ventes"));
        doc.setVersionCat(4);
        doc.NewPage(false);
        for (const Frame& fr : c.frames) {
            ClaCadre* f = doc.Cadres().Add(1, QString());
            if (fr.row) {
                f->setRowGroup(QStringLiteral("LIGNES"));
                f->setRowNum(1);
            }
            if (fr.field)
                f->Champs.Add(int16_t(1), QStringLiteral("CLIENT"));
            if (fr.cond)
                f->Conds.Add();
            // An inactive frame is made by deleting the last frame right after it was filled.
            if (!fr.active)
                doc.Cadres().Delete(doc.Cadres().Count());
        }
        auto cat = std::make_unique<ClaCat>();
        cat->setTitle(QStringLiteral("garde"));
        testsupport::MsgBoxRecorder rec;
        // On success the catalogue name is emptied, the version goes to 0 and the catalogue's
        // title is cleared. On refusal one critical OK box gives the catalogue name and the
        // reason, and both objects are left untouched.
        const bool ok = fa_Cat_Annuler_association(doc, cat);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(rec.boxes.isEmpty());
            EXPECT_EQ(doc.Catalogue(), QString());
            EXPECT_EQ(doc.VersionCat(), 0);
            EXPECT_EQ(cat->Title(), QString());
        } else {
            EXPECT_FALSE(ok);
            ASSERT_EQ(rec.boxes.size(), 1);
            EXPECT_EQ(rec.boxes[0].title, QStringLiteral("Annulation de l'association à un catalogue"));
            EXPECT_EQ(rec.boxes[0].style, msgbox::OKOnly | msgbox::Critical);
            EXPECT_EQ(rec.boxes[0].prompt,
                      QStringLiteral("L'association au catalogue Ventes ne peut être annulée.\r\n") + c.reason);
            EXPECT_EQ(doc.Catalogue(), QStringLiteral("Ventes"));
            EXPECT_EQ(cat->Title(), QStringLiteral("garde"));
        }
    }
}

TEST_F(Association, ClipboardFieldAgainstFrames)
{
    ClaCat cat;
    // LIGNES is a group, and ARTICLE belongs to it. CLIENT stands outside any group.
    cat.Variables().Add(QString(), QStringLiteral("LIGNES"), false, true);
    cat.Variables().Add(QStringLiteral("LIGNES"), QStringLiteral("ARTICLE"), true, false);
    cat.Variables().Add(QString(), QStringLiteral("CLIENT"), true, false);
    ClaCadre plain, rowG, rowH;
    rowG.setRowGroup(QStringLiteral("LIGNES"));
    rowG.setRowNum(1);
    rowH.setRowGroup(QStringLiteral("lignes"));   // group keys compare exactly
    rowH.setRowNum(1);
    ClaChamp copie;
    // The global clipboard field is saved and restored at the end, so later tests see it as
    // before. With it null, nothing fits.
    ClaChamp* avant = g_Champ_copie;
    g_Champ_copie = nullptr;
    EXPECT_FALSE(fa_Cat_Champ_compatible_cadre(cat, plain));
    g_Champ_copie = &copie;
    copie.setVariable(QStringLiteral("ARTICLE"));
    // A group member fits only a row frame of exactly its group: "lignes" does not match "LIGNES".
    EXPECT_TRUE(fa_Cat_Champ_compatible_cadre(cat, rowG));
    EXPECT_FALSE(fa_Cat_Champ_compatible_cadre(cat, rowH));
    EXPECT_FALSE(fa_Cat_Champ_compatible_cadre(cat, plain));
    // Variable names match regardless of case. A variable outside any group fits plain and row
    // frames alike.
    copie.setVariable(QStringLiteral("client"));
    EXPECT_TRUE(fa_Cat_Champ_compatible_cadre(cat, rowG));
    EXPECT_TRUE(fa_Cat_Champ_compatible_cadre(cat, plain));
    copie.setVariable(QStringLiteral("ABSENT"));
    EXPECT_FALSE(fa_Cat_Champ_compatible_cadre(cat, plain));
    g_Champ_copie = avant;
}

TEST_F(Association, BrowsingLeavesNoCatalogueBehind)
{
    catalogueFichier(QStringLiteral("Simple"));
    QString vu;
    // The handler records the list window's title and selection, then cancels. It is removed after
    // the browse so later tests do not get it.
    frmListeVar::setPilote([&](frmListeVar& w) {
        vu = w.lbl_Titre->text() + QLatin1Char('/') + w.x_Select;
        w.fm_Annuler();
    });
    {
        testsupport::ModalScript dlg;
        choisir(dlg, QStringLiteral("Simple"));
        fa_Cat_Consulter_catalogues();
    }
    frmListeVar::setPilote({});
    EXPECT_EQ(vu, QStringLiteral("Simple/LV"));
    // After browsing, neither the global catalogue nor the global document is left set.
    EXPECT_EQ(g_Cat, nullptr);
    EXPECT_EQ(g_Doc, nullptr);
}

} // namespace

namespace {

TEST_F(Association, FolderOfACatalogueNameUnderABaseFolder)
{
    const QString base = g_Racine_Documents;
    QDir().mkpath(base + QStringLiteral("/Ventes"));
    QDir().mkpath(base + QStringLiteral("/A"));
    struct Case { const char* nom; QString attendu; };
    // The base folder plus the folder part is returned only when that folder exists under the base
    // and the part is longer than one letter. Otherwise the base itself is returned.
    const QList<Case> cases = {
        {"Simple", base},
        {"Ventes\\Clients", base + QStringLiteral("/Ventes")},
        {"Achats\\Fournisseurs", base},          // no such folder there
        {"A\\Court", base},                      // a one-letter folder part counts as none
    };
    for (const Case& c : cases)
        EXPECT_EQ(fa_Cat_Dossier_catalogue(base, QString::fromLatin1(c.nom)).toStdString(), c.attendu.toStdString()) << c.nom;
    // The backslash becomes a path separator, and ".cbn" is appended under the catalogues root.
    EXPECT_EQ(fa_Cat_Chemin_catalogue(QStringLiteral("Ventes\\Clients")),
              g_Racine_Catalogues + QStringLiteral("/Ventes/Clients.cbn"));
}

} // namespace
