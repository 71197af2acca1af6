// A frame's text on a real display, as a user edits it with the mouse and the
// keyboard: a table column added with the Insert menu, undone with Ctrl+Z;
// what another program left on the clipboard pasted with Ctrl+V.

#include "tests/shell/ecran/EcranSupport.h"
#include "tests/shell/window/WindowSupport.h"

#include "shell/ModDemarrage.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <memory>
#include <tuple>

namespace {

// LANG and LC_ALL set to our users' French while alive, then put back.
class EnvironnementFrancais
{
public:
    EnvironnementFrancais()
    {
        for (const char* v : {"LANG", "LC_ALL"}) {
            m_avant.append({v, qEnvironmentVariableIsSet(v), qgetenv(v)});
            qputenv(v, "fr_FR.UTF-8");
        }
    }
    ~EnvironnementFrancais()
    {
        for (const auto& [nom, pose, valeur] : m_avant)
            pose ? qputenv(nom, valeur) : qunsetenv(nom);
    }
    EnvironnementFrancais(const EnvironnementFrancais&) = delete;
    EnvironnementFrancais& operator=(const EnvironnementFrancais&) = delete;

private:
    QList<std::tuple<const char*, bool, QByteArray>> m_avant;
};

class CadreEcran : public ecran::TestEcran
{
protected:
    // Where a cell's first paragraph lies in its frame control (the control's units).
    static QRectF cellule(TXTextControl* tx, int table, int row, int col)
    {
        QTextDocument* doc = tx->document();
        return doc->documentLayout()->blockBoundingRect(doc->findBlock(tx->TableCellStart(table, row, col) - 1));
    }
    // A click on the text of a cell.
    static bool clicCellule(frmDoc* w, TXTextControl* tx, int table, int row, int col)
    {
        const QRectF r = cellule(tx, table, row, col);
        return ecran::clicEcran(ecran::ecranDe(w, tx, QPointF(r.left() + 4, r.center().y())));
    }
};

} // namespace

// A 3 x 3 table across a frame 15.4 cm wide, the caret in its last column:
// Insertion > "Colonne de tableau", clicked with the mouse, adds a fourth
// column that the frame shows whole, and in which the user types. The first
// Ctrl+Z takes the typing back, the second the whole column.
TEST_F(CadreEcran, AColumnAddedFromTheMenuStaysInTheFrameAndGoesWithOneUndo)
{
    SUR_ECRAN();
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    const int f = ajouterCadre(w, 1, 600, 600, 8732, 2500, QString());
    TXTextControl* tx = w->TX_Cadre[f];
    tx->setProgramEditing(true);
    const int t = tx->TableInsert(3, 3, 0);
    ASSERT_GT(t, 0);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            tx->setTableCellText(t, r, c, QString(QChar(u'A' + c - 1)) + QString::number(r));
    tx->setProgramEditing(false);
    w->x_Doc->NeedUpdate(false);

    ASSERT_TRUE(clicCellule(w, tx, t, 1, 3));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->TableColAtInputPos() == 3; }));
    ASSERT_TRUE(ecran::ouvrir(w, w->mnu_Insertion));
    ASSERT_TRUE(w->mnu_InsColTableau->isEnabled());
    ASSERT_TRUE(ecran::clic(w->mnu_Insertion, w->mnu_Insertion->actionGeometry(w->mnu_InsColTableau).center()));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->TableColumns(t) == 4; }));
    EXPECT_TRUE(w->x_Doc->Modified());

    // Every column lies inside the frame, and so inside what the view shows of it.
    const double largeur = 8732.0 / TXTextControl::TwipsPerUnit;
    QGraphicsView* v = w->pic_Espace;
    const QRect vu = v->viewport()->rect();
    for (int c = 1; c <= 4; ++c) {
        const QRectF r = cellule(tx, t, 1, c);
        EXPECT_LE(r.right(), largeur) << "column " << c;
        EXPECT_GT(r.width(), 20) << "column " << c;
        EXPECT_TRUE(vu.contains(v->viewport()->mapFromGlobal(ecran::ecranDe(w, tx, r.center())))) << "column " << c;
    }

    // The new column takes the user's typing.
    ASSERT_TRUE(clicCellule(w, tx, t, 1, 4));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->TableColAtInputPos() == 4; }));
    ASSERT_TRUE(ecran::taper(QStringLiteral("D1")));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->TableCellText(t, 1, 4) == QLatin1String("D1"); }));
    ecran::photo(QStringLiteral("tableau-colonne-ajoutee"));

    ASSERT_TRUE(ecran::touches({"ctrl+z"}));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->TableCellText(t, 1, 4).isEmpty(); }));
    EXPECT_EQ(tx->TableColumns(t), 4);
    ASSERT_TRUE(ecran::touches({"ctrl+z"}));
    EXPECT_TRUE(testsupport::attendre([&] { return tx->TableColumns(t) == 3; }))
        << "one Ctrl+Z takes the column back";
    EXPECT_EQ(tx->TableCellText(t, 1, 3), QStringLiteral("C1"));
    ecran::photo(QStringLiteral("tableau-colonne-annulee"));
}

