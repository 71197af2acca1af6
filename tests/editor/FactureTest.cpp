// The sample invoice model as a user meets it in a document window: the
// field dialog is a modal window of its own above the main window, and its
// OK survives a document closed behind it; the model is what the program
// writes (rows of its groups, labels of its fields); a model read with a
// group's row count missing loses no frame on an unrelated OK, and Annuler
// in a field dialog leaves the label the text shows.

#include "EditorSupport.h"

#include "dialogs/frmFtChamp.h"
#include "document/ColChamps.h"
#include "tests/common/ModalScript.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace edtest;

namespace {

const QString kFacture = QStringLiteral(BRIVALIN_FIXTURES "/Facture.dbn");
const QString kSansNombre = QStringLiteral(BRIVALIN_FIXTURES "/docfile/rowcount0.dbn");

class Facture : public Editeur
{
protected:
    // Opens a copy of that model from the models folder, as Facture.dbn.
    frmDoc* ouvrirCopie(const QString& source)
    {
        const QString copie = g_Racine_Documents + QStringLiteral("/Facture.dbn");
        QFile::remove(copie);
        if (!QFile::copy(source, copie))
            return nullptr;
        frmDoc* w = ouvrir(copie);
        if (w)
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
                sub->showMaximized();
        QCoreApplication::processEvents();
        return w;
    }
    // Puts the caret on field n of frame i, the frame focused.
    static TXTextControl* surChamp(frmDoc* w, int i, int n)
    {
        TXTextControl* tx = w->TX_Cadre[i];
        tx->setFocus();
        emit tx->GotFocus(i);
        tx->setFieldCurrent(n);
        tx->setSelStart(tx->FieldStart());
        return tx;
    }
    static QByteArray contenu(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(Facture, TheFieldDialogIsAModalWindowOfItsOwn)
{
    frmDoc* w = ouvrirCopie(kFacture);
    ASSERT_NE(w, nullptr);
    // The main window at a first-run size: half of a 1024 x 768 screen.
    main->showNormal();
    main->resize(512, 384);
    TXTextControl* tx = surChamp(w, 1, 1);
    ASSERT_TRUE(tx->Text().contains(QStringLiteral("[Numero]")));
    bool vu = false;
    testsupport::ModalScript script;
    script.then([&](QDialog& d) {
        vu = true;
        EXPECT_TRUE(d.isWindow());
        EXPECT_EQ(d.windowType(), Qt::Dialog);
        EXPECT_EQ(d.parentWidget(), main.get());
        EXPECT_TRUE(d.isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), &d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Propriétés du champ [Numero]"));
        // Larger than the main window, yet whole: OK and Annuler can be reached.
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            const QString texte = b->text().remove(QLatin1Char('&'));
            if (texte == QStringLiteral("OK") || texte == QStringLiteral("Annuler")) {
                EXPECT_TRUE(d.rect().contains(QRect(b->mapTo(&d, QPoint()), b->size()))) << qPrintable(b->text());
            }
        }
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible()) << "Escape cancels";
    });
    w->mnu_FtChamp_Click();
    EXPECT_TRUE(vu);
    EXPECT_EQ(script.classes, QStringList{"frmFtChamp"});
    EXPECT_TRUE(tx->Text().contains(QStringLiteral("[Numero]")));
}

// Should the document go while its field dialog stands open (a host's order
// may close windows), OK writes nothing and closes the dialog.
TEST_F(Facture, OkAfterTheDocumentWentAwayClosesTheDialog)
{
    frmDoc* w = ouvrirCopie(kFacture);
    ASSERT_NE(w, nullptr);
    surChamp(w, 1, 1);
    bool ferme = false;
    testsupport::ModalScript script;
    script.then<frmFtChamp>([&](frmFtChamp& d) {
        d.txt_Label->setText(QStringLiteral("Autre"));
        fermer(w);
        QCoreApplication::processEvents();
        d.Btn_OK_Click();
        ferme = !d.isVisible();
    });
    w->mnu_FtChamp_Click();
    EXPECT_TRUE(ferme);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(g_Champ_Courant, nullptr);
    EXPECT_EQ(g_Doc, nullptr);
}

// The sample model is what the program writes: every group has at least one
// row, every field its label; opened and saved again, it is the same file.
TEST_F(Facture, TheSampleModelIsWhatTheProgramWrites)
{
    frmDoc* w = ouvrirCopie(kFacture);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->x_Rejets.isEmpty()) << qPrintable(w->x_Rejets);
    ColCadres& cadres = w->x_Doc->Cadres();
    int champs = 0;
    for (int i = 1; i <= cadres.Count(); ++i) {
        ClaCadre* f = cadres.Item(i);
        if (f->RowNum() >= 1) {
            EXPECT_GE(f->RowCount(), f->RowNum()) << qPrintable(f->Key());
        }
        for (int k = 1; k <= f->Champs.Count(); ++k) {
            ++champs;
            const ClaChamp* c = f->Champs.Item(k);
            EXPECT_FALSE(c->Label().isEmpty()) << qPrintable(f->Key() + " " + c->Key());
            TXTextControl* tx = w->TX_Cadre[i];
            EXPECT_TRUE(tx->Text().contains(QStringLiteral("[") + c->Label() + QStringLiteral("]")))
                << qPrintable(c->Label());
        }
    }
    EXPECT_EQ(champs, 8);
    const QString copie = g_Racine_Documents + QStringLiteral("/Copie.dbn");
    wintest::DialogScript dlg;
    dlg.choose(copie);
    w->mnu_SauverSous_Click();
    EXPECT_EQ(contenu(copie), contenu(kFacture));
}

