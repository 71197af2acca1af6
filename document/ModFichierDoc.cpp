/*
 * Provides the document window's save-as dialog and two routines that copy from one document to
 * another. The dialog takes its wording and extension from the document's Edition. It refuses a
 * name that breaks the rules, with a message and false. Before replacing an existing file it asks,
 * and reopens the dialog on "Non". Only an accepted name reaches the window and the document. The
 * copy routines set the target's properties from the source's getters; for a sheet they also clone
 * each frame of that sheet.
 */
#include "document/ModFichierDoc.h"

#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "editor/frmDoc.h"
#include "platform/AppError.h"
#include "platform/CommonDialog.h"
#include "platform/MsgBox.h"
#include "rules/ModCatalogue.h"
#include "services/ModComOutils1.h"
#include "shell/frmMain.h"

#include <QFileInfo>
#include "services/global.h"

bool fa_Fic_Demander_Nom_Fichier(frmDoc& window)
{
    try {
        ClaDoc& d = *window.x_Doc;
        // Edition 0 selects the model wording and .dbn; any other value selects the edition
        // wording and .ebn.
        const bool modele = d.Edition() == 0;
        const QString appli = QStringLiteral("Brivalin");
        const QString ext = modele ? QStringLiteral(".dbn") : QStringLiteral(".ebn");
        commondialog::Request r;
        r.kind = commondialog::Kind::Save;
        // The question before replacing an existing file is asked below,
        // once the name has passed the rules: a file open in another window
        // is refused without first being offered for replacement.
        r.overwritePrompt = false;
        r.title = modele ? QStringLiteral("Sauvegarder le modèle de document") : QStringLiteral("Sauvegarder l'édition");
        r.folder = fa_Cat_Dossier_catalogue(modele ? g_Racine_Documents : g_Racine_Editions, d.Catalogue());
        r.fileName = d.FileName + ext;
        // The extension without its dot: ".dbn" gives "dbn".
        r.defaultExtension = ext.mid(1);
        r.filter = modele ? QStringLiteral("Modèles de document ") + appli + QStringLiteral(" (*.dbn)|*.dbn")
                          : QStringLiteral("Editions ") + appli + QStringLiteral(" (*.ebn)|*.ebn");
        QString chemin, nom;
        for (;;) {
            const commondialog::Reply reply = commondialog::ask(r);
            if (!reply.accepted)
                return false;   // cancelling is silent
            chemin = reply.path;
            nom = fc_Extraire_chemin(chemin, 3);
            // Part 4 of the path is compared with ext, dot included.
            const QString extension = fc_Extraire_chemin(chemin, 4);
            QString refus;
            // Only model names are limited: a 31-character model name is refused, while an edition
            // name of any length passes.
            if (modele && nom.size() > 30)
                refus = QStringLiteral("Le nom du fichier ne doit pas dépasser ") + QStringLiteral("30") + QStringLiteral(" caractères");
            else if (extension != ext)
                refus = QStringLiteral("Le fichier n'a pas l'extension ") + ext;
            else if (!fa_Fic_Fichier_Disponible(chemin, &window))
                refus = modele ? QStringLiteral("Ce fichier est déjà ouvert")
                               : QStringLiteral("Ce modèle de document est en construction");
            // A refusal ends the dialog with false rather than reopening it.
            if (!refus.isEmpty()) {
                msgbox::show(refus, msgbox::Critical);
                return false;
            }
            if (!QFileInfo::exists(chemin))
                break;
            // "Non" goes back to the dialog, to choose another name.
            const int reponse = msgbox::show(chemin + QStringLiteral(" existe déjà.\r\n")
                                                 + QStringLiteral("Voulez-vous le remplacer ?"),
                                             msgbox::YesNo | msgbox::Exclamation | msgbox::DefaultButton2, r.title);
            if (reponse == msgbox::Yes)
                break;
            // The dialog reopens in the chosen folder with the declined name filled in.
            r.folder = QFileInfo(chemin).absolutePath();
            r.fileName = QFileInfo(chemin).fileName();
        }
        // These fields change only here, after acceptance; cancelling or a refusal leaves them as
        // they were.
        window.x_Amorce_FilePath = chemin;
        d.FilePath = chemin;
        d.FileName = nom;
        window.setCaption((modele ? QStringLiteral("Construction ") : QStringLiteral("Prévisualisation ")) + nom);
        return true;
    } catch (const std::exception& e) {
        msgbox::showTrapped(QStringLiteral("fa_Fic_Demander_Nom_Fichier"), e, msgbox::Information);
        return false;
    }
}

// Each property goes through the target's setter; the target's pages and frames are not touched.
void fa_Fic_Copier_Proprietes_Document(const ClaDoc& s, ClaDoc& t)
{
    t.setVersion(s.version());
    t.setCatalogue(s.Catalogue());
    t.setVersionCat(s.VersionCat());
    t.setTitle(s.Title());
    t.setPageFormat(s.PageFormat());
    t.setOrientation(s.Orientation());
    t.setWidth(s.Width());
    t.setHeight(s.Height());
    t.setVirtWidth(s.VirtWidth());
    t.setVirtHeight(s.VirtHeight());
    t.setNbRowVirt(s.nbRowVirt());
    t.setNbColVirt(s.nbColVirt());
    t.setRowSpacing(s.RowSpacing());
    t.setColSpacing(s.ColSpacing());
    t.setLeftMargin(s.LeftMargin());
    t.setRightMargin(s.RightMargin());
    t.setTopMargin(s.TopMargin());
    t.setBottomMargin(s.BottomMargin());
    t.setTopBody(s.TopBody());
    t.setBottomBody(s.BottomBody());
    t.setRowBuild(s.RowBuild());
    t.setSort(s.Sort());
}

bool fa_Fic_Copier_Page(ClaDoc& source, ClaDoc& target, int16_t s, int16_t t)
{
    try {
        // Sheets are counted from 1, so index 0 returns false before any lookup.
        if (s == 0)
            return false;
        ClaPage* S = source.Pages().Item(s);
        if (t == 0)
            return false;
        ClaPage* T = target.Pages().Item(t);
        T->setOrientation(S->Orientation());
        T->setBodyPosition(S->BodyPosition());
        T->setIsFollowing(S->IsFollowing());
        T->setEnclosure(S->Enclosure());
        T->setNbCopy(S->nbCopy());
        T->setTitle(S->Title());
        T->Clone(S);
        const int n = source.Cadres().Count();
        // Frames are matched to sheet s by PageIdx; the first clone that fails returns false,
        // leaving the frames already cloned in the target.
        for (int i = 1; i <= n; ++i) {
            ClaCadre* f = source.Cadres().Item(i);
            if (f->PageIdx() != s)
                continue;
            if (!target.Cadres().Clone(f, t, QString()))
                return false;
        }
        return true;
    } catch (const std::exception& e) {
        // Any exception from the lookups or copies is shown and turns into false.
        msgbox::showTrapped(QStringLiteral("fa_Fic_Copier_Page"), e, msgbox::Information);
        return false;
    }
}
