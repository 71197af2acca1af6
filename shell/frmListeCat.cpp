/*
 * Shows the tree of catalogue folders and files found under g_Racine_Catalogues and hands the
 * choice back through the global g_Retour_Cle. The constructor builds the widgets and their
 * connections. The first showEvent centres the dialog and runs Form_Activate, which scans the
 * folder and builds the tree. btn_Select_Click and Btn_Annuler_Click set or clear g_Retour_Cle and
 * then close the dialog. Each node carries its key and its tag in item data roles, and every
 * lookup reads those roles.
 */
#include "shell/frmListeCat.h"
#include "platform/AccessKeys.h"
#include "platform/Sablier.h"

#include "platform/ModalDialog.h"
#include "platform/MsgBox.h"
#include "services/ModComOutils1.h"
#include "services/global.h"
#include "shell/Centrage.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Both values live in column 0 of each item: the key in this role, the tag ("+" or "C") in the
// next one.
constexpr int kRoleCle = Qt::UserRole;
constexpr int kRoleEtiquette = Qt::UserRole + 1;

// Names are shown and returned with "\" between folders, as catalogue names
// are stored; the scan gives "/".
QString enNom(QString chemin)
{
    return chemin.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

frmListeCat::frmListeCat(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Liste des catalogues"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QApplication::windowIcon());
    QStyle* st = style();
    // The keys are the same image names that Form_Activate and the expand and collapse handlers
    // use.
    ImageList2.insert(QStringLiteral("DF"), st->standardIcon(QStyle::SP_DirClosedIcon));
    ImageList2.insert(QStringLiteral("DO"), st->standardIcon(QStyle::SP_DirOpenIcon));
    ImageList2.insert(QStringLiteral("C"), st->standardIcon(QStyle::SP_FileDialogDetailedView));
    ImageList2.insert(QStringLiteral("SC"), st->standardIcon(QStyle::SP_DialogCancelButton));

    auto* lay = new QVBoxLayout(this);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(true);
    lay->addWidget(TreeView1);
    btn_Select = new QPushButton(QStringLiteral("Sélectionner"), this);
    btn_Select->setDefault(true);
    Btn_Annuler = new QPushButton(QStringLiteral("Annuler"), this);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(btn_Select);
    boutons->addWidget(Btn_Annuler);
    lay->addLayout(boutons);
    setFixedSize(380, 420);

    connect(btn_Select, &QPushButton::clicked, this, &frmListeCat::btn_Select_Click);
    connect(Btn_Annuler, &QPushButton::clicked, this, &frmListeCat::Btn_Annuler_Click);
    // A double-click goes through the same checks as the button, so double-clicking a folder
    // expands it without closing the dialog.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { btn_Select_Click(); });
    TreeView1->installEventFilter(this);
    // A folder shows its open picture while it is expanded.
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        // Only folders swap pictures; catalogue entries keep "C" whatever their state.
        if (etiquetteDe(it) == QLatin1String("+"))
            it->setIcon(0, ImageList2.value(QStringLiteral("DO")));
    });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) {
        if (etiquetteDe(it) == QLatin1String("+"))
            it->setIcon(0, ImageList2.value(QStringLiteral("DF")));
    });
}

void frmListeCat::Afficher(bool p_Sans_cat, bool p_Mode_Visu)
{
    // The dialog lives on the stack and is destroyed when Afficher returns, so the caller can only
    // read the result from g_Retour_Cle.
    frmListeCat liste(QApplication::activeWindow());
    liste.x_Sans_cat = p_Sans_cat;
    liste.x_Mode_Visu = p_Mode_Visu;
    modaldialog::exec(liste);
}

QString frmListeCat::cleDe(const QTreeWidgetItem* it)
{
    return it ? it->data(0, kRoleCle).toString() : QString();
}

QString frmListeCat::etiquetteDe(const QTreeWidgetItem* it)
{
    return it ? it->data(0, kRoleEtiquette).toString() : QString();
}

QTreeWidgetItem* frmListeCat::noeud(const QString& key) const
{
    // The "Sans catalogue" node stores no key and its key reads as empty, so it can never be found
    // this way.
    if (key.isEmpty())
        return nullptr;
    // A linear walk over every node in the tree, stopping at the first exact match.
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if (cleDe(*it) == key)
            return *it;
    return nullptr;
}

void frmListeCat::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // showEvent can run again, for example after the dialog is hidden and shown; the flag makes
    // sure the tree is built and the dialog centred only once.
    if (m_active)
        return;
    m_active = true;
    fc_Centrer_sur_ecran(*this);
    Form_Activate();
    accesskeys::complete(this);
}

