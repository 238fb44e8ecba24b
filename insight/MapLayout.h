#pragma once
#include "insight/KeywordGroups.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

// The map of a harvest: the seed in the middle, the branches (the groups of a
// grouping) on the first ring, their keywords further out, each branch in a
// sector of its own. The layout only places things; drawing is the caller's.

enum class EMapNodeSize { kCount, kStrength };

// The most keywords a map draws (the window's "Keywords", map --limit): the wheel grows
// ring by ring with them, and so do its scene and its pictures.
constexpr int kMapMaxKeywords = 5000;

struct SMapOptions {
    QString seed;
    EMapNodeSize size = EMapNodeSize::kCount;
    // At most this many keywords, the strongest; the rest are counted as left out.
    int limit = 500;
};

// The size of a label's box; the drawing's font decides it.
using LabelMeasure = std::function<QSizeF(const QString& text)>;

struct SMapLayout {
    struct SBranch {
        QString name;
        int group = -1;          // index in the grouping's groups
        double fromAngle = 0;    // the sector, in radians, counter-clockwise from the right
        double toAngle = 0;
        QPointF centre;
        double radius = 0;
        QRectF label;
    };
    struct SNode {
        int row = -1;            // the keyword's row of the grouping's input
        int branch = -1;
        QPointF centre;
        double radius = 0;
        int sources = 0;         // how many sources list the keyword
        bool labelled = false;   // crowded keywords are dots, without a label
        QRectF label;
    };
    QPointF centre;
    double seedRadius = 0;
    QRectF seedLabel;
    std::vector<SBranch> branches;
    std::vector<SNode> nodes;
    int leftOut = 0;             // keywords beyond the limit
    int maxSources = 0;
    QRectF bounds;               // everything, labels included
};

// Lays out the keywords of groups; the same input gives the same layout. No two
// labels (seed, branches, keywords) overlap: where a branch is crowded, its
// strongest keywords keep their labels.
SMapLayout LayoutMap(const SGroupingInput& input, const SGroupingResult& groups, const SMapOptions& options,
                     const LabelMeasure& measure);
