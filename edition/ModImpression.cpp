// The print job and the print driver. The job's state is held by the preview
// window; the driver calls back the window that armed the job for each copy
// label and each sheet.

#include "edition/ModImpression.h"

#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "edition/frmApercu.h"
#include "editor/frmDoc.h"
#include "platform/FileNames.h"
#include "platform/Yield.h"
#include "rules/ModCatalogue.h"
#include "services/ModComOutils1.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/frmMain.h"

#include <QCoreApplication>

namespace {

frmApercu& ap()
{
    return *frmApercu::instance();
}

QString vrai(bool b)
{
    return b ? QStringLiteral("Vrai") : QStringLiteral("Faux");
}

} // namespace

// ---------------------------------------------------------------------------
// choosing the printer, arming

QString fa_Imp_Imprimante_du_motif(const QString& pattern, bool ask, bool* found)
{
    frmApercu& a = ap();
    if (found)
        *found = true;
    // Of the printers the pattern names, the first queue by name that takes
    // jobs, as the printer dialog proposes one; else the first match (a
    // queue that CUPS reports stopped or refusing jobs, or the PDF printer),
    // whose print then says what became of it.
    QString first;
    const int n = a.vp->NDevices();
    for (int i = 0; i < n; ++i) {
        const QString name = a.vp->Devices(i);
        if (!fc_Comparer_joker(name, pattern))
            continue;
        if (name != VSPrinter::PdfDevice() && VSPrinter::TakesJobs(name))
            return name;
        if (first.isEmpty())
            first = name;
    }
    if (!first.isEmpty())
        return first;
    // A print server that does not answer lists no printer: the one named
    // is neither found nor said not to exist. It stays chosen, and its
    // print, not made, says why, rather than going to the PDF printer.
    if (const QString away = VSPrinter::ServerAway(); !away.isEmpty()) {
        fa_App_Tracer(QStringLiteral("ANOMALIE imprimante ") + pattern + QStringLiteral(" introuvable : ") + away);
        return pattern;
    }
    if (found)
        *found = false;
    return ask ? QStringLiteral("?") : QString();
}

bool fa_Imp_Choisir_imprimante(const QString& pattern, bool ask)
{
    bool found = false;
    ap().x_Device = fa_Imp_Imprimante_du_motif(pattern, ask, &found);
    return found;
}

bool fa_Imp_Imprimante_presente(const QString& device)
{
    if (device.isEmpty() || device == VSPrinter::PdfDevice())
        return true;
    frmApercu& a = ap();
    const int n = a.vp->NDevices();
    for (int i = 0; i < n; ++i)
        if (a.vp->Devices(i) == device)
            return true;
    // Nothing can be said of a printer while its server does not answer.
    return !VSPrinter::ServerAway().isEmpty();
}

namespace {

// Returns a document job to idle without printing: an open print file is
// ended as it is, and nothing is shown or printed.
void fm_Rendre_travail(const QString& why)
{
    frmApercu& a = ap();
    fa_App_Tracer(QStringLiteral("ANOMALIE travail d'impression abandonné : ") + why);
    a.x_FormAppel = nullptr;
    a.x_DocImp = nullptr;
    if (a.x_Page1 == 1)
        a.vp->EndDoc();
    a.x_Page1 = -1;
}

// The reason a job is given up at the program's end.
const QString kArretProgramme = QStringLiteral("arrêt du programme");

// A document job whose window is gone can never end: it is dropped rather
// than blocking every job after it. `fenetreDetruite`: the job's window is
// being destroyed (its pointer is still set while that runs, and it is no
// longer a frmDoc, so it is only tested, never read). The program's end
// takes every window away: nobody closed that one, the end is the reason.
void fm_Abandonner_travail_orphelin(bool fenetreDetruite = false, const QString& why = QString())
{
    frmApercu& a = ap();
    if (a.x_Page1 == -1 || !a.x_DocImp)
        return;
    if (!a.x_FormAppel.isNull() && !fenetreDetruite)
        return;
    if (yield::programEnding())
        fm_Rendre_travail(kArretProgramme);
    else
        fm_Rendre_travail(why.isEmpty() ? QStringLiteral("sa fenêtre est fermée") : why);
}

} // namespace

