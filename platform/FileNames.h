#pragma once
// Names that stand for one file of a folder: the one rule that says whether
// a name given from outside (a host's spool name, a document's print name)
// can be used as a file name as it is.

#include <QString>

namespace filenames {

// The longest plain name, in bytes of UTF-8. It leaves room, within the 255
// bytes of a file name, for what the program adds to it: ".pdf", or an
// archived log's "." + port + "." + date and time + ".log(1)".
constexpr int kPlainNameBytes = 200;

// True when the name can name one file of a folder as it is: not blank, not
// "." or "..", no "/" or "\", no control character, at most kPlainNameBytes
// bytes. Dots elsewhere are allowed ("a..b", "Lot 3.2").
bool isPlainName(const QString& name);

} // namespace filenames
