#include "engine/SourceChain.h"
#include "engine/Refusals.h"
#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <gtest/gtest.h>

namespace {
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
}

// Bing has three formats: osjson, as, qsml.
TEST(SourceChain, FormatChoiceGivesWayInOrderUntilNoneIsLeft)
{
    WriteSetting(Settings::kBingSuggestFormat, S("auto"));
    CSourceChain chain(EHarvestService::kBing);
    EXPECT_EQ(chain.CurrentFormat(), 0);
    EXPECT_FALSE(chain.TakeFormatAnnouncement());
    // A format counts as gone after three unreadable answers in a row, and the count starts again.
    EXPECT_FALSE(chain.NoteUnreadable());
    chain.NoteReadable();
    EXPECT_FALSE(chain.NoteUnreadable());
    EXPECT_FALSE(chain.NoteUnreadable());
    EXPECT_TRUE(chain.NoteUnreadable());
    EXPECT_FALSE(chain.NoteUnreadable());

    EXPECT_EQ(chain.DropFormat(0), 1);
    EXPECT_TRUE(chain.TakeFormatAnnouncement());
    EXPECT_FALSE(chain.TakeFormatAnnouncement());
    EXPECT_FALSE(chain.IsLastFormat(1));
    EXPECT_EQ(chain.DropFormat(2), 1);   // a later one may go first
    EXPECT_TRUE(chain.TakeFormatAnnouncement());
    EXPECT_TRUE(chain.IsLastFormat(1));
    chain.NoteAsked();
    EXPECT_EQ(chain.AskedFormat(), 1);
    EXPECT_EQ(chain.DropFormat(1), -1);
    EXPECT_FALSE(chain.TakeFormatAnnouncement());
    EXPECT_EQ(chain.CurrentFormat(), -1);

    // The setting's format holds whatever was dropped; a new seed tries every format anew.
    WriteSetting(Settings::kBingSuggestFormat, S("as"));
    EXPECT_FALSE(chain.IsAutomatic());
    EXPECT_EQ(chain.CurrentFormat(), 1);
    WriteSetting(Settings::kBingSuggestFormat, S("auto"));
    EXPECT_TRUE(chain.StartSeed(0));
    EXPECT_EQ(chain.CurrentFormat(), 0);
}

TEST(SourceChain, SavedPauseIsWallTimeAndComesBackWithinTheLongestPause)
{
    const qint64 epoch = 1'800'000'000'000;
    CSourceChain chain(EHarvestService::kGoogle);
    chain.Cursor() = {3, 7, 2};
    chain.PauseUntil(10'000);
    const SRunState::SChain saved = chain.Saved(4'000, epoch);
    EXPECT_EQ(saved.phrase, 3);
    EXPECT_EQ(saved.letter, 7);
    EXPECT_EQ(saved.modifier, 2);
    ASSERT_TRUE(saved.pausedUntilEpochMs);
    EXPECT_EQ(*saved.pausedUntilEpochMs, epoch + 6'000);
    EXPECT_FALSE(chain.Saved(10'000, epoch).pausedUntilEpochMs);   // over: nothing to keep

    CSourceChain resumed(EHarvestService::kGoogle);
    resumed.RestoreCursor(saved);
    EXPECT_EQ(resumed.Cursor().phrase, 3);
    EXPECT_EQ(resumed.Cursor().letter, 7);
    EXPECT_EQ(resumed.Cursor().modifier, 2);
    // Two seconds of wall time passed while the program was not running.
    ASSERT_TRUE(resumed.RestorePause(saved, 100, epoch + 2'000));
    EXPECT_EQ(resumed.PausedUntil(), 100 + 4'000);
    EXPECT_FALSE(resumed.IsPaused());   // whether it is waited out is the run's choice
    EXPECT_FALSE(resumed.RestorePause(saved, 100, epoch + 6'000));
    // A clock set far back does not hold the source for longer than the longest pause.
    ASSERT_TRUE(resumed.RestorePause(saved, 100, epoch - 10 * kLongestPauseMs));
    EXPECT_EQ(resumed.PausedUntil(), 100 + kLongestPauseMs);
}

TEST(SourceChain, RefusedTooOftenInARunItStaysEndedForTheListsNextSeeds)
{
    CSourceChain chain(EHarvestService::kBing);
    chain.StartRun(0);
    for (int i = 0; i < kRefusalsEndingTheChain; ++i)
        chain.NoteRefusal();
    chain.End(S("refused"));
    EXPECT_EQ(chain.RefusalsInSeed(), kRefusalsEndingTheChain);
    EXPECT_FALSE(chain.StartSeed(1'000));
    EXPECT_TRUE(chain.IsEnded());
    EXPECT_EQ(chain.RefusalsInSeed(), 0);
    // A new run gives it its chance again; the program run's count stays.
    chain.StartRun(2'000);
    EXPECT_FALSE(chain.IsEnded());
    EXPECT_TRUE(chain.StartSeed(3'000));
    EXPECT_EQ(chain.Refusals(), kRefusalsEndingTheChain);
}
