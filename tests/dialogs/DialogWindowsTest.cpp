// Dialogs are windows: every dialog of the program, opened while the main
// window stands at its first-run size (half of a 1024 x 768 screen), is a
// top-level dialog window of its own, modal while it is shown, that fits on
// such a screen with its buttons inside it. A dialog drawn inside the main
// window instead would be cut to the main window's size and leave the
// document usable behind it. A dialog opened from another one (a condition
// editor from a property dialog, the variable chooser from an editor) or from
// a frame (the text control's own dialogs) has its opener's window as parent,
// so that it stays over it.

#include "DialogSupport.h"
#include "tests/common/LettresAcces.h"

#include "conditions/frmCondCadre.h"
#include "conditions/frmCondChamp.h"
#include "conditions/frmCondExemp.h"
#include "conditions/frmCondImage.h"
#include "dialogs/frmExemp.h"
#include "dialogs/frmFtCadre.h"
#include "dialogs/frmFtChamp.h"
#include "dialogs/frmFtDoc.h"
#include "dialogs/frmFtImage.h"
#include "dialogs/frmFtPage.h"
#include "dialogs/frmFtPara.h"
#include "dialogs/frmListePage.h"
#include "document/ClaChamp.h"
#include "document/ClaExemp.h"
#include "document/ColChamps.h"
#include "document/ColExemps.h"
#include "dialogs/GrilleConditions.h"
#include "platform/CommonDialog.h"
#include "platform/FontDialog.h"
#include "platform/richtext/TXTextControl.h"
#include "shell/frmAccueil.h"
#include "shell/frmApropos.h"
#include "shell/frmCarnet.h"
#include "shell/frmComRepertoire.h"
#include "shell/frmConfig.h"
#include "shell/frmListeCat.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include "platform/ModalDialog.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace {

constexpr int kEcranL = 1024;
constexpr int kEcranH = 768;
constexpr int kBarreTitre = 32;   // what a window manager adds above a window

// The Alt letters of the windows a keyboard user goes through most: within
// what each tab shows, no letter reaches two things, and each letter shown
// reaches what shows it; every button with a caption has one, and in the
// search windows every box too (a list window's list has the keyboard when
// it opens).
void verifierLettres(QDialog& d, const QString& nom)
{
    static const QStringList fenetres = {
        QStringLiteral("frmFtCadre"), QStringLiteral("frmFtChamp"), QStringLiteral("frmFtImage"),
        QStringLiteral("frmFtDoc"), QStringLiteral("frmFtPage"), QStringLiteral("frmExemp"),
        QStringLiteral("frmFtPara"), QStringLiteral("frmConfig"), QStringLiteral("frmListePage"),
        QStringLiteral("frmListeCat"), QStringLiteral("frmListeVar"), QStringLiteral("frmFtChamp > frmListeVar"),
        QStringLiteral("Rechercher"), QStringLiteral("Remplacer")};
    const bool chaqueControle = nom == QLatin1String("Rechercher") || nom == QLatin1String("Remplacer");
    if (!fenetres.contains(nom))
        return;
    auto releve = [&](const QString& onglet) {
        SCOPED_TRACE((nom + QLatin1Char(' ') + onglet).toStdString());
        const testsupport::LettresAcces l = testsupport::lettresAcces(d);
        EXPECT_EQ(l.partagees(), QStringList());
        QStringList sans;
        for (const QString& c : l.sansLettre)
            if (chaqueControle
                || (c.startsWith(QLatin1String("bouton "))
                    && std::any_of(c.begin() + 7, c.end(), [](QChar x) { return x.isLetterOrNumber(); })))
                sans << c;
        EXPECT_EQ(sans, QStringList());
        // each letter shown is the one that works
        QApplication::setActiveWindow(&d);
        EXPECT_EQ(testsupport::lettresQuiNeMarchentPas(d), QStringList());
    };
    auto* onglets = d.findChild<QTabWidget*>();
    if (!onglets || onglets->window() != &d) {
        releve(QString());
        return;
    }
    const int courant = onglets->currentIndex();
    for (int i = 0; i < onglets->count(); ++i) {
        if (!onglets->isTabVisible(i))
            continue;
        onglets->setCurrentIndex(i);
        releve(onglets->tabText(i));
    }
    onglets->setCurrentIndex(courant);
}

