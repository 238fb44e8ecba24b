#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_root;

class CFoldersEnvironment : public ::testing::Environment {
public:
    CFoldersEnvironment()
    {
        g_root = std::make_unique<QTemporaryDir>();
        if (!g_root->isValid()) {
            std::fprintf(stderr, "no temporary folder for the test settings and data\n");
            std::exit(2);
        }
        const QString runtime = g_root->filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(TestConfigFolder()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(TestDataHome()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    void TearDown() override { g_root.reset(); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new CFoldersEnvironment);
}

QString TestConfigFolder()
{
    return g_root->filePath(QStringLiteral("config"));
}

QString TestDataHome()
{
    return g_root->filePath(QStringLiteral("data"));
}
