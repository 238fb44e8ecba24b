/*
 * A global googletest environment owns one temporary folder on which both path functions build, so
 * they may be called only between its SetUp and TearDown.
 */
#include "TestFolders.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> g_root;

class FoldersEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(g_root->isValid());
        qputenv("XDG_CONFIG_HOME", TestConfigFolder().toLocal8Bit());
        qputenv("XDG_DATA_HOME", TestDataHome().toLocal8Bit());
    }
    void TearDown() override { g_root.reset(); }
};

// Registered during static initialisation, before main; googletest deletes the environment itself.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new FoldersEnvironment);
}

QString TestConfigFolder()
{
    return g_root->filePath(QStringLiteral("config"));
}

QString TestDataHome()
{
    return g_root->filePath(QStringLiteral("data"));
}
