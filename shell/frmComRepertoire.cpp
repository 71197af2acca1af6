/*
 * Implements a folder chooser dialog and a path label that elides long paths. The constructor lays
 * out the volume list, the folder tree and the disabled file list, then fills the volumes. On the
 * first show the dialog is centred, and Form_Activate reads the caller's start folder and pattern
 * and moves there through allerA. allerA checks a folder and rebuilds the tree through
 * montrerDossier, which ends in montrerFichiers. A single click in the tree only refreshes the
 * files and the path label; OK takes the label's text into x_rep_choisi.
 */
#include "shell/frmComRepertoire.h"

#include "platform/LocalDrives.h"
#include "platform/MsgBox.h"
#include "shell/Centrage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>

namespace {

// The root path serves as the fallback start folder, as the volume that is always listed and as
// the top of every ancestor chain.
const QString kRacine = QStringLiteral("/");

QString nettoyer(const QString& folder)
{
    // Removes doubled and trailing separators and the "." and ".." parts; for example,
    // "/a//b/../c/" becomes "/a/c".
    return QDir::cleanPath(folder);
}

} // namespace

frmComRepertoire::frmComRepertoire(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Boîte de dialogue"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QApplication::windowIcon());
    QStyle* st = style();

    auto* lay = new QGridLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Explorer"), this), 0, 0);
    Drive_box = new QComboBox(this);
    lay->addWidget(Drive_box, 0, 1);
    btn_Nouveau = new QToolButton(this);
    btn_Nouveau->setIcon(st->standardIcon(QStyle::SP_FileDialogNewFolder));
    btn_Nouveau->setToolTip(QStringLiteral("Créer un nouveau dossier"));
    lay->addWidget(btn_Nouveau, 0, 2);

    Dir_box = new QTreeWidget(this);
    Dir_box->setHeaderHidden(true);
    Dir_box->setRootIsDecorated(false);
    Dir_box->setIndentation(12);
    File_box = new QListWidget(this);
    // The file list only shows the folder's contents; no file can be picked from it.
    File_box->setEnabled(false);
    auto* listes = new QHBoxLayout;
    listes->addWidget(Dir_box, 3);
    listes->addWidget(File_box, 2);
    lay->addLayout(listes, 1, 0, 1, 3);

    lay->addWidget(new QLabel(QStringLiteral("Dossier"), this), 2, 0);
    lbl_repertoire = new LigneChemin(this);
    lbl_repertoire->setFrameShape(QFrame::StyledPanel);
    lbl_repertoire->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The Ignored horizontal policy stops a long path from widening the fixed-size dialog;
    // LigneChemin elides the path instead.
    lbl_repertoire->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lay->addWidget(lbl_repertoire, 2, 1, 1, 2);
    lbl_type = new QLabel(QStringLiteral("Ce dossier devrait contenir des fichiers"), this);
    lay->addWidget(lbl_type, 3, 0, 1, 3);
    lbl_type_fichiers = new QLabel(this);
    QFont f = lbl_type_fichiers->font();
    f.setBold(true);
    lbl_type_fichiers->setFont(f);
    lay->addWidget(lbl_type_fichiers, 4, 0, 1, 3);

    Btn_ok = new QPushButton(QStringLiteral("OK"), this);
    Btn_ok->setDefault(true);
    Btn_annuler = new QPushButton(QStringLiteral("Annuler"), this);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(Btn_ok);
    boutons->addWidget(Btn_annuler);
    lay->addLayout(boutons, 5, 0, 1, 3);
    setFixedSize(520, 380);

    connect(Btn_ok, &QPushButton::clicked, this, &frmComRepertoire::Btn_ok_Click);
    connect(Btn_annuler, &QPushButton::clicked, this, &frmComRepertoire::Btn_annuler_Click);
    connect(btn_Nouveau, &QToolButton::clicked, this, &frmComRepertoire::btn_Nouveau_Click);
    // Activating an item (double click or Enter) enters that folder and rebuilds the tree around
    // it; each item keeps its path in UserRole.
    connect(Dir_box, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* it, int) {
        if (it)
            allerA(it->data(0, Qt::UserRole).toString());
    });
    // A single click highlights a folder without going into it: the label
    // names it, the file list shows its files, and OK takes it.
    connect(Dir_box, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it, QTreeWidgetItem*) {
        // m_remplissage mutes this handler while montrerDossier clears and refills the tree, since
        // each change of current item would otherwise refill the file list.
        if (!it || m_remplissage)
            return;
        // The current folder's own item uses m_dossier as given rather than its cleaned path, so
        // the label keeps the caller's spelling, trailing "/" included.
        montrerFichiers(it == m_itemDossier ? m_dossier : it->data(0, Qt::UserRole).toString());
    });
    // activated fires only on a user's choice, not on the setCurrentIndex calls made by allerA, so
    // keeping the list in step with the folder cannot loop.
    connect(Drive_box, &QComboBox::activated, this, &frmComRepertoire::Drive_box_Change);
    remplirVolumes();
}

