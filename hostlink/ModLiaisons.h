#pragma once
// Loading and unloading of the two host carriers: the DDE carrier with the
// reply panel (frmComCnDDE, never shown) and the TCP carrier (frmSocketTCP),
// which listens at once.

// Loads both carriers; they are unloaded by fa_Pil_Decharger_porteurs, or
// when the application ends.
void fa_Pil_Charger_porteurs();
void fa_Pil_Decharger_porteurs();