void fa_Imp_Liberer_fenetre(frmDoc* window, const QString& why)
{
    frmApercu& a = ap();
    if (window && a.x_FormAppel == window && a.x_Page1 != -1)
        fm_Abandonner_travail_orphelin(true, why);
}

bool fa_Imp_Initialiser_impression(frmDoc* window, ClaDoc* document)
{
    frmApercu& a = ap();
    fm_Abandonner_travail_orphelin();
    if (a.x_Page1 != -1)
        return false;
    a.x_FormAppel = window;
    a.x_DocImp = document;
    const QString voulue = a.x_Device == QLatin1String("?") ? QString() : a.x_Device;
    a.vp->setDevice(voulue);
    // A printer named for the job that is gone since (the control keeps
    // its printer then): the job prints on no other.
    a.x_ImprimantePartie = !voulue.isEmpty() && a.vp->Device() != voulue ? voulue : QString();
    a.x_Page1 = 0;
    a.x_Travail = 1;
    static QMetaObject::Connection s_fenetre;
    QObject::disconnect(s_fenetre);
    if (window)
        s_fenetre = QObject::connect(window, &QObject::destroyed, &a,
                                     [] { fm_Abandonner_travail_orphelin(true); },
                                     Qt::DirectConnection);
    return true;
}

// ---------------------------------------------------------------------------
// the print file

int16_t fm_Code_format_papier(const QString& paperName)
{
    static const struct { const char* name; int16_t code; } table[] = {
        {"A3", 8}, {"A4", 9}, {"A5", 11}, {"B5", 13}, {"Letter", 1}, {"Legal", 5},
    };
    for (const auto& e : table)
        if (paperName == QLatin1String(e.name))
            return e.code;
    return 256;
}

void fm_Initialiser_format_papier(const QString& paperName, int32_t width, int32_t height)
{
    frmApercu& a = ap();
    VSPrinter& vp = *a.vp;
    // A print starts clean: an error reported by an earlier print says
    // nothing of this one.
    a.x_Erreur = false;
    // The pages record the model's own paper whatever the printer: the
    // printer that prints them is known only when they are printed (the one
    // chosen in the printer dialog), and it is the print that says when
    // that printer lacks the paper.
    a.x_TraceImp = QStringLiteral("Initialisation du format papier ") + paperName;
    const int16_t code = fm_Code_format_papier(paperName);
    if (code != 256) {
        vp.setPaperSize(code);
    } else {
        a.x_TraceImp = QStringLiteral("Initialisation hauteur/largeur papier d'un format personnalisé");
        vp.setPaperHeight(double(float(height)));
        if (!a.x_Erreur)
            vp.setPaperWidth(double(float(width)));
    }
    a.x_TraceImp.clear();
}

void fm_Creer_fichier_impression(int16_t orientation)
{
    frmApercu& a = ap();
    VSPrinter& vp = *a.vp;
    ClaDoc* doc = a.docImp();
    if (!doc)
        return;
    fm_Initialiser_format_papier(doc->PageFormat(), doc->Width(), doc->Height());
    vp.setOrientation(orientation);
    a.x_TraceImp = QStringLiteral("Création d'un nouveau fichier d'impression");
    vp.StartDoc();
    vp.setDocName(doc->FileName);
    a.x_TraceImp = QStringLiteral("Initialisation des stylos et couleurs");
    vp.setPenColor(0);
    vp.setPenStyle(0);
    vp.setPenWidth(10);
    vp.setBrushColor(0x808080);
    vp.setBrushStyle(0);
    a.x_TraceImp = QStringLiteral("Initialisation des marges");
    vp.setMarginHeader(0);
    vp.setMarginFooter(0);
    vp.setMarginTop(doc->TopMargin());
    vp.setMarginBottom(doc->BottomMargin());
    vp.setMarginLeft(doc->LeftMargin());
    vp.setMarginRight(doc->RightMargin());
    a.x_TraceImp = QStringLiteral("Initialisation des entêtes et pied de page");
    a.x_LineFooter = false;
    vp.setFooter(QString());
    a.x_TraceImp.clear();
}

// ---------------------------------------------------------------------------
// ending the job

void fa_Imp_Tracer_imprimante(const QString& device)
{
    fa_App_Tracer(QStringLiteral("Imprimante  = ") + device);
    fa_App_Tracer(QStringLiteral("Driver      = ") + VSPrinter::DriverOf(device));
}

