/*
 * Builds the options dialog with three tabs (general settings, folders and logs) and moves values
 * between its widgets and the g_ globals. Form_Load fills the widgets and applies edit rights, and
 * ticking the per-user box rereads the settings from the user's or the machine's store.
 * cmdOk_Click checks the numbers, writes the globals and their stored values, then lets
 * fm_Valider_dossiers write the folders. fa_Config_enchainement_auto instead chains the first-run
 * folder choosers, each preset above the previous choice. When the machine store refuses a write,
 * the settings move to the user's own store.
 */
#include "shell/frmConfig.h"

#include "platform/AccessKeys.h"
#include "platform/AppError.h"
#include "platform/ModalDialog.h"
#include "platform/MsgBox.h"
#include "services/ModComOutils1.h"
#include "services/ModComOutils2.h"
#include "services/ModJournal.h"
#include "services/global.h"
#include "shell/Centrage.h"
#include "shell/frmComRepertoire.h"
#include "shell/frmComTrace.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Used in the hint lines of the folder choosers.
const QString kAppliNom = QStringLiteral("Brivalin");
const QString kExtDoc = QStringLiteral(".dbn");
const QString kExtCat = QStringLiteral(".cbn");
const QString kExtEdi = QStringLiteral(".ebn");
// Only a port other than this one ticks the port box.
constexpr int32_t kPortDefaut = 11100;

QString enBooleen(bool on)
{
    // Stored booleans use "-1" for true, like the -1 and 0 that g_Personnalisation and g_Journal
    // hold.
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

// A whole number within the bounds, or an invalid-input error.
int32_t fm_Entier(const QString& text, int mini, int maxi, const QString& message)
{
    bool ok = false;
    // Surrounding blanks are ignored: " 80 " within 1 to 65535 gives 80, while "8o" or "70000"
    // throws InvalidInput with the message.
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < mini || v > maxi)
        throw AppError(apperr::InvalidInput, message);
    return v;
}

void fm_Saisie_non_valide(const std::exception& e)
{
    msgbox::show(QStringLiteral("Saisie non valide : ") + QStringLiteral("\r\n") + apperr::describe(e), msgbox::OKOnly);
}

QLabel* etiquetteDossier(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    // Together with the Ignored policy below, the label keeps at least 330 pixels but never grows
    // with its text.
    l->setMinimumWidth(330);
    // A long folder is cut on the right rather than widening the dialog.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QToolButton* boutonDossier(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    // The icon comes from the parent's style, so the button matches the group box it sits in.
    b->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    return b;
}

} // namespace

