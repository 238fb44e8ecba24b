#include "insight/MapLayout.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {
constexpr double kSeedRadius = 28;
constexpr double kBranchRing = 170;
constexpr double kBranchRadius = 14;
constexpr double kFirstKeywordRing = 300;
constexpr double kRingStep = 26;
constexpr double kMinNodeRadius = 3;
constexpr double kMaxNodeRadius = 11;
constexpr double kNodeGap = 3;
constexpr double kLabelGap = 4;

// Placed label boxes in a coarse grid, so that a new box is checked against its neighbours only.
class CLabelGrid {
public:
    bool Fits(const QRectF& box) const
    {
        bool fits = true;
        ForCells(box, [&](std::int64_t cell) {
            const auto found = m_cells.find(cell);
            if (found == m_cells.end())
                return;
            for (const int i : found->second) {
                if (m_boxes[std::size_t(i)].intersects(box))
                    fits = false;
            }
        });
        return fits;
    }
    void Add(const QRectF& box)
    {
        const int index = int(m_boxes.size());
        m_boxes.push_back(box);
        ForCells(box, [&](std::int64_t cell) { m_cells[cell].push_back(index); });
    }

private:
    static constexpr double kCell = 64;
    template <typename F> static void ForCells(const QRectF& box, F f)
    {
        const auto x0 = std::int64_t(std::floor(box.left() / kCell));
        const auto x1 = std::int64_t(std::floor(box.right() / kCell));
        const auto y0 = std::int64_t(std::floor(box.top() / kCell));
        const auto y1 = std::int64_t(std::floor(box.bottom() / kCell));
        for (auto x = x0; x <= x1; ++x)
            for (auto y = y0; y <= y1; ++y)
                f(x * 1000003 + y);
    }
    std::vector<QRectF> m_boxes;
    std::unordered_map<std::int64_t, std::vector<int>> m_cells;
};

// A label beside a point on a ring: to its right on the right half, to its left on the left.
QRectF LabelBeside(const QPointF& centre, double radius, double angle, const QSizeF& size)
{
    const bool right = std::cos(angle) >= 0;
    const double x = right ? centre.x() + radius + kLabelGap : centre.x() - radius - kLabelGap - size.width();
    return QRectF(x, centre.y() - size.height() / 2, size.width(), size.height());
}

QPointF OnRing(double radius, double angle)
{
    // Screen y grows downwards: counter-clockwise angles go up.
    return QPointF(radius * std::cos(angle), -radius * std::sin(angle));
}
}

