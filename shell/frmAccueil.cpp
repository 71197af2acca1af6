/*
 * Builds the first-run welcome dialog: a centred 96-pixel logo, the product word in large bold
 * italics, a version line built from three version numbers, a two-line explanatory text and an OK
 * button that accepts the dialog. All of it is set up in the constructor, and the three labels
 * stay reachable through public pointers.
 */
#include "shell/frmAccueil.h"

#include "services/ModApplication.h"
#include "shell/Logo.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmAccueil::frmAccueil(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Brivalin"));
    // CustomizeWindowHint with only WindowTitleHint leaves the title bar without a close button,
    // so OK is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The icon is taken from the parent; without a parent the dialog keeps its default icon.
    if (parent)
        setWindowIcon(parent->windowIcon());
    auto* lay = new QVBoxLayout(this);
    img_Logo = new QLabel(this);
    img_Logo->setObjectName(QStringLiteral("img_Logo"));
    img_Logo->setPixmap(fa_App_Logo(96));
    img_Logo->setAlignment(Qt::AlignCenter);
    auto* produit = new QLabel(QStringLiteral("Brivalin"), this);
    QFont f = produit->font();
    f.setPointSize(24);
    f.setItalic(true);
    f.setBold(true);
    produit->setFont(f);
    produit->setAlignment(Qt::AlignCenter);
    // Example: major 2, minor 5 and revision 1 give the label "Version 2.5.1".
    lbl_Version = new QLabel(QStringLiteral("Version ") + QString::number(kVersionMajeure) + QStringLiteral(".")
                                 + QString::number(kVersionMineure) + QStringLiteral(".")
                                 + QString::number(kVersionRevision),
                             this);
    lbl_Version->setAlignment(Qt::AlignCenter);
    // The CR LF splits the text into two lines in the label.
    lbl_Texte = new QLabel(QStringLiteral("Les écrans suivants vous permettront de configurer ") + QStringLiteral("Brivalin")
                               + QStringLiteral("...") + QStringLiteral("\r\n")
                               + QStringLiteral("Vous pourrez par la suite changer ce paramètrage par le menu Outils>Options"),
                           this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(img_Logo);
    lay->addWidget(produit);
    lay->addWidget(lbl_Version);
    lay->addWidget(lbl_Texte);
    lay->addWidget(ok, 0, Qt::AlignCenter);
}
