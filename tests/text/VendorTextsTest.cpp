/*
 * Checks that the enciphered store gives back its plain texts, and that the cipher beneath it
 * matches known vectors and treats lengths, padding and code page as the store needs. kEntries
 * pairs each expected text with the function that reads it from the store. On a mismatch Encipher
 * and CArray turn the expected text into array source for the failure message, so the table here
 * is the place to edit a text first. The last test checks the link that MakeVendorLink builds
 * around a page name.
 */
#include "text/VendorTexts.h"
#include "text/DecipherText.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <functional>

namespace {
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

struct SEntry {
    const char* name;
    // Bytes of the enciphered entry, padding included; a multiple of 8, since Encipher passes a
    // text of this length to the block cipher.
    int length;
    const char* text;
    std::function<QString()> read;
};

// The plain texts of the store. After changing one, run this test: it prints
// the bytes to paste into text/VendorTexts.cpp.
const SEntry kEntries[] = {
    {"kVendorName", 24, "Quenbrook Labs", VendorName},
    {"kProductName", 40, "Quenbrook", ProductName},
    {"kNoticeFormat", 64, "Copyright (C) %s Quenbrook Labs. All rights reserved.", NoticeFormat},
    {"kNoticeArgument", 16, "2018", NoticeArgument},
    {"kAboutLabel", 16, "Keyword Edition", AboutLabel},
    {"kUpdateLinkTooltip", 32, "Check for a newer version", UpdateLinkTooltip},
    {"kHomeLinkTooltip", 24, "Visit the Quenbrook site", HomeLinkTooltip},
    {"kLinkPart1", 32, "https://quenbrook.example/", VendorLinkPart1},
    {"kLinkPart2", 16, "app/link", VendorLinkPart2},
    {"kLinkPart3", 16, "?product=qb", VendorLinkPart3},
    {"kSourceValue", 8, "app", SourceValue},
    {"kPartnerValue", 8, "direct", PartnerValue},
    {"kVersionValue", 8, "0.1.", VersionValue},
};

QByteArray Encipher(const SEntry& entry)
{
    QByteArray plain(entry.text);
    // Fills the entry with "~", which DecipherText removes again: "Quenbrook Labs" has 14 bytes,
    // so a length of 24 adds 10. A text must therefore hold no "~" of its own.
    plain.append(entry.length - plain.size(), '~');
    return BlowfishEncipherEcb(VendorTextKey(), plain);
}

QString CArray(const SEntry& entry, const QByteArray& bytes)
{
    QString out = QStringLiteral("constexpr unsigned char %1[] = {").arg(QLatin1String(entry.name));
    for (int i = 0; i < bytes.size(); ++i) {
        out += QLatin1String(i ? "," : "") + QLatin1String(i % 12 == 0 ? "\n    " : " ");
        // Without uchar a byte of 0x80 or more would be sign-extended where char is signed, and
        // 0xE9 would print as 0xFFFFFFE9.
        out += QString::asprintf("0x%02X", unsigned(uchar(bytes[i])));
    }
    return out + QStringLiteral("};");
}
}

// Published Blowfish vectors pin the byte order of the block halves.
TEST(DecipherTextTest, BlowfishMatchesThePublishedVectors)
{
    struct SVector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const SVector vectors[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
    };
    for (const SVector& v : vectors) {
        EXPECT_EQ(BlowfishEncipherEcb(Hex(v.key), Hex(v.plain)).toHex(), QByteArray(v.cipher)) << v.key;
        EXPECT_EQ(BlowfishDecipherEcb(Hex(v.key), Hex(v.cipher)).toHex(), QByteArray(v.plain)) << v.key;
    }
}

TEST(DecipherTextTest, LengthMustBeAPositiveMultipleOfEight)
{
    const unsigned char bytes[24] = {};
    // 0 leaves no remainder when divided by 8, so it needs a check of its own; 12 and 7 fail on
    // the remainder.
    for (std::size_t bad : {std::size_t(0), std::size_t(12), std::size_t(7)}) {
        try {
            DecipherText(bad, bytes);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const CDecipherError& e) {
            EXPECT_STREQ(e.what(), "Incorrect buffer length");
        }
    }
    for (std::size_t good : {std::size_t(8), std::size_t(16), std::size_t(24)})
        EXPECT_NO_THROW(DecipherText(good, bytes)) << good;
}

TEST(DecipherTextTest, PaddingAndZeroEndAreDropped)
{
    // Two blocks with "~" between the letters as well as at the end: each one goes, not just the
    // trailing run.
    const QByteArray padded = BlowfishEncipherEcb(VendorTextKey(), QByteArray("ab~c~~~~d~~~~~~~"));
    EXPECT_EQ(DecipherText(std::size_t(padded.size()), reinterpret_cast<const unsigned char*>(padded.constData())),
              QStringLiteral("abcd"));
    // The explicit 8 keeps the bytes after the zero; without it QByteArray would stop at "xy" and
    // the length would be bad.
    const QByteArray ended = BlowfishEncipherEcb(VendorTextKey(), QByteArray("xy\0zzzzz", 8));
    EXPECT_EQ(DecipherText(8, reinterpret_cast<const unsigned char*>(ended.constData())), QStringLiteral("xy"));
    // 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this tells the
    // two apart.
    const QByteArray latin = BlowfishEncipherEcb(VendorTextKey(), QByteArray("Caf\xe9\x80~~~"));
    EXPECT_EQ(DecipherText(8, reinterpret_cast<const unsigned char*>(latin.constData())),
              QStringLiteral("Caf\u00e9\u20ac"));
}

TEST(VendorTextsTest, EveryEntryDeciphersToItsText)
{
    for (const SEntry& entry : kEntries) {
        ASSERT_LE(int(qstrlen(entry.text)), entry.length) << entry.name;
        const QString text = entry.read();
        // The streamed part is evaluated only when the comparison fails, so a passing run
        // enciphers nothing.
        EXPECT_EQ(text, QString::fromLatin1(entry.text)) << "paste into text/VendorTexts.cpp:\n"
                                                         << CArray(entry, Encipher(entry)).toStdString();
    }
}

TEST(VendorTextsTest, VendorLinkCarriesItsQueryInOrder)
{
    const QString link = MakeVendorLink(QStringLiteral("more"));
    EXPECT_TRUE(link.startsWith(QStringLiteral("https://quenbrook.example/"))) << link.toStdString();
    EXPECT_TRUE(link.endsWith(QStringLiteral("08222018"))) << link.toStdString();
    const qsizetype page = link.indexOf(QStringLiteral("&page=more&source="));
    const qsizetype partner = link.indexOf(QStringLiteral("&partner="));
    const qsizetype version = link.indexOf(QStringLiteral("&version="));
    // indexOf gives -1 for a missing part, so these three checks fail on absence as well as on
    // wrong order.
    EXPECT_GT(page, 0);
    EXPECT_GT(partner, page);
    EXPECT_GT(version, partner);
    const QUrl url(link);
    ASSERT_TRUE(url.isValid());
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("page")), QStringLiteral("more"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("version")), VersionValue() + QStringLiteral("08222018"));
    EXPECT_EQ(MakeVendorLink(QStringLiteral("update")).count(QStringLiteral("&page=update&")), 1);
}
