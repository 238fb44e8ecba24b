/*
 * Checks what is worked out before a list of seeds is run and what is reported after it. The plan
 * turns seeds, sources and paces into a number of lookups and a time. The summaries of finished
 * seeds then become a line of text, CSV, JSON and a total, all from the same records, so the
 * formats must agree on figures and status names.
 */
#include "engine/SeedListRun.h"

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
}

// "red shoes" walks two phrases, "boots" one; each phrase alone and with "a" to "z".
TEST(SeedListPlan, CountsEachSourcesLookupsAndAddsTheSeedsSlowestSources)
{
    const QStringList seeds{S("red shoes"), S("boots")};
    SHarvestOptions options;   // Google and Bing
    const SSeedListPlan unknown = PlanSeedList(seeds, S("en:English"), options, UnknownPaces());
    EXPECT_EQ(unknown.seeds, 2);
    // Two phrases times 27 forms (alone and 26 letters) are 54 lookups, one phrase is 27, and both
    // sources ask them all: 2 * 81 = 162.
    EXPECT_EQ(unknown.lookups, 2 * (54 + 27));
    // The sources work side by side, so the time is not doubled as the lookups are.
    EXPECT_EQ(unknown.estimatedMs, (54 + 27) * kAssumedLookupMs);

    // Google is never quicker than its pacing; a pause still to come holds up the first seed.
    SourcePaces paces = UnknownPaces();
    paces[int(EHarvestService::kGoogle)] = 100;
    paces[int(EHarvestService::kBing)] = 200;
    SourcePaces pauses{};
    pauses[int(EHarvestService::kBing)] = 5000;
    const SSeedListPlan known = PlanSeedList(seeds, S("en:English"), options, paces, pauses);
    // Google's 100 ms is raised to 333. The first seed takes the larger of 17982 and 10800 + 5000
    // = 15800, the second 27 * 333 = 8991, together 26973 ms. Bing's pause is not added again for
    // the second seed.
    EXPECT_EQ(known.estimatedMs, std::max<qint64>(54 * 333, 54 * 200 + 5000) + 27 * 333);
}

TEST(SeedSummaryTexts, LineCsvAndJson)
{
    // The quotes and the comma in the first seed force escaping in CSV and JSON, and its 65400 ms
    // read as 1:05. The second has as many failures as lookups, which adds a remark to its line
    // but no field to the CSV or JSON.
    const std::vector<SSeedSummary> summaries{{S("red, \"big\" shoes"), 80, 65, 54, 2, 1, 65400, ERunStatus::kDone},
                                              {S("boots"), 0, 0, 3, 3, 0, 900, ERunStatus::kStopped}};
    EXPECT_EQ(SeedSummaryLine(summaries[0]),
              S("red, \"big\" shoes: 80 keywords (65 new), 54 lookups, 2 failed, 1 refused, 1:05, done"));
    EXPECT_EQ(SeedSummaryLine(summaries[1]),
              S("boots: 0 keywords (0 new), 3 lookups, 3 failed, 0 refused, 0:01, stopped; every lookup failed"));
    EXPECT_EQ(SeedSummariesCsv(summaries),
              QByteArray("seed,keywords,new,lookups,failed,refused,timeMs,status\r\n"
                         "\"red, \"\"big\"\" shoes\",80,65,54,2,1,65400,done\r\n"
                         "boots,0,0,3,3,0,900,stopped\r\n"));
    EXPECT_EQ(SeedSummariesJson(summaries).simplified(),
              QByteArray("[ { \"failed\": 2, \"keywords\": 80, \"lookups\": 54, \"new\": 65, \"refused\": 1, "
                         "\"seed\": \"red, \\\"big\\\" shoes\", \"status\": \"done\", \"timeMs\": 65400 }, "
                         "{ \"failed\": 3, \"keywords\": 0, \"lookups\": 3, \"new\": 0, \"refused\": 0, "
                         "\"seed\": \"boots\", \"status\": \"stopped\", \"timeMs\": 900 } ]"));
    // Sums over both records: 54 + 3 lookups, 2 + 3 failures.
    EXPECT_EQ(SeedListTotalText(summaries, 2, false), S("Done: 2 seeds, 80 found (65 new), 57 lookups, 5 failed, 1 refused"));
    EXPECT_EQ(SeedProgressText({12, 40}), S("seed 12 of 40"));
    // A default progress has no list to count through, so the text is empty rather than "seed 0 of
    // 0".
    EXPECT_EQ(SeedProgressText({}), QString());
}
