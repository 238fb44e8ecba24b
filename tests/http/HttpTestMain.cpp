#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// The HTTP tests need an event loop on the main thread (the report window) and
// must not go through a proxy: every server they talk to is on 127.0.0.1.
int main(int argc, char** argv)
{
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        unsetenv(name);
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
