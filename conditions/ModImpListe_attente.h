#pragma once
// Printed lists (a title, heading and plain lines indented by level, tables),
// printed on A4 after the printer dialog. Kept here, on a print control of
// its own, until the preview window offers them with the program's one print
// job; the variable browser prints through them.

#include <QList>
#include <QString>

class VSPrinter;

// Starts a list; False, with nothing changed, while a list is already open.
bool fa_Imp_Creer_fichier_liste(const QString& p_Titre);
// One paragraph: heading style when p_Titre is 1, indented 567 per level.
void fa_Imp_Imprimer_ligne_liste(const QString& p_Texte, int p_Titre, int p_Niveau);
// Width of a text in twips in Verdana 8.25.
int fa_Imp_Largeur_texte(const QString& p_Texte);
void fa_Imp_Debuter_tableau(const QString& p_Entete, const QList<int>& p_Largeurs, int p_Lignes);
void fa_Imp_Imprimer_ligne_tableau(int p_Ligne, const QStringList& p_Textes);
void fa_Imp_Terminer_tableau();
// Ends the list and prints it after the printer dialog; errors are silent.
void fa_Imp_Terminer_impression_liste();
// The print control of the lists (tests read the recorded pages).
VSPrinter& fa_Imp_Controle_liste();