void fa_Imp_Tracer_impression(bool printed, const QString& intended)
{
    const VSPrinter& vp = *ap().vp;
    const bool cancelled = !printed && vp.Error() == VSPrinter::errCancelled;
    if (cancelled)
        fa_App_Tracer(QStringLiteral("Impression annulée par l'utilisateur dans le dialogue d'impression : ") + vp.DocName());
    if (!g_Journal)
        return;
    if (printed) {
        fa_Imp_Tracer_imprimante(vp.PrintedDevice().isEmpty() ? vp.Device() : vp.PrintedDevice());
        return;
    }
    fa_App_Tracer(QStringLiteral("Imprimante  = aucune (")
                  + (cancelled ? QStringLiteral("impression annulée")
                               : QStringLiteral("impression non faite sur ") + (intended.isEmpty() ? vp.Device() : intended))
                  + QLatin1Char(')'));
}

void fa_Imp_Terminer_impression_doc(bool p_Apercu, bool p_AfficherListe)
{
    frmApercu& a = ap();
    VSPrinter& vp = *a.vp;
    // The program ends: a job cut short is neither printed nor shown.
    if (yield::programEnding() && a.x_Page1 != -1) {
        fm_Rendre_travail(kArretProgramme);
        return;
    }
    // A print that no preview shows keeps no pages once it is printed.
    const bool direct = a.x_Page1 == 1 && !p_Apercu;
    bool fermer = false;
    // A failed job of the document stays reported through the jobs after it.
    if (a.x_Travail <= 1) {
        a.x_EchecImpression = false;
        a.x_PapierRemplace = false;
    }
    if (a.x_Page1 == 1) {
        if (ClaDoc* doc = a.docImp(); doc && !doc->SpoolName().trimmed().isEmpty()) {
            // The spool name names the print file of the editions folder as
            // it is. One that cannot (a print name grown too long) gives way
            // to the document's name, which then becomes the spool name, so
            // that what is published and archived names what is written.
            if (filenames::isPlainName(doc->SpoolName())) {
                vp.setDocName(doc->SpoolName());
            } else {
                fa_App_Tracer(QStringLiteral("ANOMALIE nom d'édition refusé : \"") + doc->SpoolName()
                              + QStringLiteral("\" ; l'édition garde le nom ") + vp.DocName());
                doc->setSpoolName(vp.DocName());
            }
        }
        // The jobs after a command sheet keep the first one's name with their
        // number: <name>.pdf, <name>-2.pdf, <name>-3.pdf...
        if (a.x_Travail > 1)
            vp.setDocName(vp.DocName() + QLatin1Char('-') + QString::number(a.x_Travail));
        a.x_TraceImp = QStringLiteral("Fin création fichier impression");
        vp.EndDoc();
        a.x_TraceImp.clear();
        // A direct print names the printer it printed on once it has
        // printed (the one chosen in the printer dialog), or that it printed
        // nowhere.
        const bool dialogue = !p_Apercu && (p_AfficherListe || a.x_Device == QLatin1String("?"));
        if (g_Journal && p_Apercu)
            fa_Imp_Tracer_imprimante(vp.Device());
        if (p_Apercu) {
            fa_App_Tracer(QStringLiteral(">>> Ouverture fenetre Apercu"));
            a.montrer();
        } else {
            fa_App_Tracer(QStringLiteral(">>> Impression directe"));
            a.x_TraceImp = QStringLiteral("Impression Document");
            if (g_Journal) {
                fa_App_Tracer(QStringLiteral("x_Device  = ") + a.x_Device);
                fa_App_Tracer(QStringLiteral("p_AfficherListe : ") + vrai(p_AfficherListe));
            }
            bool imprime = false;
            // No printer named, and the print server away: the default
            // printer is the server's to say, and the PDF printer that the
            // print control fell back on is no print of it.
            const QString serveurAbsent = !dialogue && a.x_ImprimantePartie.isEmpty() && a.x_Device.isEmpty()
                                                  && vp.Device() == VSPrinter::PdfDevice()
                                              ? VSPrinter::ServerAway()
                                              : QString();
            if (!dialogue && !a.x_ImprimantePartie.isEmpty())
                fa_App_Tracer(QStringLiteral("Impression sur ") + a.x_ImprimantePartie
                              + (a.x_ImprimanteInconnue
                                     ? QStringLiteral(" impossible : aucune imprimante de ce nom, et personne pour en "
                                                      "choisir une dans le dialogue d'impression (")
                                     : QStringLiteral(" impossible : l'imprimante n'existe plus ("))
                              + vp.DocName() + QLatin1Char(')'));
            else if (!serveurAbsent.isEmpty())
                fa_App_Tracer(QStringLiteral("Impression sur l'imprimante par défaut impossible : ") + serveurAbsent
                              + QStringLiteral(" ; ") + vp.DocName());
            else
                imprime = vp.PrintDoc(dialogue);
            fa_Imp_Tracer_impression(imprime, !a.x_ImprimantePartie.isEmpty() ? a.x_ImprimantePartie
                                              : !serveurAbsent.isEmpty()      ? QStringLiteral("l'imprimante par défaut")
                                                                              : vp.Device());
            if (!imprime) {
                a.x_EchecImpression = true;
                fa_App_Tracer(QStringLiteral("ERREUR impression directe non faite : ") + vp.DocName());
            } else if (a.fm_Signaler_avis(dialogue)) {
                a.x_PapierRemplace = true;
            }
            if (p_AfficherListe && g_FermetureAuto) {
                if (g_Journal)
                    fa_App_Tracer(QStringLiteral("fa_Imp_Terminer_impression_doc - Unload frmMain"));
                fermer = true;
            } else {
                if (!p_AfficherListe && g_FermetureAuto && !a.x_EchecImpression)
                    g_arret_suite_imp_directe = true;
                if (g_Journal) {
                    fa_App_Tracer(QStringLiteral("x_Device  = ") + a.x_Device);
                    fa_App_Tracer(QStringLiteral("g_arret_suite_imp_directe      = ") + vrai(g_arret_suite_imp_directe));
                }
                a.x_TraceImp.clear();
                a.x_Device.clear();
            }
        }
    }
    a.x_FormAppel = nullptr;
    a.x_DocImp = nullptr;
    a.x_Page1 = -1;
    a.x_Travail = 1;
    a.x_ImprimantePartie.clear();
    a.x_ImprimanteInconnue = false;
    // Its recorded pages (hundreds of megabytes for a model of many frames)
    // would otherwise stay until the next print starts.
    if (direct)
        vp.KillDoc();
    if (fermer) {
        a.hide();
        frmMain* main = frmMain::instance();
        if (!main || main->close())
            QCoreApplication::quit();
    }
}

