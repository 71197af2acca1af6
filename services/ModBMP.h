#pragma once
// Reading the vertical resolution stored in a bitmap file header.

#include <QByteArray>
#include <QString>
#include <cstdint>

// The signed 32-bit little-endian number at byte offset 42 of the file (the
// information header's vertical resolution in pixels per metre), read from
// its first 200 bytes. The signature is not checked. AppError 53 for a
// missing file, 62 for a file too short to hold offset 45, 75 when it cannot
// be read.
int32_t fc_BMP_Lire_entete(const QString& path);
// The same number read from a file's first bytes already in memory; AppError
// 62 when they are too short to hold offset 45.
int32_t fc_BMP_Lire_entete(const QByteArray& head);
// The signed 32-bit number formed by four bytes, most significant first.
int32_t fc_BMP_Lire_long(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4);
// The signed 16-bit number formed by two bytes, most significant first.
int16_t fc_BMP_Lire_entier(uint8_t b1, uint8_t b2);
