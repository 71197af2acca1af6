// ModPilote, list commands: the models of a folder (INITDOCLIST, INITDOCDATELIST,
// TRANSDOCLIST) and the variables of the open model (INITVARLIST, TRANSVARLIST), 50 a block.
// Each conversation has a transfer of its own.

#include "hostlink/ModPilote.h"
#include "hostlink/ModPilote_p.h"
#include "hostlink/ModTour.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColChamps.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "editor/frmDoc.h"
#include "platform/AppError.h"
#include "rules/ClaCond.h"
#include "rules/ClaExpr.h"
#include "rules/ColConds.h"
#include "rules/ColExprs.h"
#include "services/ModComOutils1.h"
#include "services/global.h"
#include "shell/frmMain.h"

#include <QGuiApplication>
#include <QHash>
#include <QListWidget>
#include <QScreen>
#include <limits>
#include <utility>

QString g_TypeListe;
CollFichiers g_ColListe;
int16_t g_NumBloc = 0;

using namespace pilote;

// ===========================================================================
// Each conversation's transfer
// ===========================================================================

namespace {

// The globals above and the panel's hidden list hold the transfer of the
// conversation `s_transfertDe`; those of the others wait aside until their
// next list order, so that a host's TRANS orders go on with its own INIT,
// whatever other hosts list meanwhile.
struct Transfert {
    QString type;
    CollFichiers liste;
    int16_t bloc = 0;
    QStringList modeles;   // the hidden list's items, in their order
};
QHash<int, Transfert> s_transferts;
constexpr int kPersonne = -1;
int s_transfertDe = 0;

void viderTransfert()
{
    g_TypeListe.clear();
    g_ColListe.Clear();
    g_NumBloc = 0;
    if (frmComCnDDE* p = panneau())
        p->fa_Liste_Vider();
}

// Shows the transfer of the conversation whose message is handled.
void montrerTransfert()
{
    const int c = tour::fa_Conversation_courante();
    if (c == s_transfertDe)
        return;
    frmComCnDDE* p = panneau();
    if (s_transfertDe != kPersonne) {
        Transfert t;
        t.type = std::exchange(g_TypeListe, {});
        t.liste = std::exchange(g_ColListe, {});
        t.bloc = std::exchange(g_NumBloc, int16_t(0));
        for (int i = 0; p && i < p->fa_Liste_Nombre(); ++i)
            t.modeles << p->fa_Liste_Item(i);
        if (!t.type.isEmpty() || t.liste.Count() > 0 || !t.modeles.isEmpty())
            s_transferts.insert(s_transfertDe, std::move(t));
    }
    Transfert t = s_transferts.take(c);
    g_TypeListe = t.type;
    g_ColListe = std::move(t.liste);
    g_NumBloc = t.bloc;
    if (p) {
        p->fa_Liste_Vider();
        p->List_enreg->addItems(t.modeles);
    }
    s_transfertDe = c;
}

} // namespace

void fa_Pil_Oublier_transfert(int conversation)
{
    s_transferts.remove(conversation);
    if (s_transfertDe == conversation) {
        viderTransfert();
        s_transfertDe = kPersonne;
    }
}

namespace pilote {
void oublierTransferts()
{
    s_transferts.clear();
    s_transfertDe = 0;
}
} // namespace pilote

// ===========================================================================
// List commands
// ===========================================================================

