// A frame holding a Code 128 symbol kept whole on its line (its characters
// joined by invisible joiners) is counted as the user sees it: the status
// bar's column after the last character, Rechercher, which finds the
// symbol's text, and Suppr and Retour arrière, which take a character with
// one joiner.

#include "EditorSupport.h"

#include "platform/richtext/ProgramEditingGuard.h"
#include "tests/common/ModalScript.h"

#include <QLineEdit>
#include <QPushButton>

using namespace edtest;

namespace {

class SymboleEntier : public Editeur
{
protected:
    // A frame "Code : <symbol> fin" whose field holds the symbol kept whole;
    // the frame has the keyboard.
    TXTextControl* cadreSymbole(frmDoc* w, const QString& symbole)
    {
        const int i = ajouterCadre(w, 1, 500, 700, 9000, 1500, QStringLiteral("Code : "), true);
        TXTextControl* tx = w->TX_Cadre[i];
        {
            ProgramEditingGuard edition(*tx);
            tx->setFieldCurrent(tx->fieldNumbers().value(0));
            tx->setFieldKeptWhole(true);
            tx->setFieldText(symbole);
            tx->setSelStart(tx->TextLength());
            tx->setSelText(QStringLiteral(" fin"));
            tx->setFieldCurrent(0);
        }
        w->pic_Espace->setFocus();
        tx->setFocus();
        emit tx->GotFocus(i);
        tx->setSelStart(0);
        tx->setSelLength(0);
        return tx;
    }
};

} // namespace

TEST_F(SymboleEntier, TheStatusBarCountsTheCharactersShown)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const QString symbole = QStringLiteral("AB-12/C.D 7");
    TXTextControl* tx = cadreSymbole(w, symbole);
    const QString texte = tx->Text();
    ASSERT_EQ(texte, QStringLiteral("Code : ") + symbole + QStringLiteral(" fin"));
    ASSERT_EQ(tx->CaretLine(), 0) << "the text stands on one line";

    QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_End);
    EXPECT_EQ(tx->SelStart(), texte.size());
    EXPECT_TRUE(main->panneau(QStringLiteral("Ligne")).endsWith(QStringLiteral("Col %1 ").arg(texte.size() + 1)))
        << qPrintable(main->panneau(QStringLiteral("Ligne")));
    // back to the end of the symbol: one key a character shown
    for (int k = 0; k < 4; ++k)
        QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Left);
    const int fin = int(texte.indexOf(symbole) + symbole.size());
    EXPECT_EQ(tx->SelStart(), fin);
    EXPECT_TRUE(main->panneau(QStringLiteral("Ligne")).endsWith(QStringLiteral("Col %1 ").arg(fin + 1)))
        << qPrintable(main->panneau(QStringLiteral("Ligne")));
    fermer(w);
}

TEST_F(SymboleEntier, RechercherFindsTheSymbolsText)
{
    testsupport::MsgBoxRecorder boites;
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const QString symbole = QStringLiteral("AB-12/C.D 7");
    TXTextControl* tx = cadreSymbole(w, symbole);
    for (const QString& cherche : {symbole, QStringLiteral("12/C"), QStringLiteral("7 fin")}) {
        SCOPED_TRACE(cherche.toStdString());
        tx->setSelStart(0);
        tx->setSelLength(0);
        testsupport::ModalScript dialogues;
        dialogues.then([&cherche](QDialog& d) {
            d.findChild<QLineEdit*>()->setText(cherche);
            for (QPushButton* b : d.findChildren<QPushButton*>())
                if (b->text().remove(QLatin1Char('&')) == QStringLiteral("Suivant"))
                    b->click();
            d.reject();
        });
        w->mnu_Chercher_Click();
        ASSERT_TRUE(dialogues.empty()) << "no dialog opened";
        EXPECT_EQ(tx->SelText(), cherche);
        EXPECT_EQ(tx->SelStart(), tx->Text().indexOf(cherche));
    }
    EXPECT_TRUE(boites.boxes.isEmpty()) << qPrintable(boites.boxes.value(0).prompt);
    fermer(w);
}

// Suppr and Retour arrière inside the symbol take one character and one
// joiner: the frame's text loses that character, and no two joiners are
// left side by side nor one at either end of the symbol.
TEST_F(SymboleEntier, ADeletionTakesItsJoinerAlong)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const QString symbole = QStringLiteral("AB-12/C");
    const QChar joint(0x2060);
    struct Cas {
        const char* nom;
        Qt::Key touche;
        int caret;          // in the symbol, as the user counts
        const char* reste;  // the symbol after the key
    };
    const Cas cas[] = {
        {"Suppr au milieu", Qt::Key_Delete, 3, "AB-2/C"},
        {"Suppr au début", Qt::Key_Delete, 0, "B-12/C"},
        {"Suppr du dernier", Qt::Key_Delete, 6, "AB-12/"},
        {"Retour arrière au milieu", Qt::Key_Backspace, 3, "AB12/C"},
        {"Retour arrière du premier", Qt::Key_Backspace, 1, "B-12/C"},
        {"Retour arrière à la fin", Qt::Key_Backspace, 7, "AB-12/"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TXTextControl* tx = cadreSymbole(w, symbole);
        {
            ProgramEditingGuard edition(*tx);
            tx->setFieldCurrent(tx->fieldNumbers().value(0));
            tx->setFieldChangeable(true);
            tx->setFieldCurrent(0);
        }
        // the caret brought there by the keyboard
        QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Home);
        for (int n = 0; n < int(QStringLiteral("Code : ").size()) + c.caret; ++n)
            QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Right);
        ASSERT_EQ(tx->SelStart(), int(QStringLiteral("Code : ").size()) + c.caret);
        QTest::keyClick(w->pic_Espace->viewport(), c.touche);
        EXPECT_EQ(tx->Text(), QStringLiteral("Code : ") + QString::fromUtf8(c.reste) + QStringLiteral(" fin"));
        const QString brut = tx->document()->toRawText();
        EXPECT_FALSE(brut.contains(QString(2, joint))) << "two joiners side by side";
        const qsizetype a = brut.indexOf(QStringLiteral("Code : ")) + 7;
        const qsizetype z = brut.indexOf(QStringLiteral(" fin"));
        EXPECT_NE(brut.at(a), joint) << "a joiner at the symbol's start";
        EXPECT_NE(brut.at(z - 1), joint) << "a joiner at the symbol's end";
    }
    fermer(w);
}
