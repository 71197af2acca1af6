// The user's document windows on a real display, beside a host's edition
// window: whatever closes a window the user is not working in leaves the
// user's document active, in front and with the keyboard; closing the
// active window brings back the one used before it; a document window
// restored from its maximised state takes a usable size.

#include "tests/shell/ecran/EcranSupport.h"

#include "document/ClaDoc.h"
#include "editor/BarreFormat.h"
#include "edition/frmApercu.h"
#include "hostlink/Conversation.h"
#include "hostlink/ModPilote.h"
#include "hostlink/ModTour.h"
#include "hostlink/frmComCnDDE.h"
#include "services/global.h"

#include <QFile>
#include <QMdiArea>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <memory>

namespace {

QMdiSubWindow* cadreDe(const frmDoc* w)
{
    return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
}

class BureauEcran : public ecran::TestEcran
{
protected:
    void SetUp() override
    {
        TestEcran::SetUp();
        if (!ecran::surEcran() || HasFatalFailure())
            return;
        g_FermetureAuto = 0;
        g_ArretAuto = false;
        g_arret_suite_imp_directe = false;
        fa_Pil_Reinitialiser();
        panneau = std::make_unique<frmComCnDDE>();
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(BRIVALIN_FIXTURES) + "/Facture.dbn", g_Racine_Documents + "/Facture.dbn"));
    }
    void TearDown() override
    {
        if (ecran::surEcran()) {
            fa_Pil_Reinitialiser();
            panneau.reset();
        }
        TestEcran::TearDown();
    }

    // The desk of these tests: "Modèle de document 1" opened first, the
    // user's invoice opened next and worked in (a letter typed into its
    // first frame), then a host's direct print built in a minimised window
    // of its own beside them (`sansFeuille`: a host's on-screen edition
    // just started, which has no sheet yet).
    void preparer(bool cascade, bool sansFeuille = false)
    {
        modele = nouveau();
        ASSERT_NE(modele, nullptr);
        facture = ouvrir(g_Racine_Documents + "/Facture.dbn");
        ASSERT_NE(facture, nullptr);
        if (cascade)
            main->fa_Main_Arranger(frmMain::Cascade);
        if (sansFeuille)
            fa_Pil_Executer_ordre(QStringLiteral("STARTPRINT(Facture,,x,1)"));
        else
            for (const char* o : {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "SETSPOOLNAME(Hote)", "NEWHEADER(H1)",
                                  "SETFIELD(Numero,0,N1)"})
                fa_Pil_Executer_ordre(QString::fromLatin1(o));
        hote = tour::fa_Conversation().v_frmDoc;
        ASSERT_NE(hote, nullptr);
        ASSERT_TRUE(cadreDe(hote)->isMinimized());
        ASSERT_EQ(main->docActif(), facture);
        ASSERT_NO_FATAL_FAILURE(taperDansFacture());
    }

    // A frame of the invoice that the view shows, clicked, and a letter
    // typed into it: the letter lands there.
    void taperDansFacture(bool cliquer = true)
    {
        QGraphicsView* v = facture->pic_Espace;
        if (!texte) {
            for (int i = 1; i < int(facture->TX_Cadre.size()) && !texte; ++i) {
                TXTextControl* tx = facture->TX_Cadre[i];
                if (tx && tx->isVisible()
                    && v->viewport()->rect().contains(v->viewport()->mapFromGlobal(ecran::ecranDe(
                        facture, tx, tx->boundingRect().center()))))
                    texte = tx;
            }
            ASSERT_NE(texte, nullptr) << "no frame of the invoice in view";
        }
        if (cliquer) {
            ASSERT_TRUE(ecran::clicEcran(ecran::ecranDe(facture, texte, texte->boundingRect().center())));
        }
        const int avant = texte->TextLength();
        ASSERT_TRUE(ecran::taper(QStringLiteral("z")));
        EXPECT_TRUE(testsupport::attendre([&] { return texte->TextLength() == avant + 1; }))
            << "the letter typed reaches the invoice's frame";
    }

    // Where the caret of the invoice's frame stands, and the frame's text.
    struct Curseur {
        int position = -1;
        int longueur = 0;
        QString texte;
    };
    Curseur curseur() const { return {texte->SelStart(), texte->SelLength(), texte->Text()}; }

    // The keyboard is in the invoice's frame at its caret, as it was left
    // (`avant`): the frame is the format bar's and the status bar names it,
    // a letter typed at once, no click first, lands at the caret, and
    // Page suivante then shows the invoice's second sheet.
    void clavierAFacture(const Curseur& avant)
    {
        ASSERT_NE(texte, nullptr);
        EXPECT_EQ(texte->SelStart(), avant.position) << "the caret stays where it was";
        EXPECT_EQ(texte->SelLength(), avant.longueur) << "the selection stays as it was";
        EXPECT_TRUE(testsupport::attendre([&] { return BarreFormat::instance()->controle() == texte; }))
            << "the format bar speaks for the invoice's frame";
        EXPECT_TRUE(main->panneau(QStringLiteral("Ligne")).contains(QStringLiteral("Cadre")))
            << main->panneau(QStringLiteral("Ligne")).toStdString();
        QString attendu = avant.texte;
        attendu.insert(avant.position, QStringLiteral("k"));
        ASSERT_TRUE(ecran::taper(QStringLiteral("k")));
        EXPECT_TRUE(testsupport::attendre([&] { return texte->Text() == attendu; }))
            << "the letter typed lands at the caret: " << texte->Text().toStdString();
        ASSERT_EQ(facture->x_Doc->CurrentPageIdx(), 1);
        ASSERT_TRUE(ecran::touches({"Next"}));
        EXPECT_TRUE(testsupport::attendre([&] { return facture->x_Doc->CurrentPageIdx() == 2; }))
            << "Page suivante reaches the invoice";
    }

    // Every window closed, the host forgotten: the next case starts afresh.
    void toutFermer()
    {
        for (frmDoc* w : frmDoc::fenetres())
            fermer(w);
        fa_Pil_Reinitialiser();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        texte = nullptr;
    }

    // The document windows in the order they are stacked, the top one last.
    QList<QMdiSubWindow*> pile() const
    {
        QList<QMdiSubWindow*> l;
        for (QMdiSubWindow* s : main->mdiArea()->subWindowList(QMdiArea::StackingOrder))
            if (s->isVisible())
                l << s;
        return l;
    }

    // A menu of a document window's bar, by its title.
    static QMenu* menuDe(frmDoc* w, const QString& titre)
    {
        for (QAction* a : w->menuBar()->actions())
            if (a->text() == titre)
                return a->menu();
        return nullptr;
    }

    // Fenêtres > the entry of `cible`, clicked in the active window's menu.
    bool choisirDansFenetres(QMdiSubWindow* cible)
    {
        frmDoc* actif = main->docActif();
        QMenu* menu = actif ? menuDe(actif, QStringLiteral("&Fenêtres")) : nullptr;
        if (!menu || !ecran::ouvrir(actif, menu))
            return false;
        for (QAction* a : menu->actions())
            if (a->text().endsWith(QLatin1Char(' ') + cible->windowTitle()))
                return ecran::clic(menu, menu->actionGeometry(a).center());
        return false;
    }
    // The same, `cible` then the active window.
    bool activerParFenetres(QMdiSubWindow* cible)
    {
        return choisirDansFenetres(cible)
               && testsupport::attendre([&] { return main->mdiArea()->activeSubWindow() == cible; });
    }

    // A button of a window's title bar (a minimised window is its title
    // bar), as the title bar draws it, clicked.
    static bool cliquerBouton(QMdiSubWindow* s, QStyle::SubControl bouton)
    {
        QStyleOptionTitleBar opt;
        opt.initFrom(s);
        opt.subControls = QStyle::SC_All;
        opt.titleBarFlags = s->windowFlags();
        opt.titleBarState = int(s->windowState());
        const int hauteur =
            s->isMinimized() ? s->height() : s->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, s);
        opt.rect = QRect(0, 0, s->width(), hauteur);
        return ecran::clic(s, s->style()->subControlRect(QStyle::CC_TitleBar, &opt, bouton, s).center());
    }

    // The same, the pointer coming along the title bar from its middle onto
    // the button, as a user's hand goes.
    static bool cliquerBoutonParLaBarre(QMdiSubWindow* s, QStyle::SubControl bouton)
    {
        const int hauteur = s->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, s);
        const QPoint milieu(s->width() / 2, hauteur / 2);
        return ecran::xdo({"mousemove", "--sync", QString::number(s->mapToGlobal(milieu).x()),
                           QString::number(s->mapToGlobal(milieu).y())})
               && cliquerBouton(s, bouton);
    }

    std::unique_ptr<frmComCnDDE> panneau;
    frmDoc* modele = nullptr;
    frmDoc* facture = nullptr;
    QPointer<frmDoc> hote;
    TXTextControl* texte = nullptr;
};

} // namespace

