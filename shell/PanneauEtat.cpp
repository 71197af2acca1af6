#include "shell/PanneauEtat.h"

#include <QEvent>
#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>
#include <vector>

namespace {

const QString kPoints = QStringLiteral("…");

bool chiffre(const QString& s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

// The text cut in runs of blanks and runs of the rest.
struct Morceau {
    QString texte;
    bool blanc = false;
    int garde = 0;   // letters kept of a word (its length when whole)
    QString vu() const { return garde >= texte.size() ? texte : texte.left(garde) + kPoints; }
};

std::vector<Morceau> decouper(const QString& texte)
{
    std::vector<Morceau> m;
    for (QChar c : texte) {
        const bool blanc = c.isSpace();
        if (m.empty() || m.back().blanc != blanc)
            m.push_back(Morceau{QString(), blanc, 0});
        m.back().texte += c;
    }
    for (Morceau& x : m)
        x.garde = int(x.texte.size());
    return m;
}

QString assembler(const std::vector<Morceau>& m)
{
    QString t;
    for (const Morceau& x : m)
        t += x.vu();
    return t;
}

// A word that may lose letters: no digit in it, more than three letters.
bool raccourcissable(const Morceau& x)
{
    return !x.blanc && x.texte.size() > 3 && !chiffre(x.texte);
}

// The fewest characters a word keeps: what opens it ("(", "[") and one letter.
int gardeMinimum(const Morceau& x)
{
    int n = 0;
    while (n < x.texte.size() && !x.texte.at(n).isLetter())
        ++n;
    return n + 1;
}

// largeur -1: the shortest form.
QString parMots(const QString& texte, int largeur, const QFontMetrics& fm)
{
    std::vector<Morceau> m = decouper(texte);
    // The blanks first: one between two words, none at the ends.
    std::vector<Morceau> serre;
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i].blanc) {
            if (i == 0 || i + 1 == m.size())
                continue;
            serre.push_back(Morceau{QStringLiteral(" "), true, 1});
        } else {
            serre.push_back(m[i]);
        }
    }
    m = std::move(serre);
    QString t = assembler(m);
    // Then the longest word loses one letter at a time.
    while (largeur < 0 || fm.horizontalAdvance(t) > largeur) {
        Morceau* plus = nullptr;
        for (Morceau& x : m)
            if (raccourcissable(x) && x.garde > gardeMinimum(x) && (!plus || x.garde > plus->garde))
                plus = &x;
        if (!plus)
            break;
        --plus->garde;
        t = assembler(m);
    }
    // Narrower than its shortest form (the window manager made the window
    // smaller than it asked): the panel shows that it holds more, no figure.
    if (largeur >= 0 && fm.horizontalAdvance(t) > largeur)
        return kPoints;
    return t;
}

QString parFin(const QString& texte, int largeur, const QFontMetrics& fm)
{
    const QString coupe = fm.elidedText(texte, Qt::ElideRight, largeur);
    if (coupe == texte)
        return texte;
    // What was kept, without the mark; a number cut in the middle goes whole.
    QString garde = coupe;
    if (garde.endsWith(kPoints))
        garde.chop(kPoints.size());
    int n = int(garde.size());
    if (n > 0 && n < texte.size() && !texte.at(n).isSpace() && !texte.at(n - 1).isSpace()) {
        int debut = n;
        while (debut > 0 && !texte.at(debut - 1).isSpace())
            --debut;
        int fin = n;
        while (fin < texte.size() && !texte.at(fin).isSpace())
            ++fin;
        if (chiffre(texte.mid(debut, fin - debut)))
            n = debut;
    }
    garde = texte.left(n);
    while (!garde.isEmpty() && garde.back().isSpace())
        garde.chop(1);
    return garde + kPoints;
}

} // namespace

PanneauEtat::PanneauEtat(Forme forme, int largeur, QWidget* parent)
    : QLabel(parent), m_forme(forme), m_largeur(largeur)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setIndent(3);
    setMargin(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void PanneauEtat::setTexte(const QString& texte)
{
    if (texte == m_texte)
        return;
    m_texte = texte;
    ajuster();
    updateGeometry();
}

QString PanneauEtat::raccourcir(const QString& texte, int largeur, const QFontMetrics& fm, Forme forme)
{
    if (fm.horizontalAdvance(texte) <= largeur)
        return texte;
    return forme == Mots ? parMots(texte, largeur, fm) : parFin(texte, largeur, fm);
}

int PanneauEtat::bords() const
{
    const QMargins cm = contentsMargins();
    return cm.left() + cm.right() + 2 * margin() + std::max(indent(), 0);
}

int PanneauEtat::hauteur() const
{
    const QMargins cm = contentsMargins();
    return fontMetrics().height() + cm.top() + cm.bottom() + 2 * margin();
}

QSize PanneauEtat::sizeHint() const
{
    if (m_forme == Fin)
        return minimumSizeHint();
    const int texte = fontMetrics().horizontalAdvance(m_texte) + bords();
    return QSize(std::max(m_largeur, texte), hauteur());
}

QSize PanneauEtat::minimumSizeHint() const
{
    const int h = hauteur();
    const QFontMetrics fm = fontMetrics();
    const QString court = m_forme == Mots ? parMots(m_texte, -1, fm) : kPoints;
    return QSize(fm.horizontalAdvance(court) + bords(), h);
}

void PanneauEtat::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    ajuster();
}

void PanneauEtat::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
        ajuster();
        updateGeometry();
    }
}

void PanneauEtat::ajuster()
{
    const int place = contentsRect().width() - 2 * margin() - std::max(indent(), 0);
    const QString vu = raccourcir(m_texte, place, fontMetrics(), m_forme);
    if (vu != text())
        setText(vu);
}
