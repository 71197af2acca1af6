// TXTextControl, its own dialogs: find and replace, paragraph, list and table cell, and the
// hook that tests and headless stations use in their place.

#include "platform/richtext/TXTextControl_p.h"

#include "platform/ModalDialog.h"
#include "platform/MsgBox.h"
#include "platform/richtext/UserStepGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <algorithm>
#include <cmath>

using namespace txctl;

namespace {

// OK and Cancel as the last row of a dialog's form, with their Alt letters
// (O, A) whatever texts Qt has.
void addOkCancel(QDialog& dlg, QFormLayout* form)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Annuler"));
    form->addRow(box);
    QObject::connect(box, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
}

// The window the control's dialogs open over: that of the view showing the
// control (a document window's work area, a dialog), else the one in front.
QWidget* dialogParent(const TXTextControl& tx)
{
    if (const QGraphicsScene* scene = tx.scene()) {
        const QList<QGraphicsView*> views = scene->views();
        for (QGraphicsView* v : views)
            if (v->isVisible())
                return v->window();
        if (!views.isEmpty())
            return views.constFirst()->window();
    }
    return modaldialog::opener();
}

// A length box: its value is in twips, its text in the unit of the
// control's dialogs, read with a comma or a point. The text it shows reads
// back as the very value it shows, so a box passed through unchanged keeps
// a length that its unit cannot write exactly.
class BoiteLongueur : public QSpinBox
{
public:
    BoiteLongueur(int unit, int maximum, QWidget* parent) : QSpinBox(parent), m_unit(unit)
    {
        setRange(0, maximum);
        setSuffix(unit == TXTextControl::DialogCm     ? QStringLiteral(" cm")
                  : unit == TXTextControl::DialogInch ? QStringLiteral(" pouce")
                                                      : QStringLiteral(" twips"));
        // a tenth of the unit (a centimetre, an inch) or one twip
        setSingleStep(unit == TXTextControl::DialogCm ? 57 : unit == TXTextControl::DialogInch ? 144 : 1);
    }

protected:
    QString textFromValue(int twips) const override
    {
        if (m_unit == TXTextControl::DialogTwips)
            return QString::number(twips);
        return locale().toString(twips / parUnite(), 'f', 2);
    }
    int valueFromText(const QString& text) const override
    {
        const QString t = nombre(text);
        if (t == textFromValue(value()))
            return value();
        bool ok = false;
        const double v = lire(t, &ok);
        return ok ? int(std::lround(v * parUnite())) : value();
    }
    QValidator::State validate(QString& input, int&) const override
    {
        const QString t = nombre(input);
        if (t.isEmpty())
            return QValidator::Intermediate;
        bool ok = false;
        const double v = lire(t, &ok);
        if (!ok)
            return QValidator::Invalid;
        return v * parUnite() <= maximum() + 0.5 ? QValidator::Acceptable : QValidator::Intermediate;
    }

private:
    // The number of a text, without the unit that may follow it.
    QString nombre(QString t) const
    {
        t = t.trimmed();
        if (t.endsWith(suffix().trimmed()))
            t.chop(suffix().trimmed().size());
        return t.trimmed();
    }
    double parUnite() const
    {
        return m_unit == TXTextControl::DialogCm ? 567.0 : m_unit == TXTextControl::DialogInch ? 1440.0 : 1.0;
    }
    static double lire(QString t, bool* ok)
    {
        t = t.trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
            *ok = false;
            return 0;
        }
        return t.toDouble(ok);
    }
    int m_unit;
};

TXTextControl::DialogHook& dialogHook()
{
    static TXTextControl::DialogHook hook;
    return hook;
}
} // namespace

void TXTextControl::setDialogHook(DialogHook hook)
{
    dialogHook() = std::move(hook);
}

bool TXTextControl::Impl::runDialog(TXTextControl& tx, const QString& kind)
{
    if (dialogHook()) {
        dialogHook()(tx, kind);
        return true;
    }
    if (!modaldialog::answerable()) {
        msgbox::log(QStringLiteral("Dialogue du texte ignoré sans écran : ") + kind);
        return true;
    }
    return false;
}

