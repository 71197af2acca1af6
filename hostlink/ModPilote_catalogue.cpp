// ModPilote, catalogue commands: STARTCAT, ADDVAR, ADDNODE and ENDCAT build a
// catalogue from the host's orders and save it in the catalogues folder.

#include "hostlink/ModPilote.h"
#include "hostlink/ModPilote_p.h"

#include "platform/AppError.h"
#include "rules/ClaCat.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"
#include "services/ModComOutils1.h"
#include "services/ModJournal.h"
#include "services/global.h"

#include <limits>
#include <utility>
#include <vector>

using namespace pilote;

namespace {

// An ADDVAR or ADDNODE that adds no entry to the catalogue under
// construction (too few parameters, a parent or code that Add refuses, a
// parameter that is not a boolean): the catalogue will be saved without it.
class EntreeDemandee
{
public:
    EntreeDemandee() = default;
    ~EntreeDemandee()
    {
        if (!m_ajoutee && hote().g_CatPilote)
            ++hote().entreesRefusees;
    }
    EntreeDemandee(const EntreeDemandee&) = delete;
    EntreeDemandee& operator=(const EntreeDemandee&) = delete;
    void ajoutee() { m_ajoutee = true; }

private:
    bool m_ajoutee = false;
};

} // namespace

// ===========================================================================
// Catalogue commands
// ===========================================================================

void fm_Commande_StartCat()
{
    // A new catalogue starts here: the one under construction (of this
    // host: each host builds its own) is dropped, also when this one is
    // refused, so that later orders reach none.
    Conversation& h = hote();
    h.g_CatPilote.reset();
    h.entreesRefusees = 0;
    if (g_NbParams < 2) {
        tracer(QStringLiteral("ANOMALIE nombre de paramètres Nouveau catalogue"));
        return;
    }
    const QString file = param(0);
    const QString path = fa_Pil_Chemin_hote(g_Racine_Catalogues, file, QStringLiteral(".cbn"),
                                            QStringLiteral("catalogue"));
    if (path.isEmpty() || file.isEmpty()) {
        if (file.isEmpty())
            tracer(QStringLiteral("ANOMALIE nom refusé (catalogue) : "));
        return;
    }
    h.g_CatPilote = std::make_unique<ClaCat>();
    h.g_CatPilote->FilePath = path;
    h.g_CatPilote->FileName = file;
    h.g_CatPilote->setTitle(param(1));
    h.g_CatPilote->setVersionCat(fa_Pil_Long(param(2)));
    h.g_ModeExemplaire = false;
}

void fm_Commande_AddVar()
{
    piege("fm_Commande_AddVar", [] {
        EntreeDemandee entree;
        if (g_NbParams < 7) {
            tracer(QStringLiteral("ANOMALIE nombre de paramètres Ajouter Variable"));
            return;
        }
        if (!hote().g_CatPilote) {
            tracer(QStringLiteral("ANOMALIE Ajouter Variable dans catalogue non initialisé"));
            return;
        }
        const QString parent = param(0), code = param(1);
        ClaVariable* v = hote().g_CatPilote->Variables().Add(parent, code, true, false);
        if (!v) {
            tracer(QStringLiteral("ANOMALIE Erreur Ajout Variable ") + parent + u'/' + code);
            return;
        }
        entree.ajoutee();
        v->setLabel(code);
        v->setTitle(param(2));
        v->setDesc(param(3));
        v->setDataType(param(4));
        // A length is a number, not the leading number of a text.
        const int32_t longueur = fa_Pil_Long(param(5));
        if (longueur < std::numeric_limits<int16_t>::min() || longueur > std::numeric_limits<int16_t>::max())
            throw AppError(apperr::Overflow, QStringLiteral("Dépassement de capacité"));
        v->setLength(int16_t(longueur));
        v->setFormatStr(param(6));
        v->setCanModify(fa_Pil_Booleen(param(7)));
        v->setIsExemp(hote().g_ModeExemplaire);
        v->setCodage(QString());
    });
}

void fm_Commande_AddNode()
{
    piege("fm_Commande_AddNode", [] {
        EntreeDemandee entree;
        if (g_NbParams < 3) {
            tracer(QStringLiteral("ANOMALIE nombre de paramètres Ajouter Noeud"));
            return;
        }
        if (!hote().g_CatPilote) {
            tracer(QStringLiteral("ANOMALIE Ajouter Noeud dans catalogue non initialisé"));
            return;
        }
        hote().g_ModeExemplaire = false;
        const QString parent = param(0), code = param(1);
        ClaVariable* v = hote().g_CatPilote->Variables().Add(parent, code, false, fa_Pil_Booleen(param(3)));
        if (!v) {
            tracer(QStringLiteral("ANOMALIE Erreur Ajout Noeud ") + parent + u'/' + code);
            return;
        }
        entree.ajoutee();
        v->setTitle(param(2));
    });
}

void fm_Commande_EndCat()
{
    if (!hote().g_CatPilote) {
        // Nothing is saved (a refused STARTCAT, or none): the host must not
        // read the status word of a whole save. The log its STARTCAT opened
        // ends here.
        tracer(QStringLiteral("ANOMALIE Sauver Catalogue non initialisé"));
        ecrireExecOk(QStringLiteral("ERREUR"));
        fa_App_Fermer_journal(hote().journalCatalogue);
        return;
    }
    std::unique_ptr<ClaCat> cat = std::move(hote().g_CatPilote);
    const int refusees = std::exchange(hote().entreesRefusees, 0);
    // Entries that a host placed under "$", the root of the standard data,
    // stay in memory: the root's entries are never saved, and neither is
    // anything below them, whose parent the file would lack. The rest of the
    // catalogue is saved; the log names each entry left out, and the host
    // reads that the catalogue is not whole.
    const std::vector<const ClaVariable*> horsFichier = cat->Variables().KeptInMemory();
    for (const ClaVariable* v : horsFichier)
        tracer(QStringLiteral("ANOMALIE entrée du catalogue non sauvegardée : ") + v->Key() + QStringLiteral(" (parent '")
               + v->NodeParent()
               + (v->NodeParent() == QLatin1String("$")
                      ? QStringLiteral("', la racine des données standard ; une entrée du haut du catalogue a pour "
                                       "parent \"\")")
                      : QStringLiteral("', non sauvegardée)")));
    try {
        // A sub-folder named by the host is created inside the catalogues folder.
        fc_Creer_dossiers(cat->FilePath);
    } catch (const std::exception& e) {
        tracer(QStringLiteral("ENDCAT : ") + apperr::describe(e));
    }
    // A save that fails has shown (or, where nobody watches, logged) why.
    // The entries refused at ADDVAR or ADDNODE (their own lines say why) are
    // left out as well.
    const qsizetype laissees = qsizetype(horsFichier.size()) + refusees;
    if (cat->Save() == 0) {
        ecrireExecOk(QStringLiteral("ERREUR"));
    } else if (laissees > 0) {
        tracer(QStringLiteral("ERREUR catalogue ") + cat->FileName + QStringLiteral(" incomplet : ")
               + QString::number(laissees) + QStringLiteral(" entrée(s) non sauvegardée(s)"));
        ecrireExecOk(QStringLiteral("INCOMPLET"));
    }
    cat.reset();
    fa_App_Fermer_journal(hote().journalCatalogue);
}

