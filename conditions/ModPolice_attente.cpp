/*
 * Offers a font choice on a Police: an installed handler answers first, then without a display the
 * choice is logged and refused, otherwise the Qt font dialog and then the colour dialog run. The
 * font fields change only when the font dialog is confirmed.
 */
#include "conditions/ModPolice_attente.h"

#include "platform/MsgBox.h"

#include <QColorDialog>
#include <QFontDialog>

namespace dialoguepolice {

namespace {
Handler s_handler;
}

Handler setHandler(Handler h)
{
    Handler old = std::move(s_handler);
    s_handler = std::move(h);
    return old;
}

bool choisir(Police& p)
{
    if (s_handler)
        return s_handler(p);
    if (!msgbox::interactive()) {
        msgbox::log(QStringLiteral("Police : aucun choix possible sans écran"));
        return false;
    }
    QFont f(p.nom);
    f.setPointSizeF(p.taille > 0 ? p.taille : 10);
    f.setBold(p.gras);
    f.setItalic(p.italique);
    f.setUnderline(p.souligne);
    f.setStrikeOut(p.barre);
    bool ok = false;
    const QFont choisie = QFontDialog::getFont(&ok, f, nullptr, QStringLiteral("Police"));
    if (!ok)
        return false;
    // The colour is held as 0x00BBGGRR, so red is the low byte. Cancelling the colour dialog keeps
    // the old colour while the chosen font is still taken.
    const QColor depart((p.couleur) & 0xFF, (p.couleur >> 8) & 0xFF, (p.couleur >> 16) & 0xFF);
    const QColor c = QColorDialog::getColor(depart, nullptr, QStringLiteral("Couleur du texte"));
    if (c.isValid())
        p.couleur = c.red() | (c.green() << 8) | (c.blue() << 16);
    p.nom = choisie.family();
    p.taille = choisie.pointSizeF();
    p.gras = choisie.bold();
    p.italique = choisie.italic();
    p.souligne = choisie.underline();
    p.barre = choisie.strikeOut();
    return true;
}

} // namespace dialoguepolice
