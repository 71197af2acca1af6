#pragma once
// The five recent files (g_DocRecents), kept in the per-user settings,
// section "DocRecents", keys "doc 1".."doc 5" (names) and "rep 1".."rep 5"
// (paths).

#include <QString>

// Reads the five entries from the settings.
void fa_App_Charger_DocRecents();
// Puts a file at the head of the list (one entry per file name, case
// counting) and saves the five entries. "", "+" or a path without name: nothing.
void fa_App_Ajouter_DocRecent(const QString& p_path);
// Every open document window rebuilds its own recent-file items.
void fa_App_Raffraichir_DocRecents();
