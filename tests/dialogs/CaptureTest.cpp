// Pictures of every dialog and tab, for looking at them: runs only when
// BRIVALIN_CAPTURE_DIALOGUES names a folder (under a real display, e.g.
// xvfb-run with QT_QPA_PLATFORM=xcb).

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
#include "rules/ClaExpr.h"
#include "rules/ColExprs.h"
#include "tests/dialogs/DialogSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {
// Saves screenshots of several property dialogs into the folder named by an environment variable,
// and the single test skips when that variable is empty. photographier shows the dialog, processes
// events so it lays out and paints, grabs each visible tab as name_index.png (or the whole dialog
// once when given no tab widget), then hides it. Skipped hidden tabs leave gaps in the numbering.
// The test builds one Modele step by step and sets g_Champ_Courant and g_Exemp_Courant before the
// dialogs that read them. The order matters because each dialog is built on state added before it.
void photographier(QDialog& d, QTabWidget* onglets, const QString& nom)
{
    const QString dossier = qEnvironmentVariable("BRIVALIN_CAPTURE_DIALOGUES");
    d.show();
    QApplication::processEvents();
    const int n = onglets ? onglets->count() : 1;
    for (int i = 0; i < n; ++i) {
        if (onglets) {
            if (!onglets->isTabVisible(i))
                continue;
            onglets->setCurrentIndex(i);
        }
        QApplication::processEvents();
        d.grab().save(QDir(dossier).filePath(QStringLiteral("%1_%2.png").arg(nom).arg(i)));
    }
    d.hide();
}
} // namespace

TEST(Capture, EveryDialog)
{
    if (qEnvironmentVariableIsEmpty("BRIVALIN_CAPTURE_DIALOGUES"))
        GTEST_SKIP();
    Modele m;
    ClaCond* c1 = m.cadre->Conds.Add();
    c1->setTitle(QStringLiteral("Client = \"Durand\" : fond jaune"));
    m.cadre->Conds.setFirstKey(c1->Key());
    ClaCond* c2 = m.cadre->Conds.Add();
    c2->setTitle(QStringLiteral("Montant > 1000 : contour rouge"));
    // c2 is linked after c1, which is the first key. The third condition is added without a link.
    c1->setNextKey(1, c2->Key());
    m.cadre->Conds.Add()->setTitle(QStringLiteral("Quantité = 0 : masqué"));
    m.cadre->setOutLine(1);
    m.cadre->setOutLineColor(0x0000C0);
    m.cadre->setBackColor(0xE0FFFF);
    m.cadre->setVertLine(1);
    { frmFtCadre d; photographier(d, d.Onglets, QStringLiteral("frmFtCadre")); }

    ClaChamp* f = m.cadre->Champs.Add(int16_t(1), QStringLiteral("Calcul"));
    f->setDataType(QStringLiteral("C"));
    f->setLabel(QStringLiteral("Total"));
    f->setFormatStr(QStringLiteral("# ##0.00"));
    // The expression is stored under the calculated field's key, and its placeholders %1 and %2
    // are mapped to Qte and Client.
    ClaExpr* e = m.cadre->Exprs.Add(f->Key());
    e->setParamExpr(QStringLiteral("%1*%2"));
    e->Champs().Add(QStringLiteral("%1"), QStringLiteral("Qte"));
    e->Champs().Add(QStringLiteral("%2"), QStringLiteral("Client"));
    g_Champ_Courant = f;
    { frmFtChamp d; photographier(d, d.Onglets, QStringLiteral("frmFtChamp_calcul")); }
    ClaChamp* t = m.cadre->Champs.Add(int16_t(2), QStringLiteral("Client"));
    t->setLabel(QStringLiteral("Client"));
    t->setLength(30);
    ClaCond* tc = t->Conds.Add();
    tc->setTitle(QStringLiteral("Client vide : texte gris"));
    t->Conds.setFirstKey(tc->Key());
    t->Conds.Add()->setTitle(QStringLiteral("Client export : gras"));
    g_Champ_Courant = t;
    { frmFtChamp d; photographier(d, d.Onglets, QStringLiteral("frmFtChamp_texte")); }

    const QString png = QDir(testsupport::tempRoot()).filePath(QStringLiteral("logo.png"));
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(QColor(40, 90, 180));
    // The image file is written to the temporary root so the image dialog has an inserted object
    // to show.
    img.save(png);
    m.tx->setText(QStringLiteral("x"));
    m.tx->setObjectCurrent(m.tx->ObjectInsertFixed(png, 0, 0, 100, 100));
    m.tx->setObjectDistance(1, 113);
    { frmFtImage d; photographier(d, nullptr, QStringLiteral("frmFtImage")); }

    { frmFtDoc d; d.activer(); photographier(d, d.Onglets, QStringLiteral("frmFtDoc")); }

    ClaExemp* x1 = m.page->Exemps().Add(QStringLiteral("Exemp 1"));
    x1->setOrder(1);
    x1->setTitle(QStringLiteral("Client"));
    x1->setNbCopy(2);
    ClaExemp* x2 = m.page->Exemps().Add(QStringLiteral("Exemp 2"));
    x2->setOrder(2);
    x2->setTitle(QStringLiteral("Archive"));
    x2->setSelectCopy(true);
    x2->setNbCopy(1);
    x2->Conds().Add()->setTitle(QStringLiteral("Pays <> France"));
    x2->setActFont(true);
    x2->setFontName(QStringLiteral("Arial"));
    x2->setFontSize(10);
    x2->setFontBold(1);
    m.page->setTitle(QStringLiteral("Facture"));
    { frmFtPage d; photographier(d, d.Onglets, QStringLiteral("frmFtPage")); }
    g_Exemp_Courant = x2;
    { frmExemp d; photographier(d, d.Onglets, QStringLiteral("frmExemp")); }
    m.doc.NewPage(false)->setTitle(QStringLiteral("Conditions générales"));
    m.doc.NewPage(false)->setIsFollowing(true);
    // Two more pages are added and the current page index is set to 1 before the page list is
    // captured.
    m.doc.setCurrentPageIdx(1);
    { frmListePage d; photographier(d, nullptr, QStringLiteral("frmListePage")); }
    m.tx->setText(QStringLiteral("Un paragraphe"));
    m.tx->setFrameStyle(0x05);
    m.tx->setFrameLineWidth(20);
    m.tx->setFrameDistance(40);
    { frmFtPara d; photographier(d, nullptr, QStringLiteral("frmFtPara")); }
    { frmTableau d; photographier(d, nullptr, QStringLiteral("frmTableau")); }
}
