#include "controls/ListFilterBox.h"

#include "controls/XTListCtrlEx.h"
#include "data/KeywordFilter.h"

#include <QPalette>

CListFilterBox::CListFilterBox(CXTListCtrlEx* list, QWidget* parent) : QLineEdit(parent), m_list(list)
{
    setPlaceholderText(QStringLiteral("Filter"));
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textChanged, this, &CListFilterBox::OnTextChanged);
}

void CListFilterBox::OnTextChanged()
{
    // Queued: every keystroke already waiting is in the text by the time the list filters.
    if (m_applyPending)
        return;
    m_applyPending = true;
    QMetaObject::invokeMethod(this, &CListFilterBox::ApplyFilter, Qt::QueuedConnection);
}

void CListFilterBox::ApplyFilter()
{
    m_applyPending = false;
    const CKeywordFilter filter(text(), m_latestRunOnly);
    if (m_list && !m_list->Filter().SameAs(filter))
        m_list->SetFilter(filter);
    // An expression that compiles may still be too complex to decide a row: the list then shows every row.
    const QString error = !filter.IsValid() ? filter.ErrorText() : m_list ? m_list->FilterError() : QString();
    if (m_invalid != !error.isEmpty()) {
        m_invalid = !error.isEmpty();
        QPalette look = palette();
        if (m_invalid)
            look.setColor(QPalette::Base, QColor(0xFF, 0xD0, 0xD0));
        setPalette(m_invalid ? look : QPalette());
    }
    setToolTip(m_invalid ? QStringLiteral("Invalid expression: %1").arg(error) : QString());
    emit FilterApplied();
}

void CListFilterBox::SetLatestRunOnly(bool latestRunOnly)
{
    m_latestRunOnly = latestRunOnly;
    ApplyFilter();
}
