#include "platform/AppError.h"

namespace apperr {

QString describe(const std::exception& e)
{
    if (auto* a = dynamic_cast<const AppError*>(&e))
        return a->description();
    return QString::fromLocal8Bit(e.what());
}

int numberOf(const std::exception& e)
{
    if (auto* a = dynamic_cast<const AppError*>(&e))
        return a->number();
    return 5;
}

} // namespace apperr