// What is checked of a dialog while it is shown; parent null: any.
void verifier(QDialog& d, const QString& nom, const QWidget* parent, QStringList& vus)
{
    vus << nom;
    const std::string n = nom.toStdString();
    EXPECT_TRUE(d.isWindow()) << n;
    EXPECT_EQ(d.windowType(), Qt::Dialog) << n;
    EXPECT_TRUE(d.isVisible()) << n;
    EXPECT_NE(d.windowModality(), Qt::NonModal) << n;
    EXPECT_EQ(QApplication::activeModalWidget(), &d) << n;
    if (parent) {
        EXPECT_EQ(d.parentWidget(), parent) << n;
    }
    EXPECT_LE(d.width(), kEcranL) << n;
    EXPECT_LE(d.height() + kBarreTitre, kEcranH) << n;
    // A window manager cuts a caption wider than its window.
    EXPECT_GE(d.width(), modaldialog::captionWidth(d)) << n << " " << d.windowTitle().toStdString();
    for (QPushButton* b : d.findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(&d) || b->window() != &d)
            continue;
        const QRect r(b->mapTo(&d, QPoint()), b->size());
        EXPECT_TRUE(d.rect().contains(r)) << n << " " << b->text().toStdString();
    }    verifierLettres(d, nom);
}

} // namespace

