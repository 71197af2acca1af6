#include "hostlink/ModLiaisons.h"

#include "hostlink/ModPilote.h"
#include "hostlink/frmComCnDDE.h"
#include "hostlink/frmSocketTCP.h"
#include "services/ModJournal.h"
#include "shell/frmMain.h"

#include <QCoreApplication>

void fa_Pil_Charger_porteurs(frmMain* main)
{
    if (!frmComCnDDE::instance()) {
        auto* dde = new frmComCnDDE;
        if (dde->fa_Ecouter())
            fa_App_Tracer(QStringLiteral("Liaison DDE à l'écoute : ") + dde->cheminServeur());
        if (main)
            main->fa_Main_Ajouter_porteur(dde);
    }
    if (!frmSocketTCP::instance()) {
        auto* tcp = new frmSocketTCP;
        if (tcp->Form_Load())
            fa_App_Tracer(QStringLiteral("Liaison TCP à l'écoute : 127.0.0.1:") + QString::number(tcp->port()));
        if (main)
            main->fa_Main_Ajouter_porteur(tcp);
    }
    // Whatever is left at the end goes with the application.
    static bool relie = false;
    if (!relie && QCoreApplication::instance()) {
        relie = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { fa_Pil_Decharger_porteurs(); });
    }
}

void fa_Pil_Decharger_porteurs()
{
    delete frmSocketTCP::instance();
    delete frmComCnDDE::instance();
    fa_Pil_Reinitialiser();
}
