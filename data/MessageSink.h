#pragma once
#include <QString>
#include <QStringList>

// Where the list files report what went wrong: the window shows each message
// in a message box, quenbrook-cli prints it.
class CMessageSink {
public:
    virtual ~CMessageSink() = default;
    virtual void ShowMessage(const QString& text) = 0;
};

// Prints each message on its own line to standard error.
class CStandardErrorSink : public CMessageSink {
public:
    void ShowMessage(const QString& text) override;
};

// Keeps each message, for a caller that shows them its own way (in one question, after a check).
class CCollectingSink : public CMessageSink {
public:
    void ShowMessage(const QString& text) override { messages.append(text); }
    QStringList messages;
};
