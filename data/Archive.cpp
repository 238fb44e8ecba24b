/*
 * Stores and loads a binary archive through one buffer, in the single direction chosen at
 * construction. Storing fills the buffer and passes it to the device when it is full; loading
 * refills it and serves reads from it. Strings, counts and object tags start with a short field
 * and use reserved values to announce a wider one. Both directions number classes and objects in
 * one shared sequence, so objects must be loaded in the order in which they were stored. Read
 * errors are thrown, whereas a failed write is remembered until Flush reports it.
 */
#include "data/Archive.h"

#include "data/MessageSink.h"
#include "text/CodePageDecoder.h"

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

namespace {
constexpr std::size_t kMinBuffer = 4 * 1024;
constexpr std::size_t kFirstStoreBuffer = 64 * 1024;
constexpr std::size_t kMaxBuffer = 1024 * 1024;
constexpr std::uint16_t kNullTag = 0;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
// Set in a 16-bit tag that names a known class: class 3 is 0x8003.
constexpr std::uint16_t kClassTag = 0x8000;
// Announces a 32-bit tag. Short class numbers stay below this value, so the highest short tag is
// 0xFFFE and cannot be mistaken for kNewClassTag.
constexpr std::uint16_t kBigObjectTag = 0x7FFF;
constexpr std::uint32_t kBigClassTag = 0x80000000u;
constexpr std::size_t kMaxClassName = 64;   // a name of 64 or more bytes is no class of ours
}

const char* CArchiveException::what() const noexcept
{
    switch (m_cause) {
    case kEndOfFile: return "archive ends before its data";
    case kBadIndex: return "archive has a bad format";
    case kBadClass: return "archive contains an unexpected object";
    case kBadSchema: return "archive contains an incorrect schema";
    default: return "archive error";
    }
}

QString ArchiveMessage(CArchiveException::ECause cause, const QString& path)
{
    QString text;
    switch (cause) {
    case CArchiveException::kEndOfFile: text = QStringLiteral("Attempted to access %1 past its end."); break;
    case CArchiveException::kBadIndex: text = QStringLiteral("%1 has a bad format."); break;
    case CArchiveException::kBadClass: text = QStringLiteral("%1 contained an unexpected object."); break;
    case CArchiveException::kBadSchema: text = QStringLiteral("%1 contains an incorrect schema."); break;
    default: text = QStringLiteral("An unknown error occurred while accessing %1."); break;
    }
    return text.replace(QLatin1String("%1"), path);
}

CArchive::CArchive(QIODevice& device, EMode mode, const QString& path, CMessageSink* sink)
    : m_device(device), m_mode(mode), m_path(path), m_sink(sink), m_sequential(device.isSequential())
{
    if (mode == kStore) {
        m_buffer.Reset(kFirstStoreBuffer);
        return;
    }
    std::size_t size = kMaxBuffer;
    if (!m_sequential) {
        m_deviceSize = device.size();
        m_deviceRead = device.pos();
        // Sized to what is left from the current position: 100 bytes get a 4 KB buffer, 10 KB get
        // 10 KB, and 50 MB get 1 MB.
        size = std::size_t(std::clamp<qint64>(m_deviceSize - m_deviceRead, kMinBuffer, kMaxBuffer));
    }
    m_buffer.Reset(size);
}

CArchive::~CArchive()
{
    // A failure here reaches no one; a caller that must know the outcome calls Flush first.
    if (IsStoring())
        FlushBuffer();
}

void CArchive::ReportException(const CArchiveException& e)
{
    if (m_sink)
        m_sink->ShowMessage(ArchiveMessage(e.GetCause(), m_path));
}

// ---- storing ----

void CArchive::FlushBuffer()
{
    if (m_used == 0)
        return;
    // After one failed write nothing more is sent, so no later data lands behind a gap.
    if (!m_writeFailed && m_device.write(m_buffer.data(), qint64(m_used)) != qint64(m_used))
        m_writeFailed = true;
    // Emptied even after a failure; otherwise WriteBytes would never find room and would loop
    // forever.
    m_used = 0;
    // The buffer is empty at this point, so replacing it loses nothing. It grows from 64 KB to 1
    // MB in four flushes.
    if (m_buffer.size() < kMaxBuffer)
        m_buffer.Reset(m_buffer.size() * 2);   // a big file: fewer, larger writes
}

bool CArchive::Flush()
{
    FlushBuffer();
    return !m_writeFailed;
}

void CArchive::WriteBytes(const void* bytes, std::size_t count)
{
    const char* from = static_cast<const char*>(bytes);
    while (count > 0) {
        if (m_used == m_buffer.size())
            FlushBuffer();
        const std::size_t take = std::min(count, m_buffer.size() - m_used);
        std::memcpy(m_buffer.data() + m_used, from, take);
        m_used += take;
        from += take;
        count -= take;
    }
}