void frmListeCat::Form_Activate()
{
    Sablier sablier;
    // Cleared first, so that any early return leaves the result empty.
    g_Retour_Cle.clear();
    TreeView1->clear();
    CollFichiers liste;
    if (!fc_RechercherCollFichiers(liste, g_Racine_Catalogues, QStringLiteral(".cbn"), 0, 7)) {
        sablier.fin();
        msgbox::show(QStringLiteral("Impossible d'explorer le dossier ") + g_Racine_Catalogues, msgbox::OKOnly);
        g_Retour_Cle.clear();
        // Unloaded once its activation is over.
        QTimer::singleShot(0, this, &QDialog::reject);
        reject();
        return;
    }
    QMap<QString, QTreeWidgetItem*> parCle;
    // A parent is found only if its folder entry came earlier in the list; otherwise the value
    // lookup returns null and the entry is placed at the top level.
    for (const QString& entree : liste.Items()) {
        QString cle, texte, parent, etiquette, image, imageOuverte;
        // A trailing "/" marks a folder: "Ventes/" becomes the key "ventes\", which matches the
        // form noeud expects.
        if (entree.endsWith(QLatin1Char('/'))) {
            const QString sansFin = entree.left(entree.size() - 1);
            cle = enNom(entree).toLower();
            texte = fc_Extraire_chemin(sansFin, 3);
            parent = enNom(fc_Extraire_chemin(sansFin, 1)).toLower();
            etiquette = QStringLiteral("+");
            image = QStringLiteral("DF");
            imageOuverte = QStringLiteral("DO");
        } else {
            // A catalogue key keeps its letter case because it is the value handed back to the
            // caller.
            cle = enNom(entree);
            texte = fc_Extraire_chemin(entree, 3);
            parent = enNom(fc_Extraire_chemin(entree, 1)).toLower();
            etiquette = QStringLiteral("C");
            image = imageOuverte = QStringLiteral("C");
        }
        QTreeWidgetItem* pere = parent.isEmpty() ? nullptr : parCle.value(parent);
        auto* it = pere ? new QTreeWidgetItem(pere) : new QTreeWidgetItem(TreeView1);
        it->setText(0, texte);
        it->setIcon(0, ImageList2.value(image));
        it->setData(0, kRoleCle, cle);
        it->setData(0, kRoleEtiquette, etiquette);
        // The map key is stored in lower case so it matches the lower-cased parent keys computed
        // above.
        parCle.insert(cle.toLower(), it);
        // Made visible: every folder that holds an entry shows open.
        for (QTreeWidgetItem* p = pere; p; p = p->parent())
            p->setExpanded(true);
    }
    if (x_Sans_cat) {
        auto* it = new QTreeWidgetItem(TreeView1);
        it->setText(0, QStringLiteral("Sans catalogue"));
        it->setIcon(0, ImageList2.value(QStringLiteral("SC")));
        // The tag "C" makes this node selectable, but it has no key, so choosing it leaves
        // g_Retour_Cle empty, just as Annuler does.
        it->setData(0, kRoleEtiquette, QStringLiteral("C"));
    }
    // Browsing mode changes only this label; selection still works the same way.
    Btn_Annuler->setText(x_Mode_Visu ? QStringLiteral("Fermer") : QStringLiteral("Annuler"));
    sablier.fin();
    // The keyboard starts in the tree: an arrow key selects, Entrée chooses
    // through "Sélectionner", the default button.
    TreeView1->setFocus();
}

bool frmListeCat::eventFilter(QObject* o, QEvent* e)
{
    if (o == TreeView1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Only the first arrow press with nothing selected is handled here; returning true
        // consumes it so the view does not move on past the first entry.
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && TreeView1->selectedItems().isEmpty()
            && TreeView1->topLevelItemCount() > 0) {
            TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void frmListeCat::btn_Select_Click()
{
    QTreeWidgetItem* it = TreeView1->currentItem();
    // Nothing current, a current but unselected item, or a folder leaves the dialog open with no
    // result.
    if (!it || !it->isSelected() || etiquetteDe(it) == QLatin1String("+"))
        return;
    g_Retour_Cle = cleDe(it);
    accept();
}

void frmListeCat::Btn_Annuler_Click()
{
    // Cleared even if already empty, so a cancel always returns "".
    g_Retour_Cle.clear();
    reject();
}
