#pragma once
#include <QComboBox>
#include <QString>

// The keyword box: an editable combo box whose list remembers earlier texts, newest first,
// and keeps them with the last text in a settings section ("Count", "1".."Count", "Selection").
class CPersistentComboBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr const char* kClearCommand = "<clear>";

    explicit CPersistentComboBox(QWidget* parent = nullptr);
    // Saves the history when a section is set.
    ~CPersistentComboBox() override;

    // Sets the section (empty: no history, nothing stored), the limit and the trim rule; loads the history.
    void InitHistory(const QString& section, int limit, bool trim);
    // Checks the text the user typed before a run: trims it (the caller sees the trimmed text),
    // empties the history for "<clear>", remembers anything else. True when the text may be used.
    bool CheckAndRemember(QString& text);
    // Puts text at the top of the history, removing an entry equal to it ignoring letter case.
    bool AddToHistory(const QString& text);
    void ClearHistory();
    void LoadHistory();
    void SaveHistory();

    QString SectionName() const { return m_section; }
    int HistoryLimit() const { return m_limit; }
    bool TrimFlag() const { return m_trim; }
    QStringList Entries() const;

private:
    QString m_section;
    int m_limit = 0;
    bool m_trim = false;
};