QString fa_Imp_Chemin_edition(const QString& name, const QString& catalogue)
{
    return fa_Cat_Dossier_catalogue(g_Racine_Editions, catalogue) + QLatin1Char('/') + name + QStringLiteral(".ebn");
}

// ---------------------------------------------------------------------------
// the print driver

namespace {

// The document the driver prints; none once the program is ending, which
// stops the print where it is.
ClaDoc* docDriver()
{
    return yield::programEnding() ? nullptr : ap().docImp();
}

void remplirExemplaire(int16_t sheet, int16_t copy)
{
    if (frmDoc* w = ap().x_FormAppel)
        w->fa_Doc_Remplir_cadres_exemplaire(sheet, copy);
}

void editerPage(int16_t sheet)
{
    if (frmDoc* w = ap().x_FormAppel)
        w->fa_Doc_Editer_page(sheet);
}

} // namespace

void fa_Imp_Imprimer_document()
{
    ClaDoc* doc = docDriver();
    if (!doc)
        return;
    if (g_Journal)
        fa_App_Tracer(QStringLiteral("----- Début phase impression -----"));
    if (doc->Sort() != 0)
        fm_Imprimer_tri();
    else
        fm_Imprimer_sans_tri();
    if (g_Journal)
        fa_App_Tracer(QStringLiteral("-----  Fin  phase impression -----"));
}

void fm_Imprimer_sans_tri()
{
    ClaDoc* doc = docDriver();
    if (!doc)
        return;
    const int n = doc->Pages().Count();
    for (int i = 1; i <= n; ++i)
        fm_Imprimer_feuille(int16_t(i));
}

