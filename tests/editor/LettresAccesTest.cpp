// The keyboard in the designer's dialogs: every button and box of the
// preview, "Paragraphe" and "Insérer un tableau" has an Alt letter of its
// own, and in the document's properties no letter is shared within what a
// tab shows, so Alt+G reaches the margin box "Gauche"; a property dialog
// opens with the keyboard in its first box.

#include "EditorSupport.h"

#include "dialogs/frmExemp.h"
#include "dialogs/frmFtDoc.h"
#include "dialogs/frmFtPage.h"
#include "edition/frmApercu.h"
#include "services/global.h"
#include "tests/common/LettresAcces.h"
#include "tests/common/ModalScript.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTabWidget>
#include <functional>

using namespace edtest;

namespace {

class LettresAcces : public Editeur
{
protected:
    static void activer(frmDoc* w, int i)
    {
        w->TX_Cadre[i]->setFocus();
        emit w->TX_Cadre[i]->GotFocus(i);
    }
    // The survey of the dialog for each tab it shows ("" without tabs).
    static QMap<QString, testsupport::LettresAcces> parOnglet(QWidget& d)
    {
        QMap<QString, testsupport::LettresAcces> r;
        auto* onglets = d.findChild<QTabWidget*>();
        if (!onglets) {
            r[QString()] = testsupport::lettresAcces(d);
            return r;
        }
        for (int i = 0; i < onglets->count(); ++i) {
            if (!onglets->isTabVisible(i))
                continue;
            onglets->setCurrentIndex(i);
            r[onglets->tabText(i)] = testsupport::lettresAcces(d);
        }
        return r;
    }
};

} // namespace

// A table of the dialogs: within what each shows at once, no letter reaches
// two things; in those asked of every control, each button and box has one.
TEST_F(LettresAcces, EachButtonAndBoxHasAnAltLetterOfItsOwn)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const int f = ajouterCadre(w, 1, 500, 500, 6000, 1000, QStringLiteral("abc"));
    struct Cas {
        const char* nom;
        std::function<void()> ouvrir;   // opens the dialog (modal ones through the script)
        bool chaqueControle;            // every button and box has a letter
    };
    const Cas cas[] = {
        {"Paragraphe", [&] { w->mnu_FtParagraphe_Click(); }, true},
        {"Insérer un tableau", [&] { w->mnu_InsTableau_Click(); }, true},
        {"Propriétés du modèle de document", [&] { w->mnu_MiseEnPage_Click(); }, false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        activer(w, f);
        QMap<QString, testsupport::LettresAcces> releves;
        QString titre;
        {
            testsupport::ModalScript script;
            script.then([&](QDialog& d) {
                titre = d.windowTitle();
                releves = parOnglet(d);
                d.reject();
            });
            c.ouvrir();
        }
        EXPECT_TRUE(titre.startsWith(QString::fromUtf8(c.nom))) << titre.toStdString();
        ASSERT_FALSE(releves.isEmpty());
        for (auto it = releves.cbegin(); it != releves.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(it.value().partagees(), QStringList());
            if (c.chaqueControle) {
                EXPECT_EQ(it.value().sansLettre, QStringList());
            }
        }
        if (QString::fromUtf8(c.nom).startsWith(QLatin1String("Propriétés"))) {
            // the margins' letters as given, the tabs' and the paper's moved
            const testsupport::LettresAcces& papier = releves.value(QStringLiteral("&Format papier"));
            EXPECT_EQ(papier.lettres.value(QLatin1Char('g')), QStringList{QStringLiteral("&Gauche")});
            EXPECT_EQ(papier.lettres.value(QLatin1Char('h')), QStringList{QStringLiteral("&Haut")});
        }
    }

    // The preview window, with its three buttons.
    frmApercu* ap = frmApercu::instance();
    const testsupport::LettresAcces apercu = testsupport::lettresAcces(*ap);
    EXPECT_EQ(apercu.partagees(), QStringList());
    EXPECT_EQ(apercu.sansLettre, QStringList());
    EXPECT_EQ(apercu.lettres.size(), 3);
}

// Alt and a letter in the document's properties: on "Format papier", Alt+G
// puts the keyboard in the left margin box, Alt+U in the paper's height;
// Alt+N brings "Général" forward.
TEST_F(LettresAcces, AltGReachesTheLeftMarginInTheDocumentProperties)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    QStringList ou;
    testsupport::ModalScript script;
    script.then([&](QDialog& d) {
        auto* doc = qobject_cast<frmFtDoc*>(&d);
        ASSERT_NE(doc, nullptr);
        d.show();
        QApplication::setActiveWindow(&d);
        doc->Onglets->setCurrentIndex(1);
        doc->cbo_PaperSize->setCurrentIndex(6);   // "Personnalisé": its size boxes open
        emit doc->cbo_PaperSize->activated(6);
        for (const Qt::Key k : {Qt::Key_G, Qt::Key_U, Qt::Key_H}) {
            QTest::keyClick(&d, k, Qt::AltModifier);
            QWidget* f = QApplication::focusWidget();
            ou << (f == doc->txt_LeftMargin     ? QStringLiteral("Gauche")
                   : f == doc->txt_PaperHeight  ? QStringLiteral("Hauteur")
                   : f == doc->txt_TopMargin    ? QStringLiteral("Haut")
                   : f                          ? QString::fromLatin1(f->metaObject()->className())
                                                : QStringLiteral("nulle part"));
        }
        QTest::keyClick(&d, Qt::Key_N, Qt::AltModifier);
        ou << QString::number(doc->Onglets->currentIndex());
        d.reject();
    });
    w->mnu_MiseEnPage_Click();
    EXPECT_EQ(ou, QStringList({QStringLiteral("Gauche"), QStringLiteral("Hauteur"), QStringLiteral("Haut"),
                               QStringLiteral("0")}));
}

