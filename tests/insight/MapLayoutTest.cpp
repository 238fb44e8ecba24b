/*
 * Checks how grouped keywords are laid out as a map around a seed: sectors, labels, repeatability
 * and the cut to a limit. Harvest makes the input, GroupKeywords groups it by modifier, and
 * LayoutMap turns both into nodes and branches that refer back by index, from node to branch, from
 * branch to group and from node to input row. The groups must therefore come from the same input
 * that the layout gets.
 */
#include "data/GenericTableData.h"
#include "insight/MapLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// n keywords of "tea" under six modifiers and none, with Strength falling by row.
SGroupingInput Harvest(int n)
{
    // The empty entry stands for keywords without a modifier, which end up in the group "other".
    // With seven entries taken in turn, ten rows are enough to fill each group.
    const QStringList modifiers{"how", "what", "for", "with", "vs", "near", ""};
    CGenericTableData table;
    for (int r = 0; r < n; ++r) {
        const QString& modifier = modifiers[r % modifiers.size()];
        table.SetValue(r, "Keyword", CVariant::Text(QStringLiteral("tea %1 word%2").arg(modifier).arg(r)));
        if (!modifier.isEmpty())
            table.SetValue(r, "Modifier", CVariant::Text(modifier));
        table.SetValue(r, "Google", CVariant::UI1(std::uint8_t(1 + r % 10)));
        // Each third row is listed by two sources and the others by one, hence the maxSources of 2
        // expected below.
        if (r % 3 == 0)
            table.SetValue(r, "Bing", CVariant::UI1(2));
        table.SetValue(r, "Count", CVariant::I4(1 + r % 7));
        // Runs from n at row 0 down to 1 at the last row, with no ties, so a lower row number
        // means a stronger keyword.
        table.SetValue(r, "Strength", CVariant::R4(float(n - r)));
    }
    return SGroupingInput::FromTable(table);
}

// Stands in for real font metrics, so that the layout does not depend on installed fonts: "tea how
// word0" has 13 characters and measures 78 by 12.
QSizeF FixedMeasure(const QString& text)
{
    return QSizeF(6.0 * double(text.size()), 12);
}

// Brings an angle into the range from 0 up to, but not including, a full turn; -90 degrees becomes
// 270.
double Normalized(double angle)
{
    while (angle < 0)
        angle += 2 * M_PI;
    while (angle >= 2 * M_PI)
        angle -= 2 * M_PI;
    return angle;
}

// Measures from the start of the sector, so one that crosses the zero angle works too: from 350 to
// 370 degrees, an angle of 5 lies 15 past the start and within the span of 20. Needs to >= from.
// The small slack absorbs rounding at the end.
bool InSector(double angle, double from, double to)
{
    const double span = to - from;
    return Normalized(angle - from) <= span + 1e-9;
}
}

class MapLayoutTest : public ::testing::TestWithParam<int> {};

TEST_P(MapLayoutTest, KeywordsInTheirSectorsLabelsApartSameEveryTime)
{
    const int n = GetParam();
    const SGroupingInput input = Harvest(n);
    SGroupingOptions grouping;
    grouping.by = EGroupBy::kModifier;
    grouping.seed = "tea";
    grouping.modifiers = {"how", "what", "for", "with", "vs", "near"};
    const SGroupingResult groups = GroupKeywords(input, grouping);
    SMapOptions options;
    options.seed = "tea";
    // As large as the largest size tested, so nothing may be left out.
    options.limit = 5000;
    const SMapLayout layout = LayoutMap(input, groups, options, FixedMeasure);

    ASSERT_EQ(int(layout.nodes.size()), n);
    EXPECT_EQ(layout.leftOut, 0);
    EXPECT_EQ(layout.branches.size(), 7u);
    // The seed comes first, then the branches, then the nodes that have a label; the two numbers
    // in a failure below are places in this list.
    std::vector<QRectF> labels{layout.seedLabel};
    for (const SMapLayout::SBranch& branch : layout.branches)
        labels.push_back(branch.label);
    for (const SMapLayout::SNode& node : layout.nodes) {
        const SMapLayout::SBranch& branch = layout.branches[std::size_t(node.branch)];
        const auto& rows = groups.groups[std::size_t(branch.group)].rows;
        EXPECT_NE(std::find(rows.begin(), rows.end(), node.row), rows.end());
        // The seed is at the origin, and y grows downwards on screen, so it is negated to make
        // angles run counter-clockwise.
        const double angle = std::atan2(-node.centre.y(), node.centre.x());
        EXPECT_TRUE(InSector(angle, branch.fromAngle, branch.toAngle)) << node.row;
        // A node may go without a label, so only those drawn are compared.
        if (node.labelled)
            labels.push_back(node.label);
    }
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            ASSERT_FALSE(labels[i].intersects(labels[j])) << i << " " << j;
    // The strongest keyword of each branch keeps its label.
    for (std::size_t b = 0; b < layout.branches.size(); ++b) {
        // Takes the first node of the branch as its strongest, so it relies on the order in which
        // the layout lists nodes.
        const auto first = std::find_if(layout.nodes.begin(), layout.nodes.end(),
                                        [&](const SMapLayout::SNode& node) { return node.branch == int(b); });
        ASSERT_NE(first, layout.nodes.end());
        EXPECT_TRUE(first->labelled) << b;
    }

    const SMapLayout again = LayoutMap(input, groups, options, FixedMeasure);
    ASSERT_EQ(again.nodes.size(), layout.nodes.size());
    for (std::size_t i = 0; i < again.nodes.size(); ++i) {
        EXPECT_EQ(again.nodes[i].centre, layout.nodes[i].centre);
        EXPECT_EQ(again.nodes[i].labelled, layout.nodes[i].labelled);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MapLayoutTest, ::testing::Values(10, 500, 5000));

TEST(MapLayoutLimitTest, KeepsTheStrongestAndCountsTheRest)
{
    const SGroupingInput input = Harvest(700);
    SGroupingOptions grouping;
    grouping.by = EGroupBy::kModifier;
    grouping.modifiers = {"how", "what"};
    const SGroupingResult groups = GroupKeywords(input, grouping);
    SMapOptions options;
    options.limit = 100;
    options.size = EMapNodeSize::kStrength;
    const SMapLayout layout = LayoutMap(input, groups, options, FixedMeasure);
    EXPECT_EQ(layout.nodes.size(), 100u);
    EXPECT_EQ(layout.leftOut, 600);
    // The 100 kept must be rows 0 to 99, with strengths from 700 to 601.
    for (const SMapLayout::SNode& node : layout.nodes)
        EXPECT_LT(node.row, 100);   // Strength falls by row
    // Size by Strength: the strongest dot is the largest.
    const auto largest = std::max_element(layout.nodes.begin(), layout.nodes.end(),
                                          [](const auto& a, const auto& b) { return a.radius < b.radius; });
    EXPECT_EQ(largest->row, 0);
    EXPECT_EQ(layout.maxSources, 2);

    // Nothing to draw: only the seed.
    const SMapLayout empty = LayoutMap(SGroupingInput(), SGroupingResult(), options, FixedMeasure);
    EXPECT_TRUE(empty.nodes.empty());
    EXPECT_TRUE(empty.branches.empty());
}
