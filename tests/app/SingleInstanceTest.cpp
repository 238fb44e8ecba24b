/*
 * Checks how a second start finds the window that already runs. The data folder gives a server
 * name, the running instance listens on it, and a later start connects to it, which makes the
 * server emit Activate. The last test checks that a minimised window is brought back.
 */
#include "app/SingleInstance.h"
#include "app/AppDialog.h"
#include "tests/support/SpinUntil.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}
}

// Test programs run side by side, each with its own data folder: so must their sockets.
TEST(SingleInstanceTest, TheNameFollowsTheDataFolderInTheUsersRuntimeFolder)
{
    // Two processes work out the name independently, so the same folder must give the same name
    // each time.
    const QString a = InstanceServerName(S("/home/a/.local/share/Quenbrook/"));
    EXPECT_EQ(a, InstanceServerName(S("/home/a/.local/share/Quenbrook/")));
    EXPECT_NE(a, InstanceServerName(S("/tmp/test-1/data/Quenbrook/")));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime folder there is nothing to compare with, so the check is skipped.
    if (!runtime.isEmpty()) {
        EXPECT_EQ(QFileInfo(a).absolutePath(), runtime);
    }
}

TEST(SingleInstanceTest, ASecondStartReachesTheRunningWindow)
{
    QTemporaryDir folder;
    // A temporary folder gives a name of its own, so no other running instance can answer.
    const QString name = InstanceServerName(folder.path() + u'/');
    EXPECT_FALSE(ActivateRunningInstance(name, 0));   // nobody listens

    // A socket left behind by a window that died does not stand in the way.
    QFile leftover(name);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    CInstanceServer server;
    int activations = 0;
    QObject::connect(&server, &CInstanceServer::Activate, [&] { ++activations; });
    ASSERT_TRUE(server.Listen(name));
    EXPECT_TRUE(ActivateRunningInstance(name, 3000));
    ASSERT_TRUE(SpinUntil([&] { return activations == 1; }));
}

TEST(SingleInstanceTest, TheWindowComesBackFromTheTaskbar)
{
    static const SDialogTemplate tmpl{S("Test"), S("MS Shell Dlg"), 8, QSize(120, 90), {}};
    CAppDialog dialog(tmpl);
    dialog.show();
    dialog.showMinimized();
    BringToFront(dialog);
    EXPECT_TRUE(dialog.isVisible());
    // The window state is a set of flags, so only the minimised bit is tested.
    EXPECT_FALSE(dialog.windowState() & Qt::WindowMinimized);
}