// The host's window goes by each of its doors, the user's invoice maximised
// or the windows cascaded: the close box of its minimised bar, which the user
// never activated; Ctrl+F4 or Fichier > Fermer once the user has brought it
// forward from the Fenêtres menu; the host's own end of its print, with the
// window left as it was or brought forward by the user. The invoice is the
// active document again, on top of the others, and has the keyboard in its
// frame at its caret (see clavierAFacture): "Modèle de document 1", opened
// first, stays behind.
TEST_F(BureauEcran, ClosingAHostsWindowLeavesTheUsersDocumentActive)
{
    SUR_ECRAN();
    enum Porte { CaseReduite, CtrlF4, FichierFermer, FinDeLHote, FinApresFenetres };
    struct Cas {
        const char* nom;
        Porte porte;
    };
    for (const bool cascade : {false, true})
        for (const Cas& c : {Cas{"case de fermeture de la fenêtre réduite", CaseReduite},
                             Cas{"Ctrl+F4 après Fenêtres", CtrlF4},
                             Cas{"Fichier > Fermer après Fenêtres", FichierFermer},
                             Cas{"fin de l'impression de l'hôte", FinDeLHote},
                             Cas{"fin de l'impression de l'hôte après Fenêtres", FinApresFenetres}}) {
        SCOPED_TRACE(std::string(c.nom) + (cascade ? ", fenêtres en cascade" : ", documents agrandis"));
        ASSERT_NO_FATAL_FAILURE(preparer(cascade));
        QMdiSubWindow* sousHote = cadreDe(hote);
        const QMdiSubWindow* sousFacture = cadreDe(facture);
        const bool maximisee = sousFacture->isMaximized();
        ASSERT_NE(maximisee, cascade);
        const Curseur avant = curseur();
        switch (c.porte) {
        case CaseReduite:
            ASSERT_TRUE(cliquerBouton(sousHote, QStyle::SC_TitleBarCloseButton));
            break;
        case CtrlF4:
            ASSERT_TRUE(activerParFenetres(sousHote));
            ASSERT_TRUE(ecran::touches({"ctrl+F4"}));
            break;
        case FichierFermer:
            ASSERT_TRUE(activerParFenetres(sousHote));
        {
            QMenu* fichier = menuDe(hote, QStringLiteral("&Fichier"));
            ASSERT_TRUE(fichier && ecran::ouvrir(hote, fichier));
            ASSERT_TRUE(ecran::clic(fichier, fichier->actionGeometry(hote->mnu_Fermer).center()));
            break;
        }
        case FinApresFenetres:
            ASSERT_TRUE(activerParFenetres(sousHote));
            [[fallthrough]];
        case FinDeLHote:
            fa_Pil_Executer_ordre(QStringLiteral("ENDPRINT"));
            break;
        }
        ASSERT_TRUE(testsupport::attendre([&] { return !main->mdiArea()->subWindowList().contains(sousHote); }))
            << "the host's window goes";
        QCoreApplication::processEvents();
        ecran::photo(QStringLiteral("bureau-apres-fermeture-%1").arg(int(c.porte) + (cascade ? 10 : 0)));
        EXPECT_EQ(main->docActif(), facture) << (main->docActif() ? main->docActif()->caption().toStdString() : "");
        ASSERT_FALSE(pile().isEmpty());
        EXPECT_EQ(pile().last(), sousFacture) << "the invoice stays in front";
        EXPECT_EQ(sousFacture->isMaximized(), maximisee);
        EXPECT_FALSE(cadreDe(modele)->isMaximized() && !maximisee);
        ASSERT_NO_FATAL_FAILURE(clavierAFacture(avant));
        toutFermer();
    }
}

