#include "platform/CommonDialog.h"

#include <algorithm>

#include "platform/FontDialog.h"
#include "platform/ModalDialog.h"
#include "platform/MsgBox.h"
#include "platform/SystemColours.h"
#include "platform/Yield.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <memory>

namespace commondialog {
namespace {

Handler& handler()
{
    static Handler h;
    return h;
}

} // namespace

QColor toQColor(int bgr)
{
    if (QColor sys; syscolours::resolve(bgr, &sys))
        return sys;
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int fromQColor(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

bool chooseFont(FontChoice& font)
{
    Request r;
    r.kind = Kind::Font;
    r.title = QStringLiteral("Police");
    r.font = font;
    const Reply reply = ask(r);
    if (!reply.accepted)
        return false;
    font = reply.font;
    return true;
}

QStringList nameFilters(const QString& filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Qt reads a filter's patterns from the brackets that end its name,
        // separated by blanks. A label that already shows patterns in
        // brackets ("Modèles (*.dbn)", "JPEG (*.jpg;*.jpeg)") shows them
        // once: those the filter takes, written so.
        QString label = parts[i].trimmed();
        const int ouvrante = int(label.lastIndexOf(QLatin1Char('(')));
        if (label.endsWith(QLatin1Char(')')) && ouvrante >= 0 && label.indexOf(QLatin1Char('*'), ouvrante) > 0)
            label = label.left(ouvrante).trimmed();
        out << label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

Handler setHandler(Handler h)
{
    Handler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

namespace {
// A name typed without an extension takes the default one, as the platform's
// save dialog does ("Facture" saves as "Facture.dbn").
Reply avecExtension(const Request& r, Reply reply)
{
    if (r.kind != Kind::Save || !reply.accepted || r.defaultExtension.isEmpty() || reply.path.isEmpty())
        return reply;
    const int barre = int(std::max(reply.path.lastIndexOf(QLatin1Char('/')), reply.path.lastIndexOf(QLatin1Char('\\'))));
    if (!reply.path.mid(barre + 1).contains(QLatin1Char('.')))
        reply.path += QLatin1Char('.') + r.defaultExtension;
    return reply;
}
} // namespace

// Qt sizes the columns of a file dialog's detailed view for English texts,
// which cuts the French ones ("305 octets", "image PNG", a date with its
// time): the size, type and date columns widen to what they show as the
// folder's details come in (the model learns a file's size and type after
// listing it). Then, at the dialog's first size, every column is shown
// whole: the dialog widens as far as its screen allows, and the name column
// gives up what is still missing. A dialog or a column the user resized
// stays so.
void fitFileDialogColumns(QFileDialog& dlg)
{
    auto* vue = dlg.findChild<QTreeView*>();
    auto* modele = dlg.findChild<QFileSystemModel*>();
    if (!vue || !modele)
        return;
    auto* attente = new QTimer(vue);
    attente->setSingleShot(true);
    // The width this fitting gave the dialog last (-1: none yet): a dialog
    // of another width was resized by the user.
    auto largeur = std::make_shared<int>(-1);
    QPointer<QFileDialog> dialogue(&dlg);
    QObject::connect(attente, &QTimer::timeout, vue, [vue, dialogue, largeur, attente] {
        QHeaderView* h = vue->header();
        for (int c = 1; c < h->count(); ++c) {
            if (vue->isColumnHidden(c))
                continue;
            const int besoin = std::max(static_cast<QAbstractItemView*>(vue)->sizeHintForColumn(c), h->sectionSizeHint(c));
            if (besoin > h->sectionSize(c))
                h->resizeSection(c, besoin);
        }
        if (!dialogue || !dialogue->isVisible() || (*largeur >= 0 && dialogue->width() != *largeur))
            return;
        const int manque = h->length() - vue->viewport()->width();
        *largeur = dialogue->width();
        if (manque <= 0)
            return;
        const QScreen* ecran = dialogue->screen();
        const int place = ecran ? ecran->availableGeometry().width() - dialogue->frameGeometry().width() : 0;
        const int plus = std::min(manque, std::max(0, place));
        if (plus > 0) {
            dialogue->resize(dialogue->width() + plus, dialogue->height());
            *largeur = dialogue->width();
            attente->start(0);   // judged again once laid out at that width
            return;
        }
        // The screen is full: the name column (whose names are cut at their
        // end) takes what remains, down to a dozen characters.
        const int minimum = vue->fontMetrics().averageCharWidth() * 12;
        if (h->sectionSize(0) > minimum)
            h->resizeSection(0, std::max(minimum, h->sectionSize(0) - manque));
    });
    // one fitting for a burst of changes
    const auto plusTard = [attente] { attente->start(0); };
    QObject::connect(modele, &QFileSystemModel::directoryLoaded, attente, plusTard);
    QObject::connect(modele, &QAbstractItemModel::rowsInserted, attente, plusTard);
    QObject::connect(modele, &QAbstractItemModel::dataChanged, attente, plusTard);
    QObject::connect(modele, &QAbstractItemModel::layoutChanged, attente, plusTard);
    // the view laid out anew (the dialog shown, resized, a column widened)
    QObject::connect(vue->horizontalScrollBar(), &QScrollBar::rangeChanged, attente, plusTard);
}

Reply ask(const Request& r)
{
    if (handler())
        return avecExtension(r, handler()(r));
    Reply reply;
    // The font dialog is one of ours: a test may drive it as any other.
    const bool answered = r.kind == Kind::Font ? modaldialog::answerable() : msgbox::interactive();
    if (!answered) {
        msgbox::log(QStringLiteral("Dialogue sans écran, annulé : ") + r.title);
        return reply;
    }
    const yield::Scope cession;   // the dialog is open: events run
    if (r.kind == Kind::Color) {
        const QColor c = QColorDialog::getColor(toQColor(r.color), modaldialog::opener(), r.title);
        if (c.isValid()) {
            reply.accepted = true;
            reply.color = fromQColor(c);
        }
        return reply;
    }
    if (r.kind == Kind::Font) {
        FontDialog dlg(r.font, modaldialog::opener());
        if (!r.title.isEmpty())
            dlg.setWindowTitle(r.title);
        reply.accepted = modaldialog::exec(dlg) == QDialog::Accepted;
        reply.font = reply.accepted ? dlg.choice() : r.font;
        return reply;
    }
    const std::unique_ptr<QFileDialog> dlg = fileDialog(r);
    if (dlg->exec() == QDialog::Accepted && !dlg->selectedFiles().isEmpty()) {
        reply.accepted = true;
        reply.path = dlg->selectedFiles().constFirst();
    }
    return avecExtension(r, reply);
}

QString fileTypeName(const QFileInfo& info)
{
    if (info.isDir())
        return {};
    // The suffix alone names the type: the system's type database knows
    // none of these and would read a model's text as plain text.
    static const struct { const char* suffixe; const char* nom; } types[] = {
        {"dbn", "Modèle de document Brivalin"},
        {"ebn", "Edition Brivalin"},
        {"cbn", "Catalogue Brivalin"},
    };
    const QString suffixe = info.suffix();
    for (const auto& t : types)
        if (suffixe.compare(QLatin1String(t.suffixe), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(t.nom);
    return {};
}

namespace {
// The types of the file dialogs' list: our own files by their own names,
// and what Qt's French texts lack for a folder and a drive ("Folder",
// "Drive"). Asked from the thread that reads the folder.
class TypesEnFrancais : public QFileIconProvider
{
public:
    QString type(const QFileInfo& info) const override
    {
        if (const QString nom = fileTypeName(info); !nom.isEmpty())
            return nom;
        const QString t = QFileIconProvider::type(info);
        if (t == QLatin1String("Folder"))
            return QStringLiteral("Dossier");
        if (t == QLatin1String("Drive"))
            return QStringLiteral("Lecteur");
        return t;
    }
};
} // namespace

namespace {
// A pattern typed as the file's name ("*", "Fact*", "*.ebn") filters the
// list by it, as the system's dialogs do, instead of being looked for as a
// file (Qt would answer "*.dbn Fichier introuvable."). Choosing a type in
// the list of types filters by that type again.
class BoiteFichiers : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;
    void accept() override
    {
        auto* nom = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString texte = nom ? nom->text().trimmed() : QString();
        const bool motif = texte.contains(QLatin1Char('*')) || texte.contains(QLatin1Char('?'));
        auto* modele = findChild<QFileSystemModel*>();
        // A pattern after a folder ("../catalogues/*", "/tmp/*.dbn") filters
        // that folder: the dialog goes there first.
        const int barre = int(texte.lastIndexOf(QLatin1Char('/')));
        const QString motifSeul = texte.mid(barre + 1);
        QString dossier;
        if (barre >= 0) {
            const QString partie = barre == 0 ? QStringLiteral("/") : texte.left(barre);
            dossier = QDir::cleanPath(directory().absoluteFilePath(partie));
        }
        const bool motifApres = motifSeul.contains(QLatin1Char('*')) || motifSeul.contains(QLatin1Char('?'));
        if (!motif || !modele || (barre >= 0 && (!motifApres || !QFileInfo(dossier).isDir()))) {
            QFileDialog::accept();
            return;
        }
        if (barre >= 0)
            setDirectory(dossier);
        QStringList motifs;
        for (const QString& m : motifSeul.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts))
            motifs << m;
        modele->setNameFilters(motifs);
        nom->clear();
    }
};
} // namespace

std::unique_ptr<QFileDialog> fileDialog(const Request& r)
{
    auto dlg = std::make_unique<BoiteFichiers>(modaldialog::opener(), r.title, r.folder);
    // (kept for the program's life: a dialog does not own its provider)
    static TypesEnFrancais* const types = new TypesEnFrancais;
    dlg->setIconProvider(types);
    fitFileDialogColumns(*dlg);
    dlg->setAcceptMode(r.kind == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg->setFileMode(r.kind == Kind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (r.kind == Kind::Save && !r.overwritePrompt)
        dlg->setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = nameFilters(r.filter);
    if (!filters.isEmpty()) {
        dlg->setNameFilters(filters);
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            dlg->selectNameFilter(filters[r.filterIndex - 1]);
    }
    if (!r.defaultExtension.isEmpty())
        dlg->setDefaultSuffix(r.defaultExtension);
    if (!r.fileName.isEmpty())
        dlg->selectFile(r.fileName);
    // Each box and button with an Alt letter of its own.
    dlg->setLabelText(QFileDialog::LookIn, QStringLiteral("&Voir dans :"));
    dlg->setLabelText(QFileDialog::FileName, QStringLiteral("&Nom de fichier :"));
    dlg->setLabelText(QFileDialog::FileType, QStringLiteral("Fichiers de &type :"));
    dlg->setLabelText(QFileDialog::Reject, QStringLiteral("&Annuler"));
    // (Qt's labels of the folder and the types name no box of their own)
    for (const auto& [etiquette, boite] : {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}})
        if (auto* l = dlg->findChild<QLabel*>(QLatin1String(etiquette)); l && !l->buddy())
            l->setBuddy(dlg->findChild<QWidget*>(QLatin1String(boite)));
    return dlg;
}

int chooseColor(int colour)
{
    Request r;
    r.kind = Kind::Color;
    r.color = (colour < 0 || colour == 0x40000000) ? 0 : colour;
    try {
        const Reply reply = ask(r);
        return reply.accepted ? reply.color : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

bool chooseFontWithColour(FontChoice& font, int textColour)
{
    font.color = (textColour == -1 || textColour == 0x40000000) ? 0 : textColour;
    return chooseFont(font);
}

QString fontLabel(const QString& name, int size, bool bold, bool italic, bool underline, bool strikeOut)
{
    QString t = name + QStringLiteral(" (") + QString::number(size) + QStringLiteral(")");
    if (bold)
        t += QStringLiteral(" gras");
    if (italic)
        t += QStringLiteral(" italique");
    if (underline)
        t += QStringLiteral(" souligné");
    if (strikeOut)
        t += QStringLiteral(" barré");
    return t;
}

QPushButton* chooserButton(QWidget* parent, const QString& text, int width)
{
    auto* b = new QPushButton(text, parent);
    b->setFixedWidth(width);
    b->setAutoDefault(false);
    return b;
}

} // namespace commondialog