frmConfig::frmConfig(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QApplication::windowIcon());

    auto* lay = new QVBoxLayout(this);
    vs_Classeur = new QTabWidget(this);
    lay->addWidget(vs_Classeur);

    // --- Général ---
    auto* general = new QWidget;
    auto* g = new QVBoxLayout(general);
    auto* perso = new QGroupBox(QStringLiteral("Personnalisation"), general);
    auto* pl = new QVBoxLayout(perso);
    Chk_config_cu = new QCheckBox(QStringLiteral("Sauvegarde spécifique à l'utilisateur"), perso);
    pl->addWidget(Chk_config_cu);
    g->addWidget(perso);
    auto* impression = new QGroupBox(QStringLiteral("Impression"), general);
    auto* il = new QVBoxLayout(impression);
    chk_MainMini = new QCheckBox(QStringLiteral("Minimiser la fenêtre Brivalin pendant les éditions"), impression);
    chk_FermetureAuto = new QCheckBox(QStringLiteral("Fermer automatiquement Brivalin après l'édition"), impression);
    il->addWidget(chk_MainMini);
    il->addWidget(chk_FermetureAuto);
    g->addWidget(impression);
    auto* socket = new QGroupBox(QStringLiteral("Communication par Socket TCP-IP"), general);
    auto* sl = new QGridLayout(socket);
    // The port box can be edited only while this is ticked (see fm_Appliquer_droits and
    // chk_NumPort_Click).
    chk_NumPort = new QCheckBox(QStringLiteral("Modification du numéro de port :"), socket);
    txtPortSock = new QLineEdit(socket);
    txtPortSock->setMaximumWidth(90);
    // Blue italics, shown only while a port is actually open (g_PortAttribue of 1 or more).
    lbl_NumPort_Ouvert = new QLabel(socket);
    QFont italique = lbl_NumPort_Ouvert->font();
    italique.setItalic(true);
    lbl_NumPort_Ouvert->setFont(italique);
    QPalette bleu = lbl_NumPort_Ouvert->palette();
    bleu.setColor(QPalette::WindowText, QColor(0, 0, 255));
    lbl_NumPort_Ouvert->setPalette(bleu);
    sl->addWidget(chk_NumPort, 0, 0);
    sl->addWidget(txtPortSock, 0, 1);
    sl->addWidget(lbl_NumPort_Ouvert, 1, 0, 1, 3);
    sl->setColumnStretch(2, 1);
    g->addWidget(socket);
    auto* pile = new QGroupBox(QStringLiteral("Pile d'instructions"), general);
    auto* pil = new QHBoxLayout(pile);
    txtLimiteBuffer = new QLineEdit(pile);
    txtLimiteBuffer->setMaximumWidth(90);
    auto* taille = new QLabel(QStringLiteral("Taille de la pile :"), pile);
    taille->setBuddy(txtLimiteBuffer);
    pil->addWidget(taille);
    pil->addWidget(txtLimiteBuffer);
    pil->addStretch();
    g->addWidget(pile);
    g->addStretch();
    vs_Classeur->addTab(general, QStringLiteral("&Général"));

    // --- Dossiers ---
    auto* dossiers = new QWidget;
    auto* d = new QVBoxLayout(dossiers);
    // The lambda assigns the new label and button through its reference parameters, so each call
    // sets one Lbl_ and Btn_ pair of members.
    auto cadreDossier = [&](const QString& titre, QLabel*& label, QToolButton*& bouton) {
        auto* box = new QGroupBox(titre, dossiers);
        auto* bl = new QHBoxLayout(box);
        label = etiquetteDossier(box);
        bouton = boutonDossier(box);
        bl->addWidget(label, 1);
        bl->addWidget(bouton);
        d->addWidget(box);
    };
    cadreDossier(QStringLiteral("Dossier des modèles de document"), Lbl_RacineDocs, Btn_RacineDocs);
    cadreDossier(QStringLiteral("Dossier des catalogues"), Lbl_RacineCats, Btn_RacineCats);
    cadreDossier(QStringLiteral("Dossier des documents (sauvegardes d'éditions en prévisualisation)"), Lbl_RacineEdis,
                 Btn_RacineEdis);
    d->addStretch();
    vs_Classeur->addTab(dossiers, QStringLiteral("&Dossiers"));

    // --- Journal ---
    auto* journal = new QWidget;
    auto* j = new QVBoxLayout(journal);
    QFont gras = font();
    gras.setBold(true);
    auto* fichier = new QGroupBox(QStringLiteral("Journal avec sortie fichier"), journal);
    auto* fl = new QGridLayout(fichier);
    chk_Journal_Fichier = new QCheckBox(QStringLiteral("Traçage activé"), fichier);
    chk_Journal_Fichier->setFont(gras);
    fl->addWidget(chk_Journal_Fichier, 0, 0, 1, 2);
    fl->addWidget(new QLabel(QStringLiteral("Dossier des fichiers .log :"), fichier), 1, 0, 1, 2);
    Lbl_RacineJnal = etiquetteDossier(fichier);
    Btn_RacineJnal = boutonDossier(fichier);
    fl->addWidget(Lbl_RacineJnal, 2, 0);
    fl->addWidget(Btn_RacineJnal, 2, 1);
    auto* acces = new QHBoxLayout;
    acces->addWidget(new QLabel(QStringLiteral("Accéder aux fichiers .log ..."), fichier));
    btn_OuvrirDossierJournal = new QToolButton(fichier);
    btn_OuvrirDossierJournal->setIcon(style()->standardIcon(QStyle::SP_DirLinkIcon));
    acces->addWidget(btn_OuvrirDossierJournal);
    acces->addStretch();
    fl->addLayout(acces, 3, 0, 1, 2);
    j->addWidget(fichier);
    auto* console = new QGroupBox(QStringLiteral("Journal avec sortie console"), journal);
    auto* cl = new QVBoxLayout(console);
    chk_Journal_Console = new QCheckBox(QStringLiteral("Traçage activé"), console);
    chk_Journal_Console->setFont(gras);
    cl->addWidget(chk_Journal_Console);
    j->addWidget(console);
    j->addStretch();
    vs_Classeur->addTab(journal, QStringLiteral("&Journal"));

    cmdOk = new QPushButton(QStringLiteral("Ok"), this);
    cmdOk->setDefault(true);
    cmdAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    boutons->addWidget(cmdOk);
    boutons->addWidget(cmdAnnuler);
    lay->addLayout(boutons);

    connect(Chk_config_cu, &QCheckBox::clicked, this, &frmConfig::Chk_config_cu_Click);
    connect(chk_NumPort, &QCheckBox::clicked, this, &frmConfig::chk_NumPort_Click);
    connect(Btn_RacineDocs, &QToolButton::clicked, this, &frmConfig::Btn_RacineDocs_Click);
    connect(Btn_RacineCats, &QToolButton::clicked, this, &frmConfig::Btn_RacineCats_Click);
    connect(Btn_RacineEdis, &QToolButton::clicked, this, &frmConfig::Btn_RacineEdis_Click);
    connect(Btn_RacineJnal, &QToolButton::clicked, this, &frmConfig::Btn_RacineJnal_Click);
    connect(btn_OuvrirDossierJournal, &QToolButton::clicked, this, &frmConfig::btn_OuvrirDossierJournal_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmConfig::cmdOk_Click);
    connect(cmdAnnuler, &QPushButton::clicked, this, &frmConfig::cmdAnnuler_Click);

    // Form_Load runs before setFixedSize, so the fixed size fits the filled widgets, the port
    // label included when it shows.
    Form_Load();
    setFixedSize(sizeHint());
}

