// The file dialogs' detailed view under French settings and texts: every
// column is whole at the dialog's first size, without a horizontal scroll
// bar, as the folder's sizes, types and dates come in.

#include "platform/CommonDialog.h"
#include "tests/common/LettresAcces.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Qt's own texts in French, as the program shows them, for the time of a test.
class TextesFrancais
{
public:
    TextesFrancais()
    {
        m_charge = m_traduction.load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (m_charge)
            QCoreApplication::installTranslator(&m_traduction);
    }
    ~TextesFrancais()
    {
        if (m_charge)
            QCoreApplication::removeTranslator(&m_traduction);
    }

private:
    QTranslator m_traduction;
    bool m_charge = false;
};

bool colonnesEntieres(QTreeView& vue, std::string& pourquoi)
{
    QHeaderView* h = vue.header();
    if (vue.horizontalScrollBar()->maximum() > 0 || h->length() > vue.viewport()->width()) {
        pourquoi = "columns " + std::to_string(h->length()) + " px in a view of " + std::to_string(vue.viewport()->width());
        return false;
    }
    for (int c = 1; c < h->count(); ++c) {
        if (vue.isColumnHidden(c))
            continue;
        const int besoin = static_cast<QAbstractItemView&>(vue).sizeHintForColumn(c);
        if (h->sectionSize(c) < besoin) {
            pourquoi = "column " + std::to_string(c) + " of " + std::to_string(h->sectionSize(c)) + " px for "
                       + std::to_string(besoin);
            return false;
        }
    }
    pourquoi.clear();
    return true;
}

} // namespace

