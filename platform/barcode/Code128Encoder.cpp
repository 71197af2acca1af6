/*
 * Turns text into Code 128 symbol values, choosing code sets A, B and C so that the symbol has as
 * few values as possible, and maps values to and from the characters of the program's barcode
 * font. values() first converts the text to Windows-1252 codes. It then fills a table, from the
 * end of the text backwards, of the fewest values that code each suffix in each set. It picks the
 * start set from that table and walks forward, taking only steps that keep the total at that
 * minimum, then appends the check and stop values. encode() passes the values through valueChar(),
 * charValue() reads them back from font characters, and pattern() gives the bar widths of a value.
 */
#include "platform/barcode/Code128Encoder.h"

#include "platform/Cp1252.h"

#include <array>
#include <limits>
#include <vector>

namespace barcode {

namespace {

// Indexed by symbol value 0..106; only pattern() reads it, and the last entry has seven widths
// where the others have six.
const char* const k_Motifs[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",
    "132212", "221213", "221312", "231212", "112232", "122132", "122231", "113222",
    "123122", "123221", "223211", "221132", "221231", "213212", "223112", "312131",
    "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321",
    "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121",
    "313121", "211331", "231131", "213113", "213311", "213131", "311123", "311321",
    "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224",
    "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113",
    "114311", "411113", "411311", "113141", "114131", "311141", "411131", "211412",
    "211214", "211232", "2331112",
};

// Code sets and their special values.
enum Jeu { A = 0, B = 1, C = 2 };
constexpr int k_Shift = 98;
constexpr int k_Stop = 106;
// Start value of each set, indexed by Jeu: 103 starts A, 104 starts B and 105 starts C.
constexpr std::array<int, 3> k_Depart = {103, 104, 105};
// Value that switches to set t (the same in every set).
constexpr std::array<int, 3> k_VersJeu = {101, 100, 99};
// FNC4 in sets A and B.
constexpr std::array<int, 2> k_Fnc4 = {101, 100};

// Value of a 7-bit character in set A or B, -1 when the set lacks it.
int valeurDans(int p_Jeu, int p_Code)
{
    // Set A holds the control codes 0..31 as values 64..95 and the codes 32..95 as 0..63, but has
    // no lower case. Set B holds 32..127 as 0..95. For example, tab (9) is 73 in A and absent from
    // B, while 'a' (97) is 65 in B and absent from A.
    if (p_Jeu == A) {
        if (p_Code < 32)
            return p_Code + 64;
        if (p_Code < 96)
            return p_Code - 32;
        return -1;
    }
    if (p_Code >= 32 && p_Code < 128)
        return p_Code - 32;
    return -1;
}

bool estChiffre(int c) { return c >= '0' && c <= '9'; }

// How one step in set s codes the character(s) at a position.
enum class Pas { Aucun, Simple, Fnc4, Shift, Paire };

// Marks a suffix that cannot be coded. A quarter of INT_MAX leaves room for the small costs added
// to it without overflow.
constexpr int k_Infini = std::numeric_limits<int>::max() / 4;

} // namespace

const char* Code128Encoder::pattern(int p_Valeur)
{
    if (p_Valeur < 0 || p_Valeur > 106)
        return nullptr;
    return k_Motifs[p_Valeur];
}

QChar Code128Encoder::valueChar(int p_Valeur)
{
    // Value 0 (space) is drawn by 206 and not by 32, so that the font text has no blank in it.
    if (p_Valeur == 0)
        return QChar(206);
    if (p_Valeur >= 1 && p_Valeur <= 93)
        return QChar(32 + p_Valeur);
    if (p_Valeur >= 94 && p_Valeur <= 102)
        return QChar(103 + p_Valeur);
    switch (p_Valeur) {
    case 103: return QChar(181);
    case 104: return QChar(182);
    case 105: return QChar(183);
    case 106: return QChar(196);
    default: return QChar();
    }
}

int Code128Encoder::charValue(QChar p_Car)
{
    const int u = p_Car.unicode();
    // The inverse of valueChar(), which also accepts a plain space for value 0. 126 and 127 follow
    // the same rule as 33..125 and give 94 and 95, the values that 197 and 198 also draw.
    if (u == 32 || u == 206)
        return 0;
    if (u >= 33 && u <= 125)
        return u - 32;
    if (u == 126 || u == 127)
        return u - 32;
    if (u >= 197 && u <= 205)
        return u - 103;
    switch (u) {
    case 181: return 103;
    case 182: return 104;
    case 183: return 105;
    case 196: return 106;
    default: return -1;
    }
}

QList<int> Code128Encoder::values(const QString& p_Texte)
{
    const int n = p_Texte.size();
    // An empty text, or a single character outside Windows-1252, gives an empty list rather than a
    // partial code.
    if (n == 0)
        return {};
    std::vector<int> codes(n);
    for (int i = 0; i < n; ++i) {
        codes[i] = cp1252::fromUnicode(p_Texte.at(i));
        if (codes[i] < 0)
            return {};
    }

    // One step from position i in set s without switching: the step's kind,
    // its number of values and the number of characters it takes.
    struct Etape { Pas pas = Pas::Aucun; int cout = 0; int avance = 0; };
    // A step is legal only in the sets that have it. Simple codes one 7-bit character in A or B
    // for one value. Fnc4 codes a character of 128..255 as FNC4 plus the value of its lower half,
    // for two values. Shift codes one character that only the other of A and B holds, for two
    // values (1 - s swaps A and B). Paire codes two digits in set C for one value. C has no
    // single-character step, so an odd digit forces a switch.
    auto etape = [&](int i, int s, Pas p) -> Etape {
        const int c = codes[i];
        switch (p) {
        case Pas::Simple:
            if (s != C && c < 128 && valeurDans(s, c) >= 0)
                return {p, 1, 1};
            break;
        case Pas::Fnc4:
            if (s != C && c >= 128 && valeurDans(s, c - 128) >= 0)
                return {p, 2, 1};
            break;
        case Pas::Shift:
            if (s != C && c < 128 && valeurDans(s, c) < 0 && valeurDans(1 - s, c) >= 0)
                return {p, 2, 1};
            break;
        case Pas::Paire:
            if (s == C && i + 1 < n && estChiffre(c) && estChiffre(codes[i + 1]))
                return {p, 1, 2};
            break;
        default:
            break;
        }
        return {};
    };
    // The order matters twice: the forward walk takes the first step that keeps the optimum, so
    // digit pairs win a tie, then plain characters, then FNC4, then Shift.
    constexpr std::array<Pas, 4> k_Pas = {Pas::Paire, Pas::Simple, Pas::Fnc4, Pas::Shift};

    // reste[i][s]: fewest values that code characters i.. once in set s.
    std::vector<std::array<int, 3>> reste(n + 1);
    reste[n] = {0, 0, 0};
    // Cheapest way to code characters i.. when the step at i is taken in set s without switching
    // first; k_Infini when s has no legal step there.
    auto sansChangement = [&](int i, int s) {
        int best = k_Infini;
        for (Pas p : k_Pas) {
            const Etape e = etape(i, s, p);
            if (e.pas != Pas::Aucun && reste[i + e.avance][s] < k_Infini)
                best = std::min(best, e.cout + reste[i + e.avance][s]);
        }
        return best;
    };
    // Built from the end of the text. reste[i][s] is either staying in s, or one switch value plus
    // staying in another set t. Only one switch is allowed before a step, since two in a row never
    // cost less than one.
    for (int i = n - 1; i >= 0; --i) {
        std::array<int, 3> sans{};
        for (int s = 0; s < 3; ++s)
            sans[s] = sansChangement(i, s);
        for (int s = 0; s < 3; ++s) {
            int best = sans[s];
            for (int t = 0; t < 3; ++t)
                if (t != s && sans[t] < k_Infini)
                    best = std::min(best, 1 + sans[t]);
            reste[i][s] = best;
        }
    }

    // Start set: the cheapest, B on a tie, then C, then A.
    int jeu = -1;
    int meilleur = k_Infini;
    // The strict < keeps the earliest set on a tie, which gives the order B, C, A.
    for (int s : {B, C, A}) {
        const int v = sansChangement(0, s);
        if (v < meilleur) {
            meilleur = v;
            jeu = s;
        }
    }
    if (jeu < 0)
        return {};

    QList<int> valeurs;
    valeurs.append(k_Depart[jeu]);
    int i = 0;
    // At each position reste[i][jeu] is the optimum still to spend. A step is taken only when its
    // cost plus what remains after it equals that optimum, so the total stays minimal.
    while (i < n) {
        // Stay in the set when that is as cheap as switching.
        bool fait = false;
        for (Pas p : k_Pas) {
            const Etape e = etape(i, jeu, p);
            if (e.pas == Pas::Aucun || e.cout + reste[i + e.avance][jeu] != reste[i][jeu])
                continue;
            const int c = codes[i];
            switch (e.pas) {
            case Pas::Paire:
                valeurs.append((c - '0') * 10 + (codes[i + 1] - '0'));
                break;
            case Pas::Simple:
                valeurs.append(valeurDans(jeu, c));
                break;
            case Pas::Fnc4:
                valeurs.append(k_Fnc4[jeu]);
                valeurs.append(valeurDans(jeu, c - 128));
                break;
            case Pas::Shift:
                valeurs.append(k_Shift);
                valeurs.append(valeurDans(1 - jeu, c));
                break;
            default:
                break;
            }
            i += e.avance;
            fait = true;
            break;
        }
        if (fait)
            continue;
        // No step in the current set matches the optimum, so a switch value is written. The target
        // is a set whose step-without-switch cost plus one equals it, tried in the order B, C, A.
        int cible = -1;
        for (int t : {B, C, A})
            if (t != jeu && 1 + sansChangement(i, t) == reste[i][jeu]) {
                cible = t;
                break;
            }
        // Reached when no set can code the character at i.
        if (cible < 0)
            return {};
        valeurs.append(k_VersJeu[cible]);
        jeu = cible;
    }

    // Check value: the start value plus each later value times its position, modulo 103. For 105,
    // 12: 105 + 1·12 = 117, and 117 % 103 = 14.
    qint64 somme = valeurs.first();
    for (int k = 1; k < valeurs.size(); ++k)
        somme += qint64(k) * valeurs.at(k);
    valeurs.append(int(somme % 103));
    valeurs.append(k_Stop);
    return valeurs;
}

QString Code128Encoder::encode(const QString& p_Texte) const
{
    const QList<int> v = values(p_Texte);
    QString texte;
    texte.reserve(v.size());
    for (int x : v)
        texte.append(valueChar(x));
    return texte;
}

} // namespace barcode
