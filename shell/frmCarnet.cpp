/*
 * Shows a read-only text under a bold title on yellow, in a dialog that deletes itself when
 * closed. afficher builds and fills one, remembers it in a guarded pointer, and then either runs
 * it modally, when modaldialog says someone can answer, or shows it modeless. dernier hands back
 * the remembered notebook, or null once it has been destroyed.
 */
#include "shell/frmCarnet.h"

#include "platform/ModalDialog.h"
#include "platform/MsgBox.h"
#include "services/global.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QPointer<frmCarnet>& dernierCarnet()
{
    // QPointer drops to null when the notebook deletes itself on close, so dernier never hands out
    // a deleted dialog.
    static QPointer<frmCarnet> p;
    return p;
}
} // namespace

frmCarnet::frmCarnet(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Brivalin"));
    if (QApplication::activeWindow())
        setWindowIcon(QApplication::activeWindow()->windowIcon());
    auto* lay = new QVBoxLayout(this);
    lbl_Titre = new QLabel(this);
    lbl_Titre->setAlignment(Qt::AlignCenter);
    QFont f = lbl_Titre->font();
    f.setBold(true);
    lbl_Titre->setFont(f);
    lbl_Titre->setAutoFillBackground(true);
    QPalette pal = lbl_Titre->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 128));
    lbl_Titre->setPalette(pal);
    Carnet = new QPlainTextEdit(this);
    Carnet->setReadOnly(true);
    Carnet->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    btn_Quitter = new QPushButton(QStringLiteral("Fermer"), this);
    connect(btn_Quitter, &QPushButton::clicked, this, [this] {
        // Fermer also empties g_Retour_Cle before closing, and the close deletes the dialog
        // because of WA_DeleteOnClose.
        g_Retour_Cle.clear();
        close();
    });
    lay->addWidget(lbl_Titre);
    lay->addWidget(Carnet, 1);
    lay->addWidget(btn_Quitter, 0, Qt::AlignRight);
    // The whole screen width from the left edge, the bottom 500 twips above
    // the bottom of the screen.
    if (QScreen* s = QApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // The window starts at mid-height and spans the full width. 500 / 15 is 33 in integer
        // division, so an available height of 1040 gives 520 - 33 = 487 pixels.
        setGeometry(r.left(), r.top() + r.height() / 2, r.width(), r.height() / 2 - 500 / 15);
    }
}

frmCarnet* frmCarnet::afficher(const QString& caption, const QString& titre, const QString& texte, bool modal)
{
    auto* c = new frmCarnet(QApplication::activeWindow());
    c->setWindowTitle(caption);
    c->lbl_Titre->setText(titre);
    c->Carnet->setPlainText(texte);
    dernierCarnet() = c;
    // A modal notebook waits where someone answers it: the user at a display,
    // or a test's script (modaldialog).
    if (modal && modaldialog::answerable()) {
        modaldialog::exec(*c);
        // Only the modeless case returns a pointer to the caller.
        return nullptr;
    }
    // Without an interactive display, the title and the text also go to the log, joined by " : ".
    if (!msgbox::interactive())
        msgbox::log(titre + QStringLiteral(" : ") + texte);
    c->show();
    return c;
}

frmCarnet* frmCarnet::dernier()
{
    return dernierCarnet().data();
}
