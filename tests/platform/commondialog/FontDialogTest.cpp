// The font dialog itself: a stored family shown and given back by its name,
// even an alias this machine lacks ("Arial"); the start values back
// unchanged on OK; French style names; sizes in regional numbers.

#include "platform/CommonDialog.h"
#include "platform/FontDialog.h"
#include "tests/common/ModalScript.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using commondialog::FontChoice;
using commondialog::FontDialog;

namespace {

// Every choice built here has the same colour, so a colour lost or changed by the dialog shows up
// as a mismatch in attendreEgales.
FontChoice police(const char* name, double size, bool bold, bool italic, bool underline = false, bool strike = false)
{
    FontChoice f;
    f.name = QString::fromUtf8(name);
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    f.underline = underline;
    f.strikeOut = strike;
    f.color = 0x0000FF;
    return f;
}

// Compares field by field so that each differing field is reported with the case label; the Mixed
// flags are not compared.
void attendreEgales(const FontChoice& a, const FontChoice& b, const std::string& cas)
{
    EXPECT_EQ(a.name.toStdString(), b.name.toStdString()) << cas;
    EXPECT_EQ(a.size, b.size) << cas;
    EXPECT_EQ(a.bold, b.bold) << cas;
    EXPECT_EQ(a.italic, b.italic) << cas;
    EXPECT_EQ(a.underline, b.underline) << cas;
    EXPECT_EQ(a.strikeOut, b.strikeOut) << cas;
    EXPECT_EQ(a.color, b.color) << cas;
}

} // namespace

TEST(FontDialog, ShowsTheStoredFontAndOkWithoutAChangeGivesItBack)
{
    // Each stored font comes with the French style name and size text the dialog must show: bold
    // alone reads "Gras", bold and italic "Gras italique", neither "Normal". The empty name with
    // size 0 stands for several fonts, so no family row and an empty size are expected.
    const struct { FontChoice f; const char* style; const char* taille; } cas[] = {
        {police("Arial", 10, true, false), "Gras", "10"},
        {police("Times New Roman", 12, false, true, true), "Italique", "12"},
        {police("Courier New", 10.5, true, true, false, true), "Gras italique", "10.5"},
        {police("DejaVu Sans", 9, false, false), "Normal", "9"},
        {police("", 0, false, false), "Normal", ""},   // a selection of several fonts
    };
    for (const auto& c : cas) {
        const std::string nom = c.f.name.toStdString() + " " + c.style;
        FontDialog d(c.f);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Police"));
        EXPECT_EQ(d.familyEdit->text().toStdString(), c.f.name.toStdString()) << nom;
        // With no family name there is no list row to select, so the current-item check is
        // skipped.
        if (!c.f.name.isEmpty()) {
            ASSERT_NE(d.familyList->currentItem(), nullptr) << nom;
            EXPECT_EQ(d.familyList->currentItem()->text().toStdString(), c.f.name.toStdString()) << nom;
        }
        EXPECT_EQ(d.styleEdit->text().toStdString(), c.style) << nom;
        // The expected text goes through testsupport::regional, since the dialog shows sizes in
        // regional numbers, such as 10.5.
        EXPECT_EQ(d.sizeEdit->text(), testsupport::regional(c.taille)) << nom;
        EXPECT_EQ(d.underline->isChecked(), c.f.underline) << nom;
        EXPECT_EQ(d.strikeOut->isChecked(), c.f.strikeOut) << nom;
        // With no edit at all, choice() must give back every start value, 10.5 included.
        attendreEgales(d.choice(), c.f, nom);
    }
    // Through the common dialog, confirmed at once.
    testsupport::ModalScript script;
    // The script runs this step on the FontDialog opened modally by chooseFont; clicking OK at
    // once confirms the start values.
    script.then<FontDialog>([](FontDialog& d) { d.okButton->click(); });
    FontChoice f = police("Arial", 10, true, false);
    ASSERT_TRUE(commondialog::chooseFont(f));
    // classes records each modal dialog seen, so exactly one FontDialog must have opened.
    EXPECT_EQ(script.classes, QStringList{"commondialog::FontDialog"});
    attendreEgales(f, police("Arial", 10, true, false), "chooseFont");
}

