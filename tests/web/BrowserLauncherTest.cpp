/*
 * Checks which addresses OpenUrlInBrowser passes on and which message it shows when it refuses one
 * or no browser starts. CRecordingLauncher takes the place of the desktop launcher, notes
 * addresses and messages instead of acting on them, and steps back when it goes out of scope. A
 * test therefore creates its recorder before it calls OpenUrlInBrowser.
 */
#include "web/BrowserLauncher.h"

#include "web/SearchAddresses.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {
class CRecordingLauncher : public CBrowserLauncher {
public:
    // The registered launcher is shared by the whole process, so keep one recorder alive at a
    // time: the destructor passes nullptr, which brings back the desktop launcher and not an
    // earlier recorder.
    CRecordingLauncher() { SetBrowserLauncher(this); }
    ~CRecordingLauncher() override { SetBrowserLauncher(nullptr); }
    bool OpenAddress(const QString& address) override
    {
        opened.append(address);
        return browserStarts;
    }
    // Set to false to play a machine without a browser; the address is recorded either way.
    bool browserStarts = true;
    void ShowMessage(const QString& text) override { messages.append(text); }

    QStringList opened;
    QStringList messages;
};

TEST(BrowserLauncher, EmptyAddressShowsAMessageAndOpensNothing)
{
    CRecordingLauncher launcher;
    for (const QString& address : {QString(), QStringLiteral("   "), QStringLiteral(" \t\r\n ")})
        EXPECT_FALSE(OpenUrlInBrowser(address));
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_EQ(launcher.messages, QStringList(3, QStringLiteral("No URL Specified")));
}

TEST(BrowserLauncher, SpacesAreTrimmedAtTheEndsAndEncodedInside)
{
    CRecordingLauncher launcher;
    EXPECT_TRUE(OpenUrlInBrowser(QStringLiteral("  http://www.bing.com/search?q=red shoes big  ")));
    EXPECT_EQ(launcher.opened, QStringList{QStringLiteral("http://www.bing.com/search?q=red%20shoes%20big")});
    EXPECT_TRUE(launcher.messages.isEmpty());
}

TEST(BrowserLauncher, WithoutABrowserTheMessageGivesTheAddressToCopy)
{
    CRecordingLauncher launcher;
    launcher.browserStarts = false;
    EXPECT_FALSE(OpenUrlInBrowser(QStringLiteral(" http://www.bing.com/search?q=red shoes")));
    EXPECT_EQ(launcher.messages,
              QStringList{QStringLiteral("No browser could be started. Open this address "
                                         "yourself:\nhttp://www.bing.com/search?q=red%20shoes")});
}

TEST(BrowserLauncher, AdvertisementAddressesAreRefused)
{
    CRecordingLauncher launcher;
    // The first and fourth addresses mix upper and lower case, so matching must ignore it; the
    // last hides the advertisement host behind a redirect on another site.
    const QStringList ads{
        QStringLiteral("http://www.google.com/URL?SA=L&ai=x"),
        QStringLiteral("http://www.google.de/url?sa=t&url=http://shop"),
        QStringLiteral("http://www.googleadservices.com/pagead/aclk?sa=L"),
        QStringLiteral("http://g.MSN.com/0AD0000/act2.aspx?x=1"),
        QStringLiteral("http://rds.yahoo.com/S=1/**http://clicks.overture.com/d/sr/?x"),
    };
    for (const QString& ad : ads) {
        EXPECT_TRUE(IsAdvertisementUrl(ad)) << ad.toStdString();
        EXPECT_FALSE(OpenUrlInBrowser(ad));
    }
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_EQ(launcher.messages,
              QStringList(ads.size(), QStringLiteral("Unable to open URL\nIt appears to be a PPC advertisement.")));
}

TEST(BrowserLauncher, SearchAndOrdinaryAddressesAreOpened)
{
    CRecordingLauncher launcher;
    // Near misses of the refused list: a plain MSN page, "url?sa=" on another host, and "overture"
    // as a mere search word.
    const QStringList addresses{
        BuildGoogleBrowserAddress(QStringLiteral("red shoes"), 50, QStringLiteral("de")),
        BuildYahooSearchAddress(QStringLiteral("red shoes"), 50, QStringLiteral("uk")),
        BuildBingSearchAddress(QStringLiteral("red shoes"), 50, QString()),
        QStringLiteral("http://www.msn.com/news"),
        QStringLiteral("http://example.com/url?sa=x"),   // "url?sa=" off Google
        QStringLiteral("http://search.yahoo.com/search?p=overture"),
    };
    for (const QString& address : addresses) {
        EXPECT_FALSE(IsAdvertisementUrl(address)) << address.toStdString();
        EXPECT_TRUE(OpenUrlInBrowser(address));
    }
    // The built addresses already hold "%20"; they must arrive unchanged, not encoded again to
    // "%2520".
    EXPECT_EQ(launcher.opened, addresses);
    EXPECT_TRUE(launcher.messages.isEmpty());
}

TEST(BrowserLauncher, ResettingRestoresTheDesktopLauncher)
{
    // Taken before the inner scope, whose end runs the recorder's destructor, so the last check
    // compares against the launcher from before.
    CBrowserLauncher* desktop = &BrowserLauncher();
    {
        CRecordingLauncher launcher;
        EXPECT_EQ(&BrowserLauncher(), &launcher);
    }
    EXPECT_EQ(&BrowserLauncher(), desktop);
}
}
