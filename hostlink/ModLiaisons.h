#pragma once
// Loading of the two host carriers: the DDE carrier with the reply panel
// (frmComCnDDE, never shown) and the TCP carrier (frmSocketTCP), which
// listens at once. The main window unloads them at shut-down.

class frmMain;

// Loads both carriers and registers them with the main window (null: they
// are unloaded when the application ends).
void fa_Pil_Charger_porteurs(frmMain* main);
void fa_Pil_Decharger_porteurs();