SMapLayout LayoutMap(const SGroupingInput& input, const SGroupingResult& groups, const SMapOptions& options,
                     const LabelMeasure& measure)
{
    SMapLayout layout;
    const int sources = int(input.sources.size());
    const auto sourcesOf = [&](int row) {
        int n = 0;
        for (int s = 0; s < sources; ++s)
            n += input.positions[std::size_t(row) * std::size_t(sources) + std::size_t(s)] > 0 ? 1 : 0;
        return n;
    };
    const auto valueOf = [&](int row) {
        const SGroupingInput::SRow& r = input.rows[std::size_t(row)];
        return options.size == EMapNodeSize::kCount ? r.count : r.strength;
    };

    // The strongest keywords, at most the limit: by Strength, then Count, then table order.
    std::vector<int> kept;
    for (const SKeywordGroup& group : groups.groups)
        kept.insert(kept.end(), group.rows.begin(), group.rows.end());
    const int total = int(kept.size());
    const auto stronger = [&](int a, int b) {
        const SGroupingInput::SRow& x = input.rows[std::size_t(a)];
        const SGroupingInput::SRow& y = input.rows[std::size_t(b)];
        if (x.strength != y.strength)
            return x.strength > y.strength;
        if (x.count != y.count)
            return x.count > y.count;
        return a < b;
    };
    const int limit = std::max(0, options.limit);
    if (total > limit) {
        std::nth_element(kept.begin(), kept.begin() + limit, kept.end(), stronger);
        kept.resize(std::size_t(limit));
    }
    layout.leftOut = total - int(kept.size());
    std::vector<char> isKept(input.rows.size(), 0);
    for (const int r : kept)
        isKept[std::size_t(r)] = 1;

    // Branches with kept keywords; each sector as wide as its share, but never too thin for its label.
    std::vector<std::vector<int>> members;
    for (std::size_t g = 0; g < groups.groups.size(); ++g) {
        std::vector<int> rows;
        for (const int r : groups.groups[g].rows)
            if (isKept[std::size_t(r)])
                rows.push_back(r);
        if (rows.empty())
            continue;
        std::sort(rows.begin(), rows.end(), stronger);
        SMapLayout::SBranch branch;
        branch.name = groups.groups[g].name;
        branch.group = int(g);
        layout.branches.push_back(branch);
        members.push_back(std::move(rows));
    }
    const int branchCount = int(layout.branches.size());
    double maxValue = 0;
    for (const int r : kept)
        maxValue = std::max(maxValue, valueOf(r));

    layout.seedRadius = kSeedRadius;
    const QSizeF seedSize = measure(options.seed);
    layout.seedLabel = QRectF(-seedSize.width() / 2, -seedSize.height() / 2, seedSize.width(), seedSize.height());
    CLabelGrid labels;
    labels.Add(layout.seedLabel);
    layout.bounds = layout.seedLabel | QRectF(-kSeedRadius, -kSeedRadius, 2 * kSeedRadius, 2 * kSeedRadius);

    if (branchCount > 0) {
        // Shares: a branch gets at least a fair part of a half of the circle, the rest by size.
        const double floorShare = 0.5 / branchCount;
        double angle = M_PI / 2;   // the first branch starts at the top, going round clockwise
        for (int b = 0; b < branchCount; ++b) {
            const double share = floorShare + 0.5 * double(members[std::size_t(b)].size()) / double(kept.size());
            SMapLayout::SBranch& branch = layout.branches[std::size_t(b)];
            branch.fromAngle = angle - share * 2 * M_PI;
            branch.toAngle = angle;
            angle = branch.fromAngle;
            const double middle = (branch.fromAngle + branch.toAngle) / 2;
            branch.centre = OnRing(kBranchRing, middle);
            branch.radius = kBranchRadius;
        }
        // Branch labels first: each branch has one.
        for (SMapLayout::SBranch& branch : layout.branches) {
            const double middle = (branch.fromAngle + branch.toAngle) / 2;
            QRectF box = LabelBeside(branch.centre, branch.radius, middle, measure(branch.name));
            // Nudge outwards along the spoke until it is clear of what is placed.
            for (int step = 0; step < 40 && !labels.Fits(box); ++step)
                box.translate(OnRing(6, middle));
            branch.label = box;
            labels.Add(box);
            layout.bounds |= box;
        }
    }

    // Keywords: strongest first along their branch's sector, ring after ring outwards.
    for (int b = 0; b < branchCount; ++b) {
        const SMapLayout::SBranch& branch = layout.branches[std::size_t(b)];
        const std::vector<int>& rows = members[std::size_t(b)];
        const double span = branch.toAngle - branch.fromAngle;
        const double margin = std::min(span * 0.05, 0.02);
        std::size_t placed = 0;
        for (int ring = 0; placed < rows.size(); ++ring) {
            const double radius = kFirstKeywordRing + ring * kRingStep;
            const double usable = (span - 2 * margin) * radius;
            const std::size_t fits = std::max<std::size_t>(1, std::size_t(usable / (2 * kMaxNodeRadius + kNodeGap)));
            const std::size_t here = std::min(fits, rows.size() - placed);
            for (std::size_t i = 0; i < here; ++i) {
                // Spread evenly; odd rings shift by half a step so dots of neighbouring rings interleave.
                const double t = (double(i) + (ring % 2 ? 1.0 : 0.5)) / double(here + (ring % 2 ? 1 : 0));
                const double angle = branch.toAngle - margin - t * (span - 2 * margin);
                const int row = rows[placed + i];
                SMapLayout::SNode node;
                node.row = row;
                node.branch = b;
                node.centre = OnRing(radius, angle);
                const double value = valueOf(row);
                node.radius = kMinNodeRadius
                    + (kMaxNodeRadius - kMinNodeRadius) * (maxValue > 0 ? std::sqrt(std::max(0.0, value) / maxValue) : 0);
                node.sources = sourcesOf(row);
                layout.maxSources = std::max(layout.maxSources, node.sources);
                layout.nodes.push_back(node);
                layout.bounds |= QRectF(node.centre.x() - node.radius, node.centre.y() - node.radius, 2 * node.radius,
                                        2 * node.radius);
            }
            placed += here;
        }
    }

    // A label never covers a dot either, so the dots stay in sight.
    CLabelGrid dots;
    for (const SMapLayout::SNode& node : layout.nodes)
        dots.Add(QRectF(node.centre.x() - node.radius, node.centre.y() - node.radius, 2 * node.radius, 2 * node.radius));
    for (const SMapLayout::SBranch& branch : layout.branches)
        dots.Add(QRectF(branch.centre.x() - branch.radius, branch.centre.y() - branch.radius, 2 * branch.radius,
                        2 * branch.radius));

    // Labels by strength across the whole map, so that the strongest keep theirs where space is short.
    std::vector<bool> branchNamed(layout.branches.size(), false);
    std::vector<std::size_t> order(layout.nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return stronger(layout.nodes[a].row, layout.nodes[b].row); });
    for (const std::size_t i : order) {
        SMapLayout::SNode& node = layout.nodes[i];
        const double angle = std::atan2(-node.centre.y(), node.centre.x());
        const QRectF box
            = LabelBeside(node.centre, node.radius, angle, measure(input.rows[std::size_t(node.row)].keyword.TextValue()));
        // Each branch's strongest keyword is named whatever dots it covers.
        const bool first = !branchNamed[std::size_t(node.branch)];
        if (!labels.Fits(box) || (!first && !dots.Fits(box)))
            continue;
        branchNamed[std::size_t(node.branch)] = true;
        node.labelled = true;
        node.label = box;
        labels.Add(box);
        layout.bounds |= box;
    }
    return layout;
}