// The invoice, worked in, goes behind and comes back by each door that
// brings a document back or rearranges the windows, its windows maximised
// or cascaded: Fenêtres > the model then Fenêtres > the invoice, Ctrl+Tab
// there and back, Fenêtres > "En cascade", Fenêtres > "Mosaïque verticale",
// the invoice minimised and restored from its bar. The invoice is active with
// the keyboard in its frame at its caret (see clavierAFacture).
TEST_F(BureauEcran, ADocumentBroughtBackHasTheKeyboardAtItsFramesCaret)
{
    SUR_ECRAN();
    enum Porte { Fenetres, CtrlTab, EnCascade, Mosaique, Reduite };
    struct Cas {
        const char* nom;
        Porte porte;
    };
    for (const bool cascade : {false, true})
        for (const Cas& c : {Cas{"Fenêtres aller et retour", Fenetres}, Cas{"Ctrl+Tab aller et retour", CtrlTab},
                             Cas{"Fenêtres > En cascade", EnCascade}, Cas{"Fenêtres > Mosaïque verticale", Mosaique},
                             Cas{"réduite puis restaurée par sa barre", Reduite}}) {
        SCOPED_TRACE(std::string(c.nom) + (cascade ? ", fenêtres en cascade" : ", documents agrandis"));
        ASSERT_NO_FATAL_FAILURE(preparer(cascade));
        QMdiSubWindow* sousFacture = cadreDe(facture);
        if (c.porte == CtrlTab) {
            const QMdiSubWindow* sousHote = cadreDe(hote);
            fa_Pil_Executer_ordre(QStringLiteral("ENDPRINT"));
            ASSERT_TRUE(testsupport::attendre([&] { return !main->mdiArea()->subWindowList().contains(sousHote); }));
        }
        const Curseur avant = curseur();
        const auto menuFenetres = [&](QAction* entree) {
            QMenu* menu = menuDe(facture, QStringLiteral("&Fenêtres"));
            return menu && ecran::ouvrir(facture, menu) && ecran::clic(menu, menu->actionGeometry(entree).center());
        };
        switch (c.porte) {
        case Fenetres:
            ASSERT_TRUE(activerParFenetres(cadreDe(modele)));
            ASSERT_TRUE(activerParFenetres(sousFacture));
            break;
        case CtrlTab:
            // Between the user's two documents, once the host is gone.
            ASSERT_TRUE(ecran::touches({"ctrl+Tab"}));
            ASSERT_TRUE(testsupport::attendre([&] { return main->docActif() == modele; }));
            ASSERT_TRUE(ecran::touches({"ctrl+Tab"}));
            break;
        case EnCascade:
            ASSERT_TRUE(menuFenetres(facture->mnu_Cascade));
            break;
        case Mosaique:
            ASSERT_TRUE(menuFenetres(facture->mnu_MosaiqueV));
            break;
        case Reduite:
            // Minimised, the invoice comes back from its bar's "Restaurer"
            // where its bar shows (cascade), from Fenêtres where the model,
            // maximised in its place, covers it.
            ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarMinButton));
            ASSERT_TRUE(testsupport::attendre(
                [&] { return sousFacture->isMinimized() && (cascade || main->docActif() == modele); }));
            QCoreApplication::processEvents();
            ecran::photo(QStringLiteral("bureau-facture-reduite-%1").arg(cascade ? 10 : 0));
            if (cascade)
                ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarNormalButton));
            else
                ASSERT_TRUE(activerParFenetres(sousFacture));
            break;
        }
        ASSERT_TRUE(testsupport::attendre([&] { return main->docActif() == facture && !sousFacture->isMinimized(); }));
        QCoreApplication::processEvents();
        ecran::photo(QStringLiteral("bureau-retour-%1").arg(int(c.porte) + (cascade ? 10 : 0)));
        ASSERT_NO_FATAL_FAILURE(clavierAFacture(avant));
        toutFermer();
    }
}