QString frmComRepertoire::fm_Dossier_de(const QString& p_Chemin, int16_t p_Mode)
{
    // Example: "/home/u/file.cbn  " loses its blanks and, because its last part has a dot, gives
    // "/home/u/" in mode 0. In mode 0 "/home/u/docs" is returned whole; in any other mode it gives
    // "/home/u/".
    QString t = p_Chemin;
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    // With no "/" at all, i is -1: mode 0 keeps a name without a dot whole, and any other case
    // yields left(0), an empty string.
    const int i = int(t.lastIndexOf(QLatin1Char('/')));
    const QString dernier = t.mid(i + 1);
    if (p_Mode == 0 && !dernier.contains(QLatin1Char('.')))
        return t;
    return t.left(i + 1);
}

void frmComRepertoire::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // m_active makes the centring and Form_Activate run only on the first show, so a dialog hidden
    // and shown again keeps its place and its folder.
    if (m_active)
        return;
    m_active = true;
    fc_Centrer_sur_ecran(*this);
    Form_Activate();
}

void frmComRepertoire::Form_Activate()
{
    // A hint the caller already put in lbl_type_fichiers is kept; only an empty hint is replaced
    // by the pattern itself.
    if (!x_type_fichiers.isEmpty()) {
        if (lbl_type_fichiers->text().isEmpty())
            lbl_type_fichiers->setText(x_type_fichiers);
        m_motif = x_type_fichiers;
        lbl_type_fichiers->setVisible(true);
        lbl_type->setVisible(true);
    } else {
        // montrerFichiers reads "*.*" as "no filter".
        m_motif = QStringLiteral("*.*");
        lbl_type_fichiers->setVisible(false);
        lbl_type->setVisible(false);
    }
    if (x_rep_depart.isEmpty())
        x_rep_depart = kRacine;
    // Mode 0 keeps a last part without a dot as a folder, so a start given as a file path starts
    // in that file's folder.
    x_rep_depart = fm_Dossier_de(x_rep_depart, 0);
    // Reset so that x_rep_choisi holds only what OK sets during this run.
    x_rep_choisi.clear();
    // A start that is not a readable folder falls back to the root. An empty result from
    // fm_Dossier_de (a bare name with a dot) is treated the same way.
    if (x_rep_depart.isEmpty() || !allerA(x_rep_depart)) {
        x_rep_depart = kRacine;
        allerA(kRacine);
    }
}

void frmComRepertoire::remplirVolumes()
{
    Drive_box->clear();
    QStringList racines;
    // Only valid, ready volumes are listed, and each root path only once.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady() && !racines.contains(v.rootPath()))
            racines << v.rootPath();
    // The root is added even if no volume reports it, so the fallback of Form_Activate always has
    // an entry.
    if (!racines.contains(kRacine))
        racines << kRacine;
    // Sorted ignoring case; for example, "/media/Data" comes before "/media/usb", and "/" comes
    // first.
    std::sort(racines.begin(), racines.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& r : racines)
        Drive_box->addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), r, r);
}

bool frmComRepertoire::allerA(const QString& folder)
{
    const QFileInfo fi(folder);
    // Execute permission is also required, because a directory cannot be entered or listed without
    // it. On refusal, m_dossier and the widgets stay as they were.
    if (folder.isEmpty() || !fi.isDir() || !fi.isReadable() || !fi.isExecutable())
        return false;
    m_dossier = folder;
    // The volume list shows the volume that holds the folder.
    const QString volume = QStorageInfo(folder).rootPath();
    const int i = Drive_box->findData(volume);
    if (i >= 0)
        Drive_box->setCurrentIndex(i);
    montrerDossier();
    return true;
}

