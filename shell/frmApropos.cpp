/*
 * Builds the About dialog: a 64-pixel logo, the product word in italics, the version text from
 * fa_App_Version, an empty service-pack label and an OK button that accepts the dialog. The
 * dialog's size is then fixed so that its caption fits.
 */
#include "shell/frmApropos.h"

#include "platform/ModalDialog.h"
#include "services/ModApplication.h"
#include "shell/Logo.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmApropos::frmApropos(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("A propos de ") + QStringLiteral("Brivalin"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* lay = new QVBoxLayout(this);
    auto* logo = new QLabel(this);
    logo->setPixmap(fa_App_Logo(64));
    logo->setAlignment(Qt::AlignCenter);
    auto* produit = new QLabel(QStringLiteral("Brivalin"), this);
    QFont f = produit->font();
    f.setPointSize(24);
    f.setItalic(true);
    produit->setFont(f);
    produit->setAlignment(Qt::AlignCenter);
    lbl_Version = new QLabel(fa_App_Version(), this);
    lbl_Version->setAlignment(Qt::AlignCenter);
    // Created empty; its public pointer is the only way to give it text.
    lbl_ServicePack = new QLabel(QString(), this);
    auto* cmn_ok = new QPushButton(QStringLiteral("OK"), this);
    connect(cmn_ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(logo);
    lay->addWidget(produit);
    lay->addWidget(lbl_Version);
    lay->addWidget(lbl_ServicePack);
    lay->addWidget(cmn_ok, 0, Qt::AlignCenter);
    // The fixed width is the larger of the layout's width and the caption's width, so the title is
    // not cut. Example: a 200-pixel layout under a 260-pixel caption gives 260.
    QSize taille = sizeHint();
    taille.setWidth(qMax(taille.width(), modaldialog::captionWidth(*this)));
    setFixedSize(taille);
}