void fm_Imprimer_feuille(int16_t sheet)
{
    ClaDoc* doc = docDriver();
    if (!doc)
        return;
    ClaPage* page = doc->Pages().Item(sheet);
    if (!page->IsActive() || page->IsFollowing() || !page->EnclosureSelect())
        return;
    if (page->Exemps().Count() == 0) {
        fm_Editer_copies_feuille(sheet, page->nbCopy());
        return;
    }
    const int copies = page->Exemps().Count();
    for (int j = 1; j <= copies; ++j) {
        // The copy fill yields to events: the window may be gone afterwards.
        if (!docDriver())
            return;
        ClaExemp* e = page->Exemps().Item(j);
        if (!e->IsSelect())
            continue;
        remplirExemplaire(sheet, int16_t(j));
        if (!docDriver())
            return;
        fm_Editer_copies_feuille(sheet, e->nbCopy());
    }
}

void fm_Imprimer_tri()
{
    ClaDoc* doc = docDriver();
    if (!doc)
        return;
    doc->setSortMark(1);
    int start = 1;
    const int n = doc->Pages().Count();
    while (start <= n) {
        const ClaPage* first = doc->Pages().Item(start);
        int next = start + 1;
        while (next <= n && doc->Pages().Item(next)->Header() == first->Header()
               && doc->Pages().Item(next)->LogicalPage() == first->LogicalPage())
            ++next;
        doc->setSortMark(int16_t(next));
        fm_Imprimer_groupe_tri();
        doc = docDriver();
        if (!doc)
            return;
        start = next;
    }
}

void fm_Imprimer_groupe_tri()
{
    ClaDoc* doc = docDriver();
    if (!doc)
        return;
    if (ColExemps* diff = doc->DiffExemps()) {
        QStringList keys;
        for (const auto& e : *diff)
            keys << e->Key();
        for (const QString& key : keys) {
            if (!docDriver())
                return;
            fm_Imprimer_exemplaire_groupe(key);
        }
    }
    doc = docDriver();
    if (!doc)
        return;
    for (int p = doc->PrevSortMark(); p <= doc->SortMark() - 1; ++p) {
        if (p < 1 || p > doc->Pages().Count())
            continue;
        ClaPage* page = doc->Pages().Item(p);
        if (page->IsActive() && !page->IsFollowing() && page->EnclosureSelect() && page->Exemps().Count() == 0)
            fm_Editer_copies_feuille(int16_t(p), page->nbCopy());
        if (!docDriver())
            return;
    }
}

void fm_Imprimer_exemplaire_groupe(const QString& copyKey)
{
    ClaDoc* doc = docDriver();
    if (!doc)
        return;
    for (int p = doc->PrevSortMark(); p <= doc->SortMark() - 1; ++p) {
        if (p < 1 || p > doc->Pages().Count())
            continue;
        ClaPage* page = doc->Pages().Item(p);
        if (!page->IsActive() || !page->EnclosureSelect())
            continue;
        const int16_t j = page->Exemps().GetIdxOfKey(copyKey);
        if (j <= 0)
            continue;
        ClaExemp* e = page->Exemps().Item(j);
        if (!e->IsSelect())
            continue;
        remplirExemplaire(int16_t(p), j);
        if (!docDriver())
            return;
        fm_Editer_copies_feuille(int16_t(p), e->nbCopy());
        if (!docDriver())
            return;
    }
}

void fm_Editer_copies_feuille(int16_t sheet, int16_t count)
{
    ClaDoc* doc = docDriver();
    if (!doc)
        return;
    const int16_t last = doc->Pages().GetLastPageFollowing(sheet);
    for (int k = 1; k <= count; ++k)
        for (int q = sheet; q <= last; ++q) {
            if (!docDriver())
                return;
            editerPage(int16_t(q));
        }
}

// ---------------------------------------------------------------------------
// the printer page of a sheet

void fa_Imp_Saut_de_page(int16_t orientation)
{
    frmApercu& a = ap();
    switch (a.x_Page1) {
    case 0:
        fm_Creer_fichier_impression(orientation);
        break;
    case 1:
        a.x_TraceImp = QStringLiteral("Saut de page");
        a.vp->setOrientation(orientation);
        a.vp->NewPage();
        a.x_TraceImp.clear();
        break;
    default:
        break;
    }
}
