/*
 * Reads the four bytes at offsets 42 to 45 of a bitmap header, either from the file's first 200
 * bytes or from bytes already in memory, and assembles them as one signed 32-bit number. The two
 * byte helpers take their bytes most significant first.
 */
#include "services/ModBMP.h"

#include "platform/AppError.h"
#include "platform/RegularFile.h"


int32_t fc_BMP_Lire_long(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4)
{
    // The bytes are assembled unsigned and only then cast, so a leading byte of 0x80 or more gives
    // a negative number.
    const uint32_t u = (uint32_t(b1) << 24) | (uint32_t(b2) << 16) | (uint32_t(b3) << 8) | uint32_t(b4);
    return int32_t(u);
}

int16_t fc_BMP_Lire_entier(uint8_t b1, uint8_t b2)
{
    return int16_t(uint16_t((uint16_t(b1) << 8) | uint16_t(b2)));
}

int32_t fc_BMP_Lire_entete(const QString& path)
{
    // only a regular file: a FIFO or a device would never answer
    if (!regularfile::exists(path))
        throw apperr::error(53);
    QByteArray head;
    if (!regularfile::readAll(path, &head, 200))
        throw apperr::error(75);
    return fc_BMP_Lire_entete(head);
}

int32_t fc_BMP_Lire_entete(const QByteArray& head)
{
    if (head.size() < 46)
        throw apperr::error(62);
    auto b = [&head](int i) { return uint8_t(head[i]); };
    // The bytes are passed from 45 down to 42, which reads the stored number little-endian: bytes
    // 13 0B 00 00 give 0x0B13, which is 2835.
    return fc_BMP_Lire_long(b(45), b(44), b(43), b(42));
}
