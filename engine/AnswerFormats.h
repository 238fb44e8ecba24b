#pragma once
#include "engine/SuggestServices.h"

#include <QList>
#include <QString>
#include <QStringList>

struct SIntSetting;
struct STextSetting;

// One way of asking a suggestion service and reading its answer. Services move
// their endpoints and change their answers, so each service has a short list
// of formats, today's first.
struct SAnswerFormat {
    const char* name;   // the value that the "... Suggest Format" setting names it by
    EHarvestService service;
    const char* defaultHost;
    // The request address of one query text (encoded for an address); host is a host name with an
    // optional ":port".
    QString (*buildAddress)(const QString& host, const QString& query, const QString& language, const QString& country);
    // Appends the suggestions of an answer to items; false when the answer is not of this format's shape.
    bool (*parse)(const QString& answer, QStringList& items);
};

// One way in which a service says "not now" instead of answering. Each pauses the source as 429 does.
struct SRefusalSignal {
    enum class EKind {
        kStatus,          // the answer's status is status
        kRedirectPath,    // a redirect led to an address whose path starts with text
        kRedirectHost,    // a redirect led to an address whose host starts with text
        kHeader,          // the header named text holds value (A-Z letter case ignored), whatever the status
        kBody,            // a 200 answer holds text (A-Z letter case ignored)
        kHtmlBody,        // a 200 HTML answer holds text
        kShortHtmlBody,   // a 200 HTML answer under 4 KB holds text
        kErrorObject,     // a 200 JSON object whose "status" is not "success" names a captcha or a limit
    };
    const char* style;   // its name, as the offline service's "--refuse-style" takes it
    EKind kind;
    int status = 0;
    const char* text = nullptr;
    const char* value = nullptr;
};

// One source: the one table that names it, where it is asked and in which formats. The
// window's lists of sources, quenbrook-cli's "--sources" and the results columns all read it.
struct SSuggestSource {
    EHarvestService service;
    const char* name;   // "Google", "DuckDuckGo": the status line, the "Sources" setting, its results column
    const char* tag;    // the engine tag of its lookups
    const STextSetting& hostSetting;     // "... Suggest Host"
    const SIntSetting& intervalSetting;  // "... Min Interval"
    const STextSetting* formatSetting;   // "... Suggest Format"; none for a source of one format
    QList<SAnswerFormat> formats;        // in the order "auto" tries them
    QList<SRefusalSignal> refusals;      // every way it refuses, the ways all sources share first
};
// Every source, in the order of EHarvestService.
const QList<SSuggestSource>& SuggestSources();
const SSuggestSource& SuggestSource(EHarvestService service);

// The formats of a service in the order "auto" tries them.
const QList<SAnswerFormat>& AnswerFormats(EHarvestService service);
// Index of the format of that name in AnswerFormats, or -1.
int AnswerFormatIndex(EHarvestService service, const QString& name);
// The host a format is asked at: its own default host, unless the service's "... Suggest Host"
// setting holds anything but the service's default, which then replaces the host of every format.
QString HostForFormat(const SAnswerFormat& format, const QString& configuredHost);
// The "... Suggest Host" entry of a service.
const STextSetting& SuggestHostSetting(EHarvestService service);
// The "... Suggest Format" entry of a service, or null for a service with one format only.
const STextSetting* SuggestFormatSetting(EHarvestService service);
// The host its setting names (trimmed), or the setting's default when it is empty.
QString SuggestHost(EHarvestService service);
// "Google", "Bing", "DuckDuckGo", ...: the service as the status
// line, the "Sources" setting and its results column name it.
QString ServiceName(EHarvestService service);
// The service of a name (letter case ignored); false for any other name.
bool ServiceOfName(const QString& name, EHarvestService& service);
// The service of an engine tag (letter case ignored); false for any other tag.
bool ServiceOfTag(const QString& tag, EHarvestService& service);
// The engine tag of a service.
QString ServiceTag(EHarvestService service);

// The request headers of a lookup: Accept, the "User Agent" setting (Wikipedia, whose API
// policy asks for it, gets "Quenbrook/<version> (<"Contact" setting>)" instead) and
// Accept-Language of the run's language and country.
QString SuggestRequestHeaders(EHarvestService service, const QString& language, const QString& country);

// True when Wikipedia's own host is asked while the "Contact" setting still holds its default (or
// nothing), which names the project, not whoever runs it: Wikipedia's API policy wants a contact
// that reaches the caller. Another host (the offline service) wants none.
bool WikipediaWantsContact();
