// Qt's printer dialog as the program shows it, worked through its controls
// on the private cupsd's queues: its texts in French, an access letter for
// each of its own buttons and none shared, the PDF printer chosen from its
// list proposing the document's own file, and the printer's "Propriétés"
// showing the model's paper and orientation without offering another.

#include "platform/print/PrinterDialog.h"
#include "platform/print/VSPrinter.h"
#include "shell/ModDemarrage.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/cups/CupsSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace cupstest;

namespace {

// A document of one page on that paper and orientation.
void documenter(VSPrinter& vp, const QString& nom, int16_t papier, int16_t orientation)
{
    vp.setDocName(nom);
    vp.setPaperSize(papier);
    vp.setOrientation(orientation);
    vp.StartDoc();
    vp.setCurrentX(1440);
    vp.setCurrentY(2000);
    vp.Text(QStringLiteral("page"));
    vp.EndDoc();
}

// The access letter of a text ("Im&primer": p), 0 when it has none.
QChar lettre(const QString& texte)
{
    for (qsizetype i = 0; i + 1 < texte.size(); ++i) {
        if (texte[i] != u'&')
            continue;
        if (texte[i + 1] == u'&') {
            ++i;
            continue;
        }
        return texte[i + 1].toLower();
    }
    return QChar();
}

// The access letters of a window's shown buttons, labels and group boxes,
// each with the text that carries it.
QMultiMap<QChar, QString> lettres(QWidget& fenetre)
{
    QMultiMap<QChar, QString> l;
    for (QWidget* w : fenetre.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&fenetre))
            continue;
        QString texte;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texte = b->text();
        else if (auto* e = qobject_cast<QLabel*>(w))
            texte = e->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            texte = g->title();
        if (const QChar c = lettre(texte); !c.isNull())
            l.insert(c, texte);
    }
    return l;
}

QString texteDe(QWidget& parent, const char* nom)
{
    QObject* o = parent.findChild<QObject*>(QLatin1String(nom));
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(o))
        return g->title();
    if (auto* l = qobject_cast<QLabel*>(o))
        return l->text();
    return QStringLiteral("(absent)");
}

} // namespace

TEST(CupsDialogue, TheDialogSpeaksFrenchAndEachOfItsButtonsHasItsOwnLetter)
{
    SERVEUR_CUPS_REQUIS();
    ASSERT_TRUE(fa_App_Traduire_Qt());
    VSPrinter::setPdfFolder([] { return testsupport::tempRoot(); });
    VSPrinter vp;
    vp.setDevice(QStringLiteral("BrivalinMarges"));
    const QString nom = QStringLiteral("dialogue-%1").arg(QCoreApplication::applicationPid());
    documenter(vp, nom, VSPrinter::PaperA4, 0);
    bool vu = false;
    auto avant = printerdialog::setDriver([&](QPrintDialog& d) {
        vu = true;
        // The Options tab.
        EXPECT_EQ(texteDe(d, "duplex"), QStringLiteral("Recto-verso"));
        EXPECT_EQ(texteDe(d, "noDuplex"), QStringLiteral("Non"));
        EXPECT_EQ(texteDe(d, "duplexLong"), QStringLiteral("Reliure côté long"));
        EXPECT_EQ(texteDe(d, "duplexShort"), QStringLiteral("Reliure côté court"));
        // Its own buttons: each has a letter, none shared in the dialog.
        auto* boutons = d.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(boutons);
        for (QAbstractButton* b : boutons->buttons())
            EXPECT_FALSE(lettre(b->text()).isNull()) << qPrintable(b->text());
        EXPECT_EQ(boutons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("&Annuler"));
        const QMultiMap<QChar, QString> l = lettres(d);
        for (const QChar c : l.uniqueKeys())
            EXPECT_EQ(l.count(c), 1) << qPrintable(QStringList(l.values(c)).join(QStringLiteral(", ")));
        d.reject();
    });
    EXPECT_FALSE(vp.PrintDoc(true));
    printerdialog::setDriver(std::move(avant));
    VSPrinter::setPdfFolder({});
    EXPECT_TRUE(vu);
}