TEST(DialogWindows, EveryDialogIsAModalWindowThatFitsTheScreen)
{
    QTemporaryDir dossier(testsupport::tempRoot() + QStringLiteral("/fen-XXXXXX"));
    g_Racine_Catalogues = dossier.path();
    g_Racine_Documents = dossier.path();
    g_Racine_Editions = dossier.path();
    g_Racine_Journaux = dossier.path();
    frmMain principal;
    principal.resize(kEcranL / 2, kEcranH / 2);
    principal.show();
    Modele m;

    ClaChamp* champ = m.cadre->Champs.Add(int16_t(1), QStringLiteral("Client"));
    champ->setLabel(QStringLiteral("Client"));
    ClaExemp* exemp = m.page->Exemps().Add(QStringLiteral("Exemp 1"));
    exemp->setOrder(1);
    exemp->setNbCopy(1);
    const QString png = dossier.filePath(QStringLiteral("logo.png"));
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.save(png);
    m.tx->setText(QStringLiteral("x"));
    m.tx->setObjectCurrent(m.tx->ObjectInsertFixed(png, 0, 0, 100, 100));

    // A frame of a document window: a text control on a view of the main window.
    QGraphicsScene scene;
    auto* vue = new QGraphicsView(&scene, &principal);
    vue->resize(300, 200);
    vue->show();
    auto* cadre = new TXTextControl(1);
    scene.addItem(cadre);
    cadre->setText(QStringLiteral("Texte du cadre"));
    cadre->setSelStart(cadre->TextLength());
    cadre->TableInsert(1, 2);
    cadre->setSelStart(cadre->TableCellStart(1, 1, 1) - 1);

    QStringList vus;
    // Each case shows its dialog to the check with the parent it must have.
    using Voir = std::function<void(QDialog&, const QWidget* parent)>;
    struct Cas {
        const char* nom;
        std::function<void(const Voir&)> ouvrir;
    };
    // The property dialogs and the shell's dialogs go through the modal
    // handler; the condition editors and the variable chooser through their
    // own drivers.
    auto modal = [](auto fabrique) {
        return [fabrique](const Voir& f) {
            auto d = fabrique();
            Script s([&](QDialog& x) { f(x, frmMain::instance()); x.reject(); });
            modaldialog::exec(*d);
        };
    };
    auto editeur = [](auto fabrique) {
        return [fabrique](const Voir& f) {
            ClaCond cond;
            g_Cond_Courante = &cond;
            auto d = fabrique();
            PiloteEditeurs p([&](frmCondCommun& e) { f(e, nullptr); });
            d->Afficher();
            g_Cond_Courante = nullptr;
        };
    };
    // The control's own dialogs, opened from the frame.
    auto duCadre = [&](void (TXTextControl::*ouvrir)()) {
        return [&, ouvrir](const Voir& f) {
            Script s([&](QDialog& x) { f(x, &principal); x.reject(); });
            (cadre->*ouvrir)();
        };
    };
    // A dialog opened from the field properties while they are shown.
    auto depuisChamp = [&](std::function<void(frmFtChamp&, const Voir&)> ouvrir) {
        return [&, ouvrir](const Voir& f) {
            g_Champ_Courant = champ;
            frmFtChamp d;
            Script s([&](QDialog& x) {
                ouvrir(d, f);
                x.reject();
            });
            modaldialog::exec(d);
        };
    };
    ColConds conds;
    const Cas cas[] = {
        {"Rechercher", [&](const Voir& f) {
             Script s([&](QDialog& x) { f(x, &principal); x.reject(); });
             cadre->FindReplace(1);
         }},
        {"Remplacer", [&](const Voir& f) {
             Script s([&](QDialog& x) { f(x, &principal); x.reject(); });
             cadre->FindReplace(2);
         }},
        {"Paragraphe", duCadre(&TXTextControl::ParagraphDialog)},
        {"Puces et numéros", duCadre(&TXTextControl::ListAttrDialog)},
        {"Cellule du tableau", duCadre(&TXTextControl::TableAttrDialog)},
        {"Police", [](const Voir& f) {
             Script s([&](QDialog& x) { f(x, nullptr); x.reject(); });
             commondialog::FontChoice p;
             commondialog::chooseFont(p);
         }},
        {"frmFtChamp > frmCondChamp", depuisChamp([](frmFtChamp& d, const Voir& f) {
             PiloteEditeurs p([&](frmCondCommun& e) {
                 f(e, &d);
                 e.btn_Annuler_Click();
             });
             d.Grille->btn_cond_Ajouter_Click();
         })},
        {"frmFtChamp > frmListeVar", depuisChamp([](frmFtChamp& d, const Voir& f) {
             PiloteChoix p([&](frmListeVar& l) {
                 f(l, &d);
                 l.fm_Annuler();
             });
             d.btn_CatParam_Click(1);
         })},
        {"frmCondChamp > frmListeVar", [&](const Voir& f) {
             ClaCond cond;
             g_Cond_Courante = &cond;
             g_Champ_Courant = champ;
             frmCondChamp e;
             e.x_Conds = &conds;
             PiloteEditeurs p([&](frmCondCommun& ed) {
                 PiloteChoix c([&](frmListeVar& l) {
                     f(l, &ed);
                     l.fm_Annuler();
                 });
                 ed.btn_Catalogue_Click(1);
             });
             e.Afficher();
             g_Cond_Courante = nullptr;
         }},
        {"frmFtCadre", modal([] { return std::make_unique<frmFtCadre>(); })},
        {"frmFtChamp", modal([&] {
             g_Champ_Courant = champ;
             return std::make_unique<frmFtChamp>();
         })},
        {"frmFtImage", modal([] { return std::make_unique<frmFtImage>(); })},
        {"frmFtDoc", modal([] { return std::make_unique<frmFtDoc>(); })},
        {"frmFtPage", modal([] { return std::make_unique<frmFtPage>(); })},
        {"frmExemp", modal([&] {
             g_Exemp_Courant = exemp;
             return std::make_unique<frmExemp>();
         })},
        {"frmListePage", modal([] { return std::make_unique<frmListePage>(); })},
        {"frmFtPara", modal([] { return std::make_unique<frmFtPara>(); })},
        {"frmTableau", modal([] { return std::make_unique<frmTableau>(); })},
        {"frmConfig", modal([&] { return std::make_unique<frmConfig>(&principal); })},
        {"frmComRepertoire", modal([&] { return std::make_unique<frmComRepertoire>(&principal); })},
        {"frmListeCat", modal([&] { return std::make_unique<frmListeCat>(&principal); })},
        {"frmApropos", modal([&] { return std::make_unique<frmApropos>(&principal); })},
        {"frmAccueil", modal([&] { return std::make_unique<frmAccueil>(&principal); })},
        {"FontDialog", modal([&] { return std::make_unique<commondialog::FontDialog>(commondialog::FontChoice{}, &principal); })},
        {"frmCarnet",
         [](const Voir& f) {
             Script s([&](QDialog& x) { f(x, nullptr); x.reject(); });
             frmCarnet::afficher(QStringLiteral("Facture"), QStringLiteral("Titre"), QStringLiteral("texte"), true);
         }},
        {"frmCondCadre", editeur([&] {
             g_Cadre_Courant = m.cadre;
             return std::make_unique<frmCondCadre>();
         })},
        {"frmCondChamp", editeur([&] {
             g_Champ_Courant = champ;
             auto e = std::make_unique<frmCondChamp>();
             e->x_Conds = &conds;
             return e;
         })},
        {"frmCondExemp", editeur([&] {
             auto e = std::make_unique<frmCondExemp>();
             e->x_Conds = &conds;
             return e;
         })},
        {"frmCondImage", editeur([] { return std::make_unique<frmCondImage>(); })},
        {"frmListeVar",
         [](const Voir& f) {
             PiloteChoix p([&](frmListeVar& l) {
                 f(l, nullptr);
                 l.fm_Annuler();
             });
             if (frmListeVar* l = frmListeVar::charger()) {
                 l->x_Select = QStringLiteral("V");
                 l->Afficher();
             }
         }},
    };
    for (const Cas& c : cas) {
        const QString nom = QString::fromUtf8(c.nom);
        const qsizetype avant = vus.size();
        c.ouvrir([&](QDialog& d, const QWidget* parent) { verifier(d, nom, parent, vus); });
        EXPECT_EQ(vus.size(), avant + 1) << c.nom << " was not shown";
    }
}
