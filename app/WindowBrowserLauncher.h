#pragma once
#include "web/BrowserLauncher.h"

// The window program's launcher: the desktop's browser, and its messages in a
// message box with the warning icon, titled with the application's title.
class CWindowBrowserLauncher : public CBrowserLauncher {
public:
    // In the user's own environment, also from the demo.
    bool OpenAddress(const QString& address) override;
    void ShowMessage(const QString& text) override;
};