TEST(FileDialog, EveryColumnIsWholeAtTheFirstSize)
{
    const testsupport::UserLocale francais("fr_FR.UTF-8");
    const TextesFrancais textes;
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    for (const char* nom : {"Logo de la société.png", "Facture.dbn", "Photo.jpg"}) {
        QFile f(dossier.filePath(QString::fromUtf8(nom)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(123456, 'x'));
    }
    QDir(dossier.path()).mkdir(QStringLiteral("Archives"));

    // A dialog as small as a first start may give it, and one of its own size.
    for (const QSize taille : {QSize(420, 320), QSize()}) {
        SCOPED_TRACE(taille.width());
        QFileDialog dlg(nullptr, QStringLiteral("Insérer une Image"), dossier.path());
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setViewMode(QFileDialog::Detail);
        dlg.setNameFilters({QStringLiteral("Images (*.png *.jpg *.dbn)")});
        commondialog::fitFileDialogColumns(dlg);
        if (taille.isValid())
            dlg.resize(taille);
        dlg.show();
        auto* vue = dlg.findChild<QTreeView*>();
        ASSERT_NE(vue, nullptr);
        // The details come in as the folder is read: wait until they are
        // all there and the view holds still.
        std::string pourquoi;
        QElapsedTimer t;
        t.start();
        bool entieres = false;
        while (t.elapsed() < testsupport::kGarde) {
            QTest::qWait(50);
            if (vue->model()->rowCount(vue->rootIndex()) == 4 && colonnesEntieres(*vue, pourquoi)) {
                QTest::qWait(300);
                if ((entieres = colonnesEntieres(*vue, pourquoi)))
                    break;
            }
        }
        EXPECT_TRUE(entieres) << pourquoi;
        EXPECT_LE(dlg.frameGeometry().width(), dlg.screen()->availableGeometry().width());
        dlg.hide();
    }
}

// The open dialog of models and editions under French texts: its filters
// name their patterns once ("Fichiers Brivalin (*.dbn *.ebn)", not followed
// by a second bracket), a folder's type in its list is French, and our own
// files are typed by their own names, not by what their text looks like
// ("document texte brut").
TEST(FileDialog, FiltersAndTypesReadInFrench)
{
    const testsupport::UserLocale francais("fr_FR.UTF-8");
    const TextesFrancais textes;
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    QDir(dossier.path()).mkdir(QStringLiteral("Archives"));
    const struct { const char* nom; const char* type; } types[] = {
        {"Archives", "Dossier"},
        {"Facture.dbn", "Modèle de document Brivalin"},
        {"Facture_E1.ebn", "Edition Brivalin"},
        {"VENTES.CBN", "Catalogue Brivalin"},
    };
    for (const auto& t : types) {
        if (QString::fromUtf8(t.nom) == QLatin1String("Archives"))
            continue;
        QFile f(dossier.filePath(QString::fromUtf8(t.nom)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // text, as a model's first lines are
        f.write("[Document]\r\nVersion=1.8\r\nCatalogue=Ventes\r\n");
        f.close();
    }

    commondialog::Request r;
    r.kind = commondialog::Kind::Open;
    r.title = QStringLiteral("Ouvrir");
    r.folder = dossier.path();
    r.filter = QStringLiteral("Fichiers Brivalin (*.dbn;*.ebn)|*.dbn;*.ebn|Modèles (*.dbn)|*.dbn|Sauvegardes|*.bak"
                              "|JPEG (*.jpg;*.jpeg)|*.jpg");
    const auto dlg = commondialog::fileDialog(r);
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dlg->nameFilters(),
              QStringList({QStringLiteral("Fichiers Brivalin (*.dbn *.ebn)"), QStringLiteral("Modèles (*.dbn)"),
                           QStringLiteral("Sauvegardes (*.bak)"), QStringLiteral("JPEG (*.jpg)")}));
    dlg->setViewMode(QFileDialog::Detail);
    dlg->show();
    auto* vue = dlg->findChild<QTreeView*>();
    ASSERT_NE(vue, nullptr);
    // every file shown, the catalogue too
    dlg->setNameFilters({QStringLiteral("Tous (*)")});
    QMap<QString, QString> lus;
    testsupport::attendre([&] {
        QAbstractItemModel* m = vue->model();
        for (int row = 0; row < m->rowCount(vue->rootIndex()); ++row) {
            const QString type = m->index(row, 2, vue->rootIndex()).data().toString();
            if (!type.isEmpty())
                lus[m->index(row, 0, vue->rootIndex()).data().toString()] = type;
        }
        return lus.size() == int(std::size(types));
    });
    for (const auto& t : types)
        EXPECT_EQ(lus.value(QString::fromUtf8(t.nom)), QString::fromUtf8(t.type)) << t.nom;
    dlg->hide();
}

// A pattern typed as the name in "Ouvrir" filters the list by it, as the
// system's dialogs do, and the dialog stays open; a pattern after a folder
// filters that folder; a name without one opens that file.
TEST(FileDialog, APatternTypedAsTheNameFiltersTheList)
{
    const testsupport::UserLocale francais("fr_FR.UTF-8");
    const TextesFrancais textes;
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    ASSERT_TRUE(QDir(racine.path()).mkpath(QStringLiteral("modeles")));
    ASSERT_TRUE(QDir(racine.path()).mkpath(QStringLiteral("catalogues")));
    const QDir dossier(racine.filePath(QStringLiteral("modeles")));
    for (const char* nom : {"Facture.dbn", "Avoir.dbn", "Facture_E1.ebn", "../catalogues/Ventes.cbn"}) {
        QFile f(dossier.filePath(QString::fromUtf8(nom)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Document]\r\n");
    }
    commondialog::Request r;
    r.kind = commondialog::Kind::Open;
    r.title = QStringLiteral("Ouvrir");
    r.folder = dossier.path();
    r.filter = QStringLiteral("Modèles (*.dbn)|*.dbn|Tous|*.*");
    r.defaultExtension = QStringLiteral("dbn");
    const auto dlg = commondialog::fileDialog(r);
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    dlg->setViewMode(QFileDialog::Detail);
    dlg->show();
    auto* vue = dlg->findChild<QTreeView*>();
    auto* nom = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(vue, nullptr);
    ASSERT_NE(nom, nullptr);
    auto montres = [&] {
        QStringList r;
        QAbstractItemModel* m = vue->model();
        for (int row = 0; row < m->rowCount(vue->rootIndex()); ++row)
            r << m->index(row, 0, vue->rootIndex()).data().toString();
        r.sort();
        return r;
    };
    const struct { const char* tape; QStringList attendus; } cas[] = {
        {"*", {"Avoir.dbn", "Facture.dbn", "Facture_E1.ebn"}},
        {"Fact*", {"Facture.dbn", "Facture_E1.ebn"}},
        {"*.ebn", {"Facture_E1.ebn"}},
        {"?voir.*", {"Avoir.dbn"}},
        // a pattern after a folder filters that folder
        {"../catalogues/*", {"Ventes.cbn"}},
        {"../modeles/F*", {"Facture.dbn", "Facture_E1.ebn"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.tape);
        int boites = 0;
        QTimer::singleShot(0, [&] {
            // a "Fichier introuvable" box would be a modal window of its own
            if (QWidget* m = QApplication::activeModalWidget(); m && m != dlg.get()) {
                ++boites;
                m->close();
            }
        });
        nom->setText(QString::fromUtf8(c.tape));
        QTest::keyClick(nom, Qt::Key_Return);
        EXPECT_TRUE(testsupport::attendre([&] { return montres() == c.attendus; })) << montres().join(u' ').toStdString();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), int(QDialog::Rejected));
        EXPECT_EQ(boites, 0);
    }
    nom->setText(QStringLiteral("Avoir"));
    QTest::keyClick(nom, Qt::Key_Return);
    EXPECT_EQ(dlg->directory().absolutePath(), QDir(dossier.path()).absolutePath());
    EXPECT_EQ(dlg->result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg->selectedFiles(), QStringList{dossier.filePath(QStringLiteral("Avoir.dbn"))});
}

// The open dialog by the keyboard: "Voir dans", the name, "Fichiers de
// type" and both buttons carry an Alt letter each, none shared, and each
// letter shown is the one that works.
TEST(FileDialog, EachBoxAndButtonHasALetterThatWorks)
{
    const testsupport::UserLocale francais("fr_FR.UTF-8");
    const TextesFrancais textes;
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    for (const auto& [genre, bouton] : {std::pair{commondialog::Kind::Open, "&Ouvrir"},
                                         std::pair{commondialog::Kind::Save, "&Enregistrer"}}) {
        SCOPED_TRACE(bouton);
        commondialog::Request r;
        r.kind = genre;
        r.title = QStringLiteral("Fichier");
        r.folder = dossier.path();
        r.filter = QStringLiteral("Modèles (*.dbn)|*.dbn|Tous|*.*");
        const auto dlg = commondialog::fileDialog(r);
        dlg->setOption(QFileDialog::DontUseNativeDialog);
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        const testsupport::LettresAcces l = testsupport::lettresAcces(*dlg);
        EXPECT_EQ(l.partagees(), QStringList());
        QStringList montres;
        for (const QStringList& v : l.lettres)
            montres += v;
        montres.sort();
        QStringList attendus({QStringLiteral("&Annuler"), QStringLiteral("&Nom de fichier :"), QString::fromUtf8(bouton),
                              QStringLiteral("&Voir dans :"), QStringLiteral("Fichiers de &type :")});
        attendus.sort();
        EXPECT_EQ(montres, attendus);
        EXPECT_EQ(testsupport::lettresQuiNeMarchentPas(*dlg), QStringList());
        dlg->hide();
    }
}
