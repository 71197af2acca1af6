/*
 * Creates the DDE carrier and the TCP carrier, each only when no instance exists yet, and
 * registers each with the main window when one is given. At shut-down it ends the closed editions,
 * cuts every connection on both carriers, ends both carriers, and resets the hosts' records only
 * when no message is being handled.
 */
#include "hostlink/ModLiaisons.h"

#include "hostlink/ModPilote.h"
#include "hostlink/ModTour.h"
#include "hostlink/frmComCnDDE.h"
#include "hostlink/frmSocketTCP.h"
#include "platform/Yield.h"
#include "services/ModJournal.h"
#include "shell/frmMain.h"


void fa_Pil_Charger_porteurs(frmMain* main)
{
    if (!frmComCnDDE::instance()) {
        auto* dde = new frmComCnDDE;
        // A carrier that fails to listen is still kept and registered; only its trace line is
        // skipped.
        if (dde->fa_Ecouter())
            fa_App_Tracer(QStringLiteral("Liaison DDE à l'écoute : ") + dde->cheminServeur());
        if (main)
            main->fa_Main_Ajouter_porteur(dde);
    }
    if (!frmSocketTCP::instance()) {
        auto* tcp = new frmSocketTCP;
        // Same rule as DDE: a failed Form_Load still registers the carrier.
        if (tcp->Form_Load())
            fa_App_Tracer(QStringLiteral("Liaison TCP à l'écoute : 127.0.0.1:") + QString::number(tcp->port()));
        if (main)
            main->fa_Main_Ajouter_porteur(tcp);
    }
}

void fa_Pil_Couper_liaisons()
{
    if (frmSocketTCP* t = frmSocketTCP::instance())
        t->fa_Couper();
    if (frmComCnDDE* d = frmComCnDDE::instance())
        d->fa_Couper();
}

void fa_Pil_Decharger_porteurs()
{
    fa_Pil_Terminer_editions_fermees();
    fa_Pil_Couper_liaisons();
    yield::end(frmSocketTCP::instance());
    yield::end(frmComCnDDE::instance());
    // The hosts' records go once no message of theirs runs.
    if (!tour::fa_Occupe())
        fa_Pil_Reinitialiser();
}
