#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <stdexcept>

// Raised for an enciphered entry whose length is 0 or not a multiple of 8.
class CDecipherError : public std::invalid_argument {
public:
    CDecipherError() : std::invalid_argument("Incorrect buffer length") { }
};

// Turns one entry of the enciphered-text store back into its text: Blowfish
// in ECB mode with the program's key, block halves most significant byte
// first, the bytes up to the first zero read in the Windows-1252 code page,
// and the "~" padding removed. Throws CDecipherError for a bad length.
QString DecipherText(std::size_t count, const unsigned char* bytes);

// Blowfish (16 rounds) in ECB mode over whole 8-byte blocks with any key of
// 8 to 56 bytes; halves are read and written most significant byte first.
// Throws CDecipherError when the length is not a positive multiple of 8.
QByteArray BlowfishEncipherEcb(QByteArrayView key, QByteArrayView bytes);
QByteArray BlowfishDecipherEcb(QByteArrayView key, QByteArrayView bytes);

// The key of the store: it only hides display texts, so it stays in the program.
QByteArrayView VendorTextKey();
