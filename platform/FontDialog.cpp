// The font dialog "Police": its controls, the stored family kept by name,
// the four styles in French, sizes in regional numbers.

#include "platform/FontDialog.h"

#include "platform/MsgBox.h"
#include "platform/Yield.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace commondialog {
namespace {

// Styles in the order of the list: bit 1 italic, bit 2 bold.
const char* const kStyles[] = {"Normal", "Italique", "Gras", "Gras italique"};
// Sizes offered in the list, shown in regional numbers; sizeOf also accepts any other value from 1
// to kTailleMax, the bound named in confirmer's message.
const int kTailles[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
constexpr double kTailleMax = 1638;

QIcon swatch(const QColor& c)
{
    QPixmap pm(36, 14);
    pm.fill(c);
    return QIcon(pm);
}

// The item whose text equals the text regardless of case, else the first one
// that starts with it; null when none.
QListWidgetItem* itemFor(QListWidget* list, const QString& text)
{
    // An empty text would be a prefix of every item and pick the first one, so it matches nothing.
    if (text.isEmpty())
        return nullptr;
    QListWidgetItem* debut = nullptr;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* it = list->item(i);
        if (it->text().compare(text, Qt::CaseInsensitive) == 0)
            return it;
        // An exact match is returned as soon as it is met, even after a prefix match; "ari" gives
        // the first item starting with it, "arial" gives the item "Arial".
        if (!debut && it->text().startsWith(text, Qt::CaseInsensitive))
            debut = it;
    }
    return debut;
}

// An edit box above its list: choosing in the list writes the box; typing in
// the box shows the nearest item of the list without changing what was typed.
void lier(QLineEdit* edit, QListWidget* list)
{
    QObject::connect(list, &QListWidget::itemClicked, edit, [edit](QListWidgetItem* it) { edit->setText(it->text()); });
    QObject::connect(list, &QListWidget::currentItemChanged, edit, [edit, list](QListWidgetItem* it) {
        // Only a change made while the list has focus writes the box, so rows set from code (the
        // constructor, the textEdited handler) leave what was typed alone.
        if (it && list->hasFocus())
            edit->setText(it->text());
    });
    QObject::connect(edit, &QLineEdit::textEdited, list, [list](const QString& t) {
        if (QListWidgetItem* it = itemFor(list, t)) {
            // Blocking also silences currentRowChanged, whose style handler in the constructor
            // does not check focus and would otherwise replace the typed text with the whole item
            // name.
            const QSignalBlocker bloque(list);
            list->setCurrentItem(it);
            list->scrollToItem(it);
        }
    });
}

} // namespace