void TXTextControl::FindReplace(int mode)
{
    if (mode != 1 && mode != 2)
        raiseError(ErrBadValue, QStringLiteral("Mode de recherche incorrect"));
    if (Impl::runDialog(*this, mode == 1 ? QStringLiteral("find") : QStringLiteral("replace")))
        return;
    QDialog dlg(dialogParent(*this));
    dlg.setWindowTitle(mode == 1 ? QStringLiteral("Rechercher") : QStringLiteral("Remplacer"));
    auto* form = new QFormLayout(&dlg);
    auto* what = new QLineEdit(SelText(), &dlg);
    // the text taken from the selection opens selected, so that a word
    // typed at once takes its place
    what->selectAll();
    // the replacement box only in the replace dialog: a widget left out of
    // the form would show in the dialog's corner, over the first label
    QLineEdit* with = mode == 2 ? new QLineEdit(&dlg) : nullptr;
    auto* matchCase = new QCheckBox(QStringLiteral("Respecter la &casse"), &dlg);
    auto* whole = new QCheckBox(QStringLiteral("&Mot entier"), &dlg);
    form->addRow(QStringLiteral("&Rechercher :"), what);
    if (mode == 2)
        form->addRow(QStringLiteral("Remplacer &par :"), with);
    form->addRow(matchCase);
    form->addRow(whole);
    // Each box and button has an Alt letter of its own.
    auto* box = new QDialogButtonBox(&dlg);
    auto* next = box->addButton(QStringLiteral("&Suivant"), QDialogButtonBox::ActionRole);
    QPushButton* one = nullptr;
    QPushButton* all = nullptr;
    if (mode == 2) {
        one = box->addButton(QStringLiteral("R&emplacer"), QDialogButtonBox::ActionRole);
        all = box->addButton(QStringLiteral("Remplacer &tout"), QDialogButtonBox::ActionRole);
    }
    box->addButton(QStringLiteral("&Fermer"), QDialogButtonBox::RejectRole);
    form->addRow(box);
    QObject::connect(box, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto findNext = [&] {
        if (Find(what->text(), -1, matchCase->isChecked(), whole->isChecked()) < 0
            && Find(what->text(), 0, matchCase->isChecked(), whole->isChecked()) < 0)
            msgbox::show(QStringLiteral("Texte introuvable."), msgbox::Information);
    };
    QObject::connect(next, &QPushButton::clicked, &dlg, findNext);
    if (one)
        QObject::connect(one, &QPushButton::clicked, &dlg, [&] {
            if (SelLength() > 0 && QString::compare(SelText(), what->text(),
                                                    matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
                Impl::replace(*this, caret().selectionStart(), caret().selectionEnd(), with->text(), UndoTyping);
            findNext();
        });
    if (all)
        QObject::connect(all, &QPushButton::clicked, &dlg, [&] {
            // every replacement of one click is one step of Annuler
            UserStepGuard etape(*this, UndoTyping);
            const int n = ReplaceAll(what->text(), with->text(), matchCase->isChecked());
            etape.fin();
            msgbox::show(QString::number(n) + QStringLiteral(" remplacement(s) effectué(s)."), msgbox::Information);
        });
    modaldialog::exec(dlg);
}

void TXTextControl::ParagraphDialog()
{
    if (Impl::runDialog(*this, QStringLiteral("paragraph")))
        return;
    const QTextBlockFormat bf = caret().blockFormat();
    QDialog dlg(dialogParent(*this));
    dlg.setWindowTitle(QStringLiteral("Paragraphe"));
    auto* form = new QFormLayout(&dlg);
    auto* align = new QComboBox(&dlg);
    align->addItems({QStringLiteral("Gauche"), QStringLiteral("Droite"), QStringLiteral("Centré"),
                     QStringLiteral("Justifié")});
    align->setCurrentIndex(std::max(0, Alignment()));
    auto twipsBox = [&](double units) {
        auto* sb = new BoiteLongueur(m_dialogUnit, 16000, &dlg);
        sb->setValue(int(std::lround(units * Unit)));
        return sb;
    };
    auto* left = twipsBox(bf.leftMargin() - bf.doubleProperty(PropPadLeft));
    auto* right = twipsBox(bf.rightMargin() - bf.doubleProperty(PropPadRight));
    auto* first = twipsBox(bf.textIndent());
    auto* before = twipsBox(bf.topMargin() - bf.doubleProperty(PropPadTop));
    auto* after = twipsBox(bf.bottomMargin() - bf.doubleProperty(PropPadBottom));
    // Each box has an Alt letter of its own, A and O staying the buttons'.
    form->addRow(QStringLiteral("A&lignement :"), align);
    form->addRow(QStringLiteral("Retrait à &gauche :"), left);
    form->addRow(QStringLiteral("Retrait à &droite :"), right);
    form->addRow(QStringLiteral("&Première ligne :"), first);
    form->addRow(QStringLiteral("Espace a&vant :"), before);
    form->addRow(QStringLiteral("Espace ap&rès :"), after);
    addOkCancel(dlg, form);
    const int alignement = align->currentIndex();
    const QList<int> debut = {left->value(), right->value(), first->value(), before->value(), after->value()};
    if (modaldialog::exec(dlg) != QDialog::Accepted)
        return;
    // One step of Annuler for the whole dialog, none when nothing changed;
    // a value left as shown (the caret's paragraph's) stays as each selected
    // paragraph has it.
    UserStepGuard etape(*this, UndoFormat);
    if (align->currentIndex() != alignement)
        setAlignment(align->currentIndex());
    auto change = [&](int i, const QSpinBox* box) { return box->value() != debut[i]; };
    if (change(0, left) || change(1, right) || change(2, first) || change(3, before) || change(4, after))
        changeBlocks(doc(), caret(), [&](QTextBlockFormat& f) {
            if (change(0, left))
                f.setLeftMargin(left->value() / Unit + f.doubleProperty(PropPadLeft));
            if (change(1, right))
                f.setRightMargin(right->value() / Unit + f.doubleProperty(PropPadRight));
            if (change(2, first))
                f.setTextIndent(first->value() / Unit);
            if (change(3, before))
                f.setTopMargin(before->value() / Unit + f.doubleProperty(PropPadTop));
            if (change(4, after))
                f.setBottomMargin(after->value() / Unit + f.doubleProperty(PropPadBottom));
        });
    if (etape.fin())
        emit Change(m_index);
}

void TXTextControl::ListAttrDialog()
{
    if (Impl::runDialog(*this, QStringLiteral("list")))
        return;
    QDialog dlg(dialogParent(*this));
    dlg.setWindowTitle(QStringLiteral("Puces et numéros"));
    auto* form = new QFormLayout(&dlg);
    auto* kind = new QComboBox(&dlg);
    kind->addItems({QStringLiteral("Aucun"), QStringLiteral("Puces"), QStringLiteral("Numéros")});
    kind->setCurrentIndex(ListType());
    form->addRow(QStringLiteral("Liste :"), kind);
    addOkCancel(dlg, form);
    if (modaldialog::exec(dlg) != QDialog::Accepted || kind->currentIndex() == ListType())
        return;
    UserStepGuard etape(*this, UndoFormat);
    setListType(kind->currentIndex());
    if (etape.fin())
        emit Change(m_index);
}

void TXTextControl::TableAttrDialog()
{
    if (Impl::runDialog(*this, QStringLiteral("table")))
        return;
    const int t = TableAtInputPos();
    if (!t)
        return;
    const int r = TableRowAtInputPos(), c = TableColAtInputPos();
    QDialog dlg(dialogParent(*this));
    dlg.setWindowTitle(QStringLiteral("Cellule du tableau"));
    auto* form = new QFormLayout(&dlg);
    const char* labels[] = {"Largeur :", "Distance à gauche :", "Distance en haut :",
                            "Distance à droite :", "Distance en bas :"};
    QList<QSpinBox*> boxes;
    for (int a = CellWidth; a <= CellBottomDistance; ++a) {
        auto* sb = new BoiteLongueur(m_dialogUnit, 32767, &dlg);
        sb->setValue(TableCellAttribute(t, r, c, a));
        form->addRow(QString::fromUtf8(labels[a - 1]), sb);
        boxes.append(sb);
    }
    addOkCancel(dlg, form);
    QList<int> debut;
    for (const QSpinBox* sb : boxes)
        debut.append(sb->value());
    if (modaldialog::exec(dlg) != QDialog::Accepted)
        return;
    // one step of Annuler, none when nothing changed
    UserStepGuard etape(*this, UndoFormat);
    for (int a = CellWidth; a <= CellBottomDistance; ++a)
        if (boxes[a - 1]->value() != debut[a - 1])
            setTableCellAttribute(t, r, c, a, boxes[a - 1]->value());
    if (etape.fin())
        emit Change(m_index);
}
