#pragma once
#include <QStringList>
#include <QWidget>

class QTimer;
class QPlainTextEdit;

// What the lookups are doing, one line each (time, source, text): the texts that would
// only flash by on the status line. Keeps the latest kMaxLines; the text can be selected
// and copied. A window of its own beside the main window, shown on demand.
class CActivityLog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 2000;

    explicit CActivityLog(QWidget* parent = nullptr);

    void Add(const QString& source, const QString& text);
    // The lines kept, oldest first.
    QStringList Lines() const;
    QPlainTextEdit* View() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Lines reach the view together: one layout for all that came since the last time
    // (a fast harvest logs hundreds a second), and none while the log is hidden.
    void ShowNewLines() const;

    QPlainTextEdit* m_view = nullptr;
    mutable QStringList m_new;   // lines not yet in the view, at most kMaxLines
    QTimer* m_showTimer = nullptr;
};
