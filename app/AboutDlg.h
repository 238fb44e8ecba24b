#pragma once
#include <QDialog>
#include <QFont>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

// The texts of the about box, taken from the enciphered-text store when the box opens.
struct SAboutTexts {
    QString productName;
    QString coBrand;
    QString noticeFormat;
    QString noticeArgument;
    QString label;   // replaces "Unicode Version"
    QString updateTooltip;
    QString homeTooltip;
    QString updateLink;   // vendor page "update"
    QString homeLink;     // vendor page "chome"
    QString homeText;     // the vendor's web address as the link shows it

    static SAboutTexts FromStore();
};

// The modal "About" box: product name, co-brand line, notice, build date and two links.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // "Version 1.2.0, built 2026-12-14": the program's version and the day it was built.
    static QString VersionText();
    using UrlOpener = std::function<bool(const QString& url)>;

    explicit CAboutDlg(QWidget* parent = nullptr, const SAboutTexts& texts = SAboutTexts::FromStore(),
                       UrlOpener opener = {});

    // The notice: the format filled with the argument when it holds "%s", else the format.
    static QString NoticeText(const QString& format, const QString& argument);
    static QString BuildDateText();

    QLabel* Control(int id) const;

private:
    void OpenLink(const QString& url);

    QFont m_titleFont;
    UrlOpener m_opener;
};