void frmConfig::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs on every show, so the dialog is centred again each time it appears.
    fc_Centrer_sur_ecran(*this);
    accesskeys::complete(this);
}

void frmConfig::Form_Load()
{
    vs_Classeur->setCurrentIndex(0);
    Lbl_RacineCats->setText(g_Racine_Catalogues);
    Lbl_RacineDocs->setText(g_Racine_Documents);
    Lbl_RacineEdis->setText(g_Racine_Editions);
    Lbl_RacineJnal->setText(g_Racine_Journaux);
    // Only the value 1 ticks these boxes; any other stored value leaves them clear.
    chk_MainMini->setChecked(g_MainMini == 1);
    chk_FermetureAuto->setChecked(g_FermetureAuto == 1);
    Chk_config_cu->setChecked(g_Personnalisation != 0);
    // Ticking the box here counts as its click.
    if (g_Personnalisation != 0)
        Chk_config_cu_Click();
    txtPortSock->setText(QString::number(g_Port_TCP));
    chk_NumPort->setChecked(g_Port_TCP != kPortDefaut);
    // Rights are applied after the port tick is set, because enabling the port box depends on that
    // tick.
    fm_Appliquer_droits();
    lbl_NumPort_Ouvert->setVisible(g_PortAttribue >= 1);
    if (g_PortAttribue >= 1)
        lbl_NumPort_Ouvert->setText(QStringLiteral("Numéro de port actuellement ouvert : ") + QString::number(g_PortAttribue));
    txtLimiteBuffer->setText(QString::number(g_LimiteBuffer));
    chk_Journal_Console->setChecked(g_Trace_console != 0);
    chk_Journal_Fichier->setChecked(g_Journal != 0);
    // With console tracing on, an existing trace window is hidden while the dialog is open;
    // cmdOk_Click shows it again. Any exception there is swallowed.
    if (g_Trace_console != 0) {
        try {
            if (frmComTrace* t = frmComTrace::instance(false))
                t->hide();
        } catch (...) {
        }
    }
}

