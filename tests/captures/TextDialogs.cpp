// Pictures of the rich-text control's own dialogs: find, replace, paragraph,
// list, table cell (a table in the text, so that the last one opens).

#include "CaptureSupport.h"

#include "platform/ModalDialog.h"
#include "platform/richtext/TXTextControl.h"

#include <QGraphicsScene>
#include <gtest/gtest.h>

TEST(Captures, RichTextDialogs)
{
    QGraphicsScene scene;
    auto* tx = new TXTextControl(1);
    scene.addItem(tx);
    tx->setText(QStringLiteral("Facture n° "));
    tx->TableInsert(2, 2);
    tx->setSelStart(tx->TableCellStart(1, 1, 1) - 1);
    QString nom;
    const auto previous = modaldialog::setHandler([&](QDialog& d) {
        d.adjustSize();
        EXPECT_TRUE(capture::photo(d, nom) || capture::dossier().isEmpty()) << nom.toStdString();
        d.reject();
    });
    const std::pair<const char*, std::function<void()>> dialogs[] = {
        {"texte-rechercher", [&] { tx->FindReplace(1); }},
        {"texte-remplacer", [&] { tx->FindReplace(2); }},
        {"texte-paragraphe", [&] { tx->ParagraphDialog(); }},
        {"texte-liste", [&] { tx->ListAttrDialog(); }},
        {"texte-cellule", [&] { tx->TableAttrDialog(); }},
    };
    for (const auto& [n, open] : dialogs) {
        nom = QString::fromLatin1(n);
        open();
    }
    modaldialog::setHandler(previous);
}
