#include "platform/print/PrinterDialog.h"

#include "platform/MsgBox.h"
#include "platform/Yield.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>

namespace printerdialog {

namespace {
Handler g_handler;
Driver g_driver;

void setText(QWidget* parent, const char* name, const QString& text)
{
    if (QObject* o = parent->findChild<QObject*>(QLatin1String(name))) {
        if (auto* b = qobject_cast<QAbstractButton*>(o))
            b->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(o))
            g->setTitle(text);
        else if (auto* l = qobject_cast<QLabel*>(o))
            l->setText(text);
    }
}

// The Cancel button of a dialog's button box, given its access letter
// (Qt's French translation gives it none).
void annulerAvecLettre(QWidget* dialog)
{
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
        if (QPushButton* b = box->button(QDialogButtonBox::Cancel))
            b->setText(QStringLiteral("&Annuler"));
}

// The texts of Qt's printer dialog that its French translation leaves in
// English or gets wrong. The dialog's access letters: P (Imprimer), A
// (Annuler), O (Options), R (Propriétés), N (Nom), F (Fichier de sortie).
void franciser(QPrintDialog& dialog)
{
    setText(&dialog, "duplex", QStringLiteral("Recto-verso"));
    setText(&dialog, "noDuplex", QStringLiteral("Non"));
    setText(&dialog, "duplexLong", QStringLiteral("Reliure côté long"));
    setText(&dialog, "duplexShort", QStringLiteral("Reliure côté court"));
    setText(&dialog, "gbPrintRange", QStringLiteral("Pages à imprimer"));
    setText(&dialog, "pageSetLabel", QStringLiteral("Paires ou impaires :"));
    setText(&dialog, "grayscale", QStringLiteral("Niveaux de gris"));
    annulerAvecLettre(&dialog);
}

// A paper of a printer's list under its French name: a standard size by
// Qt's name for it, the one the rest of the dialog uses ("Lettre / ANSI A",
// not the driver's "Letter").
QString nomPapier(const QString& texte, const QPageSize& papier)
{
    const bool sansMarges = texte.contains(QLatin1String("Borderless"), Qt::CaseInsensitive);
    const QString suite = sansMarges ? QStringLiteral(" (sans marges)") : QString();
    if (papier.isValid() && papier.id() != QPageSize::Custom)
        return QPageSize(papier.id()).name() + suite;
    if (!sansMarges)
        return texte;
    QString base = texte;
    base.replace(QLatin1String("(Borderless)"), QString(), Qt::CaseInsensitive);
    base.replace(QLatin1String("Borderless"), QString(), Qt::CaseInsensitive);
    return base.trimmed() + suite;
}

// The printer's properties ("Propriétés") as the print uses them: the
// document's paper and orientation shown, and no other offered (each page
// prints on its own paper, drawn from the paper's corner, so neither
// another paper, another orientation nor margins chosen there would be
// printed); the driver's own options, the paper source and the pages per
// sheet stay the user's to choose.
void preparerProprietes(QDialog& proprietes, const Request& request)
{
    if (proprietes.property("brivalinPrepare").toBool())
        return;
    proprietes.setProperty("brivalinPrepare", true);
    proprietes.setWindowTitle(QStringLiteral("Propriétés de l'imprimante"));
    annulerAvecLettre(&proprietes);
    if (auto* onglets = proprietes.findChild<QTabWidget*>(QStringLiteral("tabs")))
        for (int i = 0; i < onglets->count(); ++i)
            if (onglets->tabText(i) == QLatin1String("Advanced"))
                onglets->setTabText(i, QStringLiteral("Avancé"));
    setText(&proprietes, "conflictsLabel", QStringLiteral("Certaines options sont incompatibles : corrigez-les."));
    auto* papiers = proprietes.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
    if (!papiers)
        return;
    int choisi = -1;
    for (int i = 0; i < papiers->count(); ++i) {
        const QPageSize papier = papiers->itemData(i).value<QPageSize>();
        papiers->setItemText(i, nomPapier(papiers->itemText(i), papier));
        if (choisi < 0 && request.paper.isValid() && papier.isValid() && papier.isEquivalentTo(request.paper))
            choisi = i;
    }
    if (request.paper.isValid()) {
        if (choisi < 0) {
            // A paper the printer's list lacks (a size of the document's own).
            papiers->addItem(request.paper.id() == QPageSize::Custom
                                 ? QStringLiteral("Format du modèle")
                                 : QPageSize(request.paper.id()).name(),
                             QVariant::fromValue(request.paper));
            choisi = papiers->count() - 1;
        }
        papiers->setCurrentIndex(choisi);
    }
    if (auto* b = proprietes.findChild<QRadioButton*>(QLatin1String(request.landscape ? "landscape" : "portrait")))
        b->setChecked(true);
    const QString pourquoi = QStringLiteral("Le papier et l'orientation sont ceux du modèle : chaque page "
                                            "s'imprime sur son papier, dessinée depuis le coin de la feuille, "
                                            "quelles que soient ces marges.");
    for (const char* nom : {"pageSizeCombo", "pageWidth", "pageHeight", "portrait", "landscape",
                            "reverseLandscape", "reversePortrait", "topMargin", "leftMargin", "rightMargin",
                            "bottomMargin"})
        if (auto* w = proprietes.findChild<QWidget*>(QLatin1String(nom))) {
            w->setEnabled(false);
            w->setToolTip(pourquoi);
        }
}

// Prepares each printer properties dialog of a printer dialog as it opens.
class Proprietes : public QObject
{
public:
    Proprietes(QPrintDialog& dialog, const Request& request) : m_dialog(dialog), m_request(request)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Proprietes() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()
            && qstrcmp(o->metaObject()->className(), "QPrintPropertiesDialog") == 0
            && static_cast<QWidget*>(o)->window() != &m_dialog) {
            auto* d = static_cast<QDialog*>(o);
            for (QObject* p = d->parent(); p; p = p->parent())
                if (p == &m_dialog) {
                    preparerProprietes(*d, m_request);
                    break;
                }
        }
        return false;
    }