void frmConfig::fm_Remplir_partages()
{
    // Refills only the values read from a store; the log folder and the two log boxes are left as
    // they are.
    Lbl_RacineDocs->setText(g_Racine_Documents);
    Lbl_RacineCats->setText(g_Racine_Catalogues);
    Lbl_RacineEdis->setText(g_Racine_Editions);
    chk_MainMini->setChecked(g_MainMini == 1);
    chk_FermetureAuto->setChecked(g_FermetureAuto == 1);
    txtPortSock->setText(QString::number(g_Port_TCP));
    chk_NumPort->setChecked(g_Port_TCP != kPortDefaut);
    txtLimiteBuffer->setText(QString::number(g_LimiteBuffer));
}

void frmConfig::fm_Appliquer_droits()
{
    // Shared settings can be edited by an administrator, or by anyone once they are the user's
    // own. The log folder button and the log boxes can always be edited.
    const bool libre = fc_Est_administrateur() || Chk_config_cu->isChecked();
    chk_MainMini->setEnabled(libre);
    chk_FermetureAuto->setEnabled(libre);
    chk_NumPort->setEnabled(libre);
    txtPortSock->setEnabled(libre && chk_NumPort->isChecked());
    txtLimiteBuffer->setEnabled(libre);
    Btn_RacineDocs->setEnabled(libre);
    Btn_RacineCats->setEnabled(libre);
    Btn_RacineEdis->setEnabled(libre);
    Btn_RacineJnal->setEnabled(true);
    btn_OuvrirDossierJournal->setEnabled(true);
    chk_Journal_Fichier->setEnabled(true);
    chk_Journal_Console->setEnabled(true);
}

void frmConfig::Chk_config_cu_Click()
{
    // A tick rereads the "CU" store and an untick the "LM" store; the shared widgets are then
    // refilled from the globals and the rights reapplied.
    fc_Lire_configuration(Chk_config_cu->isChecked() ? QStringLiteral("CU") : QStringLiteral("LM"));
    fm_Remplir_partages();
    fm_Appliquer_droits();
    update();
}

void frmConfig::chk_NumPort_Click()
{
    // Rights are not checked here; fm_Appliquer_droits disables the tick box itself when they are
    // lacking.
    txtPortSock->setEnabled(chk_NumPort->isChecked());
}

void frmConfig::fm_Choisir_dossier(QLabel* label, const QString& caption, const QString& pattern, const QString& hint,
                                   const QString& depart)
{
    frmComRepertoire chooser(this);
    chooser.setWindowTitle(caption);
    // Without a given start, the chooser opens at the folder the label shows.
    chooser.x_rep_depart = depart.isEmpty() ? label->text() : depart;
    chooser.x_type_fichiers = pattern;
    chooser.lbl_type_fichiers->setText(hint);
    modaldialog::exec(chooser);
    // A cancelled chooser leaves x_rep_choisi empty, and the label keeps its folder.
    if (!chooser.x_rep_choisi.isEmpty())
        label->setText(chooser.x_rep_choisi);
}

void frmConfig::Btn_RacineDocs_Click()
{
    // An empty start makes the chooser open at the label's folder.
    fm_Choisir_modeles(QString());
}

void frmConfig::fm_Choisir_modeles(const QString& depart)
{
    // Example: pattern "*.dbn" with the hint "Modèles de documents Brivalin (*.dbn)".
    fm_Choisir_dossier(Lbl_RacineDocs, QStringLiteral("Modèles de documents"), QStringLiteral("*") + kExtDoc,
                       QStringLiteral("Modèles de documents ") + kAppliNom + QStringLiteral(" (*") + kExtDoc
                           + QStringLiteral(")"),
                       depart);
}

