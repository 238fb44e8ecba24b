#pragma once
#include <QWidget>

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

private:
    QPlainTextEdit* m_view = nullptr;
};
