/*
 * Turns bytes in a numbered Windows code page into QString through an ICU converter. The
 * constructor maps the number to an ICU name and opens the converter, falling back to UTF-8;
 * Decode then feeds it one block after another. The converter carries unfinished characters
 * between calls, so blocks must come in stream order and the final one must set last.
 */
#include "text/CodePageDecoder.h"

#include <unicode/ucnv.h>

#include <vector>

namespace {
// ICU's names for the Windows code pages that answers may declare.
const char* IcuNameOf(int codePage)
{
    switch (codePage) {
    case 65001: return "UTF-8";
    case 20127: return "US-ASCII";
    case 20936: return "GB2312";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 51936: return "EUC-CN";
    case 52936: return "HZ-GB-2312";
    case 50227: return "ISO-2022-CN";
    case 50225: return "ISO-2022-KR";
    case 57002: return "ISCII,version=0";
    // The version does not follow from the number: 57003 and 57006 share version 1, so each page
    // is listed.
    case 57003: return "ISCII,version=1";
    case 57004: return "ISCII,version=5";
    case 57005: return "ISCII,version=6";
    case 57006: return "ISCII,version=1";
    case 57007: return "ISCII,version=4";
    case 57008: return "ISCII,version=7";
    case 57009: return "ISCII,version=8";
    case 57010: return "ISCII,version=3";
    case 57011: return "ISCII,version=2";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1252: return "windows-1252";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    default: return nullptr;
    }
}

// Reports in usedCodePage the page really used, so CodePage() returns 65001 after a fallback. The
// caller owns the converter and must close it.
UConverter* OpenConverter(int codePage, int& usedCodePage)
{
    UErrorCode status = U_ZERO_ERROR;
    if (const char* name = IcuNameOf(codePage)) {
        UConverter* conv = ucnv_open(name, &status);
        if (U_SUCCESS(status) && conv) {
            usedCodePage = codePage;
            return conv;
        }
        if (conv)
            ucnv_close(conv);
    }
    // ICU functions return at once when status already holds a failure, so it is cleared before
    // the second attempt.
    status = U_ZERO_ERROR;
    usedCodePage = 65001;
    return ucnv_open("UTF-8", &status);
}
}   // namespace

struct CCodePageDecoder::SImpl {
    UConverter* conv = nullptr;
    ~SImpl()
    {
        if (conv)
            ucnv_close(conv);
    }
};

CCodePageDecoder::CCodePageDecoder(int codePage) : m_impl(std::make_unique<SImpl>())
{
    m_impl->conv = OpenConverter(codePage, m_codePage);
}

// Defined here because unique_ptr needs the complete SImpl to delete it, and the header only
// declares that type.
CCodePageDecoder::~CCodePageDecoder() = default;

QString CCodePageDecoder::Decode(QByteArrayView block, bool last)
{
    QString out;
    if (!m_impl->conv)
        return out;
    const char* source = block.data();
    const char* sourceLimit = source + block.size();
    // Every byte yields at most two UTF-16 units; keep some room for what the converter holds back.
    std::vector<UChar> buffer(static_cast<size_t>(block.size()) * 2 + 64);
    for (;;) {
        UChar* target = buffer.data();
        // Each pass starts with an empty buffer and a clean status, while source keeps the
        // position the last pass reached, so an overflow goes on without losing or repeating text.
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(m_impl->conv, &target, buffer.data() + buffer.size(), &source, sourceLimit, nullptr, last,
                       &status);
        out.append(reinterpret_cast<const QChar*>(buffer.data()), target - buffer.data());
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        break;
    }
    // Clears the converter's state, so the next call can begin a new stream.
    if (last)
        ucnv_reset(m_impl->conv);
    return out;
}