// Three documents of the user: the last one closed with Ctrl+F4 brings back
// the one the user worked in before it, not the first one opened.
TEST_F(BureauEcran, ClosingTheActiveDocumentBringsBackTheOneUsedBeforeIt)
{
    SUR_ECRAN();
    modele = nouveau();
    facture = ouvrir(g_Racine_Documents + "/Facture.dbn");
    frmDoc* autre = nouveau();
    ASSERT_TRUE(modele && facture && autre);
    ASSERT_TRUE(activerParFenetres(cadreDe(facture)));
    ASSERT_NO_FATAL_FAILURE(taperDansFacture());
    const Curseur avant = curseur();
    ASSERT_TRUE(activerParFenetres(cadreDe(autre)));
    ASSERT_TRUE(ecran::touches({"ctrl+F4"}));
    ASSERT_TRUE(testsupport::attendre([&] { return frmDoc::fenetres().size() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(main->docActif(), facture) << (main->docActif() ? main->docActif()->caption().toStdString() : "");
    EXPECT_TRUE(cadreDe(facture)->isMaximized());
    ASSERT_NO_FATAL_FAILURE(clavierAFacture(avant));
}

// The user's documents, opened maximised, and a host's window built
// minimised beside them. "Restaurer" on the invoice's title bar gives it a
// window the user can work in, with its sheet in view, and leaves
// "Modèle de document 1" behind it at a size of its own; minimised again
// from its maximised state, the invoice gives its place to the document
// used before it, maximised as the user saw it, and no window is left a
// bare title bar.
TEST_F(BureauEcran, ARestoredDocumentWindowTakesAUsableSize)
{
    SUR_ECRAN();
    ASSERT_NO_FATAL_FAILURE(preparer(false));
    QMdiSubWindow* sousFacture = cadreDe(facture);
    QMdiSubWindow* sousModele = cadreDe(modele);
    const QSize zone = main->mdiArea()->viewport()->size();
    // Half the area at least, each way: what a user works in.
    const auto utilisable = [&](const QMdiSubWindow* s) {
        return s->width() >= zone.width() / 2 && s->height() >= zone.height() / 2;
    };
    const auto taille = [](const QMdiSubWindow* s) {
        return QStringLiteral("%1 : %2 x %3").arg(s->windowTitle()).arg(s->width()).arg(s->height()).toStdString();
    };

    ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarNormalButton));
    ASSERT_TRUE(testsupport::attendre([&] { return !sousFacture->isMaximized(); }));
    QCoreApplication::processEvents();
    ecran::photo(QStringLiteral("bureau-restaurer"));
    EXPECT_FALSE(sousFacture->isMinimized());
    EXPECT_TRUE(utilisable(sousFacture)) << taille(sousFacture);
    EXPECT_GT(facture->pic_Espace->height(), zone.height() / 3) << "the sheet is in view";
    EXPECT_EQ(main->docActif(), facture);
    EXPECT_TRUE(utilisable(sousModele)) << taille(sousModele);
    EXPECT_TRUE(cadreDe(hote)->isMinimized());

    ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarMaxButton));
    ASSERT_TRUE(testsupport::attendre([&] { return sousFacture->isMaximized(); }));
    ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarMinButton));
    ASSERT_TRUE(testsupport::attendre([&] { return sousFacture->isMinimized(); }));
    QCoreApplication::processEvents();
    ecran::photo(QStringLiteral("bureau-reduire"));
    EXPECT_EQ(main->docActif(), modele);
    EXPECT_TRUE(sousModele->isMaximized()) << taille(sousModele);
    EXPECT_TRUE(cadreDe(hote)->isMinimized());
    for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
        EXPECT_TRUE(s->isMinimized() || s->isMaximized() || utilisable(s)) << taille(s);
}

