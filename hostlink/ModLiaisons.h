#pragma once
// Loading of the two host carriers: the DDE carrier with the reply panel
// (frmComCnDDE, never shown) and the TCP carrier (frmSocketTCP), which
// listens at once. The main window unloads them at shut-down.

class frmMain;

// Loads both carriers and registers them with the main window, which
// unloads them at shut-down (null: the program's end unloads them).
void fa_Pil_Charger_porteurs(frmMain* main);
// The program ends: every host's connection is closed at once, on both
// carriers; nothing more is read from a host or written to it.
void fa_Pil_Couper_liaisons();
// Closes every connection and ends both carriers (each goes once its
// message under way, if any, has returned); the dispatcher starts afresh
// when no message runs.
void fa_Pil_Decharger_porteurs();
