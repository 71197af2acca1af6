/*
 * Shows the program's modal dialogs in one of three ways: the dialog's own modal loop when a
 * display is there and no handler is set; shown and handed to the installed handler; or shown,
 * cancelled and logged. exec first widens each dialog to its caption. g_handler, swapped by
 * setHandler, is the state these paths share, and ParentWhileShown lends a parent for one showing
 * and takes it back in its destructor.
 */
#include "platform/ModalDialog.h"

#include "platform/MsgBox.h"
#include "platform/Yield.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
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

QWidget* opener()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

ParentWhileShown::ParentWhileShown(QDialog& dialog, QWidget* parent) : m_dialog(&dialog)
{
    // A dialog that already has a parent keeps it, and m_set stays false so the destructor leaves
    // it alone.
    if (dialog.parentWidget())
        return;
    if (!parent)
        parent = opener();
    if (!parent || parent == &dialog)
        return;
    const Qt::WindowFlags flags = dialog.windowFlags();
    dialog.setParent(parent->window(), flags | Qt::Dialog);
    m_set = true;
}

ParentWhileShown::~ParentWhileShown()
{
    if (m_set && m_dialog) {
        m_dialog->hide();
        m_dialog->setParent(nullptr, m_dialog->windowFlags());
    }
}

int captionWidth(const QDialog& dialog)
{
    QFont gras = QApplication::font();
    gras.setBold(true);
    // For example, a caption 300 pixels wide in bold asks for 420, then is cut to the screen's
    // available width.
    const int besoin = QFontMetrics(gras).horizontalAdvance(dialog.windowTitle()) + 120;
    const QScreen* ecran = dialog.screen();
    return ecran ? qMin(besoin, ecran->availableGeometry().width()) : besoin;
}

namespace {

// A dialog laid out narrower than its caption is widened, so the title bar
// shows it whole.
void elargirAuTitre(QDialog& dialog)
{
    if (!dialog.testAttribute(Qt::WA_Resized))
        dialog.adjustSize();
    const int besoin = captionWidth(dialog);
    if (dialog.width() >= besoin)
        return;
    // A fixed-width dialog is widened by moving both bounds, since resize alone would be held to
    // its maximum.
    if (dialog.minimumWidth() == dialog.maximumWidth())
        dialog.setFixedWidth(besoin);
    else
        dialog.resize(besoin, dialog.height());
}

} // namespace

int exec(QDialog& dialog)
{
    const yield::Scope cession;   // the dialog is open: events run
    if (yield::programEnding()) {
        msgbox::log(QStringLiteral("Dialogue [%1] : annulé, arrêt du programme").arg(dialog.windowTitle()));
        return QDialog::Rejected;
    }
    elargirAuTitre(dialog);
    if (!g_handler && msgbox::interactive())
        return dialog.exec();
    dialog.setModal(true);
    // garde turns null if the handler deletes the dialog, so the dialog is not touched afterwards.
    QPointer<QDialog> garde(&dialog);
    dialog.show();
    if (g_handler) {
        // A copy: the handler may install another one while it runs.
        Handler h = g_handler;
        h(dialog);
    } else {
        msgbox::log(QStringLiteral("Dialogue [%1] sans affichage : annulé").arg(dialog.windowTitle()));
    }
    // A dialog the handler left open, or the headless one, is rejected here so that result() holds
    // an answer.
    if (garde && dialog.isVisible())
        dialog.reject();
    return garde ? dialog.result() : QDialog::Rejected;
}

} // namespace modaldialog