void frmComRepertoire::montrerDossier()
{
    QStyle* st = style();
    m_remplissage = true;
    // Reset before clear() deletes the items, so m_itemDossier never points to a deleted item.
    m_itemDossier = nullptr;
    Dir_box->clear();
    // The folder's ancestors from the root, open, then its sub-folders.
    const QString propre = nettoyer(m_dossier);
    QStringList chaine;
    // Walks up through QFileInfo::path until it reaches the root or a path that is its own parent.
    // Example: "/home/u/docs" gives "/", "/home", "/home/u", "/home/u/docs".
    for (QString p = propre; !p.isEmpty();) {
        chaine.prepend(p);
        if (p == kRacine)
            break;
        const QString parent = QFileInfo(p).path();
        // A relative path stops at ".", whose parent is itself.
        if (parent == p)
            break;
        p = parent;
    }
    QTreeWidgetItem* parent = nullptr;
    QTreeWidgetItem* courant = nullptr;
    for (const QString& p : chaine) {
        // The root item is labelled "/" because its fileName is empty.
        const QString nom = p == kRacine ? kRacine : QFileInfo(p).fileName();
        auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Dir_box);
        it->setText(0, nom);
        it->setIcon(0, st->standardIcon(QStyle::SP_DirOpenIcon));
        it->setData(0, Qt::UserRole, p);
        it->setExpanded(true);
        // Each ancestor nests under the previous one; courant ends on the folder itself.
        parent = courant = it;
    }
    const QDir::SortFlags ordre = QDir::Name | QDir::IgnoreCase;
    const QDir dir(propre);
    // Sub-folders become children of the folder's item, sorted by name ignoring case, without "."
    // and "..", and they carry absolute paths.
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, ordre)) {
        // courant is null only when the chain is empty; the sub-folders then go at the top level.
        auto* it = courant ? new QTreeWidgetItem(courant) : new QTreeWidgetItem(Dir_box);
        it->setText(0, sub.fileName());
        it->setIcon(0, st->standardIcon(QStyle::SP_DirClosedIcon));
        it->setData(0, Qt::UserRole, sub.absoluteFilePath());
    }
    if (courant) {
        courant->setExpanded(true);
        // setCurrentItem fires currentItemChanged, but m_remplissage is still set, so the file
        // list is filled only once, below.
        Dir_box->setCurrentItem(courant);
        Dir_box->scrollToItem(courant);
    }
    m_itemDossier = courant;
    m_remplissage = false;
    montrerFichiers(m_dossier);
}

void frmComRepertoire::montrerFichiers(const QString& folder)
{
    // The files of the folder that match the pattern, and its name: the
    // label and the list always show the same folder.
    File_box->clear();
    QStringList filtres;
    // For "*.*" no name filter is passed, so files without an extension are listed too.
    if (m_motif != QLatin1String("*.*"))
        filtres << m_motif;
    if (!folder.isEmpty()) {
        const QDir dir(nettoyer(folder));
        // Only plain files are listed; hidden files are left out because QDir::Hidden is not
        // requested.
        for (const QFileInfo& f : dir.entryInfoList(filtres, QDir::Files, QDir::Name | QDir::IgnoreCase))
            File_box->addItem(f.fileName());
    }
    // The label takes the folder even when it is empty.
    lbl_repertoire->setText(folder);
}

void frmComRepertoire::Drive_box_Change(int index)
{
    const QString volume = Drive_box->itemData(index).toString();
    // A volume that cannot be read keeps the previous volume and folder.
    if (!allerA(volume))
        allerA(m_dossier);
}

