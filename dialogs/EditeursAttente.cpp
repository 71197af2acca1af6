/*
 * Gives the property dialogs a condition editor, a catalogue chooser and the undoing of a
 * document's catalogue association. The condition editor shows and writes back the title of
 * g_Cond_Courante and reports confirmation in g_Retour_OK. The chooser lists entries of g_Cat at
 * its first activation and returns the chosen key in g_Retour_Cle, empty on cancel. Undoing an
 * association first checks every active frame of the document.
 */
#include "dialogs/EditeursAttente.h"

#include "rules/ClaCat.h"
#include "rules/ClaCond.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"
#include "services/global.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace editeurs_attente {

frmCondBase::frmCondBase(const QString& titre)
{
    setWindowTitle(titre);
    auto* lay = new QFormLayout(this);
    txt_Titre = new QLineEdit(this);
    txt_Titre->setMinimumWidth(300);
    lay->addRow(QStringLiteral("Titre de la condition"), txt_Titre);
    auto* bb = new QDialogButtonBox(this);
    QPushButton* ok = bb->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* an = bb->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    lay->addRow(bb);
    connect(ok, &QPushButton::clicked, this, &frmCondBase::Btn_OK_Click);
    connect(an, &QPushButton::clicked, this, &QDialog::reject);
    finaliserFenetre();
}

void frmCondBase::Form_Activate()
{
    // With no current condition the box stays empty, and OK writes nothing.
    if (g_Cond_Courante)
        txt_Titre->setText(g_Cond_Courante->Title());
}

void frmCondBase::Btn_OK_Click()
{
    if (g_Cond_Courante)
        g_Cond_Courante->setTitle(txt_Titre->text());
    // -1 marks confirmation; Annuler only rejects, leaving g_Retour_OK and the title as they were.
    g_Retour_OK = -1;
    accept();
}

frmListeVar::frmListeVar()
{
    setWindowTitle(QStringLiteral("Catalogue"));
    auto* lay = new QVBoxLayout(this);
    lst = new QListWidget(this);
    lst->setMinimumSize(300, 300);
    lay->addWidget(lst);
    auto* bb = new QDialogButtonBox(this);
    QPushButton* ok = bb->addButton(QStringLiteral("Sélectionner"), QDialogButtonBox::AcceptRole);
    QPushButton* an = bb->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    lay->addWidget(bb);
    connect(ok, &QPushButton::clicked, this, [this] {
        // With no current row the click does nothing and the dialog stays open.
        if (QListWidgetItem* it = lst->currentItem())
            Selectionner(it->data(Qt::UserRole).toString());
    });
    connect(an, &QPushButton::clicked, this, [this] { g_Retour_Cle.clear(); reject(); });
}

void frmListeVar::Form_Activate()
{
    // The key is cleared first, so closing the window in any way other than choosing returns an
    // empty key.
    g_Retour_Cle.clear();
    lst->clear();
    if (!g_Cat)
        return;
    for (const auto& v : g_Cat->Variables()) {
        bool garder;
        // In mode "G" only groups that are not variables are kept; otherwise only variables
        // outside "$" whose RowGroup is empty or equals x_RowGroup, so with x_RowGroup empty only
        // variables outside any group remain.
        if (x_Select == QLatin1String("G"))
            garder = !v->IsVar() && v->IsGroup();
        else
            garder = v->IsVar() && v->NodeParent() != QLatin1String("$")
                     && (v->RowGroup().isEmpty() || v->RowGroup() == x_RowGroup);
        if (garder) {
            auto* it = new QListWidgetItem(v->Title(), lst);
            it->setData(Qt::UserRole, v->Key());
        }
    }
}

void frmListeVar::Selectionner(const QString& key)
{
    g_Retour_Cle = key;
    accept();
}

} // namespace editeurs_attente

#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/ColChamps.h"
#include "platform/MsgBox.h"
#include "rules/ColConds.h"

namespace editeurs_attente {

bool fa_Cat_Annuler_association(ClaDoc& doc, std::unique_ptr<ClaCat>& cat)
{
    QString raison;
    bool conditions = false;
    for (const auto& c : doc.Cadres()) {
        // Inactive frames never block the undoing.
        if (!c->IsActive())
            continue;
        if (c->Champs.Count() > 0) {
            raison = QStringLiteral("Le modèle de document contient au moins 1 champ.");
            // A field or a row frame stops the scan at once, while conditions are only noted, so a
            // field or row frame found anywhere is reported before conditions found earlier.
            break;
        }
        if (c->RowNum() > 0) {
            raison = QStringLiteral("Le modèle de document contient au moins 1 cadre associé à un groupe de variables multi-lignes.");
            break;
        }
        conditions = conditions || c->Conds.Count() > 0;
    }
    if (raison.isEmpty() && conditions)
        raison = QStringLiteral("Le modèle de document contient au moins 1 cadre avec mise en forme conditionnée.");
    if (!raison.isEmpty()) {
        msgbox::show(QStringLiteral("L'association au catalogue ") + doc.Catalogue()
                         + QStringLiteral(" ne peut être annulée.\r\n") + raison,
                     msgbox::Critical | msgbox::OKOnly,
                     QStringLiteral("Annulation de l'association à un catalogue"));
        return false;
    }
    // On success the caller's catalogue becomes a new empty one, and the document loses its
    // catalogue name and version.
    cat = std::make_unique<ClaCat>();
    doc.setCatalogue(QString());
    doc.setVersionCat(0);
    return true;
}

} // namespace editeurs_attente