// A model whose group frame was stored with a row count of 0: it reads with
// one row, and OK in another frame's properties keeps every frame.
TEST_F(Facture, OkInAFrameDialogKeepsAGroupReadWithoutItsRowCount)
{
    frmDoc* w = ouvrirCopie(kSansNombre);
    ASSERT_NE(w, nullptr);
    ColCadres& cadres = w->x_Doc->Cadres();
    ClaCadre* lignes = cadres.Item(4);
    ASSERT_EQ(lignes->RowGroup(), QStringLiteral("Lignes"));
    EXPECT_EQ(lignes->RowNum(), 1);
    EXPECT_EQ(lignes->RowCount(), 1);
    const int16_t avant = cadres.ActivesCount();
    w->TX_Cadre[1]->setFocus();
    emit w->TX_Cadre[1]->GotFocus(1);
    {
        DialoguesConfirmes ok;
        w->mnu_FtCadre_Click();
    }
    EXPECT_EQ(cadres.ActivesCount(), avant);
    EXPECT_TRUE(lignes->IsActive());
    EXPECT_EQ(lignes->Champs.Count(), 2);
}

// Annuler in a field dialog changes nothing, not even a field stored without
// its label: the text keeps "[Numero]".
TEST_F(Facture, CancelInTheFieldDialogKeepsTheLabelShown)
{
    frmDoc* w = ouvrirCopie(kSansNombre);
    ASSERT_NE(w, nullptr);
    TXTextControl* tx = surChamp(w, 1, 1);
    ASSERT_TRUE(tx->Text().contains(QStringLiteral("[Numero]")));
    w->x_Doc->NeedUpdate(false);
    testsupport::ModalScript script;
    script.then([](QDialog& d) { d.reject(); });
    w->mnu_FtChamp_Click();
    EXPECT_EQ(script.classes, QStringList{"frmFtChamp"});
    EXPECT_TRUE(tx->Text().contains(QStringLiteral("[Numero]"))) << qPrintable(tx->Text());
    EXPECT_FALSE(tx->Text().contains(QStringLiteral("[]")));
    EXPECT_FALSE(w->x_Doc->Modified());
}
