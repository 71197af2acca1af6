#pragma once
// ModPilote: the host command language. An order WORD(p1,p2,...) is split
// into its word and its parameters (the parameters go to g_Params /
// g_NbParams), then fa_Pil_Aiguillage runs the routine of the word. The
// routines of each command family live in their own file:
// ModPilote_edition.cpp, ModPilote_catalogue.cpp, ModPilote_liste.cpp;
// ModPilote.cpp holds the rest. What they keep for a host is in the record of
// its conversation (Conversation.h). Misuse of the protocol is only logged
// ("ANOMALIE ...").

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "services/ModComOutils1.h"

class frmDoc;
class ClaCat;
class ClaCadre;
class ClaChamp;
class ClaCond;

// ---- state of the command routines ----
// What the routines keep for a host (its edition window, catalogue under
// construction, copy mode, list transfer, ...) is in the record of its
// conversation, hostlink/Conversation.h: tour::fa_Conversation() is the
// current one.

// Back to the state of a program that just started (tests, and the carriers' unload).
void fa_Pil_Reinitialiser();

// ---- splitting ----
// Splits a parameter list (the text between "(" and the closing ")") into the
// store, appending one piece per parameter.
void fm_Extraire_parametres(const QString& list);
void fm_Ajouter_parametre(const QString& list, int start, int end);
// Splits a whole order and dispatches it: g_NbParams := -1; an order starting
// with "(" is dropped; a missing final ")" is supplied. Both carriers call it
// after their own preparation.
void fa_Pil_Executer_ordre(const QString& order);

// ---- dispatcher ----
void fa_Pil_Aiguillage(const QString& word);
// A carrier's line about one of a host's orders (its arrival, its run): it
// goes to the log of that order's job (its catalogue's or its edition's), as
// the order's own lines do.
void fa_Pil_Tracer_ordre(const QString& order, const QString& text);
// A carrier's own lines (a connection taken, refused or closed, a read from
// a socket, a client's leaving and the stop it asks for): they belong to no
// host's job and go where the program's own lines go (Brivalin.log),
// whatever host's message is under way meanwhile. For every line logged
// while it lives; nothing it covers lets events run.
class LignesDuPorteur
{
public:
    LignesDuPorteur();
    ~LignesDuPorteur();
    LignesDuPorteur(const LignesDuPorteur&) = delete;
    LignesDuPorteur& operator=(const LignesDuPorteur&) = delete;
};
void fa_Pil_Tracer_porteur(const QString& text);
// The lines of a host's message that carries an order (its arrival, its
// reply) go to that order's job's log, as the order's own do: a catalogue
// order's to its catalogue's, an edition order's to its edition's (kept
// until its STARTPRINT opens it). `order` "": a message of no order.
class TravailDuMessage
{
public:
    explicit TravailDuMessage(const QString& order);
    ~TravailDuMessage();
    TravailDuMessage(const TravailDuMessage&) = delete;
    TravailDuMessage& operator=(const TravailDuMessage&) = delete;

private:
    struct Ordre;
    std::unique_ptr<Ordre> m_ordre;
};
// True for an order that ends its host's job and closes that job's log
// (ENDPRINT, ENDCAT): a carrier logs its line about that order's run before
// running it, so that the line is in the job's log.
bool fa_Pil_Ordre_clot_journal(const QString& order);
// True for an order that opens its host's job's log (STARTPRINT, STARTCAT):
// a carrier's line about it is in that log only once the order has run.
bool fa_Pil_Ordre_ouvre_journal(const QString& order);

// The program's shut-down, as closing the main window does, at the request
// of a host (conversation `demandeur`; the current one by default). It
// happens between two messages of the hosts, once the message under way (and
// the orders it runs) has returned and another host's open edition has ended
// (its ENDPRINT run and answered, or its host gone); no message is handled
// after it.
void fa_Pil_Arreter_application(int demandeur = -1);
// Replaces the shut-down by another routine (tests); an empty one restores it.
void fa_Pil_Regler_arret(std::function<void()> arret);

