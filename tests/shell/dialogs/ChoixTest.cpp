// The folder chooser and the catalogue chooser: start folder, file list,
// new folder, the folder OK accepts; the catalogue tree, its keys and what
// each button hands back.

#include "DialogsSupport.h"

#include "document/ClaDoc.h"
#include "rules/ClaCat.h"
#include "rules/ModCatalogue.h"
#include "shell/frmAccueil.h"
#include "shell/frmComRepertoire.h"
#include "shell/frmListeCat.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QBoxLayout>
#include <QTest>

using namespace dlgtest;
using testsupport::ModalScript;

namespace {

// The fixture is DialogsTest unchanged.
class Choix : public DialogsTest {};

// Returns the texts of the file list in the order shown.
QStringList fichiersListes(const frmComRepertoire& c)
{
    QStringList l;
    for (int i = 0; i < c.File_box->count(); ++i)
        l << c.File_box->item(i)->text();
    return l;
}

} // namespace

TEST(DossierDe, StartFolderOfAPath)
{
    struct Case { const char* chemin; int16_t mode; const char* attendu; };
    // A last part with a dot is taken as a file, so the result ends at the last slash:
    // "/data/v1.2" gives "/data/". A last part without a dot is the folder itself, with trailing
    // spaces trimmed. Mode 1 goes up one folder, and a bare file name with no slash gives "".
    const Case cases[] = {
        {"/data/Modeles/Clients.cbn", 0, "/data/Modeles/"},
        {"/data/Modeles", 0, "/data/Modeles"},
        {"/data/Modeles  ", 0, "/data/Modeles"},
        {"/data/Modeles", 1, "/data/"},
        {"/data/Modeles/", 0, "/data/Modeles/"},
        {"Modeles", 0, "Modeles"},
        {"Clients.cbn", 0, ""},
        {"/data/v1.2", 0, "/data/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frmComRepertoire::fm_Dossier_de(QString::fromUtf8(c.chemin), c.mode), QString::fromUtf8(c.attendu))
            << c.chemin;
}

TEST_F(Choix, FolderChooserStartsAtTheFolderAndListsMatchingFiles)
{
    const QString d = dir("Modeles");
    fichier("Modeles/Clients.cbn");
    fichier("Modeles/Ventes.CBN");
    fichier("Modeles/notes.txt");
    dir("Modeles/Sous");
    struct Case { QString depart; QString motif; QString dossier; QStringList fichiers; bool indices; };
    // Starting at a file opens its folder with a final slash. The label and x_rep_depart both take
    // it. Patterns ignore case, so "Ventes.CBN" is listed, and the list is sorted regardless of
    // case. An empty or missing start falls back to "/".
    const Case cases[] = {
        {d + "/Clients.cbn", "*.cbn", d + "/", {"Clients.cbn", "Ventes.CBN"}, true},
        {d, "", d, {"Clients.cbn", "notes.txt", "Ventes.CBN"}, false},
        {QString(), "", "/", {}, false},
        {root->path() + "/absent", "", "/", {}, false},
    };
    for (const Case& c : cases) {
        frmComRepertoire ch;
        ch.x_rep_depart = c.depart;
        ch.x_type_fichiers = c.motif;
        ch.show();
        EXPECT_EQ(ch.lbl_repertoire->text(), c.dossier) << qPrintable(c.depart);
        EXPECT_EQ(ch.x_rep_depart, c.dossier);
        if (!c.fichiers.isEmpty()) {
            EXPECT_EQ(fichiersListes(ch), c.fichiers) << qPrintable(c.depart);
        }
        // The file list is always disabled.
        EXPECT_FALSE(ch.File_box->isEnabled());
        // The type hints show only when a pattern is given.
        EXPECT_EQ(!ch.lbl_type_fichiers->isHidden(), c.indices);
        EXPECT_EQ(!ch.lbl_type->isHidden(), c.indices);
        if (c.indices) {
            EXPECT_EQ(ch.lbl_type_fichiers->text(), "*.cbn") << "an empty hint takes the pattern";
        }
    }
}

TEST_F(Choix, FolderChooserOkAndCancel)
{
    struct Case { QString dossier; bool accepte; };
    const QString d = dir("ab");
    const QString home = QDir::homePath();
    // The root and one-letter folders under it stand for drive roots; the
    // user's home folder is a folder like any other.
    for (const Case& c : {Case{"/", false}, Case{"/a", false}, Case{"/a/", false}, Case{"//", false}, Case{"/ab", true},
                          Case{d, true}, Case{home, true}, Case{home + "/", true}, Case{home + "/Data", true}}) {
        frmComRepertoire ch;
        ch.x_type_fichiers = "*.dbn";
        ch.lbl_type_fichiers->setText("Modèles");
        ch.show();
        ch.lbl_repertoire->setText(c.dossier);
        testsupport::MsgBoxRecorder boxes;
        ch.Btn_ok->click();
        if (c.accepte) {
            EXPECT_TRUE(boxes.boxes.isEmpty());
            // OK takes the label's text exactly, with its trailing slash if any, and clears the
            // pattern and its hint.
            EXPECT_EQ(ch.x_rep_choisi, c.dossier);
            EXPECT_EQ(ch.x_type_fichiers, "");
            EXPECT_EQ(ch.lbl_type_fichiers->text(), "");
            EXPECT_EQ(ch.result(), QDialog::Accepted);
        } else {
            // A refusal shows one critical box and leaves the dialog open with nothing chosen.
            ASSERT_EQ(boxes.boxes.size(), 1) << qPrintable(c.dossier);
            EXPECT_EQ(boxes.boxes[0].prompt, "Dossier non valide");
            EXPECT_EQ(boxes.boxes[0].style & 0xF0, int(msgbox::Critical));
            EXPECT_TRUE(ch.isVisible());
            EXPECT_EQ(ch.x_rep_choisi, "");
        }
    }
    frmComRepertoire ch;
    ch.x_rep_depart = d;
    ch.show();
    // Cancel clears the start folder as well as the choice.
    ch.Btn_annuler->click();
    EXPECT_EQ(ch.x_rep_choisi, "");
    EXPECT_EQ(ch.x_rep_depart, "");
    EXPECT_FALSE(ch.isVisible());
}

TEST_F(Choix, FolderChooserNewFolder)
{
    const QString d = dir("base");
    dir("base/Existant");
    fichier("base/fichier.txt");
    struct Case { const char* reponse; const char* message; };
    // The name is refused when empty, when it holds either slash, or when a folder or file of that
    // name exists. Each refusal is a second box after the input box, and the label stays on the
    // base folder.
    const Case cases[] = {
        {"", "Longueur nom de dossier incorrect"},
        {"a\\b", "Nom de dossier incorrect"},
        {"a/b", "Nom de dossier incorrect"},
        {"Existant", "Ce dossier existe déjà"},
        {"fichier.txt", "Ce dossier existe déjà"},
    };
    frmComRepertoire ch;
    ch.setWindowTitle("Catalogues");
    ch.x_rep_depart = d;
    ch.show();
    for (const Case& c : cases) {
        testsupport::MsgBoxRecorder boxes;
        boxes.answerText(QString::fromUtf8(c.reponse));
        ch.btn_Nouveau->click();
        ASSERT_EQ(boxes.boxes.size(), 2) << c.reponse;
        EXPECT_TRUE(boxes.boxes[0].isInput);
        EXPECT_EQ(boxes.boxes[0].prompt, "Créer un nouveau dossier\r\ndans " + d + " :");
        EXPECT_EQ(boxes.boxes[0].title, "Catalogues");
        EXPECT_EQ(boxes.boxes[1].prompt, QString::fromUtf8(c.message));
        EXPECT_EQ(ch.lbl_repertoire->text(), d);
    }
    // The folder list goes into the new folder, and the label names the
    // list's folder; OK takes it. A folder made there goes in again.
    testsupport::MsgBoxRecorder boxes;
    boxes.answerText("Nouveau");
    ch.btn_Nouveau->click();
    // Only the input box shows on success.
    EXPECT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(QFileInfo(d + "/Nouveau").isDir());
    EXPECT_EQ(ch.dossierCourant(), d + "/Nouveau");
    EXPECT_EQ(ch.lbl_repertoire->text(), ch.dossierCourant());
    ASSERT_NE(ch.Dir_box->currentItem(), nullptr);
    EXPECT_EQ(ch.Dir_box->currentItem()->text(0), "Nouveau");
    EXPECT_EQ(ch.Dir_box->currentItem()->childCount(), 0) << "the list shows the new folder's own sub-folders";
    testsupport::MsgBoxRecorder encore;
    encore.answerText("Sous");
    ch.btn_Nouveau->click();
    EXPECT_EQ(encore.boxes.size(), 1);
    EXPECT_EQ(ch.dossierCourant(), d + "/Nouveau/Sous");
    EXPECT_EQ(ch.lbl_repertoire->text(), ch.dossierCourant());
    ch.Btn_ok->click();
    EXPECT_EQ(ch.x_rep_choisi, d + "/Nouveau/Sous");
}

// A folder too long for its line shows with an ellipsis in its middle, its
// last folder in sight; the line's text stays the whole path.
TEST_F(Choix, FolderChooserLineShowsALongFolderWithAnEllipsis)
{
    // The path is long enough that the label must shorten it.
    const QString d = dir("un dossier au nom assez long/puis un autre encore plus long/et un troisieme/Modeles du client");
    frmComRepertoire ch;
    ch.x_rep_depart = d;
    ch.show();
    ASSERT_EQ(ch.lbl_repertoire->text(), d);
    const QString montre = ch.lbl_repertoire->texteMontre();
    // U+2026 is the ellipsis. The shown text must end with the last folder and fit within the
    // label's inner width.
    EXPECT_TRUE(montre.contains(QChar(0x2026))) << montre.toStdString();
    EXPECT_TRUE(montre.endsWith("Modeles du client")) << montre.toStdString();
    EXPECT_LE(ch.lbl_repertoire->fontMetrics().horizontalAdvance(montre), ch.lbl_repertoire->contentsRect().width());
    // OK uses the full text, not the shortened one.
    ch.Btn_ok->click();
    EXPECT_EQ(ch.x_rep_choisi, d);
}

TEST_F(Choix, CatalogueTreeKeysAndChoices)
{
    // Only ".cbn" files enter the tree, so the three top items are the Ventes folder, Clients and
    // "Sans catalogue". The folder comes first and the added item last.
    g_Racine_Catalogues = dir("cats");
    fichier("cats/Clients.cbn");
    fichier("cats/Ventes/Export.cbn");
    fichier("cats/Ventes/2024/Bilan.cbn");
    fichier("cats/notes.txt");
    frmListeCat l;
    l.x_Sans_cat = true;
    g_Retour_Cle = "ancien";
    l.show();
    // Opening the chooser clears the previous key.
    EXPECT_EQ(g_Retour_Cle, "");
    QTreeWidget* t = l.TreeView1;
    ASSERT_EQ(t->topLevelItemCount(), 3);
    EXPECT_EQ(t->topLevelItem(0)->text(0), "Ventes");
    // A folder's key is lower case and ends with a backslash, and its tag is "+". A catalogue's
    // key keeps its case and drops the extension. "Sans catalogue" carries the tag "C".
    EXPECT_EQ(frmListeCat::cleDe(t->topLevelItem(0)), "ventes\\");
    EXPECT_EQ(frmListeCat::etiquetteDe(t->topLevelItem(0)), "+");
    EXPECT_TRUE(t->topLevelItem(0)->isExpanded());
    EXPECT_EQ(frmListeCat::cleDe(t->topLevelItem(1)), "Clients");
    EXPECT_EQ(t->topLevelItem(2)->text(0), "Sans catalogue");
    EXPECT_EQ(frmListeCat::etiquetteDe(t->topLevelItem(2)), "C");
    QTreeWidgetItem* annee = l.noeud("ventes\\2024\\");
    ASSERT_NE(annee, nullptr);
    EXPECT_EQ(annee->parent(), t->topLevelItem(0));
    // noeud finds "Ventes\\2024\\Bilan" under the lower-case folder key "ventes\\2024\\", so
    // lookup ignores case.
    ASSERT_NE(l.noeud("Ventes\\2024\\Bilan"), nullptr);
    EXPECT_EQ(l.noeud("Ventes\\2024\\Bilan")->parent(), annee);
    EXPECT_EQ(l.noeud("Ventes\\Export")->text(0), "Export");
    EXPECT_EQ(l.Btn_Annuler->text().remove(QLatin1Char('&')), "Annuler");

    // Nothing selected or a folder: nothing happens.
    l.btn_Select->click();
    EXPECT_TRUE(l.isVisible());
    t->setCurrentItem(annee);
    l.btn_Select->click();
    EXPECT_TRUE(l.isVisible());
    EXPECT_EQ(g_Retour_Cle, "");
    t->setCurrentItem(l.noeud("Ventes\\Export"));
    l.btn_Select->click();
    EXPECT_FALSE(l.isVisible());
    EXPECT_EQ(g_Retour_Cle, "Ventes\\Export");
}

TEST_F(Choix, CatalogueChooserSansCatalogueCancelAndBrowsing)
{
    g_Racine_Catalogues = dir("cats");
    fichier("cats/Clients.cbn");
    {
        frmListeCat l;
        l.x_Sans_cat = true;
        l.show();
        // With one catalogue, index 1 is "Sans catalogue". Choosing it accepts the dialog with an
        // empty key.
        l.TreeView1->setCurrentItem(l.TreeView1->topLevelItem(1));
        l.btn_Select->click();
        EXPECT_EQ(l.result(), QDialog::Accepted);
        EXPECT_EQ(g_Retour_Cle, "");
    }
    {
        frmListeCat l;
        // In browsing mode the tree has no "Sans catalogue" item and the cancel button reads
        // "Fermer". Closing hands back an empty key even with an item selected.
        l.x_Mode_Visu = true;
        l.show();
        EXPECT_EQ(l.TreeView1->topLevelItemCount(), 1);
        EXPECT_EQ(l.Btn_Annuler->text().remove(QLatin1Char('&')), "Fermer");
        l.TreeView1->setCurrentItem(l.TreeView1->topLevelItem(0));
        g_Retour_Cle = "x";
        l.Btn_Annuler->click();
        EXPECT_EQ(g_Retour_Cle, "");
        EXPECT_FALSE(l.isVisible());
    }
    // A folder that cannot be scanned: the scan's message, then ours, and "".
    g_Racine_Catalogues = root->path() + "/absent";
    testsupport::MsgBoxRecorder boxes;
    ModalScript script;
    frmListeCat l;
    // The missing folder makes the dialog reject at once. Its own message is the last box, after
    // whatever the scan showed.
    EXPECT_EQ(modaldialog::exec(l), QDialog::Rejected);
    ASSERT_GE(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes.last().prompt, "Impossible d'explorer le dossier " + g_Racine_Catalogues);
    EXPECT_EQ(g_Retour_Cle, "");
    EXPECT_FALSE(l.isVisible());
}

TEST_F(Choix, ChoosingACatalogueForADocumentUsesTheChooser)
{
    g_Racine_Catalogues = dir("cats");
    {
        ClaCat c;
        c.FilePath = g_Racine_Catalogues + "/Ventes/Export.cbn";
        QDir().mkpath(g_Racine_Catalogues + "/Ventes");
        // The catalogue file is written before the chooser scans the root, so the tree can offer
        // it.
        c.Save();
    }
    ClaDoc doc;
    std::unique_ptr<ClaCat> cat;
    ModalScript script;
    script.then<frmListeCat>([](frmListeCat& l) {
        l.TreeView1->setCurrentItem(l.noeud("Ventes\\Export"));
        l.btn_Select->click();
    });
    // The chooser opens as the only modal window. Its key becomes the document's catalogue, and
    // the catalogue is loaded into cat.
    fa_Cat_Choisir_catalogue(doc, cat);
    EXPECT_EQ(script.classes, QStringList({"frmListeCat"}));
    EXPECT_EQ(doc.Catalogue(), "Ventes\\Export");
    ASSERT_NE(cat, nullptr);
    // A cancel leaves the document as it was.
    ClaDoc autre;
    std::unique_ptr<ClaCat> rien;
    fa_Cat_Choisir_catalogue(autre, rien);
    EXPECT_EQ(autre.Catalogue(), "");
    EXPECT_EQ(rien, nullptr);
}

// A single click on a sub-folder highlights it, and OK takes it: the label
// names it at once and the file list shows its files, never those of the
// folder left; a double click goes into it as before.
TEST_F(Choix, FolderChooserOkTakesTheHighlightedFolder)
{
    const QString d = dir("Data");
    dir("Data/Modeles");
    dir("Data/Editions");
    fichier("Data/Racine.dbn");
    fichier("Data/Modeles/Facture.dbn");
    fichier("Data/Modeles/Avoir.dbn");
    fichier("Data/Modeles/notes.txt");
    frmComRepertoire ch;
    ch.x_rep_depart = d;
    ch.x_type_fichiers = "*.dbn";
    ch.show();
    EXPECT_EQ(fichiersListes(ch), QStringList{"Racine.dbn"});
    // Returns the last item in tree order whose text matches the name.
    auto item = [&](const QString& nom) {
        QTreeWidgetItem* trouve = nullptr;
        for (QTreeWidgetItemIterator it(ch.Dir_box); *it; ++it)
            if ((*it)->text(0) == nom)
                trouve = *it;
        return trouve;
    };
    // Clicks the item's centre, as a user would, rather than setting it current.
    auto cliquer = [&](QTreeWidgetItem* it) {
        QTest::mouseClick(ch.Dir_box->viewport(), Qt::LeftButton, {}, ch.Dir_box->visualItemRect(it).center());
    };
    struct Cas { const char* dossier; QString label; QStringList fichiers; };
    // The label and file list follow each click, while dossierCourant stays on d. Clicking "Data"
    // brings back its own files. Clicking "Modeles" again shows its files once more.
    const Cas cas[] = {
        {"Modeles", d + "/Modeles", {"Avoir.dbn", "Facture.dbn"}},
        {"Editions", d + "/Editions", {}},
        {"Data", d, {"Racine.dbn"}},   // the folder shown, clicked again
        {"Modeles", d + "/Modeles", {"Avoir.dbn", "Facture.dbn"}},
    };
    for (const Cas& c : cas) {
        QTreeWidgetItem* it = item(QString::fromLatin1(c.dossier));
        ASSERT_NE(it, nullptr) << c.dossier;
        cliquer(it);
        EXPECT_EQ(ch.lbl_repertoire->text(), c.label) << c.dossier;
        EXPECT_EQ(fichiersListes(ch), c.fichiers) << c.dossier << ": the list shows the folder the label names";
        EXPECT_EQ(ch.dossierCourant(), d) << "a single click does not go into the folder";
    }
    ch.Btn_ok->click();
    // OK takes the highlighted folder, not the one the list is in.
    EXPECT_EQ(ch.x_rep_choisi, d + "/Modeles");

    // Clicking the folder shown again chooses it as it was given.
    frmComRepertoire retour;
    retour.x_rep_depart = d;
    retour.show();
    QTreeWidgetItem* courant = retour.Dir_box->currentItem();
    ASSERT_NE(courant, nullptr);
    for (QTreeWidgetItemIterator it(retour.Dir_box); *it; ++it)
        if ((*it)->text(0) == "Editions")
            retour.Dir_box->setCurrentItem(*it);
    // Moving the highlight away and back to the starting item makes OK return d exactly as given.
    retour.Dir_box->setCurrentItem(courant);
    retour.Btn_ok->click();
    EXPECT_EQ(retour.x_rep_choisi, d);
}

// The welcome screen shows the logo first, above the product word.
TEST_F(Choix, WelcomeScreenShowsTheLogoFirst)
{
    frmAccueil accueil;
    ASSERT_NE(accueil.img_Logo, nullptr);
    ASSERT_FALSE(accueil.img_Logo->pixmap().isNull());
    EXPECT_GE(accueil.img_Logo->pixmap().width(), 48);
    // The logo must be the first widget of the top box layout, at least 48 pixels wide.
    auto* lay = qobject_cast<QBoxLayout*>(accueil.layout());
    ASSERT_NE(lay, nullptr);
    EXPECT_EQ(lay->itemAt(0)->widget(), accueil.img_Logo);
    // Drawn, not blank: the picture holds the blue of its band.
    const QImage img = accueil.img_Logo->pixmap().toImage();
    // The scan stops at the first mostly opaque pixel with strong blue and little red.
    bool bleu = false;
    for (int y = 0; y < img.height() && !bleu; ++y)
        for (int x = 0; x < img.width() && !bleu; ++x) {
            const QColor c = img.pixelColor(x, y);
            bleu = c.alpha() > 200 && c.blue() > 150 && c.red() < 60;
        }
    EXPECT_TRUE(bleu);
}