// The invoice worked in, maximised, its caret inside its frame's text:
// Fichier > "Aperçu avant impression..." closed by Échap or its "Annuler",
// and Ctrl+P's printer dialog closed by Échap, print the frame without its
// caret and leave the keyboard in the frame at the caret, as it was (see
// clavierAFacture).
TEST_F(BureauEcran, ThePreviewAndThePrinterDialogLeaveTheCaretWhereItWas)
{
    SUR_ECRAN();
    enum Porte { ApercuEchap, ApercuAnnuler, ImprimerEchap };
    struct Cas {
        const char* nom;
        Porte porte;
    };
    for (const Cas& c : {Cas{"aperçu fermé par Échap", ApercuEchap}, Cas{"aperçu fermé par Annuler", ApercuAnnuler},
                         Cas{"Ctrl+P fermé par Échap", ImprimerEchap}}) {
        SCOPED_TRACE(c.nom);
        facture = ouvrir(g_Racine_Documents + "/Facture.dbn");
        ASSERT_NE(facture, nullptr);
        ASSERT_NO_FATAL_FAILURE(taperDansFacture());
        const Curseur avant = curseur();
        ASSERT_GT(avant.position, 0);
        if (c.porte == ImprimerEchap) {
            bool dialogue = false;
            ecran::auClavier([&] { ASSERT_TRUE(ecran::touches({"ctrl+p"})); },
                             [&](QDialog&) {
                                 dialogue = true;
                                 return QList<QStringList>{};
                             });
            EXPECT_TRUE(dialogue) << "the printer dialog opened";
        } else {
            QMenu* fichier = menuDe(facture, QStringLiteral("&Fichier"));
            ASSERT_TRUE(fichier && ecran::ouvrir(facture, fichier));
            ASSERT_TRUE(ecran::clic(fichier, fichier->actionGeometry(facture->mnu_Apercu).center()));
            frmApercu* apercu = frmApercu::instance();
            ASSERT_TRUE(apercu);
            ASSERT_TRUE(testsupport::attendre([&] { return apercu->isVisible() && apercu->isActiveWindow(); }));
            QCoreApplication::processEvents();
            if (c.porte == ApercuEchap)
                ASSERT_TRUE(ecran::touches({"Escape"}));
            else
                ASSERT_TRUE(ecran::clic(static_cast<const QWidget*>(apercu->btn_Quitter)));
            ASSERT_TRUE(testsupport::attendre([&] { return !apercu->isVisible(); }));
        }
        ASSERT_TRUE(testsupport::attendre([&] { return main->isActiveWindow(); }));
        QCoreApplication::processEvents();
        ecran::photo(QStringLiteral("bureau-apres-impression-%1").arg(int(c.porte)));
        EXPECT_EQ(main->docActif(), facture);
        ASSERT_NO_FATAL_FAILURE(clavierAFacture(avant));
        toutFermer();
    }
}

