#pragma once
#include "insight/KeywordGroups.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CGenericTableData;

// Lets go of what a grouping read or made on a worker, so that its last holder frees it
// there: the copy of a million rows takes the better part of 100 ms to free.
void ReleaseOnWorker(std::shared_ptr<const void> held);

// Takes what grouping reads of the table on the window thread, a slice of rows per turn of
// the event loop, so that a million rows never hold the window for long; starts over when
// rows move or go meanwhile. It also remembers for which state of the table and which
// options it was last taken, so that a tab groups again only when one of them changed.
class CGroupingSnapshot : public QObject {
    Q_OBJECT
public:
    // The most rows a turn copies: about 10 ms of copying on an idle machine.
    static constexpr int kSliceRows = 50000;
    // A turn also ends after this much time, in steps of kStepRows, so that a busy machine,
    // where the same rows take several times as long, still gets the window back soon.
    static constexpr qint64 kSliceNs = 8'000'000;
    static constexpr int kStepRows = 5000;
    using DoneFn = std::function<void(std::shared_ptr<const SGroupingInput>)>;

    explicit CGroupingSnapshot(QObject* parent = nullptr);
    ~CGroupingSnapshot() override;

    // Takes table's input for a grouping with options and hands it to done on this thread
    // (at once when the table fits in kStepRows rows, or when this table state's copy is still
    // held here or by the snapshot shared with); a snapshot still under way is dropped.
    void Start(const CGenericTableData* table, const SGroupingOptions& options, DoneFn done);
    bool IsTaking() const { return m_copy != nullptr; }
    // Whether the last Start was for this table, unchanged since, and these options.
    bool IsCurrent(const CGenericTableData* table, const SGroupingOptions& options) const;
    // The two take one copy between them: a Start of either for a table unchanged since the
    // other's last copy, which one of them still holds, hands that copy on at once. What is
    // copied does not hang on the options, and a million rows' copy is over 100 MB.
    void ShareWith(CGroupingSnapshot* other);

private:
    void Begin();
    void Step();
    std::shared_ptr<const SGroupingInput> Held(const CGenericTableData* table) const;

    // The last copy made or handed on, and the table state it is of.
    struct SLast {
        const CGenericTableData* table = nullptr;
        std::uint64_t change = 0;
        std::weak_ptr<const SGroupingInput> input;
    };
    SLast m_last;
    QPointer<CGroupingSnapshot> m_other;

    const CGenericTableData* m_table = nullptr;
    std::unique_ptr<CGroupingInputCopy> m_copy;
    std::uint64_t m_layout = 0;
    DoneFn m_done;
    QTimer m_next;
    struct STaken {
        const CGenericTableData* table;
        std::uint64_t change;
        SGroupingOptions options;
    };
    std::optional<STaken> m_taken;
};
