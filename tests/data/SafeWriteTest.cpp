#include "data/SafeWrite.h"
#include "data/GenericTableData.h"
#include "data/ListFiles.h"
#include "data/MessageSink.h"
#include "data/SettingsEntries.h"
#include "data/SettingsFile.h"
#include "data/SettingsStore.h"
#include "data/TableExportTexts.h"
#include "data/UnicodeTextFile.h"
#include "tests/support/FailingDevice.h"

#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <functional>

namespace {
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keywords of about `bytes` in all; `version` makes each save's content its own.
QStringList Keywords(int bytes, int version)
{
    QStringList keywords;
    for (int i = 0; i * 40 < bytes; ++i)
        keywords.append(S("keyword %1 of version %2").arg(i, 6).arg(version));
    return keywords;
}

// One kind of file the program writes: where it lands, and a save of content
// of about `bytes` that returns the message of a failure (empty when saved).
struct SFileKind {
    const char* name;
    std::function<QString()> path;
    std::function<std::optional<QString>(int bytes, int version)> save;
};

// The message of a save that failed (taken after the save: arguments have no order).
std::optional<QString> Saved(bool ok, const std::function<QString()>& message)
{
    return ok ? std::nullopt : std::optional<QString>(message());
}

std::vector<SFileKind> FileKinds()
{
    return {
        {"results", [] { return GetDataFolder() + kResultsFileName; },
         [](int bytes, int version) {
             CGenericTableData table;
             const QStringList keywords = Keywords(bytes / 2, version);
             for (int r = 0; r < keywords.size(); ++r)
                 table.SetValue(r, S("Keyword"), CVariant::Text(keywords[r]));
             CCollectingSink sink;
             return Saved(SaveTableToDataFolder(kResultsFileName, table, &sink),
                          [&] { return sink.messages.join(u'\n'); });
         }},
        {"my keywords", [] { return GetDataFolder() + kMyKeywordsFileName; },
         [](int bytes, int version) {
             CCollectingSink sink;
             return Saved(SaveKeywordList(kMyKeywordsFileName, Keywords(bytes / 2, version), &sink),
                          [&] { return sink.messages.join(u'\n'); });
         }},
        {"settings", [] { return SettingsFilePath(); },
         [](int bytes, int version) {
             const QStringList keywords = Keywords(bytes, version);
             for (int i = 0; i < keywords.size(); ++i)
                 WriteProfileString(QString::fromLatin1(Settings::kKeywordHistorySection), QString::number(i),
                                    keywords[i]);
             QString problem;
             return Saved(FlushSettings(&problem), [&] { return problem; });
         }},
        {"export", [] { return TestDataHome() + S("/export.txt"); },
         [](int bytes, int version) {
             SWriteFailure failure;
             const QString path = TestDataHome() + S("/export.txt");
             QDir().mkpath(TestDataHome());
             return Saved(WriteUnicodeTextFile(path, Keywords(bytes / 2, version).join(S("\r\n")), &failure),
                          [&] { return failure.Message(); });
         }},
        {"all columns csv", [] { return TestDataHome() + S("/all.csv"); },
         [](int bytes, int version) {
             CGenericTableData table;
             const QStringList keywords = Keywords(bytes / 2, version);
             for (int r = 0; r < keywords.size(); ++r) {
                 table.SetValue(r, S("Keyword"), CVariant::Text(keywords[r]));
                 table.SetValue(r, S("Sources"), CVariant::UI1(std::uint8_t(r % 7)));
             }
             SWriteFailure failure;
             QDir().mkpath(TestDataHome());
             return Saved(WriteUnicodeTextFile(TestDataHome() + S("/all.csv"), AllColumnsCsvText(table), &failure),
                          [&] { return failure.Message(); });
         }},
    };
}

class SafeWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlushSettings();
        QFile::remove(SettingsFilePath());
        QDir(TestDataHome()).removeRecursively();
    }
    void TearDown() override
    {
        SetWriteInterposer({});
        // What a failed write left pending must not reach the next test.
        FlushSettings();
    }
};
}

