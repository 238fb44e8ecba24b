#include "controls/ListFilterBox.h"

#include "controls/XTListCtrlEx.h"
#include "data/KeywordFilter.h"

#include <QPalette>

CListFilterBox::CListFilterBox(CXTListCtrlEx* list, QWidget* parent) : QLineEdit(parent), m_list(list)
{
    setPlaceholderText(QStringLiteral("Filter"));
    setClearButtonEnabled(true);
    connect(this, &QLineEdit::textChanged, this, &CListFilterBox::OnTextChanged);
    if (m_list)
        connect(m_list, &CXTListCtrlEx::WorkFinished, this, &CListFilterBox::ShowFilterError);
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
    // A group chosen in the Groups or Map tab stays chosen while the text changes.
    if (m_list && !m_list->RequestedFilter().SameAs(filter))
        m_list->SetFilter(filter.RestrictedTo(m_list->RequestedFilter().Keywords()));
    ShowFilterError();
    emit FilterApplied();
}

void CListFilterBox::ShowFilterError()
{
    const CKeywordFilter filter(text(), m_latestRunOnly);
    // An expression that compiles may still be too complex to decide a row: the list then
    // shows every row, and says so once its filtering (perhaps on a worker) has ended.
    const QString error = !filter.IsValid() ? filter.ErrorText()
                          : m_list && m_list->Filter().SameAs(filter) ? m_list->FilterError()
                                                                      : QString();
    if (m_invalid != !error.isEmpty()) {
        m_invalid = !error.isEmpty();
        QPalette look = palette();
        if (m_invalid)
            look.setColor(QPalette::Base, QColor(0xFF, 0xD0, 0xD0));
        setPalette(m_invalid ? look : QPalette());
    }
    setToolTip(m_invalid ? QStringLiteral("Invalid expression: %1").arg(error) : QString());
}

void CListFilterBox::SetLatestRunOnly(bool latestRunOnly)
{
    m_latestRunOnly = latestRunOnly;
    ApplyFilter();
}