FontDialog::FontDialog(const FontChoice& start, QWidget* parent) : QDialog(parent), m_start(start)
{
    setWindowTitle(QStringLiteral("Police"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* lay = new QVBoxLayout(this);
    auto* grille = new QGridLayout;
    lay->addLayout(grille);

    // Builds the label, edit and list of one column; only column 0 is left without a maximum
    // width, so it takes the stretch set on the grid.
    auto colonne = [&](int col, const QString& titre, QLineEdit*& edit, QListWidget*& list, int largeur) {
        auto* l = new QLabel(titre, this);
        edit = new QLineEdit(this);
        list = new QListWidget(this);
        // The buddy lets the label's & shortcut move the focus to the edit box.
        l->setBuddy(edit);
        edit->setMinimumWidth(largeur);
        list->setMinimumWidth(largeur);
        if (col > 0) {
            edit->setMaximumWidth(largeur);
            list->setMaximumWidth(largeur);
        }
        list->setFixedHeight(150);
        grille->addWidget(l, 0, col);
        grille->addWidget(edit, 1, col);
        grille->addWidget(list, 2, col);
        lier(edit, list);
    };
    colonne(0, QStringLiteral("&Police :"), familyEdit, familyList, 220);
    colonne(1, QStringLiteral("St&yle :"), styleEdit, styleList, 130);
    colonne(2, QStringLiteral("&Taille :"), sizeEdit, sizeList, 70);
    grille->setColumnStretch(0, 1);

    // Installed families, and the stored one when this machine knows it only
    // through an alias.
    QStringList familles;
    for (const QString& f : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(f))
            familles << f;
    // Added only when no installed family matches it case-insensitively, so the stored family can
    // always be found in the list.
    if (!start.name.isEmpty()
        && std::none_of(familles.cbegin(), familles.cend(),
                        [&](const QString& f) { return f.compare(start.name, Qt::CaseInsensitive) == 0; }))
        familles << start.name;
    familles.sort(Qt::CaseInsensitive);
    familyList->addItems(familles);
    for (const char* s : kStyles)
        styleList->addItem(QString::fromUtf8(s));
    const QLocale regional;
    for (int t : kTailles)
        sizeList->addItem(regional.toString(t));

    familyEdit->setText(start.name);
    if (QListWidgetItem* it = itemFor(familyList, start.name))
        familyList->setCurrentItem(it);
    // A style the text does not have throughout is left open: no row
    // current (an item view would otherwise take its first row when it gets
    // the focus), an empty box.
    if (start.boldMixed || start.italicMixed) {
        // An invalid index is given through the base class so that no row is current.
        styleList->QAbstractItemView::setCurrentIndex(QModelIndex());
    } else {
        // The row follows kStyles' bit order: italic and bold give 1 | 2 = 3, "Gras italique".
        const int style = (start.italic ? 1 : 0) | (start.bold ? 2 : 0);
        styleList->setCurrentRow(style);
        styleEdit->setText(styleList->item(style)->text());
    }
    // A size of 0 or less leaves the box empty; otherwise the regional form is used, for example
    // "10,5" in a French locale.
    m_startSizeText = start.size > 0 ? regional.toString(start.size) : QString();
    sizeEdit->setText(m_startSizeText);
    // The text must also be equal, because itemFor may return a prefix match: a start size of 1
    // would otherwise select "10".
    if (QListWidgetItem* it = itemFor(sizeList, m_startSizeText); it && it->text() == m_startSizeText)
        sizeList->setCurrentItem(it);
    connect(styleList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            styleEdit->setText(styleList->item(row)->text());
    });
    // A style typed in the box is chosen as it is typed (the nearest one of
    // the list); the box then shows the style chosen, by its whole name.
    connect(styleEdit, &QLineEdit::editingFinished, this, [this] {
        const int row = styleList->currentRow();
        const QString t = row >= 0 ? styleList->item(row)->text() : QString();
        if (styleEdit->text() != t)
            styleEdit->setText(t);
    });

    auto* bas = new QHBoxLayout;
    lay->addLayout(bas);
    auto* effets = new QGroupBox(QStringLiteral("Effets"), this);
    auto* el = new QVBoxLayout(effets);
    strikeOut = new QCheckBox(QStringLiteral("&Barré"), effets);
    underline = new QCheckBox(QStringLiteral("&Souligné"), effets);
    // An effect the text has only in part shows undetermined until the
    // user ticks or clears it.
    for (auto [box, on, mixed] : {std::tuple{strikeOut, start.strikeOut, start.strikeOutMixed},
                                  std::tuple{underline, start.underline, start.underlineMixed}}) {
        if (mixed) {
            QCheckBox* b = box;
            b->setTristate(true);
            b->setCheckState(Qt::PartiallyChecked);
            // Once the user leaves the undetermined state, tristate is dropped so later clicks
            // only toggle between checked and unchecked.
            connect(b, &QCheckBox::stateChanged, b, [b](int state) {
                if (state != Qt::PartiallyChecked)
                    b->setTristate(false);
            });
        } else {
            box->setChecked(on);
        }
    }
    el->addWidget(strikeOut);
    el->addWidget(underline);
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(new QLabel(QStringLiteral("Couleur :"), effets));
    colourButton = new QPushButton(effets);
    colourButton->setIconSize(QSize(36, 14));
    colourButton->setToolTip(QStringLiteral("Couleur du texte"));
    ligne->addWidget(colourButton);
    ligne->addStretch();
    el->addLayout(ligne);
    bas->addWidget(effets);
    auto* exemple = new QGroupBox(QStringLiteral("Exemple"), this);
    auto* xl = new QVBoxLayout(exemple);
    sample = new QLabel(QStringLiteral("AaBbYyZz"), exemple);
    sample->setAlignment(Qt::AlignCenter);
    sample->setMinimumSize(200, 60);
    xl->addWidget(sample);
    bas->addWidget(exemple, 1);
    setColour(start.color);
    // Set after setColour, which clears m_colourOpen; choice then keeps the start colour and its
    // mixed flag until a colour is picked.
    if (start.colorMixed) {
        m_colourOpen = true;
        colourButton->setIcon(QIcon());
        colourButton->setText(QStringLiteral("?"));
    }
    connect(colourButton, &QPushButton::clicked, this, [this] {
        const yield::Scope cession;
        const QColor c = QColorDialog::getColor(toQColor(m_colour), this, QStringLiteral("Couleur du texte"));
        if (c.isValid())
            setColour(fromQColor(c));
    });

    auto* bb = new QDialogButtonBox(this);
    // ActionRole rather than AcceptRole, so the click does not accept on its own; confirmer checks
    // the size first.
    okButton = bb->addButton(QStringLiteral("OK"), QDialogButtonBox::ActionRole);
    cancelButton = bb->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &FontDialog::confirmer);
    connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(bb);

    for (QLineEdit* e : {familyEdit, styleEdit, sizeEdit})
        connect(e, &QLineEdit::textChanged, this, &FontDialog::showSample);
    connect(strikeOut, &QCheckBox::toggled, this, &FontDialog::showSample);
    connect(underline, &QCheckBox::toggled, this, &FontDialog::showSample);
    showSample();
}

