#pragma once
// Stand-ins used by the property dialogs until the condition editors and the
// variable chooser are in this branch. Each keeps the public variables its
// callers set and does the least that they rely on: an editor edits the
// title of the handed condition and reports g_Retour_OK; the chooser returns
// a catalogue key in g_Retour_Cle.

#include "dialogs/DlgCommun.h"

#include <QString>
#include <cstdint>

class ClaCadre;
class ColConds;
class QLineEdit;
class QListWidget;

namespace editeurs_attente {

// Title box, "OK" and "Annuler" on g_Cond_Courante.
class frmCondBase : public DlgBase
{
    Q_OBJECT
public:
    explicit frmCondBase(const QString& titre);
    QLineEdit* txt_Titre = nullptr;
    void Btn_OK_Click();

protected:
    void Form_Activate() override;
};

class frmCondChamp : public frmCondBase
{
    Q_OBJECT
public:
    frmCondChamp() : frmCondBase(QStringLiteral("Condition du champ")) {}
    ColConds* x_Conds = nullptr;
};

class frmCondImage : public frmCondBase
{
    Q_OBJECT
public:
    frmCondImage() : frmCondBase(QStringLiteral("Condition du champ image")) {}
    QString x_RowGroup;
    ColConds* x_Conds = nullptr;
};

class frmCondCadre : public frmCondBase
{
    Q_OBJECT
public:
    frmCondCadre() : frmCondBase(QStringLiteral("Condition du cadre")) {}
    QString x_RowGroup;
    int16_t x_RowNum = 0;
    ClaCadre* x_Cadre = nullptr;
};

class frmCondExemp : public frmCondBase
{
    Q_OBJECT
public:
    frmCondExemp() : frmCondBase(QStringLiteral("Condition de l'exemplaire")) {}
    ColConds* x_Conds = nullptr;
};

// Catalogue entries of g_Cat: groups in mode "G", variables otherwise
// (outside groups or of x_RowGroup).
class frmListeVar : public DlgBase
{
    Q_OBJECT
public:
    frmListeVar();
    QString x_Select = QStringLiteral("?");
    QString x_RowGroup;
    QString x_DataType = QStringLiteral("?");
    QListWidget* lst = nullptr;
    void Selectionner(const QString& key);

protected:
    void Form_Activate() override;
};

} // namespace editeurs_attente

class ClaDoc;
class ClaCat;
#include <memory>
namespace editeurs_attente {
// Drops the document's catalogue unless the model still uses it (a field, a
// row frame, a frame with conditions): then a critical box tells why and
// nothing changes.
bool fa_Cat_Annuler_association(ClaDoc& doc, std::unique_ptr<ClaCat>& cat);
} // namespace editeurs_attente
