/*
 * Keeps a combo box's list in step with a numbered list in the settings. InitHistory must come
 * first, because the section it sets decides whether anything is remembered or stored. While the
 * box lives, AddToHistory changes only the list in memory; SaveHistory, which the destructor also
 * calls, writes it out.
 */
#include "controls/PersistentComboBox.h"

#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <QLineEdit>

CPersistentComboBox::CPersistentComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // The history is put in order by the box itself; typing Enter must not add entries of its own.
    setInsertPolicy(QComboBox::NoInsert);
    setDuplicatesEnabled(true);
    setCompleter(nullptr);
}

CPersistentComboBox::~CPersistentComboBox()
{
    // The QComboBox part is still whole here, so SaveHistory can read the items and the edit text.
    if (!m_section.isEmpty())
        SaveHistory();
}

void CPersistentComboBox::InitHistory(const QString& section, int limit, bool trim)
{
    m_section = section;
    m_limit = limit;
    m_trim = trim;
    // Entries keep the order in which they are put in (a QComboBox never sorts by itself).
    if (!m_section.isEmpty())
        LoadHistory();
}

QStringList CPersistentComboBox::Entries() const
{
    QStringList entries;
    entries.reserve(count());
    for (int i = 0; i < count(); ++i)
        entries.append(itemText(i));
    return entries;
}

void CPersistentComboBox::LoadHistory()
{
    const int n = ReadSetting(Settings::kHistoryCount, m_section);
    clear();
    QStringList entries;
    // Stored entries are numbered from 1. Blank ones are skipped, so the box may hold fewer than
    // n.
    for (int i = 1; i <= n; ++i) {
        QString entry = GetProfileString(m_section, QString::number(i), QString());
        if (m_trim)
            entry = entry.trimmed();
        if (!entry.isEmpty())
            entries.append(entry);
    }
    // Filling an empty box selects its first item, so the edit text is set afterwards in either
    // case.
    addItems(entries);
    const QString selection = ReadSetting(Settings::kHistorySelection, m_section);
    if (!selection.isEmpty())
        setEditText(selection);
    else
        setEditText(QString());
}

bool CPersistentComboBox::AddToHistory(const QString& input)
{
    if (m_section.isEmpty())
        return false;
    const QString text = m_trim ? input.trimmed() : input;
    if (text.isEmpty())
        return false;
    // The old entry goes and the new spelling takes the top: adding "BAR" to "Foo", "bar" gives
    // "BAR", "Foo".
    const int found = findText(text, Qt::MatchFixedString);   // whole text, letter case ignored
    if (found >= 0)
        removeItem(found);
    else if (count() > m_limit)
        removeItem(count() - 1);
    insertItem(0, text);
    setCurrentIndex(0);
    return true;
}

bool CPersistentComboBox::CheckAndRemember(QString& text)
{
    if (m_trim)
        text = text.trimmed();
    if (text.isEmpty())
        return false;
    if (text.compare(QLatin1String(kClearCommand), Qt::CaseInsensitive) == 0) {
        ClearHistory();
        return false;
    }
    // The result is not needed: without a section nothing is remembered, yet the text may still be
    // used.
    AddToHistory(QString(text));
    return true;
}

void CPersistentComboBox::ClearHistory()
{
    // The old count is read before it is reset, since the loop needs it to reach each stored
    // entry.
    const int n = ReadSetting(Settings::kHistoryCount, m_section);
    WriteSetting(Settings::kHistoryCount, m_section, 0);
    for (int i = 1; i <= n; ++i)
        WriteProfileString(m_section, QString::number(i), QString());
    clear();
    setEditText(QString());
}

void CPersistentComboBox::SaveHistory()
{
    if (m_section.isEmpty())
        return;
    const QString text = currentText();
    if (!text.isEmpty()) {
        // This comes before the count is read, as it can add or remove an item; it also makes the
        // current text entry 1.
        AddToHistory(text);
        WriteSetting(Settings::kHistorySelection, m_section, text);
    } else {
        WriteSetting(Settings::kHistorySelection, m_section, QStringLiteral(""));
    }
    const int n = count();
    for (int i = 0; i < n; ++i)
        WriteProfileString(m_section, QString::number(i + 1), itemText(i));
    WriteSetting(Settings::kHistoryCount, m_section, n);
}
