#pragma once
#include "data/ArchiveClasses.h"

#include <QString>
#include <QStringView>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

class CCodePageDecoder;
class CMessageSink;
class QIODevice;

// A failure while reading or writing an archive.
class CArchiveException : public std::exception {
public:
    enum ECause {
        kGeneric,     // any other failure
        kEndOfFile,   // the file ends before the data does
        kBadIndex,    // a class reference or object number that does not exist
        kBadClass,    // an unregistered class, or an object of another class than requested
        kBadSchema,   // an incorrect schema
    };
    explicit CArchiveException(ECause cause) : m_cause(cause) { }
    ECause GetCause() const { return m_cause; }
    const char* what() const noexcept override;

private:
    ECause m_cause;
};

// The message shown for a failure of the file at path.
QString ArchiveMessage(CArchiveException::ECause cause, const QString& path);

// The binary object stream of the list files: little-endian integers, texts
// with a length prefix, and objects tagged with their class (a class
// description the first time, a reference to its number later). One archive
// either loads from or stores to a device, through a buffer of its own.
class CArchive {
public:
    enum EMode { kLoad, kStore };

    // path names the file in messages; sink receives ReportException's messages.
    CArchive(QIODevice& device, EMode mode, const QString& path = QString(), CMessageSink* sink = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_mode == kStore; }
    const QString& FilePath() const { return m_path; }

    // Shows the message for a failure through the sink.
    void ReportException(const CArchiveException& e);

    // Storing. Nothing reaches the device before Flush (or a full buffer);
    // Flush returns false once any write has failed.
    void WriteByte(std::uint8_t v) { WriteValue(v); }
    void WriteWord(std::uint16_t v) { WriteValue(qToLittleEndian(v)); }
    void WriteDWord(std::uint32_t v) { WriteValue(qToLittleEndian(v)); }
    void WriteQWord(std::uint64_t v) { WriteValue(qToLittleEndian(v)); }
    void WriteBytes(const void* bytes, std::size_t count);
    // Room for n (at most 64) bytes straight in the buffer; Advance(n) then
    // keeps what was put there. For writers of many small fields.
    unsigned char* Room(std::size_t n)
    {
        if (m_buffer.size() - m_used < n)
            FlushBuffer();
        return reinterpret_cast<unsigned char*>(m_buffer.data()) + m_used;
    }
    void Advance(std::size_t n) { m_used += n; }
    // The same for any n, or nullptr when n does not fit the buffer at all.
    unsigned char* RoomFor(std::size_t n)
    {
        if (m_buffer.size() - m_used >= n)
            return reinterpret_cast<unsigned char*>(m_buffer.data()) + m_used;
        if (n > m_buffer.size())
            return nullptr;
        return Room(n);
    }
    // A text in the UTF-16 form: FF FE FF, the length in code units, the units.
    void WriteString(QStringView text);
    // A count of a text list: a WORD, or FFFF and a DWORD.
    void WriteCount(std::uint32_t count);
    // The class part of an object's tag (its description the first time, then
    // a reference to its number); the object's content follows.
    void WriteObjectTag(const SArchiveClass& cls)
    {
        for (const SWrittenClass& w : m_written) {
            if (w.cls == &cls && w.tag) {
                WriteWord(w.tag);
                ++m_mapCount;
                return;
            }
        }
        WriteObjectTagSlow(cls);
    }
    bool Flush();
    // The WORD that refers to cls once its description is written, 0 before
    // (or when it takes the long form); with CountObject, what a writer of
    // many objects of one class uses in place of WriteObjectTag.
    std::uint16_t ClassTag(const SArchiveClass& cls) const
    {
        for (const SWrittenClass& w : m_written) {
            if (w.cls == &cls)
                return w.tag;
        }
        return 0;
    }
    void CountObject() { ++m_mapCount; }
    void CountObjects(std::uint64_t n) { m_mapCount += n; }

