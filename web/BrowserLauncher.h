#pragma once
#include <QString>

// How the program reaches the user's browser. The desktop's launcher hands an
// address to the desktop's default browser (no shell, no command line) and
// writes messages to standard error; the window installs one that shows its
// messages in message boxes, and tests install one that records the addresses.
class CBrowserLauncher {
public:
    virtual ~CBrowserLauncher() = default;
    // True when the desktop took the address.
    virtual bool OpenAddress(const QString& address);
    virtual void ShowMessage(const QString& text);
};

// The launcher OpenUrlInBrowser uses; null restores the desktop's. The caller
// keeps ownership and must reset it before the launcher goes away.
void SetBrowserLauncher(CBrowserLauncher* launcher);
CBrowserLauncher& BrowserLauncher();

// The messages of OpenUrlInBrowser.
QString NoUrlMessage();
QString AdvertisementMessage();
// When no browser could be started: the address, so that the user can copy it.
QString NoBrowserMessage(const QString& address);

// Opens an address in the default browser: white space at both ends removed,
// inner spaces written as "%20". An empty address and a search-advertisement
// click-through address are not opened; the user gets a message instead, and
// so he does, with the address to copy, when the desktop starts no browser.
// True when the browser was asked to open the address.
bool OpenUrlInBrowser(const QString& address);

// True for the click-through address of a Google, MSN or Yahoo advertisement.
bool IsAdvertisementUrl(const QString& address);