// Insertion > "Image flottante..." opens the picture chooser in the model's
// folder: its columns show a picture's size, type and date whole ("… octets",
// "image PNG"), not cut to what English texts need.
TEST_F(CadreEcran, ThePictureChooserShowsItsColumnsWhole)
{
    // Our users' settings from the start of the process on the display (a
    // size reads "octets" in the system's language), Qt's dialogs in French
    // as the program starts them.
    const EnvironnementFrancais environnement;
    SUR_ECRAN();
    testsupport::UserLocale francais("fr_FR.UTF-8");
    ASSERT_TRUE(francais.active());
    ASSERT_TRUE(fa_App_Traduire_Qt());
    // The names of file types ("image PNG") are the machine's shared data,
    // which the test's private folders would hide.
    const QByteArray donnees = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    struct Remettre {
        QByteArray v;
        ~Remettre() { qputenv("XDG_DATA_DIRS", v); }
    } remettre{donnees};
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    const QString dossier = dir("images");
    QImage logo(40, 30, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    ASSERT_TRUE(logo.save(dossier + QStringLiteral("/logo.png")));
    w->x_Doc->FilePath = dossier + QStringLiteral("/Facture.dbn");   // where the chooser starts
    const int f = ajouterCadre(w, 1, 600, 600, 6000, 1500, QStringLiteral("Logo : "));
    TXTextControl* tx = w->TX_Cadre[f];
    ASSERT_TRUE(ecran::clicEcran(ecran::ecranDe(w, tx, QPointF(300, 8))));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->hasFocus(); }));
    ASSERT_TRUE(ecran::ouvrir(w, w->mnu_Insertion));

    // While the chooser is open: once the picture's row shows its size, the
    // columns are looked at, the screen taken, and the chooser closed.
    QString titre;
    QStringList coupees;
    bool vu = false;
    std::unique_ptr<QProcess> echap;
    QElapsedTimer depuis;
    QTimer guet;
    QObject::connect(&guet, &QTimer::timeout, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (echap || !d || !d->isVisible() || !d->isActiveWindow())
            return;
        if (!depuis.isValid())
            depuis.start();
        auto* vue = d->findChild<QTreeView*>();
        if (!vue)
            return;
        QAbstractItemModel* m = vue->model();
        int rang = -1;
        for (int r = 0; r < m->rowCount(vue->rootIndex()); ++r)
            if (m->index(r, 0, vue->rootIndex()).data().toString() == QLatin1String("logo.png"))
                rang = r;
        // its size and type are learnt after the folder's list
        if ((rang < 0 || m->index(rang, 1, vue->rootIndex()).data().toString().isEmpty()
             || m->index(rang, 2, vue->rootIndex()).data().toString().isEmpty())
            && depuis.elapsed() < testsupport::kGarde)
            return;
        coupees.clear();
        for (int c = 1; c < vue->header()->count(); ++c)
            if (!vue->isColumnHidden(c)
                && vue->header()->sectionSize(c) < static_cast<QAbstractItemView*>(vue)->sizeHintForColumn(c))
                coupees << m->headerData(c, Qt::Horizontal).toString() + QStringLiteral(" « ")
                               + m->index(std::max(rang, 0), c, vue->rootIndex()).data().toString()
                               + QStringLiteral(" »");
        // the columns are sized once the folder is read: until then, or the guard
        if (!coupees.isEmpty() && depuis.elapsed() < testsupport::kGarde)
            return;
        vu = true;
        titre = d->windowTitle();
        ecran::photo(QStringLiteral("choix-image"));
        echap = ecran::xdoEnSuite({"key", "Escape"});
    });
    guet.start(100);
    // The click returns once the chooser is closed.
    EXPECT_TRUE(ecran::clic(w->mnu_Insertion, w->mnu_Insertion->actionGeometry(w->mnu_InsImageCar).center()));
    EXPECT_TRUE(testsupport::attendre([&] { return echap && echap->state() == QProcess::NotRunning; }));
    guet.stop();
    EXPECT_TRUE(vu);
    EXPECT_EQ(titre, QStringLiteral("Insérer une Image"));
    EXPECT_TRUE(coupees.isEmpty()) << coupees.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(tx->Text(), QStringLiteral("Logo : "));
}