namespace {

void initDocList(int16_t mode, const char* routine)
{
    montrerTransfert();
    piege(routine, [mode] {
        if (g_MainMini == 1) {
            if (frmMain* m = frmMain::instance()) {
                m->showNormal();
                const QScreen* screen = QGuiApplication::primaryScreen();
                const QRect r = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
                // Twips to pixels: 15 twips a pixel.
                m->setGeometry(r.width() - 2600 / 15, r.height() - 1000 / 15, 2595 / 15, 510 / 15);
            }
        }
        const QString sub = g_NbParams >= 0 ? param(0) : QString();
        const QString folder = fa_Pil_Chemin_hote(g_Racine_Documents, sub, QString(),
                                                  QStringLiteral("dossier"));
        if (folder.isEmpty()) {
            // Nothing listed outside the models folder: the list is empty.
            g_TypeListe = QStringLiteral(".dbn");
            g_NumBloc = 0;
            g_ColListe.Clear();
            if (auto* p = panneau())
                p->fa_Liste_Vider();
            repondreOk();
            return;
        }
        fm_Init_transfert_liste_fichiers(folder, QStringLiteral(".dbn"), 1, mode);
        frmComCnDDE* p = panneau();
        if (!p)
            return;
        p->fa_Liste_Vider();
        for (int i = 1; i <= g_ColListe.Count(); ++i) {
            const QString item = g_ColListe.Item(i);
            bool retenu = g_NbParams < 1;
            const QString nom = mode == 100 ? item.mid(18) : item;
            for (int f = 1; !retenu && f <= g_NbParams; ++f)
                retenu = fc_Comparer_joker(nom, param(f));
            if (retenu)
                p->fa_Liste_Ajouter(item);
        }
    });
}

} // namespace

void fm_Init_transfert_liste_fichiers(const QString& folder, const QString& extension, int16_t depth,
                                      int16_t mode)
{
    montrerTransfert();
    piege("fm_Init_transfert_liste_fichiers", [&] {
        g_TypeListe = extension;
        g_NumBloc = 0;
        fc_RechercherCollFichiers(g_ColListe, folder, extension, depth, mode);
        repondreOk();
    });
}

void fm_Commande_InitDocList() { initDocList(0, "fm_Commande_InitDocList"); }
void fm_Commande_InitDocDateList() { initDocList(100, "fm_Commande_InitDocDateList"); }

void fm_Trans_bloc_liste_fichiers(const QString& kind)
{
    montrerTransfert();
    piege("fm_Trans_bloc_liste_fichiers", [&] {
        ecrireTousSlots(QString());
        if (g_TypeListe != kind) {
            tracer(QStringLiteral("Bloc ") + kind + QStringLiteral(" non transféré - autre transfert en cours : ")
                   + g_TypeListe);
            ecrireTousSlots(QStringLiteral("Erreur"));
            return;
        }
        frmComCnDDE* p = panneau();
        const int n = p ? p->fa_Liste_Nombre() : 0;
        for (int j = 0; j < 50; ++j) {
            const int position = int(g_NumBloc) * 50 + j;
            ecrireSlot(j, position < n ? p->fa_Liste_Item(position) : QStringLiteral("End"));
        }
        if (g_NumBloc < std::numeric_limits<int16_t>::max())
            ++g_NumBloc;
        ecrireExecOk(QStringLiteral("OK"));
    });
}

void fm_Commande_TransDocList()
{
    fm_Trans_bloc_liste_fichiers(QStringLiteral(".dbn"));
}

QString fm_Prefixe_variable(const QString& code, bool isRow)
{
    return (isRow ? QStringLiteral("[ROW]") : QStringLiteral("[VAR]")) + code;
}

namespace {
const QString kCleExistante = QStringLiteral("Cette clé est déjà associée à un élément de cette collection");

void ajouterItem(const QString& text, const QString& key, const QString& routine)
{
    if (!g_ColListe.Add(text, key))
        tracer(kCleExistante + QStringLiteral(" Fonction : ") + routine);
}
} // namespace

void fm_InitVarList_Champ(const ClaChamp& field)
{
    const QString code = field.Variable();
    ajouterItem(fm_Prefixe_variable(code, field.IsRow()), code,
                QStringLiteral("fm_InitVarList_Champ(") + code + u')');
}

void fm_InitVarList_Condition(const ClaCond& condition)
{
    ajouterItem(fm_Prefixe_variable(condition.Exp1(), condition.IsRow1()), condition.Exp1(),
                QStringLiteral("fm_InitVarList_Condition"));
    if (condition.TypeExp2() == 1)
        ajouterItem(fm_Prefixe_variable(condition.Exp2(), condition.IsRow2()), condition.Exp2(),
                    QStringLiteral("fm_InitVarList_Condition"));
}