// Beside a maximised document, a minimised window keeps its bar in sight:
// inside the area, under no other window, the maximised one leaving room for
// the row of bars, also once the main window is resized. The invoice
// minimised from its maximised state comes back
// from a click on its bar's "Restaurer" with the keyboard in its frame at its
// caret (see clavierAFacture); the host's window, without sheets yet, chosen
// from Fenêtres, has nothing to show and stays a bar, now in sight, the
// invoice coming back maximised with the keyboard in its frame.
TEST_F(BureauEcran, AMinimisedWindowsBarStaysInSightBesideAMaximisedOne)
{
    SUR_ECRAN();
    // The bar of `s` is all in the area's visible part, what shows at each
    // of its corners and at its middle is that bar, and the maximised window
    // does not reach under it (its scroll bars and sheet buttons stay in
    // sight above the row of bars).
    const auto enVue = [&](QMdiSubWindow* s) {
        QWidget* zone = main->mdiArea()->viewport();
        const QRect r = s->geometry();
        if (!s->isVisible() || !s->isMinimized() || !zone->rect().contains(r))
            return false;
        for (const QMdiSubWindow* w : main->mdiArea()->subWindowList())
            if (w->isVisible() && w->isMaximized() && w->geometry().intersects(r))
                return false;
        for (const QPoint& p : {r.center(), r.topLeft() + QPoint(2, 2), r.bottomRight() - QPoint(2, 2)}) {
            QWidget* vu = zone->childAt(p);
            if (vu != s && !s->isAncestorOf(vu))
                return false;
        }
        return true;
    };
    // The windows from the bottom of the pile up, each with its place.
    const auto place = [&] {
        std::string t;
        for (QMdiSubWindow* s : main->mdiArea()->subWindowList(QMdiArea::StackingOrder)) {
            const QRect r = s->geometry();
            t += QStringLiteral("%1 (%2) : %3,%4 %5 x %6 ; ")
                     .arg(s->windowTitle())
                     .arg(int(s->windowState()))
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height())
                     .toStdString();
        }
        return t;
    };
    enum Porte { FactureReduite, HoteParFenetres };
    for (const Porte porte : {FactureReduite, HoteParFenetres}) {
        SCOPED_TRACE(porte == FactureReduite ? "la facture réduite" : "la fenêtre de l'hôte choisie dans Fenêtres");
        ASSERT_NO_FATAL_FAILURE(preparer(false, porte == HoteParFenetres));
        QMdiSubWindow* sousFacture = cadreDe(facture);
        QMdiSubWindow* sousHote = cadreDe(hote);
        if (porte == HoteParFenetres) {
            ASSERT_EQ(hote->x_Doc->Pages().Count(), 0) << "the host's on-screen edition has no sheet yet";
        }
        const Curseur avant = curseur();
        if (porte == FactureReduite) {
            ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarMinButton));
            ASSERT_TRUE(testsupport::attendre([&] { return sousFacture->isMinimized() && main->docActif() == modele; }));
            EXPECT_TRUE(testsupport::attendre([&] { return enVue(sousFacture) && enVue(sousHote); }))
                << place();
            EXPECT_TRUE(cadreDe(modele)->isMaximized());
            QCoreApplication::processEvents();
            ecran::photo(QStringLiteral("bureau-barres-reduites"));
            // The main window made smaller: the row of bars follows the
            // area's new bottom.
            const QSize taille = main->size();
            main->resize(taille - QSize(120, 90));
            EXPECT_TRUE(testsupport::attendre([&] {
                return main->size() != taille && enVue(sousFacture) && enVue(sousHote);
            })) << place();
            ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarNormalButton));
        } else {
            ASSERT_TRUE(choisirDansFenetres(sousHote));
            EXPECT_TRUE(testsupport::attendre([&] { return enVue(sousHote) && main->docActif() == facture; }))
                << place();
            QCoreApplication::processEvents();
            ecran::photo(QStringLiteral("bureau-hote-par-fenetres"));
        }
        ASSERT_TRUE(testsupport::attendre([&] { return main->docActif() == facture && !sousFacture->isMinimized(); }));
        QCoreApplication::processEvents();
        EXPECT_TRUE(enVue(sousHote)) << place();
        ASSERT_NO_FATAL_FAILURE(clavierAFacture(avant));
        toutFermer();
    }
}

