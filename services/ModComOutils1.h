#pragma once
// Common routines shared by every subsystem: option digits, quote escaping,
// file-name cleaning, value formatting, decimal numbers, counting, wildcard
// and "Like" matching, drop-down list helpers, minimum/maximum, paths and
// folder scans, local drives, running a program and waiting, system locale
// and Windows version naming.
//
// Paths are native: "/" separates folders and "/" is the root. Except where
// stated (fc_RechercherCollFichiers, fc_RechercherLecteurs,
// fc_TestLecteurLocal, fc_Executer_commande) the routines trap nothing: a
// failure is an AppError for the caller.

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

class QComboBox;

// ---------------------------------------------------------------------------
// Option digits
// ---------------------------------------------------------------------------

// Writes options 1..n (options[0] is option 1, n = options.size()) as n
// digits: each option is first clamped into 0..9 in the array itself.
// An empty span gives "".
void fc_Tableau2Chaine(QString& text, std::span<int16_t> options);
// Reads options 1..n from the text: option i := digit value of character i,
// 0 for a character that is not a digit or beyond the text's end; extra
// characters ignored. An empty span is left unchanged.
void fc_Chaine2Tableau(const QString& text, std::span<int16_t> options);

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

// Every double quote replaced by two apostrophes (before writing a free text
// item into a data file).
QString fc_Coder_guillemets(const QString& text);
// Every pair of apostrophes, scanned left to right without overlap, replaced
// by a double quote, in the argument itself; the same text is returned.
const QString& fc_Decoder_guillemets(QString& text);
// Same on a copy (for temporaries).
QString fc_Decoder_guillemets(const QString& text);

// A key as the keyed collections compare it: case-folded. An ASCII key
// folds to its lower case without the general folding.
QString fc_Plier_cle(const QString& key);

// The order of the lists a user reads (the conditions of a grid, the entries
// of the variable chooser): French alphabetical order regardless of case,
// whatever the machine's language, since the texts are French ("Écart"
// before "zèbre", "école" before "Facture"). Below 0, 0 or above 0.
int fc_Comparer_libelles(const QString& a, const QString& b);

// The text made usable as a file name: ":" "\" "/" "*" "?" "<" ">" and
// blanks to "_", a double quote to "'", "|" to "!".
QString fc_Nom_fichier_valide(const QString& text);

// A field's formatting of a text value V by format F:
//  "[a,b]"  characters a to b of V (AppError 5 for a malformed extract);
//  a template of "&", "@" and "?" with "?": drops the characters of V under
//           each "?" (V padded with blanks to the template's length), then
//           formats by the rest of F;
//  blank F  V unchanged; otherwise ModFormat::Format(V, F) with Sunday and
//  the week of 1 January.
QString fc_Formater_valeur(const QString& value, const QString& format);

// ---------------------------------------------------------------------------
// Decimal numbers that read and write the same whatever the regional settings
// ---------------------------------------------------------------------------

// "" reads 0; otherwise every "," becomes "." and the number at the start of
// the text is read (ModFormat::Val): a text that begins with no number reads 0.
double fc_Val_decimal(const QString& text);
// The general number-to-text conversion with "." as decimal mark.
QString fc_Str_decimal(double value);
// "" gives "0.0"; otherwise fc_Val_decimal formatted "0.0" with the decimal
// mark of the regional settings (QLocale()).
QString fc_Formater_decimal(const QString& text);

// ---------------------------------------------------------------------------
// Counting and matching
// ---------------------------------------------------------------------------

// Number of non-overlapping occurrences of `what` in `text`, regardless of
// case, as a decimal text ("0" when none). AppError 5 when `what` is empty.
QString fc_Compter_occurrences(const QString& text, const QString& what);
// Wildcard match of a name against a pattern with at most two "*" (leading,
// trailing or both), regardless of case; the pattern is trimmed.
bool fc_Comparer_joker(const QString& name, const QString& pattern);
// "Like" match, regardless of case unless caseSensitive: "?" one character,
// "*" any run, "#" one digit, "[a-z]" one of a list, "[!a-z]" one not in it,
// "[]" nothing, anything else itself. AppError 93 for an unclosed "[" or a
// reversed range ("[c-a]").
bool fc_Ressemble(const QString& text, const QString& pattern, bool caseSensitive = false);

// ---------------------------------------------------------------------------
// Drop-down lists whose items carry a 32-bit number (Qt::UserRole)
// ---------------------------------------------------------------------------

// Clears the selection, then selects the first item whose number equals value.
void fc_Combo_Selectionner(QComboBox* list, int32_t value);
// Appends an item with its number.
void fc_Combo_Ajouter(QComboBox* list, const QString& text, int32_t value);
// The selected item's number; 0 when nothing is selected.
int32_t fc_Combo_ItemData(QComboBox* list);