private:
    QPrintDialog& m_dialog;
    const Request& m_request;
};
}

Handler setHandler(Handler handler)
{
    Handler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

Driver setDriver(Driver driver)
{
    Driver previous = std::move(g_driver);
    g_driver = std::move(driver);
    return previous;
}

bool answered()
{
    return bool(g_handler) || bool(g_driver) || msgbox::interactive();
}

Reply ask(const Request& request)
{
    if (g_handler)
        return g_handler(request);

    Reply reply;
    reply.device = request.device;
    reply.fromPage = request.fromPage;
    reply.toPage = request.toPage;
    if (!g_driver && !msgbox::interactive()) {
        msgbox::log(QStringLiteral("Dialogue d'impression : %1, pages %2 à %3 (accepté)")
                        .arg(request.device).arg(request.fromPage).arg(request.toPage));
        reply.accepted = true;
        return reply;
    }

    const bool pdf = request.device == QLatin1String("PDF");
    QPrinter printer(pdf ? QPrinterInfo() : QPrinterInfo::printerInfo(request.device), QPrinter::HighResolution);
    auto versPdf = [&] {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(request.pdfPath);
    };
    const bool fichier = pdf || printer.printerName().isEmpty();
    if (fichier)
        versPdf();
    printer.setFromTo(request.fromPage, request.toPage);
    if (request.paper.isValid()) {
        printer.setPageSize(request.paper);
        printer.setPageOrientation(request.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    QPrintDialog dialog(&printer);
    // Qt's dialog, as it is made, puts its printer on the first printer of
    // its list: the PDF file proposed is proposed again.
    if (fichier)
        versPdf();
    franciser(dialog);
    const Proprietes proprietes(dialog, request);
    // The PDF printer chosen from the list proposes the file it proposes
    // when it is proposed alone, not Qt's "print.pdf" in the current folder.
    auto* liste = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* nomFichier = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (nomFichier && !request.pdfPath.isEmpty())
        nomFichier->setText(request.pdfPath);
    if (liste && nomFichier && !request.pdfPath.isEmpty())
        QObject::connect(liste, &QComboBox::currentIndexChanged, nomFichier, [nomFichier, &request] {
            if (nomFichier->isEnabled())
                nomFichier->setText(request.pdfPath);
        });
    dialog.setMinMax(request.minPage, request.maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (request.fromPage != request.minPage || request.toPage != request.maxPage)
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    // Separate pages ("1,3-5") would reach the printer as a range of the
    // document the print no longer holds whole: the dialog offers the range
    // from one page to another only.
    if (auto* pages = dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"))) {
        pages->setChecked(false);
        pages->setEnabled(false);
        pages->hide();
        if (auto* texte = dialog.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit")))
            texte->hide();
    }
    if (!request.offerCopies) {
        // Qt's dialog has no option for it: its copies box is found by name
        // and greyed at 1, with the collation and the reverse order beside
        // it, so the dialog never asks for what is not printed.
        if (auto* copies = dialog.findChild<QSpinBox*>(QStringLiteral("copies"))) {
            copies->setValue(1);
            copies->setEnabled(false);
        }
        if (auto* collate = dialog.findChild<QCheckBox*>(QStringLiteral("collate")))
            collate->setEnabled(false);
        if (auto* reverse = dialog.findChild<QCheckBox*>(QStringLiteral("reverse"))) {
            reverse->setChecked(false);
            reverse->setEnabled(false);
        }
    }
    int resultat = QDialog::Rejected;
    if (g_driver) {
        QPointer<QPrintDialog> garde(&dialog);
        dialog.show();
        Driver d = g_driver;
        d(dialog);
        if (garde && dialog.isVisible())
            dialog.reject();
        resultat = dialog.result();
    } else {
        const yield::Scope cession;
        resultat = dialog.exec();
    }
    if (resultat != QDialog::Accepted)
        return reply;

    reply.accepted = true;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        reply.device = QStringLiteral("PDF");
        reply.outputFile = printer.outputFileName();
    } else {
        reply.device = printer.printerName();
    }
    const bool intervalle = dialog.printRange() == QAbstractPrintDialog::PageRange && printer.fromPage() > 0;
    if (intervalle) {
        reply.fromPage = printer.fromPage();
        reply.toPage = printer.toPage();
    } else {
        reply.fromPage = request.minPage;
        reply.toPage = request.maxPage;
    }
    reply.copies = request.offerCopies ? qMax(1, printer.copyCount()) : 1;
    reply.collate = printer.collateCopies();
    reply.lastPageFirst = request.offerCopies && printer.pageOrder() == QPrinter::LastPageFirst;
    if (reply.outputFile.isEmpty()) {
        switch (printer.duplex()) {
        case QPrinter::DuplexLongSide:
        case QPrinter::DuplexAuto: reply.sides = Reply::LongEdge; break;
        case QPrinter::DuplexShortSide: reply.sides = Reply::ShortEdge; break;
        default: reply.sides = Reply::OneSided; break;
        }
        // The job options the dialog set: its odd or even pages are told of
        // the job's pages, which start at the range's first page (the
        // dialog turns them round when that page is even); the print is
        // told of the document's pages.
        const QStringList options = printer.printEngine()->property(QPrintEngine::PrintEnginePropertyKey(kCupsOptionsKey)).toStringList();
        for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
            const QString& nom = options.at(i);
            const QString& valeur = options.at(i + 1);
            if (nom == QLatin1String("page-set")) {
                const bool impaires = valeur == QLatin1String("odd");
                const bool tourne = intervalle && reply.fromPage % 2 == 0;
                reply.pageSet = impaires != tourne ? Reply::OddPages : Reply::EvenPages;
            } else if (nom != QLatin1String("page-ranges")) {
                reply.options << nom << valeur;
            }
        }
    }
    return reply;
}

} // namespace printerdialog
