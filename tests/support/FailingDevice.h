#pragma once
#include "data/SafeWrite.h"

#include <QIODevice>

#include <algorithm>
#include <memory>

// A write-only device in front of another that passes on the first `limit` bytes
// and then fails with `reason`, as a full disk or a file size limit does: the
// write that reaches the limit is cut short, the next one fails.
class CFailingDevice : public QIODevice {
public:
    CFailingDevice(QIODevice& target, qint64 limit, QString reason)
        : m_target(target), m_limit(limit), m_reason(std::move(reason))
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 room = std::min(size, m_limit - m_written);
        if (room <= 0) {
            setErrorString(m_reason);
            return -1;
        }
        const qint64 n = m_target.write(data, room);
        if (n < 0) {
            setErrorString(m_target.errorString());
            return -1;
        }
        m_written += n;
        return n;
    }

private:
    QIODevice& m_target;
    const qint64 m_limit;
    const QString m_reason;
    qint64 m_written = 0;
};

// While it lives, every file the program writes fails after its first `limit` bytes.
class CFailWritesAfter {
public:
    explicit CFailWritesAfter(qint64 limit, const QString& reason = QStringLiteral("No space left on device"))
    {
        SetWriteInterposer([limit, reason](QIODevice& file) -> std::unique_ptr<QIODevice> {
            return std::make_unique<CFailingDevice>(file, limit, reason);
        });
    }
    ~CFailWritesAfter() { SetWriteInterposer({}); }
    CFailWritesAfter(const CFailWritesAfter&) = delete;
    CFailWritesAfter& operator=(const CFailWritesAfter&) = delete;
};
