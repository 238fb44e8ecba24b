#pragma once
#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

// The window's placement as it is stored in "WindowPlacement": 44 bytes, little-endian,
// in the field layout of the platform record the setting has always held:
// length, flags, show state, minimised position, maximised position, normal rectangle
// (left, top, right, bottom). Here the normal rectangle is the client area in screen coordinates.
struct SWindowPlacement {
    static constexpr int kSize = 44;
    enum EShowState : quint32 { kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };
    static constexpr quint32 kRestoreToMaximized = 2;   // flag: a minimised window comes back maximised

    quint32 flags = 0;
    quint32 showCmd = kShowNormal;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    QRect normal;

    QByteArray ToBytes() const;
    // Empty unless the bytes are exactly one record of 44 bytes whose length field says 44.
    static std::optional<SWindowPlacement> FromBytes(const QByteArray& bytes);

    // The placement of a window as it is now (hidden windows report their last normal place).
    static SWindowPlacement Of(const QWidget* window);
    // Gives a window this placement before it is shown. A minimised state comes back as a
    // normal (or maximised) window, and a rectangle that lies on no screen keeps only its size.
    void ApplyTo(QWidget* window) const;
};
