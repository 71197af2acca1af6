#include "platform/ModalDialog.h"

#include "platform/MsgBox.h"

#include <QPointer>

namespace modaldialog {

namespace {
Handler g_handler;
}

Handler setHandler(Handler handler)
{
    Handler previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

bool answerable()
{
    return g_handler || msgbox::interactive();
}

int exec(QDialog& dialog)
{
    if (!g_handler && msgbox::interactive())
        return dialog.exec();
    dialog.setModal(true);
    QPointer<QDialog> garde(&dialog);
    dialog.show();
    if (g_handler) {
        // A copy: the handler may install another one while it runs.
        Handler h = g_handler;
        h(dialog);
    } else {
        msgbox::log(QStringLiteral("Dialogue [%1] sans affichage : annulé").arg(dialog.windowTitle()));
    }
    if (garde && dialog.isVisible())
        dialog.reject();
    return garde ? dialog.result() : QDialog::Rejected;
}

} // namespace modaldialog
