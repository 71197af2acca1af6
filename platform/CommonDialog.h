#pragma once
// The common dialogs lent to every window: open and save file dialogs and the
// colour dialog. Tests install a handler that answers them; without a display
// they are answered as cancelled (and logged), so nothing ever waits.
//
// Filters are given as label and pattern pairs separated by "|":
// "Modèles (*.dbn)|*.dbn|Documents (*.ebn)|*.ebn".

#include <QString>
#include <functional>

namespace commondialog {

enum class Kind { Open, Save, Color };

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
};

struct Reply {
    bool accepted = false;
    QString path;                // chosen file (open, save)
    int color = 0;               // chosen colour 0x00BBGGRR
};

using Handler = std::function<Reply(const Request&)>;

// Shows the dialog (or asks the handler).
Reply ask(const Request& request);
// Replaces the way dialogs are answered; an empty handler restores the
// normal behaviour. Returns the previous handler.
Handler setHandler(Handler handler);

// The Qt name filters of a "label|pattern" filter text ("label (*.a;*.b)").
QStringList nameFilters(const QString& filter);

} // namespace commondialog