// The invoice worked in, its windows maximised or cascaded: each button of a
// document window's title bar, clicked with the mouse as a user does, leaves
// the keyboard in the invoice's frame at its caret, or gives it back there
// when the invoice comes forward (see clavierAFacture). Maximised: the model
// brought forward from Fenêtres and minimised with its "_", the invoice
// taking its place; "Restaurer" on the invoice's title bar; the invoice
// restored, then maximised again with its button. Cascaded: the invoice's
// maximise button; the invoice minimised, then restored from its bar's
// "Restaurer"; the invoice minimised, then chosen in Fenêtres, which brings
// it back from its bar.
TEST_F(BureauEcran, EveryWindowButtonLeavesTheKeyboardAtTheFramesCaret)
{
    SUR_ECRAN();
    enum Porte { ReduireLAutre, Restaurer, RestaurerPuisAgrandir, Agrandir, ReduirePuisRestaurer, ReduirePuisFenetres };
    struct Cas {
        const char* nom;
        bool cascade;
        Porte porte;
        bool agrandie;   // the invoice ends maximised
    };
    for (const Cas& c :
         {Cas{"le modèle réduit par son bouton, documents agrandis", false, ReduireLAutre, true},
          Cas{"Restaurer, documents agrandis", false, Restaurer, false},
          Cas{"Restaurer puis Agrandir, documents agrandis", false, RestaurerPuisAgrandir, true},
          Cas{"Agrandir, fenêtres en cascade", true, Agrandir, true},
          Cas{"réduite puis restaurée par sa barre, fenêtres en cascade", true, ReduirePuisRestaurer, false},
          Cas{"réduite puis choisie dans Fenêtres, fenêtres en cascade", true, ReduirePuisFenetres, false}}) {
        SCOPED_TRACE(c.nom);
        ASSERT_NO_FATAL_FAILURE(preparer(c.cascade));
        QMdiSubWindow* sousFacture = cadreDe(facture);
        QMdiSubWindow* sousModele = cadreDe(modele);
        const Curseur avant = curseur();
        switch (c.porte) {
        case ReduireLAutre:
            ASSERT_TRUE(activerParFenetres(sousModele));
            ASSERT_TRUE(testsupport::attendre([&] { return sousModele->isMaximized(); }));
            ASSERT_TRUE(cliquerBouton(sousModele, QStyle::SC_TitleBarMinButton));
            ASSERT_TRUE(testsupport::attendre([&] { return sousModele->isMinimized(); }));
            EXPECT_TRUE(testsupport::attendre([&] { return sousFacture->isMaximized(); }));
            break;
        case Restaurer:
        case RestaurerPuisAgrandir:
            ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarNormalButton));
            ASSERT_TRUE(testsupport::attendre([&] { return !sousFacture->isMaximized(); }));
            if (c.porte == Restaurer)
                break;
            [[fallthrough]];
        case Agrandir:
            ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarMaxButton));
            ASSERT_TRUE(testsupport::attendre([&] { return sousFacture->isMaximized(); }));
            break;
        case ReduirePuisRestaurer:
        case ReduirePuisFenetres:
            ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarMinButton));
            ASSERT_TRUE(testsupport::attendre([&] { return sousFacture->isMinimized(); }));
            if (c.porte == ReduirePuisRestaurer) {
                ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarNormalButton));
            } else {
                ASSERT_TRUE(choisirDansFenetres(sousFacture));
                EXPECT_TRUE(testsupport::attendre([&] { return !sousFacture->isMinimized(); }))
                    << "the invoice chosen in Fenêtres comes back from its bar";
            }
            break;
        }
        ASSERT_TRUE(testsupport::attendre([&] { return main->docActif() == facture && !sousFacture->isMinimized(); }));
        // The window manager's and the area's own handling of the click has
        // run: the keyboard is where the program left it.
        QGuiApplication::sync();
        QCoreApplication::processEvents();
        ecran::photo(QStringLiteral("bureau-bouton-%1").arg(int(c.porte)));
        EXPECT_EQ(sousFacture->isMaximized(), c.agrandie);
        ASSERT_NO_FATAL_FAILURE(clavierAFacture(avant));
        toutFermer();
    }
}

// The invoice worked in, maximised or cascaded: Affichage > "Colorisation
// des champs", chosen by keyboard (Alt+A, C) or with the mouse, changes the
// fields' look and leaves the caret where it was, with the keyboard in the
// frame (see clavierAFacture); so do the other entries of Affichage that
// show or hide something (control characters, margins, grid).
TEST_F(BureauEcran, TheViewMenuLeavesTheCaretWhereItWas)
{
    SUR_ECRAN();
    enum Porte { Clavier, Souris };
    struct Cas {
        const char* nom;
        Porte porte;
        QAction* frmDoc::*entree;
    };
    for (const bool cascade : {false, true})
        for (const Cas& c : {Cas{"Colorisation des champs au clavier", Clavier, &frmDoc::mnu_ColorChamps},
                             Cas{"Colorisation des champs à la souris", Souris, &frmDoc::mnu_ColorChamps},
                             Cas{"Caractères de contrôle à la souris", Souris, &frmDoc::mnu_CarControle},
                             Cas{"Marges à la souris", Souris, &frmDoc::mnu_Marges},
                             Cas{"Grille/tableaux à la souris", Souris, &frmDoc::mnu_Grille}}) {
            SCOPED_TRACE(std::string(c.nom) + (cascade ? ", fenêtres en cascade" : ", documents agrandis"));
            ASSERT_NO_FATAL_FAILURE(preparer(cascade));
            QAction* entree = facture->*c.entree;
            const bool coche = entree->isChecked();
            const Curseur avant = curseur();
            ASSERT_GT(avant.position, 0);
            QMenu* affichage = menuDe(facture, QStringLiteral("&Affichage"));
            ASSERT_NE(affichage, nullptr);
            if (c.porte == Clavier) {
                ASSERT_TRUE(ecran::touches({"alt+a"}));
                ASSERT_TRUE(testsupport::attendre([&] { return affichage->isVisible(); }));
                ASSERT_TRUE(ecran::touches({"c"}));
            } else {
                ASSERT_TRUE(ecran::ouvrir(facture, affichage));
                ASSERT_TRUE(ecran::clic(affichage, affichage->actionGeometry(entree).center()));
            }
            ASSERT_TRUE(testsupport::attendre([&] { return !affichage->isVisible() && entree->isChecked() != coche; }));
            QGuiApplication::sync();
            QCoreApplication::processEvents();
            ecran::photo(QStringLiteral("bureau-affichage-%1-%2").arg(int(c.porte)).arg(cascade ? 1 : 0));
            ASSERT_NO_FATAL_FAILURE(clavierAFacture(avant));
            toutFermer();
        }
}