// A write that fails at any byte, in any kind of file, small (its last block
// used to be written inside the commit, unchecked) or large, keeps the previous
// file byte for byte, leaves no temporary file and says where and why.
TEST_F(SafeWriteTest, AFailedWriteKeepsThePreviousFileOfEveryKindAndSize)
{
    for (const SFileKind& kind : FileKinds()) {
        for (const int size : {5000, 14000, 300000}) {
            for (const double at : {0.0, 0.3, 0.999}) {
                SCOPED_TRACE(testing::Message() << kind.name << ", " << size << " bytes, failing at " << at);
                ASSERT_EQ(kind.save(size, 1), std::nullopt);
                const QString path = kind.path();
                const QByteArray previous = FileBytes(path);
                ASSERT_GT(previous.size(), size / 2);
                const QStringList before = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);

                std::optional<QString> message;
                {
                    CFailWritesAfter fail(qint64(previous.size() * at));
                    message = kind.save(size, 2);
                }
                ASSERT_TRUE(message.has_value());
                EXPECT_EQ(*message, S("Could not write %1: No space left on device").arg(path));
                EXPECT_EQ(FileBytes(path), previous);
                EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), before);

                // Once there is room again, the save goes through.
                ASSERT_EQ(kind.save(size, 3), std::nullopt);
                EXPECT_NE(FileBytes(path), previous);
            }
        }
    }
}

// Failures that the system reports itself reach the caller in its words.
TEST_F(SafeWriteTest, TheSystemsReasonAndThePathAreGiven)
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(S("file"));
    QFile(blocker).open(QIODevice::WriteOnly);

    SWriteFailure failure;
    EXPECT_FALSE(WriteFileSafely(blocker + S("/below.txt"), QByteArray("x"), &failure));
    EXPECT_FALSE(failure.created);
    EXPECT_EQ(failure.Message(), S("Could not write %1/below.txt: Not a directory").arg(blocker));
}

// A settings write that failed stays pending and goes out with the next flush.
TEST_F(SafeWriteTest, SettingsThatFailedToBeWrittenAreWrittenLater)
{
    ASSERT_TRUE(WriteSetting(Settings::kRunCount, 4));
    ASSERT_TRUE(FlushSettings());
    {
        CFailWritesAfter fail(10);
        WriteSetting(Settings::kGoogleSuggestHost, S("127.0.0.1:9"));
        EXPECT_FALSE(FlushSettings());
        EXPECT_FALSE(WriteSetting(Settings::kRunCount, 5));   // known to be unwritable
        EXPECT_EQ(ReadSetting(Settings::kRunCount), 5);       // still seen by reads
    }
    ASSERT_TRUE(FlushSettings());
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QSettings::SettingsMap map;
    ReadSettingsFile(file, map);
    EXPECT_EQ(map.value(S("Settings/Run Count")), QVariant(5));
    EXPECT_EQ(map.value(S("Settings/Google Suggest Host")), QVariant(S("127.0.0.1:9")));
}

// Two processes that write settings at the same time lose none of each other's entries.
TEST_F(SafeWriteTest, TwoProcessesWritingSettingsLoseNothing)
{
    QTemporaryDir config;
    constexpr int kEntries = 200;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const char* name : {"first", "second"}) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(S("XDG_CONFIG_HOME"), config.path());
        process->setProcessEnvironment(env);
        process->setProgram(S(QB_SETTINGS_WRITER_PATH));
        process->setArguments({S(name), QString::number(kEntries)});
        writers.push_back(std::move(process));
    }
    for (auto& process : writers)
        process->start();
    for (auto& process : writers) {
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    QFile file(config.path() + u'/' + QFileInfo(SettingsFilePath()).dir().dirName() + S("/Quenbrook.conf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QSettings::SettingsMap map;
    ReadSettingsFile(file, map);
    for (const char* name : {"first", "second"})
        for (int i = 0; i < kEntries; ++i)
            EXPECT_EQ(map.value(S("Race/%1 %2").arg(S(name)).arg(i)), QVariant(i)) << name << " " << i;
}
