#include "rules/ModCatalogue.h"

#include "document/ClaDoc.h"
#include "editor/frmDoc.h"
#include "platform/ModalDialog.h"
#include "platform/MsgBox.h"
#include "rules/ClaCat.h"
#include "services/ModComOutils1.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/frmListeCat.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString enChemin(QString nom)
{
    return nom.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace

QString fa_Cat_Chemin_catalogue(const QString& p_Nom)
{
    return g_Racine_Catalogues + QStringLiteral("/") + enChemin(p_Nom) + QStringLiteral(".cbn");
}

QString fa_Cat_Dossier_catalogue(const QString& p_Base, const QString& p_Nom)
{
    const QString dossier = fc_Extraire_chemin(enChemin(p_Nom), 6);
    if (dossier.isEmpty() || dossier == QLatin1String("/"))
        return p_Base;
    const QString candidat = p_Base + QStringLiteral("/") + dossier;
    return QFileInfo::exists(candidat) ? candidat : p_Base;
}

void fa_Cat_Associer_catalogue(ClaDoc& doc, std::unique_ptr<ClaCat>& cat, const QString& p_Nom)
{
    cat = std::make_unique<ClaCat>();
    cat->FileName = fc_Extraire_chemin(enChemin(p_Nom), 3);
    cat->FilePath = fa_Cat_Chemin_catalogue(p_Nom);
    cat->Load();
    doc.setCatalogue(p_Nom);
    doc.setVersionCat(cat->VersionCat());
}

void fa_Cat_Choisir_catalogue(ClaDoc& doc, std::unique_ptr<ClaCat>& cat)
{
    // The catalogue chooser: a catalogue of the catalogue folder or its sub-folders.
    frmListeCat::Afficher(false, false);
    if (!g_Retour_Cle.isEmpty())
        fa_Cat_Associer_catalogue(doc, cat, g_Retour_Cle);
}

bool fa_Cat_Ouvrir_catalogue(ClaDoc& doc, std::unique_ptr<ClaCat>& cat)
{
    cat = std::make_unique<ClaCat>();
    if (doc.Catalogue().isEmpty())
        return true;
    cat->FileName = doc.Catalogue();
    cat->FilePath = fa_Cat_Chemin_catalogue(doc.Catalogue());
    bool garder = true;
    const QString dossierCat = fc_Extraire_chemin(enChemin(doc.Catalogue()), 6).toLower();
    if (!dossierCat.isEmpty() && QFileInfo::exists(cat->FilePath)) {
        const QString dossierDoc = fc_Extraire_chemin(fc_Extraire_chemin(doc.FilePath, 6), 3).toLower();
        if (dossierCat != dossierDoc) {
            const QString nl = QStringLiteral("\r\n");
            const QString six = QStringLiteral("      ");
            const int r = msgbox::show(
                QStringLiteral("Le catalogue et le document se situent dans des dossiers éloignés.") + nl + nl
                    + QStringLiteral("Cliquez sur   [ OUI ]   pour garder le catalogue :") + nl + six + cat->FilePath + nl
                    + QStringLiteral("associé au document :") + nl + six + doc.FilePath + nl + nl
                    + QStringLiteral("Cliquez sur   [ NON ]   pour choisir un autre catalogue dans :") + nl + six
                    + g_Racine_Catalogues,
                msgbox::YesNo | msgbox::Question, QStringLiteral("Ouverture Catalogue"));
            garder = r == msgbox::Yes;
        }
    }
    if (garder && cat->Load() != 0)
        return true;
    doc.setCatalogue(QString());
    doc.setVersionCat(0);
    fa_Cat_Choisir_catalogue(doc, cat);
    return !doc.Catalogue().isEmpty();
}

void fa_Cat_Mettre_en_phase(frmDoc& window)
{
    // The reconciliation of the document with its catalogue is not there yet:
    // the document is left as it was read and nothing is reported.
    window.x_Rejets.clear();
    if (window.x_Doc && !window.x_Doc->Catalogue().isEmpty())
        fa_App_Tracer(QStringLiteral("Mise en phase avec le catalogue ") + window.x_Doc->Catalogue()
                      + QStringLiteral(" : non effectuée"));
}

void fa_Cat_Consulter_catalogues()
{
    // Browsing the variables of a catalogue needs the variable browser, which
    // is not there yet: a chosen catalogue is loaded and its size logged.
    for (;;) {
        auto doc = std::make_unique<ClaDoc>();
        std::unique_ptr<ClaCat> cat;
        frmListeCat::Afficher(false, true);
        if (g_Retour_Cle.isEmpty())
            break;
        fa_Cat_Associer_catalogue(*doc, cat, g_Retour_Cle);
        g_Doc = doc.get();
        g_Cat = cat.get();
        fa_App_Tracer(QStringLiteral("Catalogue ") + g_Retour_Cle + QStringLiteral(" : ")
                      + QString::number(cat->Variables().Count()) + QStringLiteral(" entrées"));
        g_Doc = nullptr;
        g_Cat = nullptr;
        if (!modaldialog::answerable())
            break;
    }
    g_Cat = nullptr;
    g_Doc = nullptr;
}
