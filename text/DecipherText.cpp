/*
 * Enciphers and deciphers with Blowfish from nettle, and turns a stored entry into display text.
 * Both public directions go through BlowfishEcb, which checks lengths before it touches the
 * cipher; DecipherText adds the store's key, the code page and the removal of padding.
 */
#include "text/DecipherText.h"

#include "text/TextServices.h"

#include <nettle/blowfish.h>

namespace {
enum class EDirection { kEncipher, kDecipher };

QByteArray BlowfishEcb(QByteArrayView key, QByteArrayView bytes, EDirection direction)
{
    // An empty input needs its own test because 0 % 8 is 0.
    if (bytes.isEmpty() || bytes.size() % BLOWFISH_BLOCK_SIZE != 0)
        throw CDecipherError();
    if (key.size() < BLOWFISH_MIN_KEY_SIZE || key.size() > BLOWFISH_MAX_KEY_SIZE)
        throw std::invalid_argument("Blowfish keys hold 8 to 56 bytes");
    blowfish_ctx context;
    // A weak key still enciphers; the check only matters for secrets.
    blowfish_set_key(&context, std::size_t(key.size()), reinterpret_cast<const uint8_t*>(key.data()));
    // May start uninitialized, as the cipher writes each of its bytes: output is as long as input.
    QByteArray out(bytes.size(), Qt::Uninitialized);
    // nettle reads and writes each half most significant byte first.
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    const auto* src = reinterpret_cast<const uint8_t*>(bytes.data());
    if (direction == EDirection::kEncipher)
        blowfish_encrypt(&context, std::size_t(bytes.size()), dst, src);
    else
        blowfish_decrypt(&context, std::size_t(bytes.size()), dst, src);
    return out;
}
}

QByteArrayView VendorTextKey()
{
    return QByteArrayView("q8Vb#2Lm", 8);
}

QByteArray BlowfishEncipherEcb(QByteArrayView key, QByteArrayView bytes)
{
    return BlowfishEcb(key, bytes, EDirection::kEncipher);
}

QByteArray BlowfishDecipherEcb(QByteArrayView key, QByteArrayView bytes)
{
    return BlowfishEcb(key, bytes, EDirection::kDecipher);
}

QString DecipherText(std::size_t count, const unsigned char* bytes)
{
    if (count == 0 || count % BLOWFISH_BLOCK_SIZE != 0 || count > std::size_t(INT_MAX))
        throw CDecipherError();
    QByteArray plain = BlowfishDecipherEcb(VendorTextKey(), QByteArrayView(bytes, qsizetype(count)));
    // The text ends at the first zero byte, or with the entry.
    QString text;
    MultiByteToText(1252, QByteArrayView(plain), text);
    // Removes "~" anywhere in the text, so a stored text cannot contain that character.
    text.remove(u'~');
    return text;
}
