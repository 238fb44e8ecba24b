#include "engine/TimeLeft.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TimeLeft, HostsGoSideBySideSourcesOnOneHostOneAfterAnotherAndAPauseHoldsUpItsHost)
{
    struct SCase {
        const char* what;
        std::vector<SSourceWork> work;
        qint64 expected;
    };
    const QString a = QStringLiteral("a.example"), b = QStringLiteral("b.example");
    const SCase cases[] = {
        {"nothing asked", {}, -1},
        {"one source", {{a, 10, 300, 0}}, 3000},
        {"two hosts side by side", {{a, 10, 300, 0}, {b, 4, 1000, 0}}, 4000},
        {"one host, one after another", {{a, 10, 300, 0}, {a, 4, 1000, 0}}, 7000},
        {"a pause on top", {{a, 10, 300, 60000}, {b, 4, 1000, 0}}, 63000},
        {"a pause of a source with nothing left", {{a, 0, 300, 60000}, {b, 4, 1000, 0}}, 4000},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(EstimateTimeLeftMs(c.work), c.expected) << c.what;
}

TEST(TimeLeft, MeasuredAnswersTakeOverLeaningHighAtFirstAndSharingDividesThem)
{
    struct SCase {
        qint64 assumed;
        double mean;
        int answers, sharing;
        qint64 least, expected;
    };
    const SCase cases[] = {
        {400, -1, 0, 1, 0, 400},       // no answer yet: the assumed time
        {400, 800, 1, 1, 0, 1200},     // one answer: half as much again
        {400, 800, 50, 1, 0, 808},     // many: their mean
        {400, 800, 50, 2, 0, 404},     // two sources on one host: each one's answers hold the other's lookups
        {400, 100, 50, 1, 370, 370},   // Google's pacing takes at least its own time
    };
    for (const SCase& c : cases)
        EXPECT_EQ(LookupMsFrom(c.assumed, c.mean, c.answers, c.sharing, c.least), c.expected) << c.answers;
}

TEST(TimeLeft, TheTimeOnShowCountsDownAndRisesOnlyForACause)
{
    struct SStep {
        qint64 computed, now;
        bool cause;
        qint64 shown;
    };
    const SStep steps[] = {
        {-1, 0, false, -1},                                            // nothing known yet
        {60000, 0, false, 60000},                                      // the first estimate
        {70000, 2000, false, 58000},                                   // up a little: the countdown goes on
        {50000, 4000, false, 50000},                                   // down: followed at once
        {90000, 6000, true, 90000},                                    // a refusal's pause, a longer list
        {84000, 8000, false, 84000}, {200000, 10000, false, 200000},   // plainly too low: the estimate wins
        {-1, 12000, false, 198000},                                    // no estimate: the countdown
    };
    CTimeLeftSmoother smoother;
    for (const SStep& s : steps)
        EXPECT_EQ(smoother.Next(s.computed, s.now, s.cause), s.shown) << s.now;
}
