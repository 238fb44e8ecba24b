/*
 * Supplies the stop words and the stemmer name for a language code. Both built-in values come from
 * one table, while the stop words can be replaced by an entry in the settings. Lists travel as one
 * comma-separated string, in the table and in the settings alike, and SplitWords turns either into
 * a clean list. WriteStopWords stores the form that StopWords reads back.
 */
#include "insight/StopWords.h"

#include "data/SettingsEntries.h"
#include "data/SettingsStore.h"

#include <QHash>

namespace {
const QString kSection = QString::fromLatin1(Settings::kStopWordsSection);

// One table row. Both pointers refer to string literals, which live as long as the program, so
// StemmerName can hand its pointer out and nobody frees it.
struct SLanguage {
    const char* stemmer;
    const char* stopWords;
};

// Short lists on purpose: a word that carries a topic must never be lost, so only
// the glue of a search phrase is here, with the question and comparison words.
const QHash<QString, SLanguage>& LanguageTable()
{
    // Built on the first call and kept. Keys match exactly, so \"EN\" or \"en-GB\" finds no row.
    // The word lists hold accented letters and are decoded as UTF-8, so the literals must be
    // compiled as UTF-8.
    static const QHash<QString, SLanguage> table{
        {QStringLiteral("en"),
         {"english", "a,an,the,and,or,of,in,on,at,to,for,with,without,from,by,about,as,into,near,like,"
                     "is,are,was,were,be,been,do,does,did,can,could,will,would,should,shall,may,might,must,"
                     "i,me,my,you,your,it,its,we,our,they,their,he,she,his,her,this,that,these,those,"
                     "how,what,why,where,when,which,who,whom,whose,vs,versus,not,no,than,then,so,if"}},
        {QStringLiteral("de"),
         {"german", "der,die,das,den,dem,des,ein,eine,einen,einem,einer,eines,und,oder,aber,in,im,an,am,auf,aus,"
                    "bei,mit,ohne,für,von,vom,zu,zum,zur,nach,über,unter,vor,gegen,ist,sind,war,wird,werden,"
                    "kann,können,hat,haben,ich,du,er,sie,es,wir,ihr,mein,dein,sein,wie,was,warum,wo,wann,"
                    "welche,welcher,welches,wer,vs,versus,nicht,kein,keine,als,auch,so"}},
        {QStringLiteral("fr"),
         {"french", "le,la,les,l,un,une,des,du,de,d,et,ou,en,au,aux,à,a,dans,sur,sous,pour,avec,sans,par,chez,"
                    "près,est,sont,être,peut,sera,je,tu,il,elle,on,nous,vous,ils,elles,mon,ma,mes,son,sa,ses,"
                    "ce,cette,ces,qui,que,qu,quoi,comment,pourquoi,où,quand,quel,quelle,quels,quelles,"
                    "vs,contre,comme,ne,pas,plus"}},
        {QStringLiteral("it"),
         {"italian", "il,lo,la,i,gli,le,l,un,uno,una,di,del,della,dei,delle,da,dal,dalla,in,nel,nella,su,"
                     "sul,sulla,per,con,senza,tra,fra,a,al,alla,e,ed,o,è,sono,sarà,può,io,tu,lui,lei,noi,voi,"
                     "loro,mio,tuo,suo,che,chi,come,cosa,perché,dove,quando,quale,quali,vs,contro,non,più,vicino"}},
        {QStringLiteral("es"),
         {"spanish", "el,la,los,las,lo,un,una,unos,unas,de,del,al,a,en,con,sin,por,para,sobre,entre,hasta,desde,"
                     "y,e,o,u,es,son,ser,será,puede,yo,tú,él,ella,nosotros,vosotros,ellos,mi,tu,su,sus,que,qué,"
                     "quién,cómo,como,dónde,cuándo,cuál,cuáles,porque,vs,contra,no,más,cerca"}},
        {QStringLiteral("nl"),
         {"dutch", "de,het,een,en,of,in,op,aan,te,van,voor,met,zonder,naar,bij,uit,door,over,onder,om,is,zijn,"
                   "was,wordt,kan,zal,ik,jij,je,hij,zij,ze,wij,we,mijn,jouw,zijn,haar,hoe,wat,waarom,waar,"
                   "wanneer,welke,wie,vs,versus,niet,geen,dan,als,zoals,ook"}},
    };
    return table;
}

QStringList SplitWords(const QString& text)
{
    QStringList words;
    for (const QString& part : text.split(QLatin1Char(','))) {
        // Trimming allows spaces after the commas in a stored entry. Empty parts are dropped, and
        // a repeated word keeps its first place: \"zijn\" stands twice in the Dutch list but comes
        // out once. The comparison is case-sensitive.
        const QString word = part.trimmed();
        if (!word.isEmpty() && !words.contains(word))
            words.append(word);
    }
    return words;
}
}

QStringList DefaultStopWords(const QString& languageCode)
{
    const auto found = LanguageTable().constFind(languageCode);
    return found == LanguageTable().constEnd() ? QStringList() : SplitWords(QString::fromUtf8(found->stopWords));
}

QStringList StopWords(const QString& languageCode)
{
    // The defaults are joined only to serve as the fallback string, so stored and built-in words
    // pass through the same splitting. A language outside the table has an empty fallback but can
    // still have a stored entry.
    return SplitWords(
        GetProfileString(kSection, languageCode, DefaultStopWords(languageCode).join(QLatin1Char(','))));
}

void WriteStopWords(const QString& languageCode, const QStringList& words)
{
    // A word must not contain a comma, or it would be read back as two words.
    WriteProfileString(kSection, languageCode, words.join(QLatin1Char(',')));
}

const char* StemmerName(const QString& languageCode)
{
    const auto found = LanguageTable().constFind(languageCode);
    // An unknown code gives an empty string and not a null pointer, so callers can test the first
    // character.
    return found == LanguageTable().constEnd() ? "" : found->stemmer;
}
