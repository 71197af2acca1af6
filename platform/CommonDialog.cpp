#include "platform/CommonDialog.h"
#include "platform/SystemColours.h"

#include "platform/MsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace commondialog {
namespace {

Handler& handler()
{
    static Handler h;
    return h;
}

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

QIcon swatch(const QColor& c)
{
    QPixmap pm(36, 14);
    pm.fill(c);
    return QIcon(pm);
}

// Qt's font chooser speaks English without its translations: its captions
// in French, found by their English text.
void franciser(QWidget* fonts)
{
    static const QHash<QString, QString> textes{
        {QStringLiteral("Font"), QStringLiteral("&Police :")},
        {QStringLiteral("Font style"), QStringLiteral("St&yle :")},
        {QStringLiteral("Size"), QStringLiteral("&Taille :")},
        {QStringLiteral("Effects"), QStringLiteral("Effets")},
        {QStringLiteral("Strikeout"), QStringLiteral("&Barré")},
        {QStringLiteral("Underline"), QStringLiteral("&Souligné")},
        {QStringLiteral("Sample"), QStringLiteral("Exemple")},
        {QStringLiteral("Writing System"), QStringLiteral("S&cript :")},
    };
    const auto traduit = [](const QString& anglais) { return textes.value(QString(anglais).remove(QLatin1Char('&'))); };
    for (QLabel* l : fonts->findChildren<QLabel*>())
        if (const QString t = traduit(l->text()); !t.isEmpty())
            l->setText(t);
    for (QCheckBox* c : fonts->findChildren<QCheckBox*>())
        if (const QString t = traduit(c->text()); !t.isEmpty())
            c->setText(t);
    for (QGroupBox* g : fonts->findChildren<QGroupBox*>())
        if (const QString t = traduit(g->title()); !t.isEmpty())
            g->setTitle(t);
    for (QComboBox* c : fonts->findChildren<QComboBox*>())
        if (c->count() > 0 && c->itemText(0) == QLatin1String("Any"))
            c->setItemText(0, QStringLiteral("Tous"));
}

// One window for the font, its effects and its text colour: Qt's font
// chooser (families, styles, sizes, underline, strike-through) with a
// colour button under it.
bool showFontDialog(const QString& title, FontChoice& f)
{
    QDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(title.isEmpty() ? QStringLiteral("Police") : title);
    auto* lay = new QVBoxLayout(&dlg);

    auto* fonts = new QFontDialog(&dlg);
    fonts->setWindowFlags(Qt::Widget);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    QFont start(f.name.isEmpty() ? QApplication::font().family() : f.name);
    start.setPointSizeF(f.size > 0 ? f.size : 10);
    start.setBold(f.bold);
    start.setItalic(f.italic);
    start.setUnderline(f.underline);
    start.setStrikeOut(f.strikeOut);
    fonts->setCurrentFont(start);
    franciser(fonts);
    lay->addWidget(fonts);

    QColor colour = toQColor(f.color);
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(new QLabel(QStringLiteral("Couleur :"), &dlg));
    ligne->addSpacing(4);
    auto* btnColour = new QPushButton(&dlg);
    btnColour->setIcon(swatch(colour));
    btnColour->setIconSize(QSize(36, 14));
    btnColour->setToolTip(QStringLiteral("Couleur du texte"));
    QObject::connect(btnColour, &QPushButton::clicked, &dlg, [&] {
        const QColor c = QColorDialog::getColor(colour, &dlg, QStringLiteral("Couleur du texte"));
        if (c.isValid()) {
            colour = c;
            btnColour->setIcon(swatch(colour));
        }
    });
    ligne->addWidget(btnColour);
    ligne->addStretch();
    lay->addLayout(ligne);

    auto* bb = new QDialogButtonBox(&dlg);
    QPushButton* ok = bb->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    bb->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(bb, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(bb, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(bb);

    if (dlg.exec() != QDialog::Accepted)
        return false;
    const QFont chosen = fonts->currentFont();
    f.name = chosen.family();
    f.size = chosen.pointSizeF();
    f.bold = chosen.bold();
    f.italic = chosen.italic();
    f.underline = chosen.underline();
    f.strikeOut = chosen.strikeOut();
    f.color = fromQColor(colour);
    return true;
}

} // namespace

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
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

Handler setHandler(Handler h)
{
    Handler previous = std::move(handler());
    handler() = std::move(h);
    return previous;
}

Reply ask(const Request& r)
{
    if (handler())
        return handler()(r);
    Reply reply;
    if (!msgbox::interactive()) {
        msgbox::log(QStringLiteral("Dialogue sans écran, annulé : ") + r.title);
        return reply;
    }
    if (r.kind == Kind::Color) {
        const QColor c = QColorDialog::getColor(toQColor(r.color), QApplication::activeWindow(), r.title);
        if (c.isValid()) {
            reply.accepted = true;
            reply.color = fromQColor(c);
        }
        return reply;
    }
    if (r.kind == Kind::Font) {
        reply.font = r.font;
        reply.accepted = showFontDialog(r.title, reply.font);
        return reply;
    }
    QFileDialog dlg(QApplication::activeWindow(), r.title, r.folder);
    dlg.setAcceptMode(r.kind == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(r.kind == Kind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (r.kind == Kind::Save && !r.overwritePrompt)
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = nameFilters(r.filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            dlg.selectNameFilter(filters[r.filterIndex - 1]);
    }
    if (!r.defaultExtension.isEmpty())
        dlg.setDefaultSuffix(r.defaultExtension);
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
        reply.accepted = true;
        reply.path = dlg.selectedFiles().constFirst();
    }
    return reply;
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
