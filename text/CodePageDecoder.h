#pragma once
#include <QByteArrayView>
#include <QString>
#include <memory>

// Decodes a byte stream block by block with one converter that keeps its state,
// so a multi-byte character split between two blocks is decoded whole.
class CCodePageDecoder {
public:
    // An unknown code page (0 included) decodes as UTF-8.
    explicit CCodePageDecoder(int codePage);
    ~CCodePageDecoder();
    CCodePageDecoder(const CCodePageDecoder&) = delete;
    CCodePageDecoder& operator=(const CCodePageDecoder&) = delete;

    // Decodes the next block; with last set, flushes what the converter holds.
    QString Decode(QByteArrayView block, bool last = false);
    int CodePage() const { return m_codePage; }

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_impl;
    int m_codePage = 65001;
};
