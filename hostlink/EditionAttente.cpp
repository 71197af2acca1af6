// Least bodies of the print-job routines that the host commands call (see
// EditionAttente.h). The edition series reach the print job through
// edition/EditionPrintHooks; these routines use the same object.

#include "hostlink/EditionAttente.h"

#include "edition/EditionPrintHooks.h"
#include "platform/print/VSPrinter.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <QCoreApplication>
#include <QStringList>

// Globals of the print job and of the preview window's load.
bool g_arret_suite_imp_directe = false;
bool g_ReponseCRLF = true;

namespace {
QString s_device;   // printer of the next job: "" default, "?" to ask
} // namespace

bool fa_Pil_Impression_disponible()
{
    return false;
}

bool fa_Imp_Choisir_imprimante(const QString& pattern, bool ask)
{
    s_device = ask ? QStringLiteral("?") : QString();
    VSPrinter vp;
    const int n = vp.NDevices();
    for (int i = 0; i < n; ++i) {
        const QString name = vp.Devices(i);
        if (fc_Comparer_joker(name, pattern)) {
            s_device = name;
            return true;
        }
    }
    return false;
}

void fa_Imp_Terminer_impression_doc(bool p_Apercu, bool p_AfficherListe)
{
    fa_Imp_Hooks().fa_Imp_Terminer_impression_doc(p_Apercu, p_AfficherListe);
}

QString fa_Imp_Imprimante_courante()
{
    return (s_device.isEmpty() || s_device == QLatin1String("?")) ? VSPrinter::DefaultDevice() : s_device;
}

void fa_Pil_Lire_ligne_commande()
{
    g_ReponseCRLF = true;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i)
        if (args.at(i).trimmed() == QLatin1String("621"))
            g_ReponseCRLF = false;
}
