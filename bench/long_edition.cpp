// A long label edition with a logo: one sheet per series, a frame with an
// image field (a small bitmap) and a frame with the label's name, printed
// in direct-print mode (3) to PDF through the whole print path. The model's
// frame controls serve the whole edition, so the logo is placed into the
// same control and taken out again at every print: past 32,767 prints its
// picture numbers must not run out.
//
//   build/bench/long_edition [series (33000)]
//
// Prints the series per second, the pictures found on the printed sheets
// (exactly one on each is expected), the highest picture number the
// control gave and what the frame holds at the end. Exit code 1 when a
// sheet holds no logo or more than one.

#include "bench/BenchSupport.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "edition/EditionPrintHooks.h"
#include "edition/frmApercu.h"
#include "editor/frmDoc.h"
#include "platform/print/VSPage.h"
#include "platform/print/VSPrinter.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCat.h"
#include "rules/ClaExpr.h"
#include "rules/ClaScript.h"
#include "rules/ClaVariable.h"
#include "services/global.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Counts the pictures of each sheet as the print driver records it.
class Compteur : public banc::RelaisImpression
{
public:
    using RelaisImpression::RelaisImpression;
    void fa_Imp_Imprimer_document() override
    {
        m_reel.fa_Imp_Imprimer_document();
        const VSPrinter* vp = frmApercu::instance()->vp;
        for (int p = m_vues + 1; p <= vp->PageCount(); ++p) {
            int n = 0;
            for (const QString& l : vp->Page(p)->describe())
                n += l.startsWith(QLatin1String("image "));
            ++parFeuille[n];
            if (n != 1 && premiereFausse == 0)
                premiereFausse = p;
        }
        m_vues = vp->PageCount();
        if (frmDoc* w = frmApercu::instance()->x_FormAppel)
            if (TXTextControl* tx = w->TX_Cadre[1])
                for (int id = tx->ObjectNext(0); id > 0; id = tx->ObjectNext(id))
                    ++restees;
    }
    void fa_Imp_Terminer_impression_doc(bool apercu, bool liste) override
    {
        QElapsedTimer t;
        t.start();
        m_reel.fa_Imp_Terminer_impression_doc(apercu, liste);
        ecriture = t.nsecsElapsed();
    }

    std::map<int, long> parFeuille;   // pictures on a sheet -> sheets
    long premiereFausse = 0;          // first sheet without exactly one picture
    long restees = 0;                 // pictures left in the logo frame after a series
    qint64 ecriture = 0;

private:
    int m_vues = 0;
};

ClaChamp* champ(frmDoc& w, int idx, const QString& variable, const QString& type, const QString& avant)
{
    TXTextControl* tx = w.TX_Cadre[size_t(idx)];
    tx->setProgramEditing(true);
    tx->setText(avant);
    tx->setSelStart(tx->TextLength());
    return banc::insererChamp(w, idx, variable, type);
}

int cadre(frmDoc& w, int top, int height)
{
    return banc::poserCadre(w, 600, top, 5000, height);
}

QString ecrireModele(const QString& dossier, const QString& logo)
{
    ClaCat cat;
    if (!banc::ecrireCatalogue(cat, dossier, QStringLiteral("Etiquettes"), QStringLiteral("Nom")))
        return QString();
    frmDoc w;
    w.x_Amorce_FilePath = QStringLiteral("+");
    w.fa_Doc_Charger();
    w.x_Doc->setCatalogue(QStringLiteral("Etiquettes"));
    w.x_Doc->setVersionCat(cat.VersionCat());
    const int l = cadre(w, 600, 1200);
    ClaChamp* image = champ(w, l, QStringLiteral("Image"), QStringLiteral("I"), QStringLiteral(" "));
    ClaExpr* x = w.x_Doc->Cadres().Item(l)->Exprs.Add(image->Key());
    x->setDataType(QStringLiteral("I"));
    x->setParamExpr(logo);
    const int n = cadre(w, 2000, 500);
    champ(w, n, QStringLiteral("Nom"), QStringLiteral("A"), QStringLiteral("Destinataire : "));
    return banc::enregistrerModele(w, dossier, QStringLiteral("Etiquette"));
}

} // namespace

