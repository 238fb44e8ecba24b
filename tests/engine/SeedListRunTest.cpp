/*
 * Checks the arithmetic and the texts for a run over a list of seeds, without making a lookup. For
 * the time, the plan takes the slowest host of each seed, since hosts work side by side, and adds
 * up the seeds, which follow one another. The texts are compared as whole strings, so a change in
 * wording or field order fails here.
 */
#include "engine/SeedListRun.h"
#include "data/SettingsEntries.h"
#include "engine/AnswerFormats.h"
#include "engine/TimeLeft.h"

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
}

// "red shoes" walks two phrases, "boots" one; each phrase alone and with "a" to "z".
TEST(SeedListPlan, CountsEachSourcesLookupsAndTakesEachHostsPace)
{
    // The sources at their own hosts and intervals, whatever tests before this one set.
    for (const SSuggestSource& source : SuggestSources()) {
        WriteSetting(source.hostSetting, source.hostSetting.Default());
        WriteSetting(source.intervalSetting, source.intervalSetting.defaultValue);
    }
    const QStringList seeds{S("red shoes"), S("boots")};
    SHarvestOptions options;   // Google and Bing
    const SSeedListPlan unknown = PlanSeedList(seeds, S("en:English"), options, UnknownPaces());
    EXPECT_EQ(unknown.seeds, 2);
    // Two sources, each with 2 * 27 = 54 lookups for "red shoes" and 27 for "boots": 162 in all.
    EXPECT_EQ(unknown.lookups, 2 * (54 + 27));
    const qint64 google = AssumedLookupMs(EHarvestService::kGoogle, 0);
    EXPECT_GT(google, AssumedLookupMs(EHarvestService::kBing, 300));
    EXPECT_EQ(unknown.estimatedMs, (54 + 27) * google);

    // Google is never quicker than its pacing; a pause still to come holds up the first seed.
    SourcePaces paces = UnknownPaces();
    paces[int(EHarvestService::kGoogle)] = 100;
    paces[int(EHarvestService::kBing)] = 200;
    SourcePaces pauses{};
    pauses[int(EHarvestService::kBing)] = 5000;
    const SSeedListPlan known = PlanSeedList(seeds, S("en:English"), options, paces, pauses);
    const qint64 least = LeastLookupMs(EHarvestService::kGoogle);
    // Bing needs 54 * 200 + 5000 = 15800 ms for "red shoes", set against 54 times Google's least.
    // The pause falls on this seed alone, so "boots" costs just 27 times Google's least.
    EXPECT_EQ(known.estimatedMs, std::max<qint64>(54 * least, 54 * 200 + 5000) + 27 * least);

    // YouTube on Google's host goes after it, at its interval; DuckDuckGo on its own at a second.
    QString problem;
    ASSERT_TRUE(options.ParseSources(S("google,youtube,duckduckgo"), problem));
    const SSeedListPlan shared = PlanSeedList({S("boots")}, S("en:English"), options, UnknownPaces());
    EXPECT_EQ(shared.estimatedMs, 27 * (AssumedLookupMs(EHarvestService::kGoogle, 300)
                                        + AssumedLookupMs(EHarvestService::kYouTube, 300)));
    // Makes sure that DuckDuckGo is not the slowest host, or the estimate would not be the sum of
    // the two sharing one.
    EXPECT_GT(shared.estimatedMs, 27 * AssumedLookupMs(EHarvestService::kDuckDuckGo, 1000));
}

TEST(SeedSummaryTexts, LineCsvAndJson)
{
    const std::vector<SSeedSummary> summaries{{S("red, \"big\" shoes"), 80, 65, 54, 2, 1, 65400, ERunStatus::kDone},
                                              {S("boots"), 0, 0, 3, 3, 0, 900, ERunStatus::kStopped}};
    // Times are rounded to the nearest second: 65400 ms shows as 1:05, and 900 ms below as 0:01.
    EXPECT_EQ(SeedSummaryLine(summaries[0]),
              S("red, \"big\" shoes: 80 keywords (65 new), 54 lookups, 2 failed, 1 refused, 1:05, done"));
    EXPECT_EQ(SeedSummaryLine(summaries[1]),
              S("boots: 0 keywords (0 new), 3 lookups, 3 failed, 0 refused, 0:01, stopped; every lookup failed"));
    EXPECT_EQ(SeedSummariesCsv(summaries),
              QByteArray("seed,keywords,new,lookups,failed,refused,timeMs,status\r\n"
                         "\"red, \"\"big\"\" shoes\",80,65,54,2,1,65400,done\r\n"
                         "boots,0,0,3,3,0,900,stopped\r\n"));
    // simplified() folds line breaks and indents into single spaces, so the layout is free while
    // keys and values are not.
    EXPECT_EQ(SeedSummariesJson(summaries).simplified(),
              QByteArray("[ { \"failed\": 2, \"keywords\": 80, \"lookups\": 54, \"new\": 65, \"refused\": 1, "
                         "\"seed\": \"red, \\\"big\\\" shoes\", \"status\": \"done\", \"timeMs\": 65400 }, "
                         "{ \"failed\": 3, \"keywords\": 0, \"lookups\": 3, \"new\": 0, \"refused\": 0, "
                         "\"seed\": \"boots\", \"status\": \"stopped\", \"timeMs\": 900 } ]"));
    EXPECT_EQ(SeedListTotalText(summaries, 2, false), S("Done: 2 seeds, 80 found (65 new), 57 lookups, 5 failed, 1 refused"));
    // The status line names the list, its sums grouped by thousands.
    const std::vector<SSeedSummary> many{{S("a"), 700, 650, 4200, 0, 0, 1000, ERunStatus::kDone},
                                         {S("b"), 81, 63, 0, 0, 0, 1000, ERunStatus::kDone}};
    // Without failures or refusals their parts are left out of the text.
    EXPECT_EQ(SeedListStatusText(many, 2, false), S("Done: 2 seeds, 781 found (713 new), 4,200 lookups"));
    EXPECT_EQ(SeedListStatusText(summaries, 10, true),
              S("Stopped: 2 of 10 seeds, 80 found (65 new), 57 lookups, 5 failed, 1 refused"));
    EXPECT_EQ(SeedProgressText({12, 40}), S("seed 12 of 40"));
    EXPECT_EQ(SeedProgressText({}), QString());
}