void frmConfig::Btn_RacineCats_Click()
{
    fm_Choisir_dossier(Lbl_RacineCats, QStringLiteral("Catalogues"), QStringLiteral("*") + kExtCat,
                       QStringLiteral("Catalogues ") + kAppliNom + QStringLiteral(" (*") + kExtCat + QStringLiteral(")"));
}

void frmConfig::Btn_RacineEdis_Click()
{
    fm_Choisir_dossier(Lbl_RacineEdis, QStringLiteral("Editions"), QStringLiteral("*") + kExtEdi,
                       QStringLiteral("Editions ") + kAppliNom + QStringLiteral(" (*") + kExtEdi + QStringLiteral(")"));
}

void frmConfig::Btn_RacineJnal_Click()
{
    fm_Choisir_dossier(Lbl_RacineJnal, QStringLiteral("Fichiers Journaux"), QStringLiteral("*.log"),
                       QStringLiteral("Journaux ") + kAppliNom + QStringLiteral(" (*.log)"));
}

void frmConfig::btn_OuvrirDossierJournal_Click()
{
    // The saved log folder in the desktop's file manager; failures ignored.
    if (msgbox::interactive())
        QDesktopServices::openUrl(QUrl::fromLocalFile(g_Racine_Journaux));
}

void frmConfig::cmdOk_Click()
{
    // The numbers are checked first: a refused text changes nothing. Only a
    // box the user can change is checked; a disabled one shows the stored
    // value, which is kept as it was read, even out of range.
    int32_t port = kPortDefaut;
    // limite starts as fc_Texte2Entier of the box text, with g_LimiteBuffer as its second
    // argument, and keeps that value when the box is disabled.
    int16_t limite = fc_Texte2Entier(txtLimiteBuffer->text(), g_LimiteBuffer);
    try {
        // An unticked box resets the port to 11100, whatever its text.
        if (chk_NumPort->isChecked()) {
            bool lu = false;
            const int texte = txtPortSock->text().trimmed().toInt(&lu);
            // A disabled box keeps its number unchecked, or the current g_Port_TCP when its text
            // is not a number; for example, a stored 80000 survives for a user without rights.
            port = txtPortSock->isEnabled()
                       ? fm_Entier(txtPortSock->text(), 1, 65535,
                                   QStringLiteral("Le numéro de port doit être un nombre entier de 1 à 65535."))
                       : (lu ? texte : g_Port_TCP);
        }
        if (txtLimiteBuffer->isEnabled())
            limite = int16_t(fm_Entier(txtLimiteBuffer->text(), 0, 32767,
                                       QStringLiteral("La taille de la pile doit être un nombre entier de 0 à 32767.")));
    } catch (const std::exception& e) {
        fm_Saisie_non_valide(e);
        return;
    }
    try {
        // The globals are written only after both numbers have passed.
        g_Personnalisation = Chk_config_cu->isChecked() ? -1 : 0;
        // Personnalisation and Journal go straight to SaveSetting; the other four values go
        // through fc_Ecrire_configuration.
        SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Personnalisation"), enBooleen(g_Personnalisation));
        g_MainMini = chk_MainMini->isChecked() ? 1 : 0;
        g_FermetureAuto = chk_FermetureAuto->isChecked() ? 1 : 0;
        g_Port_TCP = port;
        g_LimiteBuffer = limite;
        fc_Ecrire_configuration(QStringLiteral("Main_Mini"), QString::number(g_MainMini));
        fc_Ecrire_configuration(QStringLiteral("Fermeture_Auto"), QString::number(g_FermetureAuto));
        fc_Ecrire_configuration(QStringLiteral("Port_TCP"), QString::number(g_Port_TCP));
        fc_Ecrire_configuration(QStringLiteral("LimiteBuffer"), QString::number(g_LimiteBuffer));
        // g_Trace_console is only set in memory here; no store write follows for it.
        g_Trace_console = chk_Journal_Console->isChecked() ? -1 : 0;
        g_Journal = chk_Journal_Fichier->isChecked() ? -1 : 0;
        SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Journal"), enBooleen(g_Journal));
    } catch (const std::exception& e) {
        fm_Saisie_non_valide(e);
        return;
    }
    // If the folder step fails, the numbers already written stay written and the dialog stays
    // open.
    if (!fm_Valider_dossiers())
        return;
    // The dialog is hidden before the trace window, created if needed by instance(true), is shown.
    hide();
    if (g_Trace_console != 0)
        if (frmComTrace* t = frmComTrace::instance(true))
            t->show();
    accept();
}

