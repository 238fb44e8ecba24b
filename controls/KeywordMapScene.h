#pragma once
#include "insight/MapLayout.h"

#include <QGraphicsScene>

#include <memory>

class QIODevice;

// The map drawn as graphics items, one scene for the screen, PNG and SVG alike.
// A keyword's dot holds its row of the grouping's input (kRowData), a branch's
// its group (kGroupData), so that clicks can be told apart.
class CKeywordMapScene : public QGraphicsScene {
    Q_OBJECT
public:
    static constexpr int kRowData = 0;
    static constexpr int kGroupData = 1;

    explicit CKeywordMapScene(QObject* parent = nullptr);

    // Draws layout anew: the seed, the branches and their spokes, the keywords
    // (labelled or dots with a tooltip), the legend of colours and what was left out.
    void SetMap(std::shared_ptr<const SGroupingInput> input, std::shared_ptr<const SGroupingResult> groups,
                const SMapLayout& layout, const SMapOptions& options);
    const SGroupingInput* Input() const { return m_input.get(); }
    const SGroupingResult* Groups() const { return m_groups.get(); }
    // The colour of a keyword that many sources list.
    static QColor SourcesColor(int sources, int maxSources);

    // The font of every label, and a measure of labels in it (usable on any thread).
    static QFont LabelFont();
    static LabelMeasure Measure();

private:
    std::shared_ptr<const SGroupingInput> m_input;
    std::shared_ptr<const SGroupingResult> m_groups;
};

// The scene as a PNG at scale 1, 2 or 4 (white or transparent behind it) or as an
// SVG with every label as text, written through the safe write path. The problem, or empty.
QString ExportMapPng(QGraphicsScene& scene, const QString& path, int scale, bool transparent);
QString ExportMapSvg(QGraphicsScene& scene, const QString& path);
// The PNG written to out, drawn and written a band of rows at a time, so that a big map
// never needs the whole picture in memory; false when it could not be drawn or written
// (drawn, when given, says which).
bool WriteMapPng(QGraphicsScene& scene, int scale, bool transparent, QIODevice& out, bool* drawn = nullptr);
// What the export says when the picture could not be drawn at scale.
QString MapPngProblem(int scale);
// The PNG's bytes, for the tests.
QByteArray MapPngBytes(QGraphicsScene& scene, int scale, bool transparent);
QByteArray MapSvgBytes(QGraphicsScene& scene);
