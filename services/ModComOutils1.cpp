/*
 * A collection of services shared across the program. It covers option digit strings, quote coding
 * of texts, French-ordered and case-folded comparison, value formatting, decimal text with a "."
 * mark, counting and two wildcard matchers, drop-down list helpers, path parts and folder
 * creation, a keyed file list filled by recursive folder scans, local drives, running a command
 * and naming the system locale and version. Errors are raised as apperr errors. The routines
 * wrapped in trapErrors catch them, show an information box and return their fallback value
 * instead. fc_ScannerDossier catches per folder, so one unreadable folder does not stop a scan.
 */
#include "services/ModComOutils1.h"

#include "platform/AppError.h"
#include "platform/LocalDrives.h"
#include "platform/MsgBox.h"
#include "platform/Process.h"
#include "platform/SystemInfo.h"
#include "services/ModFormat.h"

#include <QCollator>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <QThread>

#include <cmath>
#include <vector>

namespace {

// Raised for arguments a routine rejects, such as an empty search text or a bad "[a,b]" format.
[[noreturn]] void badCall() { throw apperr::error(5); }

// A whole number written in a text (blanks around allowed); false otherwise.
bool readWhole(const QString& text, int* out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok) *out = v;
    return ok;
}

QString joinPath(const QString& folder, const QString& name)
{
    // Avoids a doubled slash when the folder is the root "/".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

// ===========================================================================
// Option digits
// ===========================================================================

void fc_Tableau2Chaine(QString& text, std::span<int16_t> options)
{
    text.clear();
    for (int16_t& o : options) {
        // Each option is clamped in place to 0..9 before being written as a digit: {3, 12, -1}
        // gives "390" and becomes {3, 9, 0}.
        o = std::max<int16_t>(std::min<int16_t>(o, 9), 0);
        text += QChar(u'0' + o);
    }
}

void fc_Chaine2Tableau(const QString& text, std::span<int16_t> options)
{
    const char16_t* d = reinterpret_cast<const char16_t*>(text.constData());
    const size_t n = std::min(size_t(text.size()), options.size());
    for (size_t i = 0; i < n; ++i) {
        // The subtraction is unsigned, so characters below '0' wrap to large values; any non-digit
        // then reads as 0.
        const unsigned digit = unsigned(d[i]) - unsigned(u'0');
        options[i] = digit <= 9 ? int16_t(digit) : int16_t(0);
    }
    // Options beyond the text's length are zeroed: "4x" read into three options gives {4, 0, 0}.
    for (size_t i = n; i < options.size(); ++i)
        options[i] = 0;
}

// ===========================================================================
// Texts
// ===========================================================================

QString fc_Coder_guillemets(const QString& text)
{
    QString s = text;
    // Each double quote becomes two apostrophes; fc_Decoder_guillemets turns them back.
    s.replace(u'"', QStringLiteral("''"));
    return s;
}

const QString& fc_Decoder_guillemets(QString& text)
{
    // Most texts hold no doubled quote: look for one before replacing.
    const qsizetype n = text.size();
    if (n < 2)
        return text;
    const QChar* d = text.constData();
    // Only a pair of adjacent apostrophes counts. A lone one is skipped by resuming the search two
    // characters further on, and a text with no pair is returned as it is.
    qsizetype i = text.indexOf(u'\'');
    while (i >= 0 && i + 1 < n && d[i + 1] != u'\'')
        i = text.indexOf(u'\'', i + 2);
    if (i < 0 || i + 1 >= n)
        return text;
    // QString::replace scans left to right without overlap.
    text.replace(QStringLiteral("''"), QStringLiteral("\""));
    return text;
}

QString fc_Decoder_guillemets(const QString& text)
{
    QString s = text;
    return fc_Decoder_guillemets(s);
}

int fc_Comparer_libelles(const QString& a, const QString& b)
{
    // Built once per thread with French ordering, ignoring case; the result is negative, zero or
    // positive.
    thread_local const QCollator ordre = [] {
        QCollator c(QLocale(QLocale::French, QLocale::France));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return ordre.compare(a, b);
}

QString fc_Plier_cle(const QString& key)
{
    const char16_t* d = reinterpret_cast<const char16_t*>(key.constData());
    const qsizetype n = key.size();
    bool upper = false;
    for (qsizetype i = 0; i < n; ++i) {
        // Any character outside ASCII sends the whole key to full Unicode case folding.
        if (d[i] >= 0x80)
            return key.toCaseFolded();
        upper = upper || (d[i] >= u'A' && d[i] <= u'Z');
    }
    // Without an ASCII capital the key is returned as given.
    if (!upper)
        return key;
    QString out(n, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        o[i] = (d[i] >= u'A' && d[i] <= u'Z') ? char16_t(d[i] + 32) : d[i];
    return out;
}

QString fc_Nom_fichier_valide(const QString& text)
{
    QString s = text;
    // "Ventes: 2/3" gives "Ventes__2_3"; a double quote becomes an apostrophe and "|" becomes "!".
    for (QChar c : {u':', u'\\', u'/', u'*', u'?'})
        s.replace(c, u'_');
    s.replace(u'"', u'\'');
    s.replace(u'<', u'_');
    s.replace(u'>', u'_');
    s.replace(u'|', u'!');
    s.replace(u' ', u'_');
    return s;
}

QString fc_Formater_valeur(const QString& value, const QString& format)
{
    const QString& F = format;
    // "[a,b]" cuts characters a to b, counted from 1: "[2,4]" on "ABCDE" gives "BCD". A missing
    // comma raises 5, a non-number raises 13, and a < 1 or b < a - 1 raises 5. b = a - 1 gives an
    // empty text.
    if (F.size() >= 2 && F.startsWith(u'[') && F.endsWith(u']')) {
        const int comma = F.indexOf(u',');
        if (comma < 0) badCall();
        int a = 0, b = 0;
        if (!readWhole(F.mid(1, comma - 1), &a) || !readWhole(F.mid(comma + 1, F.size() - comma - 2), &b))
            throw apperr::error(13);
        if (a < 1 || b < a - 1) badCall();
        return value.mid(a - 1, b - a + 1);
    }

    QString T;
    // T keeps only the placeholder characters of the format, in order.
    for (QChar c : F)
        if (c == u'&' || c == u'@' || c == u'?') T += c;

    ModFormat::Options opt;
    // Week rules used by any date format: weeks start on Sunday and week 1 holds 1 January.
    opt.firstDayOfWeek = ModFormat::Dimanche;
    opt.firstWeekOfYear = ModFormat::SemaineDu1erJanvier;

    if (!T.contains(u'?')) {
        if (F.trimmed().isEmpty()) return value;
        return ModFormat::Format(value, F, opt);
    }
    // The value is padded with blanks to T's length. Each character standing where T has a "?" is
    // replaced by "?" and then dropped. With "ABCD" and "&?&&", W becomes "A?CD" and then "ACD",
    // which is formatted with "&&&".
    QString W = value;
    if (W.size() < T.size()) W += QString(T.size() - W.size(), u' ');
    for (int i = 0; i < T.size(); ++i)
        if (T[i] == u'?') W[i] = u'?';
    W.remove(u'?');
    QString rest = F;
    rest.remove(u'?');
    if (rest.isEmpty()) return W;
    return ModFormat::Format(W, rest, opt);
}

// ===========================================================================
// Decimal numbers
// ===========================================================================

double fc_Val_decimal(const QString& text)
{
    if (text.isEmpty()) return 0;
    QString s = text;
    // The comma is turned into a point, so "1,5" and "1.5" both read 1.5.
    s.replace(u',', u'.');
    return ModFormat::Val(s);
}

QString fc_Str_decimal(double value)
{
    // The general conversion with a "." mark: the C locale gives it for any
    // regional settings (some marks are neither "," nor ".").
    QString s = ModFormat::Str(value, QLocale::c());
    s.replace(u',', u'.');
    return s;
}

QString fc_Formater_decimal(const QString& text)
{
    // An empty text gives "0.0" without being read; any other text is read with either mark and
    // shown with one decimal.
    if (text.isEmpty()) return QStringLiteral("0.0");
    return ModFormat::FormatNumber(fc_Val_decimal(text), QStringLiteral("0.0"));
}

// ===========================================================================
// Counting and matching
// ===========================================================================

QString fc_Compter_occurrences(const QString& text, const QString& what)
{
    // The count is case-insensitive and matches do not overlap: "aa" in "aAa" counts 1. The result
    // is returned as text.
    if (what.isEmpty()) badCall();
    int count = 0;
    int from = 0;
    while (true) {
        const int at = text.indexOf(what, from, Qt::CaseInsensitive);
        if (at < 0) break;
        ++count;
        from = at + what.size();
    }
    return QString::number(count);
}

bool fc_Comparer_joker(const QString& name, const QString& pattern)
{
    // Both sides are lowered and the pattern is trimmed.
    const QString N = name.toLower();
    const QString P = pattern.trimmed().toLower();
    const int k = int(P.count(u'*'));
    const int L = int(P.size());
    // Patterns with more than two stars never match.
    if (k > 2) return false;
    if (k == 0) return N == P;
    if (k == 1) {
        // A single star counts only at either end: "*.cbn" matches "Ventes.CBN" by its last four
        // characters. A star in the middle gives false.
        if (P.startsWith(u'*')) return N.right(L - 1) == P.mid(1);
        if (P.endsWith(u'*')) return N.left(L - 1) == P.left(L - 1);
        return false;
    }
    // Two stars count only as "*x*", which looks for x anywhere. "**" matches any non-empty name.
    if (L >= 2 && P.startsWith(u'*') && P.endsWith(u'*')) {
        const QString inner = P.mid(1, L - 2);
        if (inner.isEmpty()) return !N.isEmpty();
        return N.contains(inner);
    }
    return false;
}

namespace {

// One step of a LIKE pattern. It is a literal character, "?" for any one character, "*" for any
// run, "#" for a digit, a bracketed set of ranges (negated by a leading "!"), or "[]", which
// consumes nothing.
struct LikeTok {
    enum Kind { Char, One, Run, Digit, Set, Empty } kind;
    QChar ch;
    bool negated = false;
    std::vector<std::pair<QChar, QChar>> ranges;
    LikeTok(Kind k, QChar c = QChar()) : kind(k), ch(c) {}
};

std::vector<LikeTok> parseLike(const QString& pattern, bool caseSensitive)
{
    // When case does not count, literals and set bounds are lowered here and the text is lowered
    // in fc_Ressemble.
    auto fold = [caseSensitive](QChar c) { return caseSensitive ? c : c.toLower(); };
    std::vector<LikeTok> toks;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'?') toks.push_back(LikeTok(LikeTok::One));
        else if (c == u'*') toks.push_back(LikeTok(LikeTok::Run));
        else if (c == u'#') toks.push_back(LikeTok(LikeTok::Digit));
        else if (c == u'[') {
            const int close = pattern.indexOf(u']', i + 1);
            // A "[" without its "]" raises error 93.
            if (close < 0) throw AppError(93, QStringLiteral("Modèle de chaîne non valide"));
            QString body = pattern.mid(i + 1, close - i - 1);
            i = close;
            if (body.isEmpty()) {
                toks.push_back(LikeTok(LikeTok::Empty));
                continue;
            }
            LikeTok t(LikeTok::Set);
            int j = 0;
            if (body[0] == u'!') {
                t.negated = true;
                j = 1;
            }
            for (; j < body.size(); ++j) {
                const QChar a = fold(body[j]);
                // "a-z" forms a range only with a character after the "-". In "[a-]" both "a" and
                // "-" are single characters. Inside brackets, "?", "*" and "#" are literal.
                if (j + 2 < body.size() && body[j + 1] == u'-') {
                    const QChar b = fold(body[j + 2]);
                    // A range whose end comes before its start, as in "[z-a]", raises error 93.
                    if (b < a) throw AppError(93, QStringLiteral("Modèle de chaîne non valide"));
                    t.ranges.push_back({a, b});
                    j += 2;
                } else {
                    t.ranges.push_back({a, a});
                }
            }
            toks.push_back(t);
        } else {
            toks.push_back(LikeTok(LikeTok::Char, fold(c)));
        }
    }
    return toks;
}

bool likeOne(const LikeTok& t, QChar c)
{
    switch (t.kind) {
    case LikeTok::Char: return t.ch == c;
    case LikeTok::One: return true;
    case LikeTok::Digit: return c >= u'0' && c <= u'9';
    case LikeTok::Set: {
        bool in = false;
        for (const auto& r : t.ranges)
            if (c >= r.first && c <= r.second) { in = true; break; }
        return in != t.negated;
    }
    // Runs and empty sets are handled by fc_Ressemble itself and never reach this test.
    default: return false;
    }
}

} // namespace

bool fc_Ressemble(const QString& text, const QString& pattern, bool caseSensitive)
{
    const std::vector<LikeTok> toks = parseLike(pattern, caseSensitive);
    const QString s = caseSensitive ? text : text.toLower();
    const size_t n = size_t(s.size());
    // can[j]: the tokens seen so far match the first j characters.
    std::vector<char> can(n + 1, 0), next(n + 1, 0);
    can[0] = 1;
    for (const LikeTok& t : toks) {
        std::fill(next.begin(), next.end(), 0);
        if (t.kind == LikeTok::Run) {
            // A run reaches every length from the shortest one reached so far.
            bool reach = false;
            for (size_t j = 0; j <= n; ++j) {
                reach = reach || can[j];
                next[j] = reach;
            }
        } else if (t.kind == LikeTok::Empty) {
            next = can;
        } else {
            for (size_t j = 0; j < n; ++j)
                if (can[j] && likeOne(t, s[int(j)])) next[j + 1] = 1;
        }
        can.swap(next);
    }
    return can[n] != 0;
}

// ===========================================================================
// Drop-down lists
// ===========================================================================

void fc_Combo_Selectionner(QComboBox* list, int32_t value)
{
    // The selection is cleared first, so a value found in no item leaves nothing selected;
    // otherwise the first item whose data equals it is selected.
    list->setCurrentIndex(-1);
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemData(i).toInt() == value) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

void fc_Combo_Ajouter(QComboBox* list, const QString& text, int32_t value)
{
    list->addItem(text, QVariant(int(value)));
}

int32_t fc_Combo_ItemData(QComboBox* list)
{
    const int i = list->currentIndex();
    // Nothing selected gives 0, the same as an item whose value is 0.
    if (i < 0) return 0;
    return list->itemData(i).toInt();
}

// ===========================================================================
// Minimum and maximum
// ===========================================================================

double fc_Max_double(double a, double b) { return a > b ? a : b; }
// On equal arguments each of these returns b, which shows only for 0.0 and -0.0 with the doubles.
double fc_Min_double(double a, double b) { return a < b ? a : b; }
int32_t fc_Max_long(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t fc_Min_long(int32_t a, int32_t b) { return a < b ? a : b; }
int16_t fc_Min_entier(int16_t a, int16_t b) { return a < b ? a : b; }

// ===========================================================================
// Paths
// ===========================================================================

bool fc_Nom_hote_admis(const QString& name)
{
    // Refused: a NUL, a leading "/" or "\", a drive form "x:", or any ".." component once "\" is
    // read as "/". "a..b" passes, since only whole components count.
    if (name.contains(QChar(0)) || name.startsWith(u'/') || name.startsWith(u'\\')
        || (name.size() >= 2 && name.at(1) == u':'))
        return false;
    QString n = name;
    n.replace(u'\\', u'/');
    return !n.split(u'/').contains(QStringLiteral(".."));
}

// Parts of "/d/Ventes.CBN": 1 gives "/d/", 2 "Ventes.CBN", 3 "Ventes", 4 ".cbn" (lowered), 5
// "/d/Ventes" and 6 "/d". Any part outside 1..6 or an empty path gives "".
QString fc_Extraire_chemin(const QString& path, int16_t part)
{
    if (part < 1 || part > 6 || path.isEmpty()) return QString();
    QString p = path;
    // A trailing slash is dropped first, so "/a/b/" is read as "/a/b".
    if (p.endsWith(u'/')) {
        if (p.size() == 1) return QString();
        p.chop(1);
    }
    const int L = int(p.size());
    const int s = int(p.lastIndexOf(u'/')) + 1;   // 1-based, 0 when none
    const int d = int(p.lastIndexOf(u'.')) + 1;
    // The dot must stand at least one character past the name's start, so ".profile" has no
    // extension.
    const int e = d >= s + 2 ? d : L + 1;         // start of the extension
    switch (part) {
    case 1: return s == 0 ? QString() : p.left(s);
    case 2: return p.mid(s);
    case 3: return p.mid(s, e - 1 - s);
    case 4: return e <= L ? p.mid(e - 1).toLower() : QString();
    case 5: return p.left(e - 1);
    case 6:
        if (s == 0) return QString();
        if (s == 1) return QStringLiteral("/");   // a file at the root: the root itself
        return p.left(s - 1);
    }
    return QString();
}

void fc_Creer_dossiers(const QString& filePath)
{
    // The last component is taken as a file name and is never created. "/a/b/c.txt" collects
    // "/a/b" and then "/a"; the walk stops at the root or at the top of a relative path.
    QStringList folders;   // innermost first
    QString cur = filePath;
    while (true) {
        const QString parent = fc_Extraire_chemin(cur, 6);
        if (parent.isEmpty() || parent == cur) break;
        if (parent != QLatin1String("/")) folders << parent;
        cur = parent;
    }
    // Folders are created outermost first and existing ones are skipped; a failed creation raises
    // 75.
    for (int i = int(folders.size()) - 1; i >= 0; --i) {
        const QString& f = folders[i];
        if (QFileInfo::exists(f)) continue;
        if (!QDir().mkdir(f))
            throw apperr::error(75);
    }
}

QString fc_Changer_extension(const QString& path, const QString& extension)
{
    // The extension should carry its dot: "/d/a.txt" with ".cbn" gives "/d/a.cbn", and a path
    // without an extension just gets it appended.
    return fc_Extraire_chemin(path, 5) + extension;
}

// ===========================================================================
// Keyed file list
// ===========================================================================

bool CollFichiers::Add(const QString& text, const QString& key)
{
    // Keys are unique ignoring case. A duplicate returns false and adds nothing, while the key
    // itself is stored as given.
    const QString k = key.toLower();
    if (m_index.contains(k)) return false;
    // The index stores a 0-based position, while Item and Key take 1-based indexes.
    m_index.insert(k, int(m_items.size()));
    m_items << text;
    m_keys << key;
    return true;
}

QString CollFichiers::Item(int index) const
{
    // An index outside 1..count gives "".
    return index >= 1 && index <= m_items.size() ? m_items[index - 1] : QString();
}

QString CollFichiers::Key(int index) const
{
    return index >= 1 && index <= m_keys.size() ? m_keys[index - 1] : QString();
}

bool CollFichiers::Exists(const QString& key) const { return m_index.contains(key.toLower()); }

QString CollFichiers::ItemByKey(const QString& key) const
{
    const auto it = m_index.constFind(key.toLower());
    return it == m_index.constEnd() ? QString() : m_items[*it];
}

void CollFichiers::Clear()
{
    // All three are cleared together so that the index never points past the lists.
    m_items.clear();
    m_keys.clear();
    m_index.clear();
}

// ===========================================================================
// Folder scans
// ===========================================================================

bool fc_RechercherCollFichiers(CollFichiers& list, const QString& folder, const QString& ext,
                               int16_t depth, int16_t mode)
{
    // The list is emptied even when the folder turns out to be unusable.
    list.Clear();
    const QString x = ext.toLower();
    QString F = folder;
    if (F.size() > 1 && F.endsWith(u'/')) F.chop(1);
    return trapErrors(QStringLiteral("fc_RechercherCollFichiers (") + F + u')', false, [&] {
        // r is the length of the prefix cut from full paths to make them relative, the folder plus
        // its slash. For "/data" it is 6, so "/data/x.cbn" gives "x.cbn"; the root needs only its
        // one character.
        const int r = F == QLatin1String("/") ? int(F.size()) : int(F.size()) + 1;
        const QFileInfo fi(F);
        if (F.isEmpty() || !fi.isDir())
            throw apperr::error(76);
        fc_ScannerDossier(list, F, x, depth, mode, r);
        // True as soon as the scan has run, even if some subfolders reported errors of their own.
        return true;
    }, msgbox::Information);
}

void fc_ScannerDossier(CollFichiers& list, const QString& folder, const QString& ext,
                       int16_t depth, int16_t mode, int rootLength)
{
    bool datePrefix = false;
    // Adding 100 to a mode puts the "[yyyy-MM-dd HH:mm]" modification time before each file's
    // text; the key is unchanged.
    if (mode >= 100) {
        datePrefix = true;
        mode = int16_t(mode - 100);
    }
    try {
        const QFileInfo self(folder);
        if (!self.isDir()) throw apperr::error(76);
        if (!self.isReadable() || !self.isExecutable()) throw apperr::error(70);
        const QDir dir(folder);
        const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
        const QFileInfoList subs = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, order);
        auto addFolder = [&](const QFileInfo& sub) {
            const QString text = joinPath(folder, sub.fileName()).mid(rootLength) + u'/';
            list.Add(text, text.toLower());
        };
        // Depth 1 stays in this folder, and only mode 5 then lists its subfolders.
        if (depth == 1) {
            if (mode == 5)
                for (const QFileInfo& sub : subs) addFolder(sub);
        } else {
            // Depth n > 1 goes down n - 1 more levels. Depth 0 stays 0 and has no limit.
            const int16_t nextDepth = depth > 0 ? int16_t(depth - 1) : int16_t(0);
            const QString here = self.canonicalFilePath();
            for (const QFileInfo& sub : subs) {
                // Modes 5 to 7 list subfolders too, as relative paths ending in "/". Subfolders
                // are scanned before this folder's files, each level ordered by name ignoring
                // case.
                if (mode == 5 || mode == 6 || mode == 7) addFolder(sub);
                if (sub.isSymLink()) {
                    // A link back to this folder or one above it would never end.
                    const QString target = sub.canonicalFilePath();
                    if (target.isEmpty() || here == target || here.startsWith(target + u'/')) continue;
                }
                fc_ScannerDossier(list, joinPath(folder, sub.fileName()), ext, nextDepth, mode, rootLength);
            }
        }
        // Mode 5 lists folders only.
        if (mode == 5) return;
        // ext is compared with path part 4, so it includes the dot. Its length k is cut for the
        // forms without an extension; with an empty ext every file is kept and nothing is cut.
        const int k = int(ext.size());
        const QFileInfoList files = dir.entryInfoList(QDir::Files, order);
        for (const QFileInfo& f : files) {
            const QString n = f.fileName();
            if (!ext.isEmpty() && fc_Extraire_chemin(n, 4).compare(ext, Qt::CaseInsensitive) != 0) continue;
            const QString p = joinPath(folder, n);
            const QString q = p.mid(rootLength);
            QString text, key;
            // Text and key by mode: 1 gives name and name, 2 full path and name, 3 relative path
            // and name, 4 relative path without extension and name, 6 relative path for both, 7
            // relative path without extension for both. Any other mode gives name without
            // extension and name.
            switch (mode) {
            case 1: text = n; key = n; break;
            case 2: text = p; key = n; break;
            case 3: text = q; key = n; break;
            case 4: text = q.left(q.size() - k); key = n; break;
            case 6: text = q; key = text; break;
            case 7: text = q.left(q.size() - k); key = text; break;
            default: text = n.left(n.size() - k); key = n; break;
            }
            key = key.toLower();
            if (datePrefix)
                text = u'[' + f.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + u']' + text;
            // Keys made from bare names collide across subfolders; the one met first is kept.
            list.Add(text, key);
        }
    } catch (const std::exception& e) {
        // The error is reported for this folder only, and the caller goes on with the next
        // subfolder.
        msgbox::show(QStringLiteral("Erreur scan dossier ") + folder + QStringLiteral(": ") + apperr::describe(e),
                     msgbox::OKOnly);
    }
}

// ===========================================================================
// Local drives
// ===========================================================================

void fc_RechercherLecteurs(QStringList& drives)
{
    // The list starts with one empty entry, so it is never empty. The first mount point takes that
    // slot and the others are appended.
    drives = QStringList{QString()};
    trapErrors(QStringLiteral("fc_RechercherLecteurs"), 0, [&] {
        const QStringList mounts = localdrives::localMountPoints();
        for (int i = 0; i < mounts.size(); ++i) {
            if (i == 0) drives[0] = mounts[i];
            else drives << mounts[i];
        }
        return 0;
    }, msgbox::Information);
}

bool fc_TestLecteurLocal(const QStringList& drives, const QString& path)
{
    return trapErrors(QStringLiteral("fc_TestLecteurLocal"), false, [&] {
        // Paths starting with two slashes or two backslashes are never local.
        if (path.startsWith(QLatin1String("//")) || path.startsWith(QLatin1String("\\\\"))) return false;
        const QString mount = localdrives::mountPointOf(path);
        if (mount.isEmpty()) return false;
        for (const QString& d : drives)
            if (!d.isEmpty() && d == mount) return true;
        return false;
    }, msgbox::Information);
}

// ===========================================================================
// Running a program and system information
// ===========================================================================

void fc_Executer_commande(const QString& command, int16_t windowStyle, bool wait, float delay)
{
    (void)windowStyle;
    trapErrors(QStringLiteral("fc_Executer_commande (") + command + u')', 0, [&] {
        const process::Result r = process::run(command, wait);
        // A command that did not start raises the process's own error, which is shown in an
        // information box. The delay runs only after a start, and after the end of the command
        // when wait is set.
        if (!r.started) throw AppError(r.errorNumber, r.error);
        fc_Attendre(delay);
        return 0;
    }, msgbox::Information);
}

void fc_Attendre(float seconds)
{
    // Zero, negative and NaN delays all return at once, since none of them is greater than 0.
    if (!(seconds > 0)) return;
    const double ms = std::floor(double(seconds) * 1000.0);
    // The delay is cut to whole milliseconds, so 0.0005 seconds does not sleep.
    if (ms >= 1) QThread::msleep(static_cast<unsigned long>(ms));
}

int32_t fc_Lire_LCID()
{
    const QLocale l = QLocale::system();
    // The C locale is read as English (United States).
    if (l.language() == QLocale::C) return 0x0409;
    struct Entry { QLocale::Language lang; int primary; };
    static const Entry primaries[] = {
        {QLocale::Arabic, 0x01}, {QLocale::Catalan, 0x03}, {QLocale::Chinese, 0x04}, {QLocale::Czech, 0x05},
        {QLocale::Danish, 0x06}, {QLocale::German, 0x07}, {QLocale::Greek, 0x08}, {QLocale::English, 0x09},
        {QLocale::Spanish, 0x0A}, {QLocale::Finnish, 0x0B}, {QLocale::French, 0x0C}, {QLocale::Hebrew, 0x0D},
        {QLocale::Hungarian, 0x0E}, {QLocale::Icelandic, 0x0F}, {QLocale::Italian, 0x10}, {QLocale::Japanese, 0x11},
        {QLocale::Korean, 0x12}, {QLocale::Dutch, 0x13}, {QLocale::NorwegianBokmal, 0x14}, {QLocale::Polish, 0x15},
        {QLocale::Portuguese, 0x16}, {QLocale::Romanian, 0x18}, {QLocale::Russian, 0x19}, {QLocale::Swedish, 0x1D},
        {QLocale::Turkish, 0x1F},
    };
    struct Sub { QLocale::Language lang; QLocale::Territory terr; int sub; };
    static const Sub subs[] = {
        {QLocale::French, QLocale::Belgium, 2}, {QLocale::French, QLocale::Canada, 3},
        {QLocale::French, QLocale::Switzerland, 4}, {QLocale::French, QLocale::Luxembourg, 5},
        {QLocale::French, QLocale::Monaco, 6},
        {QLocale::English, QLocale::UnitedKingdom, 2}, {QLocale::English, QLocale::Australia, 3},
        {QLocale::English, QLocale::Canada, 4}, {QLocale::English, QLocale::NewZealand, 5},
        {QLocale::English, QLocale::Ireland, 6},
        {QLocale::German, QLocale::Switzerland, 2}, {QLocale::German, QLocale::Austria, 3},
        {QLocale::German, QLocale::Luxembourg, 4}, {QLocale::German, QLocale::Liechtenstein, 5},
        {QLocale::Italian, QLocale::Switzerland, 2}, {QLocale::Dutch, QLocale::Belgium, 2},
        {QLocale::Portuguese, QLocale::Portugal, 2}, {QLocale::Spanish, QLocale::Mexico, 2},
    };
    int primary = 0;
    for (const Entry& e : primaries)
        if (e.lang == l.language()) primary = e.primary;
    if (primary == 0) return 0x0400;   // the user's default, language unknown to this table
    int sub = 1;
    for (const Sub& s : subs)
        if (s.lang == l.language() && s.terr == l.territory()) sub = s.sub;
    // Spanish in Spain uses sublanguage 3 rather than the default 1.
    if (l.language() == QLocale::Spanish && l.territory() == QLocale::Spain) sub = 3;
    // The sublanguage sits above bit 10: French in France gives 0x040C and French in Canada gives
    // 0x0C0C.
    return (sub << 10) | primary;
}

QString fc_Version_Windows()
{
    return systeminfo::versionName();
}

QString fc_Nommer_version_Windows(int platformId, int major, int minor, const QString& csdVersion)
{
    QString csd = csdVersion;
    // Blanks and NULs are stripped, so " A " compares as "A".
    csd.remove(u' ');
    csd.remove(QChar(0));
    // Platform 2 is named by major version and then minor: (2, 5, 1) gives "winXP". Other
    // platforms go by major 3 or 4 and minor 0, 10 or 90, with the letter after cleaning: (1, 4,
    // 10, "A") gives "win98SE".
    if (platformId == 2) {
        if (major == 3) return QStringLiteral("winNT3.5x");
        if (major == 4) return QStringLiteral("winNT4");
        if (major < 3) return QStringLiteral("winNTinf");
        if (minor == 0) return QStringLiteral("win2k");
        if (minor == 1) return QStringLiteral("winXP");
        return QStringLiteral("winNTsup");
    }
    if (major == 3) return QStringLiteral("win3.x");
    if (major == 4) {
        if (minor == 0) return csd == u"C" ? QStringLiteral("win95OSR2") : QStringLiteral("win95");
        if (minor == 10) return csd == u"A" ? QStringLiteral("win98SE") : QStringLiteral("win98");
        if (minor == 90) return QStringLiteral("winME");
        return QStringLiteral("win9x");
    }
    return QStringLiteral("inconnu");
}
