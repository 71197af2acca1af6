// A user's box left open on a station while a host makes direct prints (an
// invoice printed to PDF each): the document windows still alive and the
// resident memory every 20 prints, then once the box has closed. The host's
// orders run from the event loop of the box, as a carrier's would.
//
// Usage: userbox [prints]   (default 200)

#include "bench/BenchSupport.h"
#include "hostlink/ModPilote.h"
#include "hostlink/frmComCnDDE.h"
#include "shell/frmMain.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    banc::Processus processus(argc, argv, false);
    banc::EditionsDans editions(processus.dossier());
    const int total = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const QString fixtures = QStringLiteral(BRIVALIN_SOURCE_DIR "/tests/fixtures");
    QFile::copy(fixtures + "/Facture.dbn", processus.dossier() + "/Facture.dbn");
    QFile::copy(fixtures + "/catalogues/Facture.cbn", processus.dossier() + "/Facture.cbn");
    g_Racine_Journaux = processus.dossier();
    g_FermetureAuto = 0;
    fa_Pil_Regler_arret([] {});
    new frmComCnDDE();
    frmMain principale;
    principale.show();

    int vivantes = 0;
    int faites = 0;
    const auto ligne = [&] {
        std::printf("%9d %18d %14ld\n", faites, vivantes, banc::memoireProcessusKo("VmRSS:"));
        std::fflush(stdout);
    };
    std::printf("%9s %18s %14s\n", "prints", "windows alive", "RSS (KiB)");
    msgbox::setHandler([&](const msgbox::Request& r) {
        if (r.title != QStringLiteral("Boîte de l'utilisateur"))
            return msgbox::Reply{msgbox::defaultAnswer(r.style), {}};
        QEventLoop boucle;
        QTimer hote;
        hote.setInterval(0);
        QObject::connect(&hote, &QTimer::timeout, &boucle, [&] {
            if (faites % 20 == 0)
                ligne();
            if (faites >= total) {
                boucle.quit();
                return;
            }
            ++faites;
            for (const char* o : {"SETDEVICE(PDF)", "STARTPRINT(Facture,,x,3)", "NEWHEADER(F1)",
                                  "SETFIELD(Nom,0,Dupont)"})
                fa_Pil_Executer_ordre(QString::fromLatin1(o));
            for (frmDoc* w : frmDoc::fenetres())
                if (!w->property("banc_compte").toBool()) {
                    w->setProperty("banc_compte", true);
                    ++vivantes;
                    QObject::connect(w, &QObject::destroyed, [&vivantes] { --vivantes; });
                }
            fa_Pil_Executer_ordre(QStringLiteral("ENDPRINT"));
        });
        hote.start();
        boucle.exec();
        return msgbox::Reply{msgbox::OK, {}};
    });
    msgbox::show(QStringLiteral("Une boîte que l'utilisateur laisse ouverte"), msgbox::OKOnly,
                 QStringLiteral("Boîte de l'utilisateur"));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::printf("box closed:\n");
    ligne();
    return 0;
}
