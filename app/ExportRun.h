#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include "data/UnicodeTextFile.h"

#include <functional>

class QProgressDialog;
class QWidget;

// An export or copy of many rows without a frozen window: the text is built a
// slice of rows at a time between the window's events, with its progress shown
// and a Cancel button once it is long; a file is then written on a worker
// through the safe write path, so a close waits for a write already going and a
// cancelled or closed export never leaves a half-written file.
class CExportRun : public QObject {
    Q_OBJECT
public:
    // Exports of fewer rows are built at once; longer ones 30 ms at a time between the
    // window's events.
    static constexpr int kSliceRows = 20000;
    // From this many rows on the progress and Cancel show.
    static constexpr int kProgressRows = 100000;
    // Texts shorter than this are written at once: a few milliseconds.
    static constexpr qsizetype kInlineWriteUnits = 2000000;

    // The text of some rows; first: the slice that starts the text (a header goes there).
    using SliceText = std::function<QString(const QList<int>& rows, bool first)>;
    // The rows to export as they stand now; asked again when the rows moved meanwhile.
    using RowsNow = std::function<QList<int>()>;
    // A number that changes whenever rows taken before may no longer be the same rows.
    using RowsGeneration = std::function<quint64()>;

    explicit CExportRun(QWidget* window);
    ~CExportRun() override;

    // Builds the text of rows() slice by slice, then calls done with it on the window
    // thread. A run still going is cancelled first. Short runs end before Start returns.
    void Start(const RowsNow& rows, const RowsGeneration& generation, const SliceText& slice,
               const std::function<void(const QString&)>& done);
    // Writes text to path through the safe write path, a long text on a worker;
    // written(ok, created) on the window thread when it is done.
    void WriteFile(const QString& path, const QString& text, ETextEncoding encoding,
                   const std::function<void(bool ok, bool created)>& written);

    bool IsBuilding() const { return m_building; }
    bool IsWriting() const { return m_writers.activeThreadCount() > 0; }
    // Drops the text being built; nothing is written.
    void Cancel();
    // For a close: cancels the text being built and waits until a file being written is complete.
    void Finish();

signals:
    // A run has ended: done, cancelled, or written.
    void Ended();

private:
    void NextSlice();
    // Hands the finished text to the run's done.
    void Deliver(const QString& text);
    void EndBuilding();

    QWidget* m_window;
    bool m_building = false;
    quint64 m_run = 0;   // counts the runs started, so a slice knows when its run was replaced
    RowsNow m_rowsNow;
    RowsGeneration m_generation;
    SliceText m_slice;
    std::function<void(const QString&)> m_done;
    QList<int> m_rows;
    quint64 m_rowsGeneration = 0;
    qsizetype m_next = 0;
    QStringList m_parts;   // the text so far, a piece per step of rows
    QPointer<QProgressDialog> m_progress;
    QThreadPool m_writers;
};
