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
    if (m_invalid != !filter.IsValid()) {
        m_invalid = !filter.IsValid();
        QPalette look = palette();
        if (m_invalid)
            look.setColor(QPalette::Base, QColor(0xFF, 0xD0, 0xD0));
        setPalette(m_invalid ? look : QPalette());
    }
    setToolTip(m_invalid ? QStringLiteral("Invalid expression: %1").arg(filter.ErrorText()) : QString());
    // A group chosen in the Groups or Map tab stays chosen while the text changes.
    if (m_list && !m_list->Filter().SameAs(filter))
        m_list->SetFilter(filter.RestrictedTo(m_list->Filter().Keywords()));
    emit FilterApplied();
}

void CListFilterBox::SetLatestRunOnly(bool latestRunOnly)
{
    m_latestRunOnly = latestRunOnly;
    ApplyFilter();
}
