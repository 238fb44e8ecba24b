#include "app/ActivityLog.h"

#include <QPlainTextEdit>
#include <QTime>
#include <QVBoxLayout>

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
}

void CActivityLog::Add(const QString& source, const QString& text)
{
    m_view->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('\t') + source
                            + QLatin1Char('\t') + text);
}

QStringList CActivityLog::Lines() const
{
    QStringList lines = m_view->toPlainText().split(QLatin1Char('\n'));
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    return lines;
}