TEST(FontDialog, StylesInFrenchAndChangesTakenAsChosen)
{
    FontDialog d(police("Arial", 10, false, false));
    QStringList styles;
    for (int i = 0; i < d.styleList->count(); ++i)
        styles << d.styleList->item(i)->text();
    EXPECT_EQ(styles, QStringList({"Normal", "Italique", "Gras", "Gras italique"}));
    // Row 3 is the fourth style, "Gras italique", so choice() must report both bold and italic.
    d.styleList->setCurrentRow(3);
    EXPECT_EQ(d.styleEdit->text(), QStringLiteral("Gras italique"));
    d.sizeEdit->setText(testsupport::regional("11.5"));
    d.familyEdit->setText(QStringLiteral("Courier New"));
    d.underline->setChecked(true);
    const FontChoice f = d.choice();
    EXPECT_EQ(f.name, QStringLiteral("Courier New"));
    EXPECT_EQ(f.size, 11.5);
    EXPECT_TRUE(f.bold && f.italic && f.underline);

    // A size that is not a number of points keeps the dialog open.
    const struct { const char* texte; bool accepte; } tailles[] = {
        {"abc", false}, {"0", false}, {"2000", false}, {"", false}, {"14", true},
    };
    // Each size goes to a fresh shown dialog: "abc", 0, 2000 and an empty text leave it unaccepted
    // with one message box, while 14 is accepted with none.
    for (const auto& t : tailles) {
        FontDialog e(police("Arial", 10, false, false));
        e.show();
        e.sizeEdit->setText(QString::fromUtf8(t.texte));
        // The recorder must exist before the click to catch the box OK raises.
        testsupport::MsgBoxRecorder boites;
        e.okButton->click();
        EXPECT_EQ(e.result() == QDialog::Accepted, t.accepte) << t.texte;
        EXPECT_EQ(boites.boxes.size(), t.accepte ? 0 : 1) << t.texte;
    }
}

// A text of several fonts: what differs shows undetermined and comes back
// open unless the user chose it; moving through the dialog with the keyboard
// chooses nothing.
TEST(FontDialog, WhatTheTextHasOnlyInPartStaysOpenUntilChosen)
{
    // Bold, underline and colour are mixed; italic and strike out are not, so those must never
    // come back mixed.
    FontChoice mixte = police("Arial", 10, false, false);
    mixte.boldMixed = true;
    mixte.underlineMixed = true;
    mixte.colorMixed = true;
    const struct { const char* cas; std::function<void(FontDialog&)> geste; bool style, souligne, couleur; } cas[] = {
        {"rien", [](FontDialog&) {}, true, true, true},
        {"tabulations", [](FontDialog& d) {
             d.familyEdit->setFocus();
             // Eight Tab presses move the focus through the dialog's controls; focus moves alone
             // must leave every mixed flag set.
             for (int i = 0; i < 8; ++i)
                 QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
         }, true, true, true},
        {"style", [](FontDialog& d) { d.styleList->setCurrentRow(2); }, false, true, true},
        {"souligne", [](FontDialog& d) { d.underline->click(); }, true, false, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.cas);
        FontDialog d(mixte);
        d.show();
        // Keyboard focus and Tab moves need the window actually shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, testsupport::kGarde));
        // Mixed bold leaves the style field empty, and mixed underline shows as a partially
        // checked box.
        EXPECT_EQ(d.styleEdit->text(), QString());
        EXPECT_EQ(d.underline->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(d.strikeOut->checkState(), Qt::Unchecked);
        c.geste(d);
        const FontChoice f = d.choice();
        EXPECT_EQ(f.boldMixed, c.style);
        EXPECT_EQ(f.italicMixed, false);
        EXPECT_EQ(f.underlineMixed, c.souligne);
        EXPECT_EQ(f.colorMixed, c.couleur);
        EXPECT_FALSE(f.strikeOutMixed);
        // Choosing row 2, "Gras", clears boldMixed and gives bold without italic.
        if (!c.style) {
            EXPECT_TRUE(f.bold && !f.italic);
        }
        // One click on the partially checked box turns underline on.
        if (!c.souligne) {
            EXPECT_TRUE(f.underline);
        }
        EXPECT_EQ(f.name, QStringLiteral("Arial"));
    }
}
