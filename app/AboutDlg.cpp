/*
 * Builds the about box from an SAboutTexts, which FromStore fills from the program's text store or
 * a caller supplies ready-made. The constructor makes the labels, links and Close button, gives
 * most of them a control number and then arranges them. Control finds a label again by that
 * number. A click on either link travels through OpenLink to the opener passed in, or to the
 * browser when none was given.
 */
#include "app/AboutDlg.h"

#include "app/AppDialog.h"
#include "app/CommandIds.h"
#include "app/DialogTemplate.h"
#include "text/VendorTexts.h"
#include "web/BrowserLauncher.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Numbers given to the labels through SetControlId; they are the values to pass to Control.
enum EAboutId {
    kPicture = 1400,
    kCobrand = 1401,
    kNotice = 1408,
    kBuildLink = 1409,
    kHomeLink = 1411,
    kProduct = 1413,
    kLabel = 1415
};

QLabel* MakeLabel(QWidget* parent, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    SetControlId(label, id);
    return label;
}

// The label starts empty so that the rich-text format is set before any markup arrives. Address
// and text are both escaped: a quote in the address would otherwise end the href early, and an "&"
// would start an entity. Both go into one arg call, so a "%2" inside the address is not taken for
// the second placeholder.
QLabel* MakeLink(QWidget* parent, int id, const QString& text, const QString& url, const QString& tooltip)
{
    auto* link = MakeLabel(parent, id, QString());
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()));
    link->setToolTip(tooltip);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setCursor(Qt::PointingHandCursor);
    // The address unescaped, readable without parsing the markup.
    link->setProperty("linkAddress", url);
    return link;
}

// The links go straight to the browser, like every page the program opens.
bool OpenInBrowser(const QString& url)
{
    return BrowserLauncher().OpenAddress(url);
}
}

SAboutTexts SAboutTexts::FromStore()
{
    SAboutTexts t;
    t.productName = ProductName();
    t.coBrand = VendorName();
    t.noticeFormat = NoticeFormat();
    t.noticeArgument = NoticeArgument();
    t.label = AboutLabel();
    t.updateTooltip = UpdateLinkTooltip();
    t.homeTooltip = HomeLinkTooltip();
    t.updateLink = MakeVendorLink(QStringLiteral("update"));
    t.homeLink = MakeVendorLink(QStringLiteral("chome"));
    // An address without a scheme parses as a plain path and has no host; the link then shows the
    // whole address.
    t.homeText = QUrl(t.homeLink).host();
    if (t.homeText.isEmpty())
        t.homeText = t.homeLink;
    return t;
}

// With the argument "X", "By %s, %s" becomes "By X, %s".
QString CAboutDlg::NoticeText(const QString& format, const QString& argument)
{
    if (!format.contains(QLatin1String("%s")))
        return format;
    // Only the first "%s" takes the argument, as a formatted print with one argument would.
    QString text = format;
    // Replacing by position touches just these two characters, so a "%s" inside the argument stays
    // as it is.
    text.replace(text.indexOf(QLatin1String("%s")), 2, argument);
    return text;
}

// The date comes from BuildDate(), while VersionText uses the macros set at compile time, so the
// two lines need not agree.
QString CAboutDlg::BuildDateText()
{
    return QStringLiteral(" Build Date: %1").arg(BuildDate());
}

QString CAboutDlg::VersionText()
{
    return QStringLiteral("Version %1, built %2").arg(QStringLiteral(QB_VERSION), QStringLiteral(QB_BUILD_DATE));
}

// An empty opener counts as false and is replaced by OpenInBrowser, so links work without one.
// Every widget is a child of the dialog or its frame and is deleted with it.
CAboutDlg::CAboutDlg(QWidget* parent, const SAboutTexts& texts, UrlOpener opener)
    : QDialog(parent), m_opener(opener ? std::move(opener) : UrlOpener(OpenInBrowser))
{
    setWindowTitle(QStringLiteral("About"));
    // A cell height of 20 gives 17.5, rounded to 18 pixels.
    m_titleFont = CAppDialog::MakeFont(QStringLiteral("Arial"), 20, 700);

    auto* picture = MakeLabel(this, kPicture, QString());
    picture->setPixmap(QPixmap(CAppDialog::PicturePath(kAboutPicture)));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* product = MakeLabel(this, kProduct, texts.productName);
    product->setFont(m_titleFont);
    auto* notice = MakeLabel(this, kNotice, NoticeText(texts.noticeFormat, texts.noticeArgument));
    notice->setWordWrap(true);
    auto* broughtBy = new QLabel(QStringLiteral("Brought to you by"), this);
    // Plain text: an "&" in the co-brand line shows as itself and is never taken as a mnemonic mark.
    auto* coBrand = MakeLabel(this, kCobrand, texts.coBrand);
    coBrand->setTextFormat(Qt::PlainText);
    coBrand->setFont(m_titleFont);
    auto* buildLink = MakeLink(this, kBuildLink, BuildDateText(), texts.updateLink, texts.updateTooltip);
    // The link keeps its fixed text; this line says which build is running.
    auto* build = new QLabel(VersionText(), this);
    build->setObjectName(QStringLiteral("version"));
    build->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The first text is replaced at once, so an empty texts.label leaves this line blank.
    auto* label = MakeLabel(this, kLabel, QStringLiteral("Unicode Version"));
    label->setText(texts.label);
    auto* homeLink = MakeLink(this, kHomeLink, texts.homeText, texts.homeLink, texts.homeTooltip);
    connect(buildLink, &QLabel::linkActivated, this, &CAboutDlg::OpenLink);
    connect(homeLink, &QLabel::linkActivated, this, &CAboutDlg::OpenLink);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    SetControlId(close, 1);
    close->setIcon(QIcon(CAppDialog::PicturePath(kAboutCloseIcon)));
    close->setIconSize(QSize(16, 16));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* frame = new QGroupBox(this);
    // Adding the labels to the frame's layout makes them children of the frame, so a search from
    // the dialog has to look deeper than its direct children.
    auto* text = new QVBoxLayout(frame);
    text->addWidget(product);
    text->addWidget(notice);
    text->addSpacing(6);
    text->addWidget(broughtBy);
    text->addWidget(coBrand);
    text->addSpacing(6);
    text->addWidget(buildLink);
    text->addWidget(build);
    text->addWidget(label);
    text->addWidget(homeLink);
    text->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addWidget(frame, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(buttons);
    // Must follow the layout work, since the hint comes from the finished layouts. A hint of 380 x
    // 300 becomes 420 x 300: only the width has a floor.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

// Gives null for a control that is not a label, such as the Close button with number 1.
QLabel* CAboutDlg::Control(int id) const
{
    return qobject_cast<QLabel*>(FindControl(this, id));
}

// Receives the address with MakeLink's escapes undone by the rich-text parser. The opener's result
// is not used, so a failed open leaves the box unchanged.
void CAboutDlg::OpenLink(const QString& url)
{
    if (m_opener)
        m_opener(url);
}