void CArchive::WriteString(QStringView text)
{
    // Counted in UTF-16 units, not bytes.
    const std::uint64_t length = std::uint64_t(text.size());
    WriteByte(0xFF);
    WriteWord(0xFFFE);   // what follows is UTF-16
    // After the marker, length 10 takes one byte, 300 takes 0xFF and a word, and 70000 takes 0xFF,
    // 0xFFFF and a double word. The word form ends at 0xFFFD, so the marker value 0xFFFE is not
    // written as a word length.
    if (length < 0xFF) {
        WriteByte(std::uint8_t(length));
    } else if (length < 0xFFFE) {
        WriteByte(0xFF);
        WriteWord(std::uint16_t(length));
    } else if (length < 0xFFFFFFFFu) {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteDWord(std::uint32_t(length));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteDWord(0xFFFFFFFFu);
        WriteQWord(length);
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // The characters already lie in memory in the archive's byte order, so they go out in one
    // copy.
    WriteBytes(text.utf16(), std::size_t(length) * 2);
#else
    for (QChar c : text)
        WriteWord(c.unicode());
#endif
}

void CArchive::WriteCount(std::uint32_t count)
{
    // 0xFFFF is the escape, so a count of exactly 65535 already needs the long form.
    if (count < 0xFFFF) {
        WriteWord(std::uint16_t(count));
    } else {
        WriteWord(0xFFFF);
        WriteDWord(count);
    }
}

void CArchive::WriteObjectTagSlow(const SArchiveClass& cls)
{
    // Classes are matched by the address of their descriptor, not by name, so a second descriptor
    // with the same name would be written as a new class.
    const auto written
        = std::find_if(m_written.begin(), m_written.end(), [&](const SWrittenClass& w) { return w.cls == &cls; });
    if (written == m_written.end()) {
        const std::size_t length = std::strlen(cls.name);
        WriteWord(kNewClassTag);
        WriteWord(cls.schema);
        WriteWord(std::uint16_t(length));
        WriteBytes(cls.name, length);
        // The class takes a number before its object does: the first class is 1 and its object 2,
        // and a new class stored next is 3.
        const std::uint64_t number = ++m_mapCount;
        // Class 1 gets the short tag 0x8001. From 0x7FFF on there is none, marked by 0, as 0x8000
        // | 0x7FFF would equal the new class tag.
        m_written.push_back(
            {&cls, number, number < kBigObjectTag ? std::uint16_t(kClassTag | number) : std::uint16_t(0)});
    } else {
        // The long form holds any class number up to 31 bits: class 40000 is written as 0x7FFF,
        // then 0x80009C40.
        WriteWord(kBigObjectTag);
        WriteDWord(std::uint32_t(kBigClassTag | written->number));
    }
    ++m_mapCount;   // the object itself
}

// ---- loading ----

bool CArchive::Fill()
{
    // Unread bytes move to the front to make room behind them; source and target may overlap,
    // hence memmove.
    if (m_pos < m_end)
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_end - m_pos);
    m_end -= m_pos;
    m_pos = 0;
    // There must be free room here, since asking for zero bytes would look like the end of the
    // data.
    const qint64 got = m_device.read(m_buffer.data() + m_end, qint64(m_buffer.size() - m_end));
    if (got < 0)
        throw CArchiveException(CArchiveException::kGeneric);
    m_end += std::size_t(got);
    m_deviceRead += got;
    return got > 0;
}

void CArchive::ThrowEndOfFile()
{
    // Everything up to the end is consumed, as reading it would have done.
    m_pos = m_end;
    // Moving the device and its count to the end as well makes BytesLeft return 0 from now on.
    if (!m_sequential) {
        m_device.seek(m_deviceSize);
        m_deviceRead = m_deviceSize;
    }
    throw CArchiveException(CArchiveException::kEndOfFile);
}

void CArchive::ReadBytes(void* bytes, std::size_t count)
{
    char* to = static_cast<char*>(bytes);
    while (count > 0) {
        if (m_pos == m_end) {
            // A request at least as large as the buffer is read straight into its target, saving a
            // copy. This happens only when the buffer is empty, so the byte order is kept. The
            // device may deliver less than asked, and the loop then continues.
            if (count >= m_buffer.size()) {
                const qint64 got = m_device.read(to, qint64(count));
                if (got < 0)
                    throw CArchiveException(CArchiveException::kGeneric);
                if (got == 0)
                    ThrowEndOfFile();
                m_deviceRead += got;
                to += got;
                count -= std::size_t(got);
                continue;
            }
            if (!Fill())
                ThrowEndOfFile();
        }
        const std::size_t take = std::min(count, m_end - m_pos);
        std::memcpy(to, m_buffer.data() + m_pos, take);
        m_pos += take;
        to += take;
        count -= take;
    }
}

std::uint64_t CArchive::BytesLeft() const
{
    // A sequential device has no known size, so length checks let everything through and the end
    // shows only when a read finds no more data.
    if (m_sequential)
        return ~std::uint64_t(0);
    // Turns negative when the device has grown since opening and more was read than its recorded
    // size.
    const qint64 rest = m_deviceSize - m_deviceRead;
    return std::uint64_t(m_end - m_pos) + std::uint64_t(std::max<qint64>(rest, 0));
}