// A name sent by a host, made a path inside its folder: "\" is read as the
// separator and sub-folders are allowed, but a name that fc_Nom_hote_admis
// refuses (an absolute path, a ".." part or a NUL) is refused: the line
// "ANOMALIE nom refusé (" + what + ") : " + name is logged and "" returned.
QString fa_Pil_Chemin_hote(const QString& root, const QString& name, const QString& extension,
                           const QString& what);

// ---- conversions of parameters (run-time errors as AppError) ----
// Leading number, halves to even, must fit 16 bits (error 6).
int16_t fa_Pil_Entier(const QString& text);
// A number (0 false, other true) or a true/false word; anything else error 13.
bool fa_Pil_Booleen(const QString& text);
// A number rounded to a whole number that fits 32 bits (error 13 / 6).
int32_t fa_Pil_Long(const QString& text);

// What a host's conversation that has ended left behind, taken back
// between two messages: the edition it had open (its print job returned
// without printing, logged "Reprise du travail d'impression de l'édition
// abandonnée ..."; an on-screen window stays open, no longer driven) and
// the printer it chose.
void fa_Pil_Reprendre_conversation(int conversation);
// The preview window that showed conversation `conversation`'s edition
// (mode 2) was cancelled, printed whole or closed: the printer its host
// chose, kept since for that preview, is its choice no more.
void fa_Pil_Fin_apercu(int conversation);
// The log of conversation `conversation`'s edition that ended during its
// message under way is archived now (the message has been answered), and so
// before its edition log opens again or its record goes.
void fa_Pil_Archiver_en_attente(int conversation);
// The spool name a host gives with SETSPOOLNAME, as it names the print file
// and the archived log: without the blanks at its end; "" when it is blank
// or cannot name a file.
QString fa_Pil_Nom_spool(const QString& name);
// The program ends: each host's edition whose window was closed before its
// ENDPRINT, which will never run now, ends with its line and its log
// archived under its spool name.
void fa_Pil_Terminer_editions_fermees();
// The windows that a conversation's record holds when the record ends go as
// a STARTPRINT takes them: the window its last direct print kept, and the
// window of a printed edition it still names, are taken away
// (frmDoc::fa_Doc_Retirer), as long as they are the host's prints as the
// print left them (frmDoc::fa_Doc_Impression_hote). An on-screen edition
// stays for the user, saved or not, and so does a window whose print job
// runs (the user prints it).
void fa_Pil_Retirer_fenetres_conversation(int conversation);

// True when `word` is a fill order of the current host's edition whose
// window was closed before its ENDPRINT: the order is dropped (and counted)
// rather than run. Its ENDPRINT answers "ERREUR".
bool fa_Pil_Ordre_abandonne(const QString& word);

// ---- edition commands ----
void fm_Commande_SetDevice();
void fm_Commande_StartPrint();
void fm_Commande_SetSpoolName();
void fm_Commande_NewHeader();
void fm_Commande_NewPage();
void fm_Commande_NewRow();
void fm_Commande_SetField();
void fm_Commande_EndPrint();
void fm_Commande_SelectCopy();
void fm_Commande_EndSelectCopy();

// ---- catalogue commands ----
void fm_Commande_StartCat();
void fm_Commande_AddVar();
void fm_Commande_AddNode();
void fm_Commande_EndCat();

// ---- list commands ----
void fm_Commande_InitDocList();
void fm_Commande_InitDocDateList();
void fm_Commande_TransDocList();
void fm_Commande_InitVarList();
void fm_Commande_TransVarList();
void fm_Init_transfert_liste_fichiers(const QString& folder, const QString& extension, int16_t depth,
                                      int16_t mode);
void fm_Trans_bloc_liste_fichiers(const QString& kind);
void fm_InitVarList_Champ(const ClaChamp& field);
void fm_InitVarList_Condition(const ClaCond& condition);
QString fm_Prefixe_variable(const QString& code, bool isRow);
