/*
 * Shared helpers for the document file tests. They read and write whole files, set a file's
 * modification time back, and build a document that uses sheets, copies, frames, fields, an
 * expression and conditions at every level. TextStores keeps one rich-text control and one store
 * per frame index, both made on first use. The StoreOf it returns is the function that saving and
 * block loading call with a frame index, and it refers back to its TextStores.
 */
#pragma once
// Builders shared by the document file tests: a document holding every kind
// of object, rich-text stores for its frames, file helpers.

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColChamps.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "document/DocFile.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCond.h"
#include "rules/ClaExpr.h"
#include "rules/ColConds.h"
#include "rules/ColExprs.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <ctime>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

namespace filetest {

// A file that cannot be opened reads as an empty array, so a caller cannot tell a missing file
// from an empty one.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Truncate empties an existing file before writing. A failed open writes nothing and reports
// nothing.
inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Sets the last-modified time of `path` `seconds` back (of a link itself,
// not of its target).
inline bool age(const QString& path, int seconds)
{
    // utimensat takes access time first and modification time second; both are set to now minus
    // seconds, with zero nanoseconds. AT_FDCWD resolves a relative path from the current folder.
    // The result is true only when the call succeeds.
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - seconds;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Every condition gets the same operands "Client" and "Dupont", operator 1 and type "A", so only
// its title varies; the condition is returned for further changes.
inline ClaCond* addCond(ColConds& conds, const QString& title)
{
    ClaCond* c = conds.Add();
    c->setTitle(title);
    c->setExp1(QStringLiteral("Client"));
    c->setExp2(QStringLiteral("Dupont"));
    c->setOpe(1);
    c->setDataType(QStringLiteral("A"));
    return c;
}

// Two sheets (the second with two copies whose orders are 2 and 1), three
// frames (one deleted) with fields, a computed field's expression and
// conditions on copies, fields and frames. Texts hold double quotes.
inline void buildDoc(ClaDoc& doc, int16_t edition = 0)
{
    // Each document field is given its own value; edition defaults to 0.
    doc.setEdition(edition);
    doc.FileName = QStringLiteral("Facture");
    doc.setTitle(QStringLiteral("Facture \"client\""));
    doc.setCatalogue(QStringLiteral("Ventes\\Clients"));
    doc.setVersionCat(3);
    doc.setZoomCode(QStringLiteral("75"));
    doc.setPageFormat(QStringLiteral("A4"));
    doc.setWidth(11906);
    doc.setHeight(16837);
    doc.setVirtWidth(11000);
    doc.setVirtHeight(16000);
    doc.setNbRowVirt(2);
    doc.setNbColVirt(3);
    doc.setRowSpacing(10);
    doc.setColSpacing(20);
    doc.setLeftMargin(567);
    doc.setTopMargin(600);
    doc.setRightMargin(700);
    doc.setBottomMargin(800);
    doc.setTopBody(2000);
    doc.setBottomBody(9000);
    doc.setUnits(1);
    doc.setRowBuild(2);
    doc.setSort(1);

    // NewPage(false) returns the sheet it adds. The first sheet has no copies; the second is
    // marked as a command sheet and gets two.
    ClaPage* p1 = doc.NewPage(false);
    p1->setTitle(QStringLiteral("Recto \"A\""));
    p1->setHeader(QStringLiteral("Entête"));
    p1->setNbCopy(2);
    p1->setBodyCount(4);
    p1->setHeaderFirstPage(true);
    ClaPage* p2 = doc.NewPage(false);
    p2->setTitle(QStringLiteral("Verso"));
    p2->setIsCmd(true);
    // Copies are added as "Exemp 1" then "Exemp 2" but given orders 2 and 1, so insertion order
    // and the stored order disagree.
    ClaExemp* e1 = p2->Exemps().Add(QStringLiteral("Exemp 1"));
    e1->setOrder(2);
    e1->setTitle(QStringLiteral("Copie \"client\""));
    e1->setLabel(QStringLiteral("Duplicata"));
    e1->setNbCopy(3);
    e1->setFontName(QStringLiteral("Arial"));
    e1->setFontSize(12);
    e1->setFontBold(1);
    e1->setActColor(true);
    addCond(e1->Conds(), QStringLiteral("Condition copie"));
    ClaExemp* e2 = p2->Exemps().Add(QStringLiteral("Exemp 2"));
    e2->setOrder(1);
    e2->setTitle(QStringLiteral("Original"));

    ClaCadre* c1 = doc.Cadres().Add(1, QStringLiteral("Cadre 1"));
    c1->setTitle(QStringLiteral("Adresse"));
    c1->setGeometryValues(100, 200, 3000, 1500);
    c1->setBackColor(0x00FFEEDD);
    c1->setAltColor(0x00CCCCCC);
    c1->setOutLine(2);
    c1->setOutLineTop(1);
    c1->SetPosition(5, -7);
    ClaChamp* f1 = c1->Champs.Add(int16_t(1), QStringLiteral("Client"));
    f1->setLabel(QStringLiteral("Nom \"complet\""));
    f1->setDataType(QStringLiteral("A"));
    f1->setLength(30);
    f1->setFormatStr(QStringLiteral(">"));
    f1->setDefaultValue(QStringLiteral("inconnu"));
    f1->setCodage(QStringLiteral("code128auto"));
    f1->setCanModify(true);
    f1->setReserved1(11);
    f1->setReserved2(-12);
    addCond(f1->Conds, QStringLiteral("Condition champ"));
    ClaChamp* f2 = c1->Champs.Add(int16_t(2), QStringLiteral("Calcul"));
    f2->setDataType(QStringLiteral("C"));
    // The frame's expression is keyed "TxIdx 2" and holds one parameter, %1, a numeric field named
    // Montant.
    ClaExpr* x = c1->Exprs.Add(QStringLiteral("TxIdx 2"));
    x->setDataType(QStringLiteral("C"));
    x->setParamExpr(QStringLiteral("%1 * 2"));
    ClaChamp* param = x->Champs().Add(QStringLiteral("%1"), QStringLiteral("Montant"));
    param->setDataType(QStringLiteral("N"));
    addCond(c1->Conds, QStringLiteral("Condition cadre"));

    // Frame 2 is added under key "Cadre 2" and deleted at once, so frame 3 follows a frame that no
    // longer exists.
    ClaCadre* gone = doc.Cadres().Add(2, QStringLiteral("Cadre 2"));
    doc.Cadres().Delete(gone->Key());

    ClaCadre* c3 = doc.Cadres().Add(2, QStringLiteral("Cadre 3"));
    c3->setRowGroup(QStringLiteral("Lignes"));
    c3->setRowCount(5);
    c3->setRowNum(1);
    c3->setBodyNum(2);
    c3->setGeometryValues(40000, 300, 2000, 400); // wider than 16 bits
    c3->setAltLine(true);
    c3->Champs.Add(int16_t(1), QStringLiteral("Article"));
}

// One rich-text control per frame index, created on demand.
struct TextStores
{
    // Controls are owned by the map and keyed by frame index; each is built with its index on
    // first request.
    std::map<int, std::unique_ptr<TXTextControl>> controls;
    // Each store wraps control(i), so for a given index the store a save or load uses and the
    // control a test reads share one control.
    std::map<int, std::unique_ptr<docfile::TXStore>> stores;

    TXTextControl* control(int i)
    {
        auto& c = controls[i];
        if (!c)
            c = std::make_unique<TXTextControl>(i);
        return c.get();
    }
    // The returned function captures this, so the TextStores must outlive it. Calling it twice
    // with the same index returns the same store.
    docfile::StoreOf storeOf()
    {
        return [this](int i) -> docfile::ContentStore* {
            auto& s = stores[i];
            if (!s)
                s = std::make_unique<docfile::TXStore>(control(i));
            return s.get();
        };
    }
};

} // namespace filetest
