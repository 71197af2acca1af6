#pragma once
// What a message quotes of a file's item or line: its first kExcerpt
// characters, followed by "…" when there are more, so that a damaged line
// of a megabyte makes a message of a few lines.

#include <QString>

namespace apperr {
constexpr int kExcerpt = 200;
QString excerpt(const QString& text);
}
