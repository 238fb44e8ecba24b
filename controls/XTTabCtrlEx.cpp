/*
 * Extends a Qt tab widget with icons cut from a single strip of pictures. The icons are kept in
 * m_images, from which AddTab picks by number; loading the strip also fills in tabs that still
 * lack one.
 */
#include "controls/XTTabCtrlEx.h"

#include <QBitmap>
#include <QPixmap>

CXTTabCtrlEx::CXTTabCtrlEx(QWidget* parent) : QTabWidget(parent)
{
    setDocumentMode(false);
    setUsesScrollButtons(true);
}

int CXTTabCtrlEx::InitTabImages()
{
    return InitTabImagesFrom(QString::fromLatin1(kDefaultImages), 6);
}

int CXTTabCtrlEx::InitTabImagesFrom(const QString& path, int imageCount)
{
    const QPixmap strip(path);
    // Six images need a strip of at least 96 x 16. A failure leaves the earlier icons in place.
    if (strip.isNull() || imageCount <= 0 || strip.width() < imageCount * 16 || strip.height() < 16)
        return -1;
    QList<QIcon> images;
    for (int i = 0; i < imageCount; ++i) {
        QPixmap image = strip.copy(i * 16, 0, 16, 16);
        image.setMask(image.createMaskFromColor(QColor(0, 255, 0), Qt::MaskInColor));
        images.append(QIcon(image));
    }
    m_images = images;
    setIconSize(QSize(16, 16));
    // Tabs added before the pictures were made get theirs now.
    for (int i = 0; i < count() && i < m_images.size(); ++i)
        if (tabIcon(i).isNull())
            setTabIcon(i, m_images[i]);
    return 0;
}

int CXTTabCtrlEx::AddTab(const QString& caption, QWidget* window, int image, int position)
{
    if (!window)
        return -1;
    // An unknown image number gives a tab without an icon; a later load then chooses by tab
    // position, not by this number.
    const QIcon icon = image >= 0 && image < m_images.size() ? m_images[image] : QIcon();
    const int index = position < 0 ? addTab(window, icon, caption) : insertTab(position, window, icon, caption);
    return index < 0 ? -1 : 0;
}
