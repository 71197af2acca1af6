#include "platform/CommonDialog.h"
#include "platform/SystemColours.h"

#include "platform/MsgBox.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QStringList>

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

} // namespace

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

} // namespace commondialog