void fm_Commande_InitVarList()
{
    auto pas = [](auto&& body) {
        try {
            body();
        } catch (const std::exception& e) {
            tracer(apperr::describe(e) + QStringLiteral(" Fonction : fm_Commande_InitVarList"));
        }
    };
    montrerTransfert();
    piege("fm_Commande_InitVarList", [&] {
        g_TypeListe = QStringLiteral("variable");
        g_NumBloc = 0;
        g_ColListe.Clear();
        // A list of one error item, answered as a list like any other.
        auto enErreur = [](const QString& trace) {
            g_ColListe.Add(QStringLiteral("[ERR]"), QStringLiteral("ERR"));
            repondreOk();
            tracer(trace);
        };
        QPointer<frmDoc> fenetre = v_frmDoc;
        ClaDoc* doc = !fenetre ? nullptr
                      : (fenetre->x_Doc && fenetre->x_Doc->Edition() == 1 && fenetre->x_DocModel)
                          ? fenetre->x_DocModel.get()
                          : fenetre->x_Doc.get();
        if (!doc) {
            enErreur(QStringLiteral("Erreur : Feuille Document non chargée."));
            return;
        }
        const bool dynamique = doc->RowBuild() == 1;
        if (dynamique) {
            const QString item = QStringLiteral("[BDY][") + QStringLiteral("%1").arg(doc->HeightBody(), 5, 10, QChar(u'0'))
                                 + u']';
            g_ColListe.Add(item, QStringLiteral("BODY"));
            tracer(item);
        }
        for (const auto& page : doc->Pages()) {
            pas([&] {
                for (int e = 1; e <= page->Exemps().Count(); ++e) {
                    ClaExemp* ex = page->Exemps().Item(e);
                    for (const auto& c : ex->Conds())
                        pas([&] { fm_InitVarList_Condition(*c); });
                }
            });
        }
        if (!fenetre) {
            enErreur(QStringLiteral("Erreur : Feuille Document déchargée après recherche variables/pages."));
            return;
        }
        for (const auto& cadre : doc->Cadres()) {
            pas([&] {
                if (cadre->RowNum() == 1) {
                    const QString n = dynamique
                                          ? QStringLiteral("%1").arg(cadre->Height(), 5, 10, QChar(u'0'))
                                          : QStringLiteral("%1").arg(cadre->RowCount(), 2, 10, QChar(u'0'));
                    const QString item = QStringLiteral("[GRP][") + n + u']' + cadre->RowGroup();
                    if (!g_ColListe.Exists(cadre->RowGroup()))
                        g_ColListe.Add(item, cadre->RowGroup());
                    tracer(item);
                }
                for (const auto& champ : cadre->Champs) {
                    pas([&] { fm_InitVarList_Champ(*champ); });
                    for (const auto& c : champ->Conds)
                        pas([&] { fm_InitVarList_Condition(*c); });
                }
                for (const auto& expr : cadre->Exprs)
                    for (const auto& champ : expr->Champs())
                        pas([&] { fm_InitVarList_Champ(*champ); });
                for (const auto& c : cadre->Conds)
                    pas([&] { fm_InitVarList_Condition(*c); });
            });
        }
        if (!fenetre) {
            g_ColListe.Add(QStringLiteral("[ERR]"), QStringLiteral("ERR"));
            tracer(QStringLiteral("Erreur : Feuille Document déchargée après recherche variables/cadres."));
        }
        repondreOk();
    });
}

void fm_Commande_TransVarList()
{
    montrerTransfert();
    piege("fm_Commande_TransVarList", [] {
        ecrireTousSlots(QString());
        if (g_TypeListe != QLatin1String("variable")) {
            tracer(QStringLiteral("Bloc var non transféré - autre transfert en cours : ") + g_TypeListe);
            ecrireTousSlots(QStringLiteral("End"));
            return;
        }
        if (!v_frmDoc) {
            tracer(QStringLiteral("Bloc var non transféré - Feuille document déchargée "));
            ecrireTousSlots(QStringLiteral("End"));
            return;
        }
        for (int j = 0; j < 50; ++j) {
            const int number = int(g_NumBloc) * 50 + j + 1;
            ecrireSlot(j, number <= g_ColListe.Count() ? g_ColListe.Item(number) : QStringLiteral("End"));
        }
        if (g_NumBloc < std::numeric_limits<int16_t>::max())
            ++g_NumBloc;
        ecrireExecOk(QStringLiteral("OK"));
    });
}