bool frmConfig::fm_Valider_dossiers()
{
    try {
        g_Racine_Documents = Lbl_RacineDocs->text();
        g_Racine_Catalogues = Lbl_RacineCats->text();
        g_Racine_Editions = Lbl_RacineEdis->text();
        fc_Ecrire_configuration(QStringLiteral("Racine_Documents"), g_Racine_Documents);
        fc_Ecrire_configuration(QStringLiteral("Racine_Catalogues"), g_Racine_Catalogues);
        fc_Ecrire_configuration(QStringLiteral("Racine_Editions"), g_Racine_Editions);
        // The log folder goes straight to SaveSetting, unlike the three shared folders.
        g_Racine_Journaux = Lbl_RacineJnal->text();
        SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Racine_Journaux"), g_Racine_Journaux);
        return true;
    } catch (const std::exception& e) {
        fm_Saisie_non_valide(e);
        return false;
    }
}

void frmConfig::cmdAnnuler_Click()
{
    reject();
}

void frmConfig::CreateKeyRegedit(const QString& Cle, const QString& Section, const QString& Valeur)
{
    // Joins key and section with a backslash ("Cle" and "Sec" give "Cle\Sec") and writes the value
    // as a string.
    fc_Ecrire_registre(-1, Cle + QStringLiteral("\\") + Section, Valeur, kTypeREG_SZ);
}

void frmConfig::fm_Enregistrer_premier_lancement(const QString& key, const QString& value)
{
    const QString debut = QStringLiteral("Premier lancement : ") + key + QStringLiteral(" = ") + value;
    QString refus;
    try {
        // The first attempt goes through fc_Ecrire_configuration. Success is traced only after the
        // settings have moved to the user's store, so the later folders of the chain record where
        // they went.
        fc_Ecrire_configuration(key, value, true);
        if (m_versUtilisateur)
            fa_App_Tracer_toujours(debut + QStringLiteral(" enregistré dans les paramètres de l'utilisateur"));
        return;
    } catch (const std::exception& e) {
        refus = apperr::describe(e);
    }
    // The machine-wide store refuses this user (it belongs to the
    // administrator): the user's own store keeps the choice, and the
    // settings become the user's own (Personnalisation on), so that the
    // options dialog lets the user change them later. The shared settings
    // in force are copied there too: nothing changes for the user but where
    // the values are kept.
    if (g_Personnalisation == 0) {
        // Tried only while the settings are still shared; once they are the user's own, the first
        // refusal stands.
        try {
            SaveSetting(kAppli, kSectionConfiguration, key, value);
            // The key is saved first; the switch then copies the numbers and folders in force
            // beside it.
            fm_Passer_aux_parametres_utilisateur();
            fa_App_Tracer_toujours(debut + QStringLiteral(" enregistré dans les paramètres de l'utilisateur, ")
                                   + QStringLiteral("les paramètres communs n'étant pas modifiables (") + refus
                                   + QStringLiteral(")"));
            return;
        } catch (const std::exception& e) {
            // Both refusal texts are joined with " ; " in the trace.
            refus += QStringLiteral(" ; ") + apperr::describe(e);
        }
    }
    // Neither store takes it: the folder stays in force for this run only.
    fa_App_Tracer_toujours(debut + QStringLiteral(" non enregistré (") + refus + QStringLiteral(")"));
}

