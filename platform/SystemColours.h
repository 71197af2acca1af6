#pragma once
// Windows system colours in stored colour values: 0x80000000 + index stands
// for the colour the system gives that element (button face, window...).
// They are drawn with the classic Windows defaults.

#include <QColor>
#include <cstdint>

namespace syscolours {

// True when the value names a system colour (0x80000000 + index); `out`
// then takes its classic default (an unknown index gives black).
bool resolve(int32_t value, QColor* out);

} // namespace syscolours
