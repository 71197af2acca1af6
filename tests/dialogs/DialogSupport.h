#pragma once
// A small model for the dialog tests: an A4 document in centimetres with one
// sheet, one frame and its text control, and a catalogue holding a
// multi-line group "Lignes" (variables "Article", "Qte") and a variable
// "Client". The hand-over globals point at them while the fixture lives.

#include "dialogs/DlgCommun.h"
#include "dialogs/EditeursAttente.h"
#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "platform/MSHFlexGrid.h"
#include "platform/ModalDialog.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCat.h"
#include "rules/ClaCond.h"
#include "rules/ClaVariable.h"
#include "rules/ColConds.h"
#include "rules/ColVariables.h"
#include "services/ModComHFlexGrid.h"
#include "services/global.h"
#include "shell/frmListeCat.h"
#include "shell/frmMain.h"
#include "tests/common/ModalScript.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <functional>
#include <memory>

struct Modele
{
    ClaDoc doc;
    std::unique_ptr<ClaCat> cat = std::make_unique<ClaCat>();
    ClaPage* page = nullptr;
    ClaCadre* cadre = nullptr;
    std::unique_ptr<TXTextControl> tx = std::make_unique<TXTextControl>(1);

    explicit Modele(bool avecCatalogue = true)
    {
        doc.setWidth(11906);
        doc.setHeight(16837);
        doc.setUnits(0);
        doc.setPageFormat(QStringLiteral("A4"));
        page = doc.NewPage(false);
        cadre = doc.Cadres().Add(1, QStringLiteral("Cadre 1"));
        cadre->setGeometryValues(1134, 1134, 5670, 1134);
        tx->setGeometryTwips(1134, 1134, 5670, 1134);
        auto* g = cat->Variables().Add(QString(), QStringLiteral("Lignes"), false, true);
        g->setTitle(QStringLiteral("Lignes de facture"));
        cat->Variables().Add(QStringLiteral("Lignes"), QStringLiteral("Article"), true, false)->setTitle(QStringLiteral("Article"));
        cat->Variables().Add(QStringLiteral("Lignes"), QStringLiteral("Qte"), true, false)->setTitle(QStringLiteral("Quantité"));
        cat->Variables().Add(QString(), QStringLiteral("Client"), true, false)->setTitle(QStringLiteral("Client"));
        if (avecCatalogue)
            doc.setCatalogue(QStringLiteral("Ventes"));
        doc.NeedUpdate(false);
        g_Doc = &doc;
        g_Cat = avecCatalogue ? cat.get() : nullptr;
        g_Page_Courante = page;
        g_Cadre_Courant = cadre;
        g_TX_Actif = tx.get();
        g_Retour_OK = 0;
        g_Retour_Cle.clear();
    }
    ~Modele()
    {
        g_Doc = nullptr;
        g_Cat = nullptr;
        g_Page_Courante = nullptr;
        g_Cadre_Courant = nullptr;
        g_Champ_Courant = nullptr;
        g_Exemp_Courant = nullptr;
        g_TX_Actif = nullptr;
        fd_Cat_Nouveau().reset();
    }
};

// Scripts every modal dialog while alive: the step gets each dialog once it
// is shown; a dialog it leaves open is cancelled.
using Etape = modaldialog::Handler;
struct Script
{
    modaldialog::Handler precedent;
    explicit Script(Etape h) { precedent = modaldialog::setHandler(std::move(h)); }
    ~Script() { modaldialog::setHandler(std::move(precedent)); }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
};

// The key of the grid picture shown in a cell, "" none or another picture.
inline QString cleImage(const MSHFlexGrid& g, int ligne, int colonne)
{
    const qint64 image = g.CellPictureAt(ligne, colonne).cacheKey();
    for (const char* cle : {"Un", "CocheVert", "CroixRouge", "FlecheJaune", "Case", "Coche"})
        if (!g.CellPictureAt(ligne, colonne).isNull() && frmMain::Iml_Grid(QString::fromLatin1(cle)).cacheKey() == image)
            return QString::fromLatin1(cle);
    return QString();
}

// A condition editor that confirms with the given title (or cancels when
// the title is empty).
inline Etape editeurQuiConfirme(std::function<QString()> titre)
{
    return [titre](QDialog& d) {
        auto* e = dynamic_cast<editeurs_attente::frmCondBase*>(&d);
        if (!e)
            return;
        const QString t = titre();
        if (t.isEmpty()) {
            e->reject();
            return;
        }
        e->txt_Titre->setText(t);
        e->Btn_OK_Click();
    };
}

// The message of the last "Saisie non valide" box, "" when none.
inline QString derniereSaisieNonValide(const testsupport::MsgBoxRecorder& rec)
{
    for (auto it = rec.boxes.rbegin(); it != rec.boxes.rend(); ++it)
        if (it->prompt.startsWith(QStringLiteral("Saisie non valide : \r\n")))
            return it->prompt.mid(22);
    return QString();
}

// A catalogue folder holding "Ventes" and "Achats\Fournisseurs": the
// catalogue chooser shows it while the fixture lives.
struct DossierCatalogues
{
    QTemporaryDir dossier;
    QString avant = g_Racine_Catalogues;
    DossierCatalogues()
    {
        QDir(dossier.path()).mkpath(QStringLiteral("Achats"));
        for (const char* f : {"Ventes.cbn", "Achats/Fournisseurs.cbn"}) {
            QFile fichier(dossier.filePath(QString::fromLatin1(f)));
            fichier.open(QIODevice::WriteOnly);
        }
        g_Racine_Catalogues = dossier.path() + QLatin1Char('/');
    }
    ~DossierCatalogues() { g_Racine_Catalogues = avant; }
};

// The catalogue chooser picks the catalogue of that key ("" for "Sans
// catalogue"); any other dialog is left to the caller's next step.
inline bool choisirCatalogue(QDialog& d, const QString& cle)
{
    auto* l = qobject_cast<frmListeCat*>(&d);
    if (!l)
        return false;
    QTreeWidgetItem* it = l->noeud(cle);
    if (cle.isEmpty()) {
        const QList<QTreeWidgetItem*> sans =
            l->TreeView1->findItems(QStringLiteral("Sans catalogue"), Qt::MatchExactly);
        it = sans.isEmpty() ? nullptr : sans.first();
    }
    if (it) {
        l->TreeView1->setCurrentItem(it);
        l->btn_Select_Click();
    }
    return true;
}
