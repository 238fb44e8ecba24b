/*
 * Runs a seed through Qt's white space clean-up, then ICU's composition, case folding and
 * composition again, and returns the outcome as a QString.
 */
#include "text/SeedKey.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

QString SeedComparisonKey(const QString& seed)
{
    const QString simplified = seed.simplified();
    icu::UnicodeString text(reinterpret_cast<const UChar*>(simplified.utf16()), int32_t(simplified.size()));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status))
            text = composed;
    }
    // Folding can undo the composition of a few letters: compose again.
    text.foldCase();
    // ICU functions do nothing when handed a status that already holds a failure, so it is reset
    // before the second pass.
    status = U_ZERO_ERROR;
    if (nfc) {
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status))
            text = composed;
    }
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
