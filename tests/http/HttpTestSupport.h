#pragma once
#include "http/HttpGet.h"
#include "http/HttpReportWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <thread>

#include <ostream>

// Readable test failures for texts; long ones are cut.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << (text.size() > 200 ? text.left(200) + QStringLiteral("...") : text).toStdString() << '"';
}

// Runs the main thread's event loop until done() holds or ms have passed.
inline bool SpinUntil(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// A report window that writes down every report in order.
class CRecordingWindow : public CHttpReportWindow {
public:
    struct Entry {
        quint32 param;
        QString text;      // status text, or the job's text length at a progress report
    };
    QList<Entry> entries;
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
        for (const Entry& e : entries)
            if ((e.param >> 16) == 2)
                texts.append(e.text);
        return texts;
    }
    int ProgressCount() const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.param == CHttpGet::kReportProgress;
        return n;
    }
};