int main(int argc, char** argv)
{
    banc::Processus processus(argc, argv, true);
    const long series = argc > 1 ? std::max(1, atoi(argv[1])) : 33000;
    banc::EditionsDans editions(processus.dossier());

    // 40 x 20 pixels at 96 per inch: 600 x 300 twips, placed at 99 %.
    QImage bmp(40, 20, QImage::Format_RGB32);
    bmp.fill(Qt::darkBlue);
    bmp.setDotsPerMeterX(3780);
    bmp.setDotsPerMeterY(3780);
    const QString logo = processus.dossier() + QStringLiteral("/logo.bmp");
    if (!bmp.save(logo, "BMP")) {
        std::fprintf(stderr, "logo non écrit\n");
        return 1;
    }
    const QString path = ecrireModele(processus.dossier(), logo);
    if (path.isEmpty()) {
        std::fprintf(stderr, "modèle non écrit\n");
        return 1;
    }
    Compteur compteur(fa_Imp_Hooks());
    fa_Imp_Installer_hooks(&compteur);
    frmDoc w;
    w.x_Amorce_FilePath = path;
    w.x_Amorce_Edition = 3;
    w.fa_Doc_Charger();
    if (w.x_Amorce_FilePath == QLatin1String("?")) {
        std::fprintf(stderr, "chargement refusé\n");
        return 1;
    }
    TXTextControl* tx = w.TX_Cadre[1];
    QElapsedTimer t;
    t.start();
    for (long s = 1; s <= series; ++s) {
        const QString h = QStringLiteral("E%1").arg(s);
        if (s == 1)
            w.fa_Doc_Charger_1ere_entete_auto(h, 0);
        else
            w.fa_Doc_Changer_entete_auto(h, 0, true);
        w.fa_Doc_Valoriser_champ_edition(QStringLiteral("Nom"), 0, QStringLiteral("Client %1").arg(s));
        if (s % 5000 == 0)
            std::fprintf(stderr, "  %ld séries (%.1f s)\n", s, t.nsecsElapsed() / 1e9);
    }
    w.fa_Doc_Lancer_impression_auto();
    const double total = t.nsecsElapsed() / 1e9;

    // One more picture placed and taken out by hand shows where the logo
    // frame's numbering stands after the edition.
    tx->setProgramEditing(true);
    const int suivant = tx->ObjectInsertAsChar(logo, 0);
    tx->ObjectDelete(suivant);
    tx->setProgramEditing(false);
    int images = 0;
    for (int id = tx->ObjectNext(0); id > 0; id = tx->ObjectNext(id))
        ++images;

    const QString pdf = g_Racine_Editions + QLatin1Char('/') + w.x_Doc->SpoolName() + QStringLiteral(".pdf");
    std::printf("Édition d'étiquettes avec logo (mode 3) : %ld séries en %.2f s, %.0f séries/s (%.3f ms par série)\n",
                series, total, series / total, total * 1000.0 / series);
    std::printf("  PDF écrit en %.2f s : %lld octets\n", compteur.ecriture / 1e9,
                static_cast<long long>(QFileInfo(pdf).size()));
    for (const auto& [n, feuilles] : compteur.parFeuille)
        std::printf("  feuilles avec %d image(s) : %ld\n", n, feuilles);
    if (compteur.premiereFausse)
        std::printf("  première feuille fausse : %ld\n", compteur.premiereFausse);
    std::printf("  images restées dans le cadre du logo après une série : %ld\n", compteur.restees);
    std::printf("  numéro que le cadre du logo donne à l'image suivante : %d ; images dans le cadre : %d\n", suivant,
                images);
    std::printf("  pic mémoire : %ld Ko\n", banc::picMemoireKo());
    const bool juste = compteur.parFeuille.size() == 1 && compteur.parFeuille.count(1) == 1
                       && compteur.parFeuille[1] == series && compteur.restees == 0 && images == 0;
    std::printf("%s\n", juste ? "Une image par feuille : oui" : "Une image par feuille : NON");
    w.x_Doc->setLocked(true);
    fa_Imp_Installer_hooks(nullptr);
    return juste ? 0 : 1;
}