    // Loading; every read past the end throws endOfFile.
    std::uint8_t ReadByte() { return ReadValue<std::uint8_t>(); }
    std::uint16_t ReadWord() { return qFromLittleEndian(ReadValue<std::uint16_t>()); }
    std::uint32_t ReadDWord() { return qFromLittleEndian(ReadValue<std::uint32_t>()); }
    std::int32_t ReadLong() { return qFromLittleEndian(ReadValue<std::int32_t>()); }
    std::uint64_t ReadQWord() { return qFromLittleEndian(ReadValue<std::uint64_t>()); }
    void ReadBytes(void* bytes, std::size_t count);
    // Throws endOfFile, after moving to the end, when fewer than count bytes are left.
    void Require(std::uint64_t count);
    // A text in the UTF-16 form or in the 8-bit form (Windows-1252).
    QString ReadString();
    std::uint32_t ReadCount();
    // Reads an object's tag: false for the null tag, true when an object of
    // class `requested` follows. Throws badClass for another or an unknown
    // class, badIndex for a reference to a number that names no class.
    bool ReadObjectTag(const SArchiveClass& requested)
    {
        // Most tags refer to a class read before: one lookup by its number.
        const std::uint16_t tag = ReadWord();
        const std::size_t number = tag & 0x7FFFu;
        if ((tag & 0x8000u) && tag != 0xFFFFu && number < m_classByNumber.size()
            && m_classByNumber[number] == &requested) {
            ++m_mapCount;
            return true;
        }
        return ReadObjectTagSlow(tag, requested);
    }
    // Bytes between the reading position and the end of the device.
    std::uint64_t BytesLeft() const;
    // How many of count items of at least itemSize bytes each the rest of the
    // file can hold: a bound for reserving before reading them.
    std::size_t Plausible(std::uint64_t count, std::uint64_t itemSize) const;

private:
    template <typename T> void WriteValue(T v)
    {
        if (m_buffer.size() - m_used < sizeof v)
            FlushBuffer();
        std::memcpy(m_buffer.data() + m_used, &v, sizeof v);
        m_used += sizeof v;
    }
    template <typename T> T ReadValue()
    {
        T v;
        if (std::size_t(m_end - m_pos) >= sizeof v) {
            std::memcpy(&v, m_buffer.data() + m_pos, sizeof v);
            m_pos += sizeof v;
        } else {
            ReadBytes(&v, sizeof v);
        }
        return v;
    }
    void FlushBuffer();
    bool Fill();
    [[noreturn]] void ThrowEndOfFile();
    bool ReadObjectTagSlow(std::uint16_t tag, const SArchiveClass& requested);
    void WriteObjectTagSlow(const SArchiveClass& cls);
    std::uint64_t ReadStringLength(bool& wide);

    QIODevice& m_device;
    EMode m_mode;
    QString m_path;
    CMessageSink* m_sink;
    // Grows from small to kMaxBuffer as a file turns out big; not cleared
    // on allocation, as every byte is written before it is read.
    struct SBuffer {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        char* data() { return bytes.get(); }
        const char* data() const { return bytes.get(); }
        std::size_t size() const { return capacity; }
        void Reset(std::size_t n)
        {
            bytes.reset(new char[n]);
            capacity = n;
        }
    };
    SBuffer m_buffer;
    std::size_t m_used = 0;   // storing: bytes waiting in the buffer
    std::size_t m_pos = 0;    // loading: the window [m_pos, m_end) of the buffer
    std::size_t m_end = 0;
    bool m_writeFailed = false;
    bool m_sequential = false;
    qint64 m_deviceSize = 0;   // loading: asking the file each time costs a system call
    qint64 m_deviceRead = 0;   // loading: where the device stands

    // One counter numbers class descriptions and objects alike, from 1.
    std::uint64_t m_mapCount = 0;
    std::vector<std::pair<std::uint64_t, const SArchiveClass*>> m_classes;   // loading: by number
    std::vector<const SArchiveClass*> m_classByNumber;   // loading: the same for numbers below 0x7FFF
    struct SWrittenClass {
        const SArchiveClass* cls;
        std::uint64_t number;
        std::uint16_t tag;   // the WORD that refers to it, 0 when it takes the long form
    };
    std::vector<SWrittenClass> m_written;   // storing
    std::unique_ptr<CCodePageDecoder> m_decoder;
};