// Fails before anything is allocated or read for a count that the data cannot hold.
void CArchive::Require(std::uint64_t count)
{
    if (count > BytesLeft())
        ThrowEndOfFile();
}

std::size_t CArchive::Plausible(std::uint64_t count, std::uint64_t itemSize) const
{
    // A cap, not an error: a claimed 1000000 items of 8 bytes with 800 bytes left gives 100. An
    // item size of 0 is treated as 1.
    const std::uint64_t room = BytesLeft() / std::max<std::uint64_t>(itemSize, 1);
    return std::size_t(std::min<std::uint64_t>({count, room, 0xFFFFFFFFu}));
}

std::uint64_t CArchive::ReadStringLength(bool& wide)
{
    wide = false;
    const std::uint8_t byteLength = ReadByte();
    if (byteLength < 0xFF)
        return byteLength;
    std::uint16_t wordLength = ReadWord();
    // The marker says that the text is UTF-16, and the length then starts afresh from a single
    // byte.
    if (wordLength == 0xFFFE) {
        wide = true;
        const std::uint8_t wideByteLength = ReadByte();
        if (wideByteLength < 0xFF)
            return wideByteLength;
        wordLength = ReadWord();
    }
    if (wordLength < 0xFFFF)
        return wordLength;
    const std::uint32_t dwordLength = ReadDWord();
    if (dwordLength < 0xFFFFFFFFu)
        return dwordLength;
    return ReadQWord();
}

QString CArchive::ReadString()
{
    bool wide = false;
    const std::uint64_t length = ReadStringLength(wide);
    // With a known size, the first test must precede the doubling: a length of 2^63 would double
    // to 0 and pass the second.
    if (length > BytesLeft() || (wide && length * 2 > BytesLeft()))
        ThrowEndOfFile();
    if (wide) {
        QString text(qsizetype(length), Qt::Uninitialized);
        ReadBytes(text.data(), std::size_t(length) * 2);
#if Q_BYTE_ORDER != Q_LITTLE_ENDIAN
        for (QChar& c : text)
            c = QChar(qFromLittleEndian(c.unicode()));
#endif
        return text;
    }
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    ReadBytes(bytes.data(), std::size_t(length));
    // Narrow text is decoded as code page 1252; the decoder is made for the first such string and
    // then kept.
    if (!m_decoder)
        m_decoder = std::make_unique<CCodePageDecoder>(1252);
    return m_decoder->Decode(bytes, true);
}

std::uint32_t CArchive::ReadCount()
{
    const std::uint16_t count = ReadWord();
    if (count != 0xFFFF)
        return count;
    return ReadDWord();
}

bool CArchive::ReadObjectTagSlow(std::uint16_t tag, const SArchiveClass& requested)
{
    if (tag == kNewClassTag) {
        ReadWord();   // the schema: every schema is read alike
        const std::uint16_t length = ReadWord();
        // Tested before reading because name holds 64 bytes. It needs no terminator, as the view
        // carries the length.
        if (length >= kMaxClassName)
            throw CArchiveException(CArchiveException::kBadClass);
        char name[kMaxClassName];
        ReadBytes(name, length);
        const SArchiveClass* cls = FindArchiveClass(QByteArrayView(name, length));
        if (!cls)
            throw CArchiveException(CArchiveException::kBadClass);
        // Numbers only rise, so m_classes stays sorted, as the binary search below requires.
        m_classes.emplace_back(++m_mapCount, cls);
        if (m_mapCount < kBigObjectTag) {
            // Indexed directly by number; slots that belong to objects stay null.
            m_classByNumber.resize(std::size_t(m_mapCount) + 1, nullptr);
            m_classByNumber[std::size_t(m_mapCount)] = cls;
        }
        if (cls != &requested)
            throw CArchiveException(CArchiveException::kBadClass);
    } else {
        // A short tag is widened to the long layout so that one path handles both: 0x8003 becomes
        // 0x80000003.
        std::uint64_t number = 0;
        if (tag == kBigObjectTag)
            number = ReadDWord();
        else
            number = (std::uint64_t(tag & kClassTag) << 16) | (tag & ~kClassTag);
        if (!(number & kBigClassTag)) {
            // A null object takes no number, so m_mapCount stays as it is.
            if (number == kNullTag)
                return false;
            // A second reference to an object: the writers never make one.
            throw CArchiveException(CArchiveException::kBadIndex);
        }
        number &= ~std::uint64_t(kBigClassTag);
        const auto found = std::lower_bound(m_classes.begin(), m_classes.end(), number,
                                            [](const auto& entry, std::uint64_t n) { return entry.first < n; });
        // The search stops at the first number not below the wanted one, so an object's number
        // lands on a later class and must be refused.
        if (found == m_classes.end() || found->first != number)
            throw CArchiveException(CArchiveException::kBadIndex);
        if (found->second != &requested)
            throw CArchiveException(CArchiveException::kBadClass);
    }
    // Must advance exactly as the writer did, or later class tags would point to the wrong class.
    ++m_mapCount;   // the object itself
    return true;
}
