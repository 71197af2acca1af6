// Least bodies of the edition side that the host commands call (see
// EditionAttente.h). Everything the document classes already do is done for
// real (values, numbering, rows in the body, names); what needs the print job
// or the series of sheets raises error 10001 "Edition non disponible", so
// a host never reads "OK" for an edition that was not produced.

#include "hostlink/EditionAttente.h"

#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "editor/frmDoc.h"
#include "platform/AppError.h"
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

[[noreturn]] void nonDisponible(const QString& what)
{
    throw AppError(apperr::InvalidInput, QStringLiteral("Edition non disponible : ") + what);
}
} // namespace

bool fa_Pil_Edition_disponible()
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

void fa_Imp_Terminer_impression_doc(bool, bool)
{
    // Nothing is armed by the edition loaders yet: nothing to return to idle.
}

QString fa_Imp_Imprimante_courante()
{
    return (s_device.isEmpty() || s_device == QLatin1String("?")) ? VSPrinter::DefaultDevice() : s_device;
}

void fa_App_Fermer_formulaires()
{
    // The program has no window of that kind open during a host edition yet.
}

void frmDoc::fa_Doc_Charger_1ere_entete_auto(const QString& p_Header, int16_t p_nbCopy)
{
    x_Doc->setFirstHeader(p_Header);
    x_Doc->setLastHeader(p_Header);
    if (x_Doc->Edition() == 1)
        nonDisponible(QStringLiteral("séries de feuilles de l'édition à l'écran"));
    x_Doc->Pages().EvaluateExemp(p_nbCopy);
}

void frmDoc::fa_Doc_Changer_entete_auto(const QString& p_Header, int16_t, bool)
{
    x_Doc->setLastHeader(p_Header);
    nonDisponible(QStringLiteral("impression des séries"));
}

void frmDoc::fa_Doc_Changer_page_auto()
{
    nonDisponible(QStringLiteral("impression des séries"));
}

void frmDoc::fa_Doc_Changer_ligne_auto(const QString& p_RowGroup, int16_t p_RowNum)
{
    if (x_Doc->RowBuild() != 1)
        return;
    if (x_Doc->Edition() == 1)
        nonDisponible(QStringLiteral("lignes de l'édition à l'écran"));
    x_Doc->PutRowInBody(p_RowGroup, p_RowNum);
}

void frmDoc::fa_Doc_Lancer_impression_auto()
{
    nonDisponible(QStringLiteral("fin d'édition et impression"));
}

void frmDoc::fa_Doc_Valoriser_champ_edition(const QString& p_Code, int16_t p_RowNum, const QString& p_Valeur)
{
    QString code = p_Code, valeur = p_Valeur;
    x_Doc->Cadres().Fill(code, p_RowNum, valeur);
}

void frmDoc::fa_Doc_Valoriser_champ_exemplaire(const QString& p_Code, const QString& p_Valeur)
{
    QString code = p_Code, valeur = p_Valeur;
    ClaDoc* d = (x_Doc->Edition() == 1 && x_DocModel) ? x_DocModel.get() : x_Doc.get();
    d->Pages().FillExemp(code, valeur);
}

void fa_Pil_Lire_ligne_commande()
{
    g_ReponseCRLF = true;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i)
        if (args.at(i).trimmed() == QLatin1String("621"))
            g_ReponseCRLF = false;
}
