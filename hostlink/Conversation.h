#pragma once
// Conversation: everything that belongs to one host's conversation, in one
// record owned by the turn of the messages (ModTour). The command routines
// and the reply panel work on the current record (tour::fa_Conversation()):
// that of the conversation whose message is handled, or, between messages,
// the one the panel shows. Nothing of a host is kept in a global, swapped or
// hidden around another host's order.
//
// A local-socket conversation has a record of its own, dropped when it ends;
// the windows it holds (the window its direct print kept) go with it.
// The TCP carrier serves one client at a time under one conversation number:
// each new client takes over that record as the last client left it (its
// edition taken back).
//
// The members keep the names the host-link routines have always used.

#include "services/ModComOutils1.h"
#include "services/ModJournal.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

class ClaCat;
class frmDoc;

struct Conversation {
    Conversation();
    ~Conversation();
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // ---- what the reply panel shows of it ----
    QString exec_ok;                        // status word
    QString txtDocFinal;                    // spool name of its last finished edition
    std::array<QString, 50> txt_enreg;      // the 50 slots
    QStringList List_enreg;                 // the hidden list (models), sorted

    // ---- its list transfer ----
    QString g_TypeListe;                    // "variable", ".dbn" or ""
    CollFichiers g_ColListe;
    int16_t g_NumBloc = 0;

    // ---- its catalogue under construction and copy mode ----
    std::unique_ptr<ClaCat> g_CatPilote;
    int entreesRefusees = 0;                // ADDVAR and ADDNODE orders of it that added no entry
    bool g_ModeExemplaire = false;
    int16_t g_NbExemplaires = 0;

    // ---- its edition ----
    QPointer<frmDoc> v_frmDoc;              // the window its STARTPRINT opened
    bool g_PremiereEntete = false;
    QPointer<frmDoc> fenetreGardee;         // the window its last direct print kept (automatic stop)
    // The printer its SETDEVICE chose for its editions, until one of them
    // ends in a direct print, or the preview window showing one of them is
    // cancelled, printed whole or closed, or it leaves: "" none (the
    // system's default printer), "?" none matched (chosen in the printer
    // dialog), else a printer's name. No other host's order reads or
    // changes it.
    QString imprimante;
    QString imprimanteDemandee;             // the name its SETDEVICE gave
    bool choixJusquAApercu = false;         // its edition's preview ends the choice
    bool editionFermee = false;             // its edition's window was closed before its ENDPRINT
    qint64 ordresAbandonnes = 0;            // orders of that edition dropped since
    qint64 entetesEnFile = 0;               // of those dropped at the close, the ones left in the
                                            // TCP queue to end the copy mode in their place
    QString spoolEditionFermee;             // the name that edition's log is archived under
    bool archiveEnAttente = false;          // its ended edition's log is archived once the
    QString spoolArchive;                   // message that ended it is answered, under this name,
    bool archiveFinImpression = false;      // a failure then being its ENDPRINT's

    // ---- its logs: one for its edition, one for its catalogue ----
    // Each from its STARTPRINT or STARTCAT to its ENDPRINT (archived) or
    // ENDCAT; the lines of its orders go there (ModPilote).
    JournalFichier journalEdition{true};    // keeps its host's lines logged before its STARTPRINT
    JournalFichier journalCatalogue;

    // ---- its stops ----
    bool arretDepart = false;               // its direct print armed the stop on its leaving
    bool arretDocFinal = false;             // its written direct print ends the program when it reads DocFinal
};