// The invoice worked in, then minimised by its title bar's "_", the model
// (worked in before, its caret in its frame) behind it: in the cascade as in
// the maximised layout the model comes forward active with the keyboard in
// its frame at its caret, and letters typed at once land there. In the
// cascade, the invoice brought back from its bar by Fenêtres is minimised
// again by one click on its "_", and so is the model then, the pointer
// coming along the title bar each time.
TEST_F(BureauEcran, MinimisingTheActiveDocumentGivesTheKeyboardToTheOneInFront)
{
    SUR_ECRAN();
    for (const bool cascade : {false, true}) {
        SCOPED_TRACE(cascade ? "fenêtres en cascade" : "documents agrandis");
        ASSERT_NO_FATAL_FAILURE(preparer(cascade));
        QMdiSubWindow* sousFacture = cadreDe(facture);
        QMdiSubWindow* sousModele = cadreDe(modele);
        // The model worked in: a frame of its own, clicked, a letter typed.
        ASSERT_TRUE(activerParFenetres(sousModele));
        const int f = ajouterCadre(modele, 1, 600, 600, 7000, 2500, QStringLiteral("Modèle : "));
        TXTextControl* tm = modele->TX_Cadre[f];
        tm->setFocus();
        emit tm->GotFocus(f);
        tm->setSelStart(tm->TextLength());
        ASSERT_TRUE(testsupport::attendre([&] { return tm->hasFocus(); }));
        ASSERT_TRUE(ecran::taper(QStringLiteral("a")));
        ASSERT_TRUE(testsupport::attendre([&] { return tm->Text() == QStringLiteral("Modèle : a"); }))
            << tm->Text().toStdString();
        ASSERT_TRUE(activerParFenetres(sousFacture));
        ASSERT_TRUE(testsupport::attendre([&] { return texte->hasFocus(); }));

        ASSERT_TRUE(cliquerBouton(sousFacture, QStyle::SC_TitleBarMinButton));
        ASSERT_TRUE(testsupport::attendre([&] { return sousFacture->isMinimized(); }));
        EXPECT_TRUE(testsupport::attendre([&] { return main->mdiArea()->activeSubWindow() == sousModele; }))
            << "the model comes forward active";
        QGuiApplication::sync();
        QCoreApplication::processEvents();
        ecran::photo(QStringLiteral("bureau-reduite-%1").arg(cascade ? 1 : 0));
        ASSERT_TRUE(ecran::taper(QStringLiteral("bc")));
        EXPECT_TRUE(testsupport::attendre([&] { return tm->Text() == QStringLiteral("Modèle : abc"); }))
            << "the letters typed land in the model's frame: " << tm->Text().toStdString();
        EXPECT_EQ(sousModele->isMaximized(), !cascade);

        if (cascade) {
            // Fenêtres brings the invoice back; one click on "_", the
            // pointer coming along the title bar, minimises it.
            ASSERT_TRUE(choisirDansFenetres(sousFacture));
            ASSERT_TRUE(testsupport::attendre([&] { return !sousFacture->isMinimized() && main->docActif() == facture; }));
            QGuiApplication::sync();
            QCoreApplication::processEvents();
            ASSERT_TRUE(cliquerBoutonParLaBarre(sousFacture, QStyle::SC_TitleBarMinButton));
            EXPECT_TRUE(testsupport::attendre([&] { return sousFacture->isMinimized(); }))
                << "one click on the minimise button minimises";
            // So does the model's, which was never minimised.
            ASSERT_TRUE(testsupport::attendre([&] { return main->mdiArea()->activeSubWindow() == sousModele; }));
            QGuiApplication::sync();
            QCoreApplication::processEvents();
            ASSERT_TRUE(cliquerBoutonParLaBarre(sousModele, QStyle::SC_TitleBarMinButton));
            EXPECT_TRUE(testsupport::attendre([&] { return sousModele->isMinimized(); }))
                << "one click on the model's minimise button minimises";
        }
        toutFermer();
    }
}
