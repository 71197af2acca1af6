// ModPilote, list commands: the models of a folder (INITDOCLIST, INITDOCDATELIST,
// TRANSDOCLIST) and the variables of the open model (INITVARLIST, TRANSVARLIST), 50 a block.
// Each conversation has a transfer of its own, in its record.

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
#include <QListWidget>
#include <QScreen>
#include <limits>
#include <utility>

using namespace pilote;

// ===========================================================================
// List commands
// ===========================================================================

namespace {

// Lists the model files of a folder into the reply panel. `mode` is 0 for INITDOCLIST and 100 for
// INITDOCDATELIST. When g_MainMini is 1, the main window is first restored and placed at the
// bottom-right of the primary screen. On a 1920x1080 screen, integer division gives x 1747, y
// 1014, width 173 and height 34.
void initDocList(int16_t mode, const char* routine)
{
    piege(routine, [mode] {
        if (g_MainMini == 1) {
            if (frmMain* m = frmMain::instance()) {
                m->showNormal();
                const QScreen* screen = QGuiApplication::primaryScreen();
                // Without a primary screen, a 1024x768 geometry is assumed.
                const QRect r = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
                // Twips to pixels: 15 twips a pixel.
                m->setGeometry(r.width() - 2600 / 15, r.height() - 1000 / 15, 2595 / 15, 510 / 15);
            }
        }
        // param(0) is the subfolder under g_Racine_Documents. Parameters 1 through g_NbParams are
        // wildcard filters.
        const QString sub = g_NbParams >= 0 ? param(0) : QString();
        const QString folder = fa_Pil_Chemin_hote(g_Racine_Documents, sub, QString(),
                                                  QStringLiteral("dossier"));
        // The list type is still set to ".dbn", so a following TRANSDOCLIST matches this list
        // instead of reporting another transfer under way.
        if (folder.isEmpty()) {
            // Nothing listed outside the models folder: the list is empty.
            hote().g_TypeListe = QStringLiteral(".dbn");
            hote().g_NumBloc = 0;
            hote().g_ColListe.Clear();
            if (auto* p = panneau())
                p->fa_Liste_Vider();
            repondreOk();
            return;
        }
        // This call already answers OK before the panel is filled. TRANSDOCLIST reads the filtered
        // panel list, not g_ColListe.
        fm_Init_transfert_liste_fichiers(folder, QStringLiteral(".dbn"), 1, mode);
        frmComCnDDE* p = panneau();
        // With no panel, the collection stays filled but nothing is filtered into a transferable
        // list.
        if (!p)
            return;
        p->fa_Liste_Vider();
        // g_ColListe is indexed from 1 to Count().
        for (int i = 1; i <= hote().g_ColListe.Count(); ++i) {
            const QString item = hote().g_ColListe.Item(i);
            bool retenu = g_NbParams < 1;
            // In date mode, the first 18 characters of each item are skipped, and only the rest is
            // matched against the filters.
            const QString nom = mode == 100 ? item.mid(18) : item;
            // The filters are alternatives: the loop stops at the first match. With g_NbParams
            // below 1, every item is kept.
            for (int f = 1; !retenu && f <= g_NbParams; ++f)
                retenu = fc_Comparer_joker(nom, param(f));
            if (retenu)
                p->fa_Liste_Ajouter(item);
        }
    });
}

} // namespace

// Sets the list type and rewinds the block counter before searching, which replaces any transfer
// of another type. If the search throws, piege shows its box and no OK is written.
void fm_Init_transfert_liste_fichiers(const QString& folder, const QString& extension, int16_t depth,
                                      int16_t mode)
{
    piege("fm_Init_transfert_liste_fichiers", [&] {
        hote().g_TypeListe = extension;
        hote().g_NumBloc = 0;
        fc_RechercherCollFichiers(hote().g_ColListe, folder, extension, depth, mode);
        repondreOk();
    });
}

void fm_Commande_InitDocList() { initDocList(0, "fm_Commande_InitDocList"); }
void fm_Commande_InitDocDateList() { initDocList(100, "fm_Commande_InitDocDateList"); }

// Sends one block of 50 panel items per call. With 120 items at block 2, the positions are 100 to
// 149: slots 0 to 19 get items 100 to 119, and slots 20 to 49 get "End".
void fm_Trans_bloc_liste_fichiers(const QString& kind)
{
    piege("fm_Trans_bloc_liste_fichiers", [&] {
        ecrireTousSlots(QString());
        if (hote().g_TypeListe != kind) {
            tracer(QStringLiteral("Bloc ") + kind + QStringLiteral(" non transféré - autre transfert en cours : ")
                   + hote().g_TypeListe);
            // On a type mismatch, every slot reads "Erreur", no exec OK is written, and the block
            // counter is left unchanged.
            ecrireTousSlots(QStringLiteral("Erreur"));
            return;
        }
        frmComCnDDE* p = panneau();
        // With no panel, n is 0, so p is never dereferenced and every slot is "End".
        const int n = p ? p->fa_Liste_Nombre() : 0;
        for (int j = 0; j < 50; ++j) {
            const int position = int(hote().g_NumBloc) * 50 + j;
            ecrireSlot(j, position < n ? p->fa_Liste_Item(position) : QStringLiteral("End"));
        }
        // The counter stops at the int16 maximum rather than wrapping. Calls past the end keep
        // answering a block of "End".
        if (hote().g_NumBloc < std::numeric_limits<int16_t>::max())
            ++hote().g_NumBloc;
        ecrireExecOk(QStringLiteral("OK"));
    });
}

void fm_Commande_TransDocList()
{
    fm_Trans_bloc_liste_fichiers(QStringLiteral(".dbn"));
}

