#pragma once
#include <QIcon>
#include <QList>
#include <QTabWidget>

// The tab control of the main window: one window per tab, shown while its tab is selected,
// with small pictures beside the captions.
class CXTTabCtrlEx : public QTabWidget {
    Q_OBJECT
public:
    static constexpr const char* kDefaultImages = ":/icon/1502";

    explicit CXTTabCtrlEx(QWidget* parent = nullptr);

    // The program's tab pictures: six 16 x 16 images in one strip.
    int InitTabImages();
    // Cuts the strip at path into count 16 x 16 images, pure green (0, 255, 0) being transparent.
    // 0, or -1 when the picture cannot be read or is too small for count images.
    int InitTabImagesFrom(const QString& path, int imageCount);
    // Adds a tab showing window; position -1 appends it. 0, or -1 when the tab cannot be added.
    int AddTab(const QString& caption, QWidget* window, int image, int position = -1);

    const QList<QIcon>& TabImages() const { return m_images; }

private:
    QList<QIcon> m_images;
};
