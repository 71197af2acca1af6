// The rule for plain file names (see FileNames.h).

#include "platform/FileNames.h"

namespace filenames {

bool isPlainName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.toUtf8().size() > kPlainNameBytes)
        return false;
    for (const QChar ch : name)
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 32 || ch.unicode() == 127)
            return false;
    return true;
}

} // namespace filenames