// Shift+F10 and the Menu key in a frame open its pop-up menu, that of the
// right click (the field's on a field), below the caret; other keys with F10
// open none.
TEST_F(LettresAcces, ShiftF10AndTheMenuKeyOpenTheFramesPopup)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const int f = ajouterCadre(w, 1, 500, 500, 6000, 1000, QStringLiteral("Client : "), true);
    TXTextControl* tx = w->TX_Cadre[f];
    struct Cas { Qt::Key touche; Qt::KeyboardModifiers mod; bool surChamp; QMenu* attendu; };
    const Cas cas[] = {
        {Qt::Key_F10, Qt::ShiftModifier, false, w->pop_Cadre},
        {Qt::Key_Menu, Qt::NoModifier, false, w->pop_Cadre},
        {Qt::Key_Menu, Qt::NoModifier, true, w->pop_Champ},
        {Qt::Key_F10, Qt::NoModifier, false, nullptr},
        {Qt::Key_F10, Qt::ControlModifier | Qt::ShiftModifier, false, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(int(c.touche) + int(c.mod));
        activer(w, f);
        tx->setSelStart(c.surChamp ? tx->TextLength() - 2 : 2);
        tx->setFieldCurrent(c.surChamp ? 1 : 0);
        QKeyEvent e(QEvent::KeyPress, c.touche, c.mod);
        tx->scene()->sendEvent(tx, &e);
        for (QMenu* m : {w->pop_Cadre, w->pop_Champ}) {
            EXPECT_EQ(m->isVisible(), m == c.attendu) << m->title().toStdString();
            if (m->isVisible()) {
                // below the caret's line, not at the mouse pointer
                const QPoint caret =
                    w->pic_Espace->viewport()->mapToGlobal(w->pic_Espace->mapFromScene(tx->mapToScene(QPointF(0, 0))));
                EXPECT_GT(m->pos().y(), caret.y());
                m->hide();
            }
        }
    }
}

// Alt with a letter that opens nothing types nothing into the box that has
// the keyboard, which keeps it; AltGr's characters (Ctrl+Alt standing for
// it, or the third level of the keyboard) and plain letters still type.
// Alt+Retour arrière deletes nothing, where Retour arrière deletes.
TEST_F(LettresAcces, AnAltChordThatOpensNothingTypesNothing)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    const int f = ajouterCadre(w, 1, 500, 500, 6000, 1000, QStringLiteral("abc"));
    activer(w, f);
    QStringList tapes;
    QString lettreLibre;
    testsupport::ModalScript script;
    script.then([&](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        auto* boite = d.findChild<QLineEdit*>();
        ASSERT_NE(boite, nullptr);
        boite->setFocus();
        boite->clear();
        // a letter that no control of "Rechercher" carries
        const testsupport::LettresAcces l = testsupport::lettresAcces(d);
        for (char c = 'z'; c >= 'a'; --c)
            if (!l.lettres.contains(QLatin1Char(c))) {
                lettreLibre = QString(QLatin1Char(c));
                break;
            }
        ASSERT_FALSE(lettreLibre.isEmpty());
        const Qt::Key touche = Qt::Key(Qt::Key_A + (lettreLibre[0].unicode() - 'a'));
        QTest::keyClick(boite, touche, Qt::AltModifier);
        tapes << boite->text() << QString::number(QApplication::focusWidget() == boite);
        QTest::sendKeyEvent(QTest::Click, boite, Qt::Key_E, QStringLiteral("€"), Qt::ControlModifier | Qt::AltModifier);
        QTest::sendKeyEvent(QTest::Click, boite, Qt::Key_E, QStringLiteral("€"), Qt::GroupSwitchModifier);
        QTest::keyClick(boite, touche);
        tapes << boite->text();
        // Alt+Retour arrière deletes nothing; Retour arrière deletes
        QTest::keyClick(boite, Qt::Key_Backspace, Qt::AltModifier);
        tapes << boite->text();
        QTest::keyClick(boite, Qt::Key_Backspace);
        tapes << boite->text();
        d.reject();
    });
    w->TX_Cadre[f]->FindReplace(1);
    EXPECT_EQ(tapes, QStringList({QString(), QStringLiteral("1"), QStringLiteral("€€") + lettreLibre,
                                  QStringLiteral("€€") + lettreLibre, QStringLiteral("€€")}));
}
