// Dialogs are windows: every dialog of the program, opened while the main
// window stands at its first-run size (half of a 1024 x 768 screen), is a
// top-level dialog window of its own, modal while it is shown, that fits on
// such a screen with its buttons inside it. A dialog drawn inside the main
// window instead would be cut to the main window's size and leave the
// document usable behind it.

#include "DialogSupport.h"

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
#include "platform/FontDialog.h"
#include "shell/frmAccueil.h"
#include "shell/frmApropos.h"
#include "shell/frmCarnet.h"
#include "shell/frmComRepertoire.h"
#include "shell/frmConfig.h"
#include "shell/frmListeCat.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

constexpr int kEcranL = 1024;
constexpr int kEcranH = 768;
constexpr int kBarreTitre = 32;   // what a window manager adds above a window

// What is checked of a dialog while it is shown.
void verifier(QDialog& d, const QString& nom, bool parentPrincipal, QStringList& vus)
{
    vus << nom;
    const std::string n = nom.toStdString();
    EXPECT_TRUE(d.isWindow()) << n;
    EXPECT_EQ(d.windowType(), Qt::Dialog) << n;
    EXPECT_TRUE(d.isVisible()) << n;
    EXPECT_NE(d.windowModality(), Qt::NonModal) << n;
    EXPECT_EQ(QApplication::activeModalWidget(), &d) << n;
    if (parentPrincipal)
        EXPECT_EQ(d.parentWidget(), frmMain::instance()) << n;
    EXPECT_LE(d.width(), kEcranL) << n;
    EXPECT_LE(d.height() + kBarreTitre, kEcranH) << n;
    for (QPushButton* b : d.findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(&d) || b->window() != &d)
            continue;
        const QRect r(b->mapTo(&d, QPoint()), b->size());
        EXPECT_TRUE(d.rect().contains(r)) << n << " " << b->text().toStdString();
    }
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

    QStringList vus;
    struct Cas {
        const char* nom;
        std::function<void(const std::function<void(QDialog&)>&)> ouvrir;
        bool parentPrincipal = true;
    };
    // The property dialogs and the shell's dialogs go through the modal
    // handler; the condition editors and the variable chooser through their
    // own drivers.
    auto modal = [](auto fabrique) {
        return [fabrique](const std::function<void(QDialog&)>& f) {
            auto d = fabrique();
            Script s([&](QDialog& x) { f(x); x.reject(); });
            modaldialog::exec(*d);
        };
    };
    auto editeur = [](auto fabrique) {
        return [fabrique](const std::function<void(QDialog&)>& f) {
            ClaCond cond;
            g_Cond_Courante = &cond;
            auto d = fabrique();
            PiloteEditeurs p([&](frmCondCommun& e) { f(e); });
            d->Afficher();
            g_Cond_Courante = nullptr;
        };
    };
    ColConds conds;
    const Cas cas[] = {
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
         [](const std::function<void(QDialog&)>& f) {
             Script s([&](QDialog& x) { f(x); x.reject(); });
             frmCarnet::afficher(QStringLiteral("Facture"), QStringLiteral("Titre"), QStringLiteral("texte"), true);
         },
         false},
        {"frmCondCadre", editeur([&] {
             g_Cadre_Courant = m.cadre;
             return std::make_unique<frmCondCadre>();
         }), false},
        {"frmCondChamp", editeur([&] {
             g_Champ_Courant = champ;
             auto e = std::make_unique<frmCondChamp>();
             e->x_Conds = &conds;
             return e;
         }), false},
        {"frmCondExemp", editeur([&] {
             auto e = std::make_unique<frmCondExemp>();
             e->x_Conds = &conds;
             return e;
         }), false},
        {"frmCondImage", editeur([] { return std::make_unique<frmCondImage>(); }), false},
        {"frmListeVar",
         [](const std::function<void(QDialog&)>& f) {
             PiloteChoix p([&](frmListeVar& l) {
                 f(l);
                 l.fm_Annuler();
             });
             if (frmListeVar* l = frmListeVar::charger()) {
                 l->x_Select = QStringLiteral("V");
                 l->Afficher();
             }
         },
         false},
    };
    for (const Cas& c : cas) {
        const QString nom = QString::fromLatin1(c.nom);
        const qsizetype avant = vus.size();
        c.ouvrir([&](QDialog& d) { verifier(d, nom, c.parentPrincipal, vus); });
        EXPECT_EQ(vus.size(), avant + 1) << c.nom << " was not shown";
    }
}
