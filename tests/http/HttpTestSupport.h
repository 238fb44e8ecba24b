#pragma once
#include "http/HttpGet.h"
#include "http/HttpReportWindow.h"
#include "tests/support/SpinUntil.h"

#include <QStringList>

#include <functional>

#include <ostream>

// Readable test failures for texts; long ones are cut.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << (text.size() > 200 ? text.left(200) + QStringLiteral("...") : text).toStdString() << '"';
}

// A report window that writes down every report in order.
class CRecordingWindow : public CHttpReportWindow {
public:
    struct SEntry {
        quint32 param;
        QString text;   // status text, or the job's text length at a progress report
    };
    QList<SEntry> entries;
    bool finished = false;
    quint32 finishParam = 0;
    std::function<void(quint32 param, CHttpGet* job)> onReport;

    void OnHttpReport(quint32, quint32 param, CHttpGet* job, const QString& text) override
    {
        if (param == CHttpGet::kReportProgress)
            entries.append({param, QString::number(job->m_strResponseText.size())});
        else
            entries.append({param, text});
        if (param == CHttpGet::kReportDone || param == CHttpGet::kReportFailed) {
            finished = true;
            finishParam = param;
        }
        if (onReport)
            onReport(param, job);
    }

    QStringList StatusTexts() const
    {
        QStringList texts;
        for (const SEntry& e : entries)
            if ((e.param >> 16) == 2)
                texts.append(e.text);
        return texts;
    }
    int ProgressCount() const
    {
        int n = 0;
        for (const SEntry& e : entries)
            n += e.param == CHttpGet::kReportProgress;
        return n;
    }
};