QString fm_Prefixe_variable(const QString& code, bool isRow)
{
    // For example, code "NOM" of a non-row variable gives "[VAR]NOM".
    return (isRow ? QStringLiteral("[ROW]") : QStringLiteral("[VAR]")) + code;
}

namespace {
const QString kCleExistante = QStringLiteral("Cette clé est déjà associée à un élément de cette collection");

// The variable code is the key. A duplicate key is rejected by Add and logged, and the first entry
// is kept, so a variable used in several places is listed once.
void ajouterItem(const QString& text, const QString& key, const QString& routine)
{
    if (!hote().g_ColListe.Add(text, key))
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
    // Exp1 is always listed. Exp2 is listed only when TypeExp2 is 1.
    if (condition.TypeExp2() == 1)
        ajouterItem(fm_Prefixe_variable(condition.Exp2(), condition.IsRow2()), condition.Exp2(),
                    QStringLiteral("fm_InitVarList_Condition"));
}

void fm_Commande_InitVarList()
{
    // Wraps each page, frame, field and condition step, so one that throws is logged and the scan
    // moves on to the next instead of ending the command.
    auto pas = [](auto&& body) {
        try {
            body();
        } catch (const std::exception& e) {
            tracer(apperr::describe(e) + QStringLiteral(" Fonction : fm_Commande_InitVarList"));
        }
    };
    piege("fm_Commande_InitVarList", [&] {
        hote().g_TypeListe = QStringLiteral("variable");
        hote().g_NumBloc = 0;
        hote().g_ColListe.Clear();
        // A list of one error item, answered as a list like any other.
        auto enErreur = [](const QString& trace) {
            hote().g_ColListe.Add(QStringLiteral("[ERR]"), QStringLiteral("ERR"));
            repondreOk();
            tracer(trace);
        };
        QPointer<frmDoc> fenetre = hote().v_frmDoc;
        // When the document is in edition (Edition() is 1) and has a model, the model's variables
        // are listed; otherwise the document's own.
        ClaDoc* doc = !fenetre ? nullptr
                      : (fenetre->x_Doc && fenetre->x_Doc->Edition() == 1 && fenetre->x_DocModel)
                          ? fenetre->x_DocModel.get()
                          : fenetre->x_Doc.get();
        // Even on failure the command answers OK, with a list holding only the "[ERR]" item.
        if (!doc) {
            enErreur(QStringLiteral("Erreur : Feuille Document non chargée."));
            return;
        }
        const bool dynamique = doc->RowBuild() == 1;
        if (dynamique) {
            // The body height is zero-padded to 5 digits: a HeightBody of 320 gives "[BDY][00320]"
            // under the key BODY.
            const QString item = QStringLiteral("[BDY][") + QStringLiteral("%1").arg(doc->HeightBody(), 5, 10, QChar(u'0'))
                                 + u']';
            hote().g_ColListe.Add(item, QStringLiteral("BODY"));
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
        // fenetre is a QPointer: it reads as null once the window has been destroyed during the
        // page scan.
        if (!fenetre) {
            enErreur(QStringLiteral("Erreur : Feuille Document déchargée après recherche variables/pages."));
            return;
        }
        for (const auto& cadre : doc->Cadres()) {
            pas([&] {
                // Only a frame with RowNum 1 adds a group item. In a dynamic document the group
                // shows the frame's Height on 5 digits; otherwise it shows RowCount on 2 digits,
                // so 7 rows of group LIG give "[GRP][07]LIG".
                if (cadre->RowNum() == 1) {
                    const QString n = dynamique
                                          ? QStringLiteral("%1").arg(cadre->Height(), 5, 10, QChar(u'0'))
                                          : QStringLiteral("%1").arg(cadre->RowCount(), 2, 10, QChar(u'0'));
                    const QString item = QStringLiteral("[GRP][") + n + u']' + cadre->RowGroup();
                    // A group already listed is not added again, though its item is still logged.
                    if (!hote().g_ColListe.Exists(cadre->RowGroup()))
                        hote().g_ColListe.Add(item, cadre->RowGroup());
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
        // Unlike the earlier checks, this one keeps the collected items, appends "[ERR]" after
        // them, and still answers OK.
        if (!fenetre) {
            hote().g_ColListe.Add(QStringLiteral("[ERR]"), QStringLiteral("ERR"));
            tracer(QStringLiteral("Erreur : Feuille Document déchargée après recherche variables/cadres."));
        }
        repondreOk();
    });
}

// Sends 50 items of the variable list per call, read from g_ColListe, not the panel. A mismatch or
// a closed document window fills every slot with "End" rather than "Erreur".
void fm_Commande_TransVarList()
{
    piege("fm_Commande_TransVarList", [] {
        ecrireTousSlots(QString());
        if (hote().g_TypeListe != QLatin1String("variable")) {
            tracer(QStringLiteral("Bloc var non transféré - autre transfert en cours : ") + hote().g_TypeListe);
            ecrireTousSlots(QStringLiteral("End"));
            return;
        }
        if (!hote().v_frmDoc) {
            tracer(QStringLiteral("Bloc var non transféré - Feuille document déchargée "));
            ecrireTousSlots(QStringLiteral("End"));
            return;
        }
        for (int j = 0; j < 50; ++j) {
            // The collection counts from 1, so block 0, slot 0 reads item 1, and block 1, slot 0
            // reads item 51.
            const int number = int(hote().g_NumBloc) * 50 + j + 1;
            ecrireSlot(j, number <= hote().g_ColListe.Count() ? hote().g_ColListe.Item(number) : QStringLiteral("End"));
        }
        if (hote().g_NumBloc < std::numeric_limits<int16_t>::max())
            ++hote().g_NumBloc;
        ecrireExecOk(QStringLiteral("OK"));
    });
}
