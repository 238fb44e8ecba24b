/*
 * Collects time-stamped lines and shows them in batches. Add puts each line in m_new and, while
 * the window is visible, starts a one-shot timer that moves the batch into the view. Showing the
 * window or calling Lines moves waiting lines at once.
 */
#include "app/ActivityLog.h"

#include <QPlainTextEdit>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kShowEveryMs = 100;
}

CActivityLog::CActivityLog(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Activity Log"));
    m_view = new QPlainTextEdit(this);
    m_view->setReadOnly(true);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The document drops its oldest lines itself, so a long run never grows it.
    m_view->setMaximumBlockCount(kMaxLines);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(560, 260);
    m_showTimer = new QTimer(this);
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(kShowEveryMs);
    connect(m_showTimer, &QTimer::timeout, this, [this] { ShowNewLines(); });
}

void CActivityLog::Add(const QString& source, const QString& text)
{
    m_new.append(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\t') + source
                 + QLatin1Char('\t') + text);
    if (m_new.size() > kMaxLines)
        m_new.remove(0, m_new.size() - kMaxLines);
    // A running timer is not restarted; otherwise a steady stream of lines would keep putting off
    // the display.
    if (isVisible() && !m_showTimer->isActive())
        m_showTimer->start();
}

void CActivityLog::showEvent(QShowEvent* event)
{
    ShowNewLines();
    QWidget::showEvent(event);
}

void CActivityLog::ShowNewLines() const
{
    // Appending an empty text would add a blank line to the view.
    if (m_new.isEmpty())
        return;
    // One block per line, as appending them one by one makes, in one edit.
    m_view->appendPlainText(m_new.join(QLatin1Char('\n')));
    m_new.clear();
}

QStringList CActivityLog::Lines() const
{
    ShowNewLines();
    QStringList lines = m_view->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty text gives one empty string, which is not a logged line.
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    return lines;
}