void frmConfig::fm_Passer_aux_parametres_utilisateur()
{
    // The numbers in force are copied to the user's store, so switching stores changes none of
    // their values.
    const struct { const char* key; int32_t valeur; } nombres[] = {
        {"Main_Mini", g_MainMini}, {"Fermeture_Auto", g_FermetureAuto}, {"Port_TCP", g_Port_TCP},
        {"LimiteBuffer", g_LimiteBuffer}};
    for (const auto& n : nombres)
        SaveSetting(kAppli, kSectionConfiguration, QString::fromLatin1(n.key), QString::number(n.valeur));
    // The folders chosen so far in this chain are in force already.
    const struct { const char* key; const QString& dossier; } dossiers[] = {
        {"Racine_Documents", g_Racine_Documents}, {"Racine_Catalogues", g_Racine_Catalogues},
        {"Racine_Editions", g_Racine_Editions}};
    for (const auto& d : dossiers)
        SaveSetting(kAppli, kSectionConfiguration, QString::fromLatin1(d.key), d.dossier);
    // From here on, a refusal in fm_Enregistrer_premier_lancement skips this switch, since
    // g_Personnalisation is no longer 0.
    g_Personnalisation = -1;
    SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Personnalisation"), enBooleen(true));
    // Makes the later successful writes of the chain trace that they went to the user's settings.
    m_versUtilisateur = true;
}

namespace {

// The folder above a chosen one, with its final separator: the preset of the
// next chooser of the first run. The user's home folder stands for a drive's
// root, so the chain never leads from inside it to outside it.
QString fm_Dossier_au_dessus(const QString& folder)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    // Example: the home folder "/home/u" gives "/home/u/", not "/home/", so the next chooser stays
    // inside home.
    if (QDir::cleanPath(folder) == home)
        return home + QLatin1Char('/');
    return fc_Extraire_chemin(folder, 1);
}

} // namespace

void frmConfig::fa_Config_enchainement_auto()
{
    // A documents folder that does not exist yet: the chooser opens at home.
    fm_Choisir_modeles(QFileInfo(Lbl_RacineDocs->text()).isDir() ? QString() : QDir::homePath());
    // The label, unchanged if the chooser was cancelled, becomes the documents folder in force.
    g_Racine_Documents = Lbl_RacineDocs->text();
    fm_Enregistrer_premier_lancement(QStringLiteral("Racine_Documents"), g_Racine_Documents);

    // The catalogue chooser is preset one level above the documents folder, and the editions
    // chooser in turn above the catalogues.
    Lbl_RacineCats->setText(fm_Dossier_au_dessus(g_Racine_Documents));
    Btn_RacineCats_Click();
    g_Racine_Catalogues = Lbl_RacineCats->text();
    fm_Enregistrer_premier_lancement(QStringLiteral("Racine_Catalogues"), g_Racine_Catalogues);

    Lbl_RacineEdis->setText(fm_Dossier_au_dessus(g_Racine_Catalogues));
    Btn_RacineEdis_Click();
    g_Racine_Editions = Lbl_RacineEdis->text();
    fm_Enregistrer_premier_lancement(QStringLiteral("Racine_Editions"), g_Racine_Editions);

    // The log folder is not chosen: it is "Journaux" in the folder above the editions folder; for
    // example, "/home/u/B/Editions" gives "/home/u/B/Journaux".
    g_Racine_Journaux = fm_Dossier_au_dessus(g_Racine_Editions) + QStringLiteral("Journaux");
    try {
        SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Racine_Journaux"), g_Racine_Journaux);
        fc_Creer_dossiers(g_Racine_Journaux + QStringLiteral("/x.log"));
    } catch (const std::exception& e) {
        // A failure to save or create the log folder is only traced; the folder stays in force for
        // this run.
        fa_App_Tracer_toujours(QStringLiteral("Premier lancement : dossier des journaux ") + g_Racine_Journaux
                      + QStringLiteral(" (") + apperr::describe(e) + QStringLiteral(")"));
    }
    // The chain ends with reject: the folders are already in force and saved, so the OK path is
    // not taken.
    reject();
}
