#include "app/ActivityLog.h"
#include "tests/support/SpinUntil.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {
QString ViewText(const CActivityLog& log)
{
    return log.View()->toPlainText();
}
}

// Lines come in faster than a text view lays them out one by one: the log keeps them and
// the view takes them together, the latest kMaxLines in order, once it is shown.
TEST(ActivityLogTest, LinesReachTheViewInOrderWhenItIsShown)
{
    CActivityLog log;
    const int lines = CActivityLog::kMaxLines + 50;
    for (int i = 0; i < lines; ++i)
        log.Add(QStringLiteral("Google"), QStringLiteral("line %1").arg(i));
    log.show();
    QStringList shown = ViewText(log).split(u'\n');
    ASSERT_EQ(shown.size(), CActivityLog::kMaxLines);
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("\tGoogle\tline 50"))) << shown.first().toStdString();
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("\tline %1").arg(lines - 1)));

    // While shown, a new line appears without anyone asking for the lines.
    log.Add(QStringLiteral("Bing"), QStringLiteral("later"));
    ASSERT_TRUE(SpinUntil([&] { return ViewText(log).endsWith(QStringLiteral("\tBing\tlater")); }));
    EXPECT_EQ(log.Lines().size(), CActivityLog::kMaxLines);
    EXPECT_TRUE(log.Lines().first().endsWith(QStringLiteral("line 51")));
}
