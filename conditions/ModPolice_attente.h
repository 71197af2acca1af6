#pragma once
// The font dialog of the main window's common dialog (name, size, bold,
// italic, underline, strike-through and text colour), kept here until the
// platform's common dialogs offer it. Tests install a handler; without a
// display it is answered as cancelled.

#include <QString>
#include <cstdint>
#include <functional>

namespace dialoguepolice {

struct Police {
    QString nom;
    double taille = 10;
    bool gras = false, italique = false, souligne = false, barre = false;
    int32_t couleur = 0;   // 0x00BBGGRR
};

using Handler = std::function<bool(Police&)>;
// Shows the dialog on p; true with p changed when confirmed.
bool choisir(Police& p);
Handler setHandler(Handler h);

} // namespace dialoguepolice
