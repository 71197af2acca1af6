/*
 * Keeps the five recent files in the global array g_DocRecents and in the per-user settings:
 * loading reads them, adding reorders the array then saves all five, and refreshing has each open
 * document window rebuild its items.
 */
#include "shell/ModDocRecents.h"

#include "editor/frmDoc.h"
#include "services/ModComOutils1.h"
#include "services/ModComOutils2.h"
#include "services/global.h"

namespace {

QString cle(const char* mot, int i)
{
    // Index 0 gives the key "doc 1", index 4 gives "doc 5".
    return QString::fromLatin1(mot) + QStringLiteral(" ") + QString::number(i + 1);
}

void sauver()
{
    for (int i = 0; i < 5; ++i) {
        SaveSetting(kAppli, kSectionDocRecents, cle("doc", i), g_DocRecents[i].doc);
        SaveSetting(kAppli, kSectionDocRecents, cle("rep", i), g_DocRecents[i].rep);
    }
}

} // namespace

void fa_App_Charger_DocRecents()
{
    for (int i = 0; i < 5; ++i) {
        g_DocRecents[i].doc = GetSetting(kAppli, kSectionDocRecents, cle("doc", i), QString());
        g_DocRecents[i].rep = GetSetting(kAppli, kSectionDocRecents, cle("rep", i), QString());
    }
}

void fa_App_Ajouter_DocRecent(const QString& p_path)
{
    const QString nom = fc_Extraire_chemin(p_path, 3);
    if (p_path.isEmpty() || nom.isEmpty() || p_path == QLatin1String("+"))
        return;
    // An empty head is taken as an empty list: every key in the store is blanked first and the
    // array is read back.
    if (g_DocRecents[0].doc.isEmpty()) {
        for (int i = 0; i < 5; ++i) {
            SaveSetting(kAppli, kSectionDocRecents, cle("doc", i), QString());
            SaveSetting(kAppli, kSectionDocRecents, cle("rep", i), QString());
        }
        fa_App_Charger_DocRecents();
    }
    // Only slots 0 to 3 are searched, since a match in slot 4 falls off anyway when the list
    // shifts down.
    for (int k = 0; k <= 3; ++k) {
        if (g_DocRecents[k].doc == nom) {
            for (int j = k; j < 4; ++j)
                g_DocRecents[j] = g_DocRecents[j + 1];
            break;
        }
    }
    for (int j = 4; j >= 1; --j)
        g_DocRecents[j] = g_DocRecents[j - 1];
    g_DocRecents[0] = DocRecent{nom, p_path};
    sauver();
}

void fa_App_Raffraichir_DocRecents()
{
    for (frmDoc* w : frmDoc::fenetres())
        w->fa_Doc_Raffraichir_DocRecents();
}
