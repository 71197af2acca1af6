// A user's print to the built-in PDF printer on a full disk: the user's box
// names the file and says the disk is full; no file takes its name.

#include "platform/FileFault.h"
#include "tests/captures/CaptureSupport.h"
#include "tests/edition/impression/ImpressionSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <memory>

using namespace imptest;

namespace {

class PdfDisquePlein : public FenetresImprimees
{
protected:
    void TearDown() override
    {
        filefault::setWriteHook({});
        FenetresImprimees::TearDown();
    }
    testsupport::MsgBoxRecorder boxes;
};

} // namespace

// The disk full from the first byte, or once part of the file is written.
TEST_F(PdfDisquePlein, TheUsersBoxNamesTheFileAndTheFullDisk)
{
    for (const qint64 place : {qint64(0), qint64(2000)}) {
        SCOPED_TRACE(place);
        boxes.boxes.clear();
        const QString dossier = job->dossier->path();
        filefault::setWriteHook([dossier, place](const QString& path, qint64 offset, qint64 bytes) {
            return !path.startsWith(dossier + QLatin1Char('/')) || offset + bytes <= place;
        });
        frmDoc* w = nouveau();
        const QString nom = QStringLiteral("plein-%1-%2").arg(QCoreApplication::applicationPid()).arg(place);
        w->x_Doc->FileName = nom;
        ajouterCadre(w, 1, 1134, 1134, 3000, 800, QStringLiteral("Texte"));
        DialogueImprimante dlg;
        dlg.repondre(true, QStringLiteral("PDF"));
        w->mnu_Imprimer_Click();
        filefault::setWriteHook({});
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const QString texte = boxes.boxes.front().prompt;
        EXPECT_TRUE(texte.startsWith(QStringLiteral("Erreur rencontrée lors de l'impression : \r\n"))) << qPrintable(texte);
        EXPECT_TRUE(texte.endsWith(QStringLiteral("\r\nErreur accès disque : le fichier ") + job->pdf(nom)
                                   + QStringLiteral(" n'a pas pu être écrit (disque plein)")))
            << qPrintable(texte);
        EXPECT_EQ(boxes.boxes.front().style & 0x70, int(msgbox::Exclamation));
        // The box as the user meets it, in the folder BRIVALIN_CAPTURES
        // names (none without it).
        if (!capture::dossier().isEmpty()) {
            const std::unique_ptr<QMessageBox> boite = msgbox::makeBox(boxes.boxes.front());
            boite->show();
            EXPECT_TRUE(capture::photo(*boite, QStringLiteral("pdf-disque-plein-%1").arg(place)));
        }
        EXPECT_FALSE(QFileInfo::exists(job->pdf(nom)));
        fermer(w);
    }
}
