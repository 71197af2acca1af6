// Closing a document window from the keyboard on a real display: Ctrl+F4,
// the key our users close a document with, closes the active document
// window through its closing question, and leaves the others.

#include "tests/shell/ecran/EcranSupport.h"

#include "document/ClaDoc.h"

#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <memory>

namespace {

class FermetureEcran : public ecran::TestEcran
{
};

} // namespace

TEST_F(FermetureEcran, CtrlF4ClosesTheActiveDocumentAfterItsQuestion)
{
    SUR_ECRAN();
    frmDoc* premier = nouveau();
    frmDoc* second = nouveau();
    ASSERT_TRUE(premier && second);
    ASSERT_TRUE(testsupport::attendre([&] { return main->docActif() == second; }));
    second->x_Doc->NeedUpdate(true);
    ASSERT_TRUE(second->x_Doc->Modified());

    // The modified document asks first; "Annuler" keeps it, as it was. The
    // key returns once the question is answered: a watcher answers it.
    QString texte;
    std::unique_ptr<QProcess> echap;
    QTimer guet;
    QObject::connect(&guet, &QTimer::timeout, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!question || !question->isVisible() || (echap && echap->state() != QProcess::NotRunning))
            return;
        if (!echap) {
            texte = question->text();
            ecran::photo(QStringLiteral("fermeture-ctrl-f4-question"));
        }
        // Given to the question itself, again while it stays.
        echap = ecran::xdoEnSuite(
            {"windowactivate", "--sync", QString::number(question->winId()), "key", "Escape"});
    });
    guet.start(100);
    ASSERT_TRUE(ecran::touches({"ctrl+F4"}));
    EXPECT_TRUE(echap) << "Ctrl+F4 asks before closing a modified document";
    guet.stop();
    if (echap)
        ecran::fini(*echap);
    EXPECT_TRUE(texte.startsWith(QStringLiteral("Sauvegarder les modications apportées à : "))) << texte.toStdString();
    ASSERT_TRUE(testsupport::attendre([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(frmDoc::fenetres().size(), 2);
    EXPECT_TRUE(second->x_Doc->Modified());

    // Unmodified, it goes at once; the other document stays.
    second->x_Doc->NeedUpdate(false);
    ASSERT_TRUE(testsupport::attendre([&] { return main->docActif() == second; }));
    ASSERT_TRUE(ecran::touches({"ctrl+F4"}));
    EXPECT_TRUE(testsupport::attendre([] { return frmDoc::fenetres().size() == 1; }))
        << "Ctrl+F4 closes the active document window";
    ASSERT_EQ(frmDoc::fenetres().size(), 1);
    EXPECT_EQ(frmDoc::fenetres().front(), premier);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