// ---------------------------------------------------------------------------
// Minimum and maximum (the first argument when neither wins)
// ---------------------------------------------------------------------------

double fc_Max_double(double a, double b);
double fc_Min_double(double a, double b);
int32_t fc_Max_long(int32_t a, int32_t b);
int32_t fc_Min_long(int32_t a, int32_t b);
int16_t fc_Min_entier(int16_t a, int16_t b);

// ---------------------------------------------------------------------------
// Paths, folders and drives
// ---------------------------------------------------------------------------

// Part of a path by number: 1 folder with its final "/", 2 name with
// extension, 3 name without extension, 4 extension with its dot in lower case,
// 5 path without extension, 6 folder without its final "/" (the root "/" for
// a file at the root); "" for any other number. A final "/" is ignored (the
// last folder is then the name); a path that is only "/" gives "".
QString fc_Extraire_chemin(const QString& path, int16_t part);
// Creates every missing folder that contains the given file path.
// AppError 75 when a folder cannot be created.
void fc_Creer_dossiers(const QString& filePath);
// The path without its extension, followed by the text (which carries its own dot).
QString fc_Changer_extension(const QString& path, const QString& extension);
// The one rule for a name a host sends for a file or a folder inside one of
// the configured folders (model, catalogue, folder, log file): "\" and "/"
// separate sub-folders ("Ventes\Clients"); false for an absolute path ("/x",
// "\x", "C:x"), a ".." part or a NUL. Dots inside a part are allowed ("a..b").
bool fc_Nom_hote_admis(const QString& name);

// A keyed list of texts in insertion order; keys compare regardless of case
// and a text whose key is already present is not added. Items count from 1.
class CollFichiers
{
public:
    // False (and nothing added) when the key is already there.
    bool Add(const QString& text, const QString& key);
    int Count() const { return int(m_items.size()); }
    QString Item(int index) const;          // 1-based; "" out of range
    QString Key(int index) const;           // 1-based; "" out of range
    bool Exists(const QString& key) const;
    QString ItemByKey(const QString& key) const;
    void Clear();
    const QStringList& Items() const { return m_items; }

private:
    QStringList m_items;
    QStringList m_keys;
    QHash<QString, int> m_index;   // lower-case key -> 0-based position
};

// Empties the list and fills it from the folder's entries (see
// fc_ScannerDossier); "ext" is a lower-case extension with its dot or "" for
// every file. Traps errors: a missing folder shows "Fonction :
// fc_RechercherCollFichiers (folder)" and gives false.
bool fc_RechercherCollFichiers(CollFichiers& list, const QString& folder, const QString& ext,
                               int16_t depth, int16_t mode);
// Adds the entries of one folder and, by depth, of its sub-folders. Modes:
// 1 name, 2 full path, 3 relative path, 4 relative path less the extension,
// 5 sub-folders only, 6 relative path keyed by itself, 7 relative path less
// the extension keyed by itself, other: name less the extension; +100 puts
// "[yyyy-mm-dd hh:mm]" in front of this folder's files. Folders and files are
// taken in name order regardless of case. rootLength characters are cut
// from full paths to make relative ones.
void fc_ScannerDossier(CollFichiers& list, const QString& folder, const QString& ext,
                       int16_t depth, int16_t mode, int rootLength);
// The mount points of the machine's local file systems, or one "" when there
// is none. Traps errors ("Fonction : fc_RechercherLecteurs").
void fc_RechercherLecteurs(QStringList& drives);
// True when the path lies on one of the local file systems listed by
// fc_RechercherLecteurs; "//..." never does.
bool fc_TestLecteurLocal(const QStringList& drives, const QString& path);

// ---------------------------------------------------------------------------
// Running a program and system information
// ---------------------------------------------------------------------------

// Starts the command line (program and arguments, no shell); with wait on,
// lets events run until the program ends; then pauses `delay` seconds.
// The window style is accepted for the callers and has no effect here.
// Traps errors: "Fonction : fc_Executer_commande (command)".
void fc_Executer_commande(const QString& command, int16_t windowStyle, bool wait, float delay);
// Sleeps the whole milliseconds below seconds x 1000; nothing for 0 or less.
// No events run meanwhile.
void fc_Attendre(float seconds);
// The system's default locale as a Windows-style locale identifier
// (1036 for fr-FR, 1033 for en-US...; 1033 for the C locale).
int32_t fc_Lire_LCID();
// The name of the running system (QSysInfo).
QString fc_Version_Windows();
// The version naming table, as a pure function of a version record
// (platform 2 is the NT family; csdVersion is the service-pack text).
QString fc_Nommer_version_Windows(int platformId, int major, int minor, const QString& csdVersion);