bool FontDialog::sizeOf(double* points) const
{
    const QString t = sizeEdit->text().trimmed();
    // An unchanged box gives back the start size as stored, with no reparsing of its regional
    // text, and is accepted even when empty.
    if (t == m_startSizeText.trimmed()) {
        *points = m_start.size > 0 ? m_start.size : 0;
        return true;
    }
    bool ok = false;
    // Tries the regional form first, then the C form, so "10.5" is also accepted under a comma
    // locale; the negated range test also rejects NaN.
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    if (!ok || !(v >= 1 && v <= kTailleMax))
        return false;
    *points = v;
    return true;
}

FontChoice FontDialog::choice() const
{
    FontChoice f = m_start;
    const QString famille = familyEdit->text().trimmed();
    // When only surrounding blanks differ, the stored name is kept exactly as it was.
    f.name = famille == m_start.name.trimmed() ? m_start.name : famille;
    double points = 0;
    if (sizeOf(&points))
        f.size = points;
    // Row -1 (style left open) keeps the start's bold, italic and mixed flags.
    if (const int style = styleList->currentRow(); style >= 0) {
        f.italic = (style & 1) != 0;
        f.bold = (style & 2) != 0;
        f.boldMixed = f.italicMixed = false;
    }
    // A box still undetermined keeps the start value and its mixed flag.
    if (underline->checkState() != Qt::PartiallyChecked) {
        f.underline = underline->isChecked();
        f.underlineMixed = false;
    }
    if (strikeOut->checkState() != Qt::PartiallyChecked) {
        f.strikeOut = strikeOut->isChecked();
        f.strikeOutMixed = false;
    }
    if (!m_colourOpen) {
        f.color = m_colour;
        f.colorMixed = false;
    }
    return f;
}

void FontDialog::confirmer()
{
    double points = 0;
    if (!sizeOf(&points)) {
        msgbox::show(QStringLiteral("La taille doit être un nombre de points compris entre 1 et 1638."),
                     msgbox::Exclamation, windowTitle());
        sizeEdit->setFocus();
        sizeEdit->selectAll();
        return;
    }
    accept();
}

void FontDialog::showSample()
{
    const FontChoice f = choice();
    QFont font(f.name.isEmpty() ? QApplication::font().family() : f.name);
    // The sample is capped at 36 points so it fits its box; with no size it uses the application
    // font's size.
    font.setPointSizeF(f.size > 0 ? std::min(f.size, 36.0) : QApplication::font().pointSizeF());
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    sample->setFont(font);
}

// The colour is kept as the integer the choice carries and converted by toQColor for display;
// picking a colour ends the open (mixed) state.
void FontDialog::setColour(int bgr)
{
    m_colour = bgr;
    m_colourOpen = false;
    colourButton->setText(QString());
    colourButton->setIcon(swatch(toQColor(bgr)));
    QPalette p = sample->palette();
    p.setColor(QPalette::WindowText, toQColor(bgr));
    sample->setPalette(p);
}

} // namespace commondialog
