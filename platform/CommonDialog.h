#pragma once
// The common dialogs lent to every window: open and save file dialogs, the
// colour dialog and the font dialog (with text colour, underline and
// strike-through). Tests install a handler that answers them; without a display
// they are answered as cancelled (and logged), so nothing ever waits.
//
// Filters are given as label and pattern pairs separated by "|":
// "Modèles (*.dbn)|*.dbn|Documents (*.ebn)|*.ebn".

#include <QColor>
#include <QString>
#include <functional>
#include <memory>

class QFileDialog;
class QFileInfo;
class QPushButton;
class QWidget;

namespace commondialog {

enum class Kind { Open, Save, Color, Font };

// A font with its text colour, as the font dialog shows and returns it.
// A text of several fonts starts the dialog with what differs left open: no
// name (""), no size (0), or an attribute marked mixed, shown undetermined;
// what the user leaves open comes back open (and mixed), so that each part
// of the text keeps its own.
struct FontChoice {
    QString name;
    double size = 0;             // points; 0: the dialog's default
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int color = 0;               // text colour 0x00BBGGRR
    bool boldMixed = false, italicMixed = false, underlineMixed = false, strikeOutMixed = false;
    bool colorMixed = false;
};

struct Request {
    Kind kind = Kind::Open;
    QString title;
    QString folder;              // start folder
    QString fileName;            // proposed file name
    QString filter;              // "label|pattern|label|pattern"
    int filterIndex = 1;         // from 1
    QString defaultExtension;    // added to a typed name without one ("dbn")
    bool overwritePrompt = false;// save: ask before choosing an existing file
    int color = 0;               // colour dialog: start colour 0x00BBGGRR
    FontChoice font;             // font dialog: start font and text colour
};

struct Reply {
    bool accepted = false;
    QString path;                // chosen file (open, save)
    int color = 0;               // chosen colour 0x00BBGGRR
    FontChoice font;             // chosen font and text colour
};

using Handler = std::function<Reply(const Request&)>;

// Shows the dialog (or asks the handler).
Reply ask(const Request& request);
// The file dialog's detailed view shows every column whole at the dialog's
// first size (the French texts of sizes, types and dates included): the
// dialog widens within its screen as the folder's details come in, and the
// name column gives up what the screen cannot give. ask() sets it up on its
// file dialogs.
void fitFileDialogColumns(QFileDialog& dlg);
// The font dialog started on `font` (title "Police", FontDialog.h): true
// with `font` changed when the user confirms; false, `font` unchanged, when
// cancelled.
bool chooseFont(FontChoice& font);

// Replaces the way dialogs are answered; an empty handler restores the
// normal behaviour. Returns the previous handler.
Handler setHandler(Handler handler);

// Colours 0x00BBGGRR (system colour codes resolved) to Qt's and back.
QColor toQColor(int bgr);
int fromQColor(const QColor& c);

// The Qt name filters of a "label|pattern" filter text: "label (*.a *.b)",
// a label that already shows its patterns in brackets showing them once.
QStringList nameFilters(const QString& filter);
// The type the file dialogs' list gives a file of ours, by its suffix
// ("Facture.dbn": "Modèle de document Brivalin"); "" for any other file and
// for a folder.
QString fileTypeName(const QFileInfo& info);
// The open or save dialog of a request, ready to be shown: title, folder,
// filters, file name, its columns fitted (fitFileDialogColumns) and the
// types of its list in French.
std::unique_ptr<QFileDialog> fileDialog(const Request& r);

// What the property dialogs and the condition editors share around the
// common dialogs:
// - the colour dialog started on `colour` (0x00BBGGRR; -1 and 0x40000000, no
//   single colour, start on black): the chosen colour, -1 when cancelled;
int chooseColor(int colour);
// - the font dialog started on `font` with the text colour `textColour` (no
//   single colour: black): false when cancelled;
bool chooseFontWithColour(FontChoice& font, int textColour);
// - a font as the dialogs show it: "Nom (taille)" then " gras", " italique",
//   " souligné", " barré";
QString fontLabel(const QString& name, int size, bool bold, bool italic, bool underline, bool strikeOut);
// - the small button beside a box that opens a chooser ("…"): fixed width in
//   pixels, never the dialog's default button.
QPushButton* chooserButton(QWidget* parent, const QString& text, int width);

} // namespace commondialog
