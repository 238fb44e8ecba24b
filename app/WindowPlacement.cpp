/*
 * Carries a window's position and state to and from a 44-byte record. Saving goes through Of and
 * then ToBytes, restoring through FromBytes and then ApplyTo. Each number takes four bytes at a
 * fixed offset, so the order of writing and the offsets read must change together.
 */
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtEndian>

namespace {
void Put(QByteArray& out, qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    out.append(b, 4);
}
qint32 Get(const QByteArray& in, int at)
{
    return qFromLittleEndian<qint32>(in.constData() + at);
}
}

QByteArray SWindowPlacement::ToBytes() const
{
    QByteArray out;
    out.reserve(kSize);
    Put(out, kSize);
    Put(out, qint32(flags));
    Put(out, qint32(showCmd));
    Put(out, minPosition.x());
    Put(out, minPosition.y());
    Put(out, maxPosition.x());
    Put(out, maxPosition.y());
    Put(out, normal.left());
    Put(out, normal.top());
    // The edge is exclusive: left 100 and width 800 store 900, where QRect::right() would give
    // 899.
    Put(out, normal.left() + normal.width());
    Put(out, normal.top() + normal.height());
    return out;
}

std::optional<SWindowPlacement> SWindowPlacement::FromBytes(const QByteArray& bytes)
{
    // The size is tested first, because Get reads without a bounds check.
    if (bytes.size() != kSize || Get(bytes, 0) != kSize)
        return std::nullopt;
    SWindowPlacement p;
    p.flags = quint32(Get(bytes, 4));
    p.showCmd = quint32(Get(bytes, 8));
    p.minPosition = QPoint(Get(bytes, 12), Get(bytes, 16));
    p.maxPosition = QPoint(Get(bytes, 20), Get(bytes, 24));
    // Held in 64 bits so that subtracting extreme edges cannot overflow.
    const qint64 left = Get(bytes, 28), top = Get(bytes, 32), right = Get(bytes, 36), bottom = Get(bytes, 40);
    if (right < left || bottom < top || right - left > 100000 || bottom - top > 100000)
        return std::nullopt;
    p.normal = QRect(int(left), int(top), int(right - left), int(bottom - top));
    return p;
}

SWindowPlacement SWindowPlacement::Of(const QWidget* window)
{
    SWindowPlacement p;
    const bool maximized = window->isMaximized() || (window->windowState() & Qt::WindowMaximized);
    if (window->isMinimized() || window->isHidden())
        p.showCmd = kShowMinimized;
    else
        p.showCmd = maximized ? kShowMaximized : kShowNormal;
    // Set for a minimised window too, so that ApplyTo can bring it back maximised.
    if (maximized)
        p.flags |= kRestoreToMaximized;
    const QRect n = window->normalGeometry();
    p.normal = n.isValid() && !n.isEmpty() ? n : window->geometry();
    return p;
}

void SWindowPlacement::ApplyTo(QWidget* window) const
{
    if (normal.isEmpty())
        return;
    QSize size = normal.size().expandedTo(window->minimumSize());
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(normal))
            onScreen = true;
    if (onScreen)
        window->setGeometry(QRect(normal.topLeft(), size));
    else
        window->resize(size);
    // Follows the geometry, which gives the window its normal rectangle before it is maximised.
    const bool maximize = showCmd == kShowMaximized || (showCmd == kShowMinimized && (flags & kRestoreToMaximized));
    if (maximize)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}