void frmComRepertoire::Btn_ok_Click()
{
    // The root and a one-letter folder directly under it stand for a
    // drive's root and are refused; any other folder, the user's home
    // folder included, is taken.
    const QString dossier = lbl_repertoire->text();
    const QString propre = QDir::cleanPath(dossier);
    // Example: "/" and "/x" are refused, while "/xy" and "/home/u/" (cleaned to "/home/u") are
    // accepted.
    const bool racine = propre == kRacine || (propre.size() == 2 && propre.startsWith(kRacine));
    if (!dossier.isEmpty() && !racine) {
        // The label's uncleaned text is stored, so a trailing "/" from the caller's spelling
        // stays.
        x_rep_choisi = dossier;
        x_rep_depart.clear();
        x_type_fichiers.clear();
        lbl_type_fichiers->clear();
        accept();
    } else {
        msgbox::show(QStringLiteral("Dossier non valide"), msgbox::Critical);
    }
}

void frmComRepertoire::Btn_annuler_Click()
{
    // Cancel leaves x_rep_choisi empty, which the caller reads as "no choice".
    x_rep_choisi.clear();
    x_rep_depart.clear();
    x_type_fichiers.clear();
    lbl_type_fichiers->clear();
    reject();
}

void frmComRepertoire::btn_Nouveau_Click()
{
    // The new folder goes under the folder the label names. After a single click, that can be a
    // highlighted sub-folder rather than m_dossier.
    const QString courant = lbl_repertoire->text();
    const QString nom = msgbox::input(QStringLiteral("Créer un nouveau dossier") + QStringLiteral("\r\n")
                                          + QStringLiteral("dans ") + courant + QStringLiteral(" :"),
                                      windowTitle(), QString());
    // An empty name is refused before any path is built.
    if (nom.isEmpty()) {
        msgbox::show(QStringLiteral("Longueur nom de dossier incorrect"), msgbox::Critical);
        return;
    }
    // A separator would make a nested or absolute path, so both kinds are refused.
    if (nom.contains(QLatin1Char('\\')) || nom.contains(QLatin1Char('/'))) {
        msgbox::show(QStringLiteral("Nom de dossier incorrect"), msgbox::Critical);
        return;
    }
    QString chemin = nom;
    // Joined with exactly one "/": "/home/u" plus "x" gives "/home/u/x", and "/" plus "x" gives
    // "/x".
    chemin = courant + (courant.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + nom;
    // isSymLink catches a dangling link, which exists() reports as absent.
    if (QFileInfo::exists(chemin) || QFileInfo(chemin).isSymLink()) {
        msgbox::show(QStringLiteral("Ce dossier existe déjà"), msgbox::Critical);
        return;
    }
    // ".", "..", a name holding a NUL and a failed mkdir (no permission, for instance) all end in
    // the same error message.
    if (nom == QLatin1String(".") || nom == QLatin1String("..") || nom.contains(QChar(0)) || !QDir().mkdir(chemin)) {
        msgbox::show(QStringLiteral("Erreur lors de la création du dossier ") + chemin, msgbox::Critical,
                     QStringLiteral("Fonction : btn_Nouveau_Click"));
        return;
    }
    // The list goes into the new folder (the volume list to its volume),
    // and the label names it.
    lbl_repertoire->setText(chemin);
    // allerA moves the tree into the new folder; if the folder cannot be entered, the label still
    // names it.
    allerA(chemin);
}

// ---------------------------------------------------------------------------
// LigneChemin
// ---------------------------------------------------------------------------

QString LigneChemin::texteMontre() const
{
    // Elides in the middle to the content width minus the margin on each side, never below zero,
    // so a narrow line shows both ends of the path.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(0, contentsRect().width() - 2 * margin()));
}

void LigneChemin::paintEvent(QPaintEvent* e)
{
    // QFrame rather than QLabel paints here, so the frame is drawn but the full text is not; the
    // elided text is drawn in its place.
    QFrame::paintEvent(e);
    QPainter p(this);
    style()->drawItemText(&p, contentsRect().adjusted(margin(), 0, -margin(), 0), int(alignment()), palette(),
                          isEnabled(), texteMontre(), foregroundRole());
}

bool LigneChemin::event(QEvent* e)
{
    // The full path is shown as a tool tip only when the line elides it. Returning true keeps
    // QLabel from showing its own tool tip.
    if (e->type() == QEvent::ToolTip) {
        const auto* h = static_cast<QHelpEvent*>(e);
        if (texteMontre() != text())
            QToolTip::showText(h->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(e);
}
