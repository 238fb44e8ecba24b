/*
 * Opens web addresses for the user through a replaceable launcher. OpenUrlInBrowser cleans the
 * address, turns away empty and advertisement ones, and hands the rest to the current launcher,
 * which also shows the message when something is refused or fails. The launcher is a plain global
 * pointer without a lock, with a desktop launcher as the fallback.
 */
#include "web/BrowserLauncher.h"

#include "text/AsciiCase.h"

#include <QDesktopServices>
#include <QUrl>

#include <cstdio>

namespace {
CBrowserLauncher* g_launcher = nullptr;
}

bool CBrowserLauncher::OpenAddress(const QString& address)
{
    // The desktop picks the browser; the address never passes through a shell.
    return QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void CBrowserLauncher::ShowMessage(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void SetBrowserLauncher(CBrowserLauncher* launcher)
{
    g_launcher = launcher;
}

CBrowserLauncher& BrowserLauncher()
{
    // Built on first use and kept until the program ends, so callers get a valid reference even
    // when no launcher was ever installed.
    static CBrowserLauncher desktop;
    return g_launcher ? *g_launcher : desktop;
}

QString NoUrlMessage()
{
    return QStringLiteral("No URL Specified");
}

QString AdvertisementMessage()
{
    return QStringLiteral("Unable to open URL\nIt appears to be a PPC advertisement.");
}

QString NoBrowserMessage(const QString& address)
{
    return QStringLiteral("No browser could be started. Open this address yourself:\n%1").arg(address);
}

bool OpenUrlInBrowser(const QString& address)
{
    QString url = address.trimmed();
    if (url.isEmpty()) {
        BrowserLauncher().ShowMessage(NoUrlMessage());
        return false;
    }
    url.replace(QLatin1Char(' '), QLatin1String("%20"));
    if (IsAdvertisementUrl(url)) {
        BrowserLauncher().ShowMessage(AdvertisementMessage());
        return false;
    }
    if (BrowserLauncher().OpenAddress(url))
        return true;
    BrowserLauncher().ShowMessage(NoBrowserMessage(url));
    return false;
}

// Plain substring tests on a lower-cased copy: the site's name and a click-through mark must both
// occur, anywhere and in either order. A normal Google result page has no such mark and passes.
bool IsAdvertisementUrl(const QString& address)
{
    const QString a = AsciiLower(address);
    if (a.contains(QLatin1String("google"))
        && (a.contains(QLatin1String("pagead/")) || a.contains(QLatin1String("url?sa="))))
        return true;
    if (a.contains(QLatin1String("msn.com")) && a.contains(QLatin1String("act2.aspx?")))
        return true;
    return a.contains(QLatin1String("yahoo.com")) && a.contains(QLatin1String("overture.com/"));
}
