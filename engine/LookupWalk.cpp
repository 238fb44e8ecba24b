/*
 * Builds the two lists a chain of lookups steps through: the letters that follow a phrase and the
 * modifier words that go beside the seed. SetUp replaces both lists, taking the language code from
 * the language text and using it for ICU's letters and for the modifier words alike. Until it is
 * called, the walk is "a" to "z" without modifiers. ModifierQuery then joins a stored word and the
 * seed according to the side kept with the word.
 */
#include "engine/LookupWalk.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ulocdata.h>
#include <unicode/uset.h>

#include <algorithm>
#include <memory>

CLookupWalk::CLookupWalk() : m_letters(AsciiLetters()) { }

QStringList CLookupWalk::AsciiLetters()
{
    QStringList letters;
    for (char16_t c = u'a'; c <= u'z'; ++c)
        letters.append(QString(QChar(c)));
    return letters;
}

QString CLookupWalk::LanguageCode(const QString& languageText)
{
    // "de:German" gives "de" and " DE " gives "de"; ":German" has nothing before the colon and
    // ends as "en".
    const QString code = languageText.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
    return code.isEmpty() ? QStringLiteral("en") : code;
}

QStringList CLookupWalk::LanguageLetters(const QString& languageCode)
{
    const QByteArray locale = languageCode.toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    ULocaleData* data = ulocdata_open(locale.constData(), &status);
    if (U_FAILURE(status))
        return AsciiLetters();
    // Given no set to fill, ICU allocates one that belongs to this function, hence the uset_close
    // below. The set does not depend on data, which can be closed at once.
    USet* set = ulocdata_getExemplarSet(data, nullptr, 0, ULOCDATA_ES_STANDARD, &status);
    ulocdata_close(data);
    if (U_FAILURE(status) || !set)
        return AsciiLetters();

    QStringList letters;
    const int32_t items = uset_getItemCount(set);
    for (int32_t i = 0; i < items; ++i) {
        UChar32 start = 0;
        UChar32 end = 0;
        UChar text[32];
        UErrorCode itemStatus = U_ZERO_ERROR;
        // ICU returns length 0 for a range of code points, filling start and end, and the text's
        // length for a sequence. A range from "a" to "z" thus adds 26 letters in the loop below. A
        // sequence too long for the buffer sets itemStatus and is passed over.
        const int32_t length = uset_getItem(set, i, &start, &end, text, 32, &itemStatus);
        if (U_FAILURE(itemStatus))
            continue;
        if (length > 0) {   // a letter sequence
            letters.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length).toLower());
            continue;
        }
        for (UChar32 c = start; c <= end; ++c)
            letters.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1).toLower());
    }
    uset_close(set);
    // Lower-casing can map two items to the same letter, which would otherwise be looked up twice.
    letters.removeDuplicates();
    if (letters.isEmpty())
        return AsciiLetters();

    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(locale.constData()), status));
    if (U_SUCCESS(status) && collator) {
        // The set comes in code point order, which puts "ä" after "z"; the collator moves it next
        // to "a". Without a collator the letters stay in the set's order.
        std::stable_sort(letters.begin(), letters.end(), [&](const QString& a, const QString& b) {
            UErrorCode compareStatus = U_ZERO_ERROR;
            return collator->compare(reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                                     reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()), compareStatus)
                == UCOL_LESS;
        });
    }
    return letters;
}

void CLookupWalk::SetUp(const QString& languageText, const SHarvestOptions& options)
{
    const QString code = LanguageCode(languageText);
    m_letters = options.languageLetters ? LanguageLetters(code) : AsciiLetters();
    if (options.digits) {
        for (char16_t c = u'0'; c <= u'9'; ++c)
            m_letters.append(QString(QChar(c)));
    }
    m_modifiers.clear();
    for (const EModifierSet set : kModifierSets) {
        if (!options.Expands(set))
            continue;
        const bool before = ModifierSetGoesBefore(set);
        for (const QString& word : Modifiers(set, code)) {
            // "like" is a preposition and a comparison: one lookup is enough.
            const bool known = std::any_of(m_modifiers.cbegin(), m_modifiers.cend(), [&](const SModifierLookup& m) {
                // The side counts as well as the word. With the German defaults and all sets on,
                // "wie" is kept once before the seed as a question and once after it as a
                // preposition; the comparison "wie" is dropped.
                return m.before == before && m.modifier == word;
            });
            if (!known)
                m_modifiers.append({word, before});
        }
    }
}

QString CLookupWalk::ModifierQuery(const QString& seed, int index) const
{
    if (index < 0 || index >= m_modifiers.size())
        return QString();
    const SModifierLookup& m = m_modifiers[index];
    return m.before ? m.modifier + QLatin1Char('+') + seed : seed + QLatin1Char('+') + m.modifier;
}
