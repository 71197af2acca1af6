#pragma once
// One panel of the main window's status bar. It keeps the text it is given
// (texte()) and shows it whole when the panel is wide enough. Narrower, it
// shortens words, never a number: first the runs of blanks inside the text
// become one blank, then the longest words lose their ends to "…", down to
// their first letter; a word that holds a digit ("#2", "Cadre2") counts as
// a number and stays whole. The panel asks the status bar for the width of
// the whole text, and for no less than that of its shortest form, so a
// figure is never cut; given less all the same, it shows only "…".
//
// A panel for sentences (Fin) shortens from the end instead: the last words
// go, replaced by "…", and a number goes whole or stays whole. It asks for
// no width of its own and takes what the others leave.

#include <QLabel>
#include <QString>

class PanneauEtat : public QLabel
{
    Q_OBJECT
public:
    enum Forme { Mots, Fin };
    // largeur: the width the panel asks for at least when there is room, in pixels.
    PanneauEtat(Forme forme, int largeur, QWidget* parent = nullptr);

    // The whole text, as given.
    void setTexte(const QString& texte);
    QString texte() const { return m_texte; }

    // What the panel shows of `texte` in `largeur` pixels of text, with this
    // font (exposed for the checks of the shortening).
    static QString raccourcir(const QString& texte, int largeur, const QFontMetrics& fm, Forme forme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The pixels around the text: frame, margins and the label's indent.
    int bords() const;
    int hauteur() const;
    void ajuster();

    Forme m_forme;
    int m_largeur;
    QString m_texte;
};
