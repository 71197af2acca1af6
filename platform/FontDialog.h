#pragma once
// The font dialog "Police" of the common dialogs: family, style, size,
// underline, strike-through and text colour, in French.
//
// A family is shown and given back by its name as stored, even when this
// machine only knows it through an alias (a Windows model's "Arial" drawn
// here with a metric-compatible font): the family list holds the installed
// families and the stored name. Styles are the four of a model's flags:
// "Normal", "Italique", "Gras", "Gras italique". Sizes are points, shown and
// typed with the decimal mark of the regional settings. OK without a change
// gives back the start values exactly. What the start leaves mixed (style,
// effects, colour) shows undetermined: an empty style box, a partly ticked
// box, a colour button without a colour; left so, it comes back mixed.

#include "platform/CommonDialog.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace commondialog {

class FontDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FontDialog(const FontChoice& start, QWidget* parent = nullptr);

    // The font and colour as they stand ("" and 0 for a family or size the
    // start left open and the user did not choose).
    FontChoice choice() const;
    // OK: refuses a size that is not a number of points from 1 to 1638.
    void confirmer();

    QLineEdit* familyEdit = nullptr;
    QListWidget* familyList = nullptr;
    QLineEdit* styleEdit = nullptr;
    QListWidget* styleList = nullptr;
    QLineEdit* sizeEdit = nullptr;
    QListWidget* sizeList = nullptr;
    QCheckBox* strikeOut = nullptr;
    QCheckBox* underline = nullptr;
    QPushButton* colourButton = nullptr;
    QLabel* sample = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    // The size typed, in points; false when it is not a number.
    bool sizeOf(double* points) const;
    void showSample();
    void setColour(int bgr);

    FontChoice m_start;
    QString m_startSizeText;
    int m_colour = 0;
    bool m_colourOpen = false;   // a mixed colour the user has not chosen
};

} // namespace commondialog
