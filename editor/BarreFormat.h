#pragma once
// The text-format bar of the main window (TX_Barre2): font, size, bold,
// italic, underline and paragraph alignment of the frame control that has the
// keyboard in the active document window. It shows the control's format at
// the caret and applies what the user picks to the control's selection; with
// no such control (another window active, the sheet focused, a read-only
// row, a locked document) it is greyed and shows no format.

#include "platform/richtext/TXTextControl.h"

#include <QPointer>
#include <QToolBar>
#include <functional>

class QAction;
class QComboBox;
class QFontComboBox;

class BarreFormat : public QToolBar
{
    Q_OBJECT
public:
    explicit BarreFormat(QWidget* parent = nullptr);
    ~BarreFormat() override;
    // The bar of the main window, or null.
    static BarreFormat* instance();
    // Binds the bar to a frame control (null: none) and shows its format.
    void lier(TXTextControl* tx);
    // Where the bar finds the control it speaks for: the main window gives
    // the frame that has the keyboard in its active document window.
    void setSource(std::function<TXTextControl*()> source);
    // Binds the bar again to what the source gives now (the window that
    // became active, the frame focused or left).
    void suivre();
    TXTextControl* controle() const { return m_tx.data(); }
    // Shows the format at the bound control's caret.
    void rafraichir();

    QFontComboBox* police = nullptr;
    QComboBox* taille = nullptr;
    QAction* gras = nullptr;
    QAction* italique = nullptr;
    QAction* souligne = nullptr;
    QAction* gauche = nullptr;
    QAction* centre = nullptr;
    QAction* droite = nullptr;
    QAction* justifie = nullptr;

private:
    template <class F> void appliquer(F&& f);
    QPointer<TXTextControl> m_tx;
    std::function<TXTextControl*()> m_source;
    bool m_maj = false;
};