// Ctrl+V in a frame with rich text alone on the clipboard (as a browser's
// copy may leave it) pastes it; with a picture alone, Edition > Coller >
// Texte is greyed and Ctrl+V changes nothing.
TEST_F(CadreEcran, CtrlVPastesRichTextAloneAndNothingIsOfferedForAPicture)
{
    SUR_ECRAN();
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    const int f = ajouterCadre(w, 1, 600, 600, 6000, 1500, QStringLiteral("Ici : "));
    TXTextControl* tx = w->TX_Cadre[f];
    // a click right of the text puts the caret at its end
    ASSERT_TRUE(ecran::clicEcran(ecran::ecranDe(w, tx, QPointF(300, 8))));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->hasFocus() && tx->SelStart() == 6; }));

    auto* riche = new QMimeData;
    riche->setHtml(QStringLiteral("<b>gras</b> et maigre"));
    QGuiApplication::clipboard()->setMimeData(riche);
    ASSERT_TRUE(ecran::touches({"ctrl+v"}));
    EXPECT_TRUE(testsupport::attendre([&] { return tx->Text() == QLatin1String("Ici : gras et maigre"); }))
        << tx->Text().toStdString();
    ASSERT_TRUE(ecran::ouvrir(w, w->mnu_Edition));
    EXPECT_TRUE(w->mnu_ColTexte->isEnabled());
    ASSERT_TRUE(ecran::fermerMenus());

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    const QString avant = tx->Text();
    ASSERT_TRUE(ecran::ouvrir(w, w->mnu_Edition));
    EXPECT_FALSE(w->mnu_ColTexte->isEnabled());
    // the submenu, as the user sees it
    const QPoint coller = w->mnu_Edition->mapToGlobal(w->mnu_Edition->actionGeometry(w->mnu_Coller->menuAction()).center());
    ASSERT_TRUE(ecran::xdo({"mousemove", "--sync", QString::number(coller.x()), QString::number(coller.y())}));
    EXPECT_TRUE(testsupport::attendre([&] { return w->mnu_Coller->isVisible(); }));
    ecran::photo(QStringLiteral("coller-texte-grise"));
    ASSERT_TRUE(ecran::fermerMenus());
    ASSERT_TRUE(ecran::touches({"ctrl+v"}));
    EXPECT_EQ(tx->Text(), avant);
}

// A bold line pasted with Ctrl+V, then "qq" typed: the first Ctrl+Z takes
// the typing back, the second the whole paste; the Edit menu then offers to
// redo the typing ("Répéter la saisie"), nothing to undo.
TEST_F(CadreEcran, APastedLineGoesWithOneCtrlZ)
{
    SUR_ECRAN();
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    const int f = ajouterCadre(w, 1, 600, 600, 6000, 1500, QStringLiteral("Ici : "));
    TXTextControl* tx = w->TX_Cadre[f];
    ASSERT_TRUE(ecran::clicEcran(ecran::ecranDe(w, tx, QPointF(300, 8))));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->hasFocus() && tx->SelStart() == 6; }));

    auto* riche = new QMimeData;
    riche->setHtml(QStringLiteral("<p><b>Une ligne grasse</b></p>"));
    riche->setText(QStringLiteral("Une ligne grasse"));
    QGuiApplication::clipboard()->setMimeData(riche);
    ASSERT_TRUE(ecran::touches({"ctrl+v"}));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->Text() == QLatin1String("Ici : Une ligne grasse"); }))
        << tx->Text().toStdString();
    ASSERT_TRUE(ecran::taper(QStringLiteral("qq")));
    ASSERT_TRUE(testsupport::attendre([&] { return tx->Text() == QLatin1String("Ici : Une ligne grasseqq"); }))
        << tx->Text().toStdString();

    ASSERT_TRUE(ecran::touches({"ctrl+z"}));
    EXPECT_TRUE(testsupport::attendre([&] { return tx->Text() == QLatin1String("Ici : Une ligne grasse"); }))
        << tx->Text().toStdString();
    ASSERT_TRUE(ecran::touches({"ctrl+z"}));
    EXPECT_TRUE(testsupport::attendre([&] { return tx->Text() == QLatin1String("Ici : "); }))
        << "one Ctrl+Z takes the paste back: " << tx->Text().toStdString();
    ASSERT_TRUE(ecran::ouvrir(w, w->mnu_Edition));
    EXPECT_FALSE(w->mnu_Annuler->isEnabled()) << w->mnu_Annuler->text().toStdString();
    EXPECT_EQ(w->mnu_Repeter->text(), QStringLiteral("Répéter la saisie"));
    ecran::photo(QStringLiteral("coller-annule"));
    ASSERT_TRUE(ecran::fermerMenus());
}
