#include "editor/BarreFormat.h"

#include "platform/richtext/TXTextControl.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QIntValidator>
#include <QLineEdit>
#include <utility>

namespace {
BarreFormat*& courante()
{
    static BarreFormat* bar = nullptr;
    return bar;
}
} // namespace

BarreFormat::BarreFormat(QWidget* parent) : QToolBar(QStringLiteral("TX_Barre2"), parent)
{
    setObjectName(QStringLiteral("TX_Barre2"));
    courante() = this;
    police = new QFontComboBox(this);
    police->setToolTip(QStringLiteral("Police"));
    police->setMaximumWidth(200);
    addWidget(police);
    taille = new QComboBox(this);
    taille->setEditable(true);
    taille->setToolTip(QStringLiteral("Taille"));
    taille->lineEdit()->setValidator(new QIntValidator(1, 1638, taille));
    for (int t : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36, 48, 72})
        taille->addItem(QString::number(t));
    addWidget(taille);
    addSeparator();
    auto bouton = [this](QAction*& a, const QString& text, const QString& tip, bool bascule) {
        a = addAction(text);
        a->setToolTip(tip);
        a->setCheckable(bascule);
        QFont f = font();
        if (text == QLatin1String("G")) f.setBold(true);
        if (text == QLatin1String("I")) f.setItalic(true);
        if (text == QLatin1String("S")) f.setUnderline(true);
        a->setFont(f);
    };
    bouton(gras, QStringLiteral("G"), QStringLiteral("Gras"), true);
    bouton(italique, QStringLiteral("I"), QStringLiteral("Italique"), true);
    bouton(souligne, QStringLiteral("S"), QStringLiteral("Souligné"), true);
    addSeparator();
    auto* groupe = new QActionGroup(this);
    bouton(gauche, QStringLiteral("≡←"), QStringLiteral("Aligné à gauche"), true);
    bouton(centre, QStringLiteral("≡"), QStringLiteral("Centré"), true);
    bouton(droite, QStringLiteral("→≡"), QStringLiteral("Aligné à droite"), true);
    bouton(justifie, QStringLiteral("☰"), QStringLiteral("Justifié"), true);
    for (QAction* a : {gauche, centre, droite, justifie})
        groupe->addAction(a);

    connect(police, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        appliquer([&f](TXTextControl& tx) { tx.setFontName(f.family()); });
    });
    connect(taille, &QComboBox::textActivated, this, [this](const QString& t) {
        const int pts = t.toInt();
        if (pts > 0)
            appliquer([pts](TXTextControl& tx) { tx.setFontSize(pts); });
    });
    connect(gras, &QAction::triggered, this, [this](bool on) { appliquer([on](TXTextControl& tx) { tx.setFontBold(on); }); });
    connect(italique, &QAction::triggered, this,
            [this](bool on) { appliquer([on](TXTextControl& tx) { tx.setFontItalic(on); }); });
    connect(souligne, &QAction::triggered, this,
            [this](bool on) { appliquer([on](TXTextControl& tx) { tx.setFontUnderLine(on); }); });
    const std::pair<QAction*, int> alignements[] = {{gauche, 0}, {droite, 1}, {centre, 2}, {justifie, 3}};
    for (const auto& [a, code] : alignements) {
        const int c = code;
        connect(a, &QAction::triggered, this, [this, c] { appliquer([c](TXTextControl& tx) { tx.setAlignment(c); }); });
    }
    lier(nullptr);
}

BarreFormat::~BarreFormat()
{
    if (courante() == this)
        courante() = nullptr;
}

BarreFormat* BarreFormat::instance()
{
    return courante();
}

template <class F> void BarreFormat::appliquer(F&& f)
{
    TXTextControl* tx = m_tx.data();
    // Only the user's picks reach the control, never the bar's own refresh;
    // a row frame the user may not edit takes none.
    if (m_maj || !tx || tx->EditMode() == 2)
        return;
    // Nor a control the bar no longer speaks for: another window active or
    // the frame left since the bar was bound. The bar follows, the pick is
    // dropped.
    if (m_source && m_source() != tx) {
        suivre();
        return;
    }
    try {
        f(*tx);
        // A format the user gives is a change of the frame's text: its
        // window marks the document modified, as for typing.
        emit tx->Change(tx->Index());
    } catch (const std::exception&) {
    }
}

void BarreFormat::lier(TXTextControl* tx)
{
    if (m_tx)
        disconnect(m_tx.data(), &QObject::destroyed, this, nullptr);
    m_tx = tx;
    // The control going (its frame deleted, its window closed) leaves the
    // bar bound to nothing, not showing the format of a text that is gone.
    if (tx)
        connect(tx, &QObject::destroyed, this, [this] { lier(nullptr); });
    setEnabled(tx != nullptr);
    rafraichir();
}

void BarreFormat::setSource(std::function<TXTextControl*()> source)
{
    m_source = std::move(source);
    suivre();
}

void BarreFormat::suivre()
{
    TXTextControl* tx = m_source ? m_source() : m_tx.data();
    if (tx != m_tx.data() || isEnabled() != (tx != nullptr))
        lier(tx);
}

void BarreFormat::rafraichir()
{
    TXTextControl* tx = m_tx.data();
    if (!tx) {
        // Bound to nothing: the bar shows no format.
        m_maj = true;
        police->setCurrentIndex(-1);
        police->setEditText(QString());
        taille->setCurrentIndex(-1);
        taille->setEditText(QString());
        for (QAction* a : {gras, italique, souligne, gauche, centre, droite, justifie})
            a->setChecked(false);
        m_maj = false;
        return;
    }
    m_maj = true;
    try {
        // The family by its name as stored, even one this machine knows only
        // through an alias ("Arial"): the box never shows the stand-in.
        const QString nom = tx->FontName();
        const int i = nom.isEmpty() ? -1 : police->findText(nom, Qt::MatchFixedString);
        if (i >= 0)
            police->setCurrentIndex(i);
        police->setEditText(nom);
        const int pts = tx->FontSize();
        taille->setEditText(pts > 0 ? QString::number(pts) : QString());
        gras->setChecked(tx->FontBold());
        italique->setChecked(tx->FontItalic());
        souligne->setChecked(tx->FontUnderLine());
        const int a = tx->Alignment();
        gauche->setChecked(a == 0);
        droite->setChecked(a == 1);
        centre->setChecked(a == 2);
        justifie->setChecked(a == 3);
    } catch (const std::exception&) {
    }
    m_maj = false;
}