// A real printer proposed, then the PDF printer chosen from the list: the
// file proposed is the one the PDF printer proposed alone would write.
TEST(CupsDialogue, ThePdfPrinterChosenFromTheListProposesTheDocumentsFile)
{
    SERVEUR_CUPS_REQUIS();
    VSPrinter::setPdfFolder([] { return testsupport::tempRoot() + QStringLiteral("/editions"); });
    VSPrinter vp;
    vp.setDevice(QStringLiteral("BrivalinMarges"));
    const QString nom = QStringLiteral("fichier-%1").arg(QCoreApplication::applicationPid());
    documenter(vp, nom, VSPrinter::PaperA4, 0);
    QString propose;
    auto avant = printerdialog::setDriver([&](QPrintDialog& d) {
        auto* imprimantes = d.findChild<QComboBox*>(QStringLiteral("printers"));
        auto* fichier = d.findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_TRUE(imprimantes && fichier);
        EXPECT_EQ(imprimantes->currentText(), QStringLiteral("BrivalinMarges"));
        EXPECT_FALSE(fichier->isEnabled());
        // Chosen from the list, away and back.
        imprimantes->setCurrentIndex(imprimantes->count() - 1);
        imprimantes->setCurrentIndex(0);
        imprimantes->setCurrentIndex(imprimantes->count() - 1);
        EXPECT_TRUE(fichier->isEnabled());
        propose = fichier->text();
        d.reject();
    });
    EXPECT_FALSE(vp.PrintDoc(true));
    printerdialog::setDriver(std::move(avant));
    EXPECT_EQ(propose, vp.PdfPath());
    VSPrinter::setPdfFolder({});
}

// "Propriétés" of a queue whose driver's own paper is Letter: an A5 model,
// portrait and landscape, shows A5 and its orientation, greyed, the
// printer's papers under their French names.
TEST(CupsDialogue, ThePrintersPropertiesShowTheModelsPaperAndOfferNoOther)
{
    SERVEUR_CUPS_REQUIS();
    ASSERT_TRUE(fa_App_Traduire_Qt());
    for (const int16_t orientation : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(orientation);
        VSPrinter vp;
        vp.setDevice(QStringLiteral("BrivalinMarges"));
        documenter(vp, QStringLiteral("proprietes-%1").arg(QCoreApplication::applicationPid()), VSPrinter::PaperA5,
                   orientation);
        bool vues = false;
        auto avant = printerdialog::setDriver([&](QPrintDialog& d) {
            auto* bouton = d.findChild<QPushButton*>(QStringLiteral("properties"));
            ASSERT_TRUE(bouton);
            QTimer::singleShot(0, [&] {
                QDialog* p = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && qstrcmp(w->metaObject()->className(), "QPrintPropertiesDialog") == 0)
                        p = static_cast<QDialog*>(w);
                if (!p)
                    return;
                vues = true;
                EXPECT_EQ(p->windowTitle(), QStringLiteral("Propriétés de l'imprimante"));
                auto* papiers = p->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
                EXPECT_TRUE(papiers);
                if (papiers) {
                    EXPECT_TRUE(papiers->currentData().value<QPageSize>().isEquivalentTo(QPageSize(QPageSize::A5)))
                        << qPrintable(papiers->currentText());
                    EXPECT_FALSE(papiers->isEnabled());
                    QStringList noms;
                    for (int i = 0; i < papiers->count(); ++i)
                        noms << papiers->itemText(i);
                    EXPECT_FALSE(noms.contains(QStringLiteral("Letter"))) << qPrintable(noms.join(u'|'));
                    EXPECT_TRUE(noms.contains(QStringLiteral("Lettre / ANSI A"))) << qPrintable(noms.join(u'|'));
                }
                auto* sens = p->findChild<QRadioButton*>(QLatin1String(orientation == 1 ? "landscape" : "portrait"));
                EXPECT_TRUE(sens && sens->isChecked() && !sens->isEnabled());
                for (const char* marge : {"topMargin", "leftMargin", "rightMargin", "bottomMargin"}) {
                    if (auto* m = p->findChild<QWidget*>(QLatin1String(marge))) {
                        EXPECT_FALSE(m->isEnabled()) << marge;
                    }
                }
                if (auto* onglets = p->findChild<QTabWidget*>(QStringLiteral("tabs"))) {
                    for (int i = 0; i < onglets->count(); ++i)
                        EXPECT_NE(onglets->tabText(i), QStringLiteral("Advanced"));
                }
                p->reject();
            });
            bouton->click();
            d.reject();
        });
        EXPECT_FALSE(vp.PrintDoc(true));
        printerdialog::setDriver(std::move(avant));
        EXPECT_TRUE(vues);
    }
}
