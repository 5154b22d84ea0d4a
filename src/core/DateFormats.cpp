// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DateFormats.h"

#include <QObject>

#include <map>
#include <memory>
#include <thread>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

namespace {

// Formats instants as en_US text with ICU, converting between Qt and ICU strings at the edges. A
// skeleton is first resolved to a pattern, and both entry points then go through format(), which
// takes its formatter from a cache keyed by pattern. Background preparation stays clear of that
// cache and only warms ICU's own data. The cache has no lock, so formatting and forgetTimeZone()
// belong on one thread.
const icu::Locale &enUS()
{
    static const icu::Locale locale("en", "US");
    return locale;
}

icu::UnicodeString toIcu(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// Building an ICU formatter costs far more than using one; the shell uses a handful of
// patterns on its one thread, so each is built once.
std::map<QString, std::unique_ptr<icu::SimpleDateFormat>> &formatters()
{
    static std::map<QString, std::unique_ptr<icu::SimpleDateFormat>> cache;
    return cache;
}

// The pointer stays valid while other patterns are added, since map entries do not move, but not
// past forgetTimeZone().
icu::SimpleDateFormat *formatterFor(const QString &pattern)
{
    auto &cache = formatters();
    auto it = cache.find(pattern);
    if (it != cache.end())
        return it->second.get();
    UErrorCode status = U_ZERO_ERROR;
    auto fmt = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), enUS(), status);
    // A failed formatter is not cached, so the next call tries again; format() turns the null into
    // an empty string.
    if (U_FAILURE(status))
        return nullptr;
    return cache.emplace(pattern, std::move(fmt)).first->second.get();
}

QString format(qint64 epochMs, const QString &pattern)
{
    icu::SimpleDateFormat *fmt = formatterFor(pattern);
    if (!fmt)
        return {};
    icu::UnicodeString out;
    fmt->format(UDate(epochMs), out);
    return fromIcu(out);
}

// Builds throw-away formatters of the home screen's kinds; only ICU's thread-safe caches keep
// anything of them.
void loadDateData()
{
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat time(icu::UnicodeString(u"hh:mm"), enUS(), status);
    icu::SimpleDateFormat day(icu::UnicodeString(u"EEEE"), enUS(), status);
    icu::UnicodeString out;
    // ICU calls do nothing once the status holds a failure, so one check covers both constructors.
    if (U_SUCCESS(status)) {
        time.format(UDate(0), out);
        day.format(UDate(0), out);
    }
    // Reset so that the pattern generator is still tried after a failure above.
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(enUS(), status));
    if (U_SUCCESS(status))
        gen->getBestPattern(icu::UnicodeString(u"yMMMMd"), status);
}

// Ties the loading thread to a QObject parent: construction starts it, and the owner's destruction
// waits for it.
class Preparation : public QObject
{
public:
    explicit Preparation(QObject *owner)
        : QObject(owner)
        , m_thread(loadDateData)
    {
    }
    // Destroying a std::thread that is still joinable would terminate the process. The join blocks
    // until loading is done.
    ~Preparation() override { m_thread.join(); }

private:
    std::thread m_thread;
};

} // namespace

namespace DateFormats {

void prepareInBackground(QObject *owner)
{
    new Preparation(owner);
}

QString pattern(qint64 epochMs, const QString &pattern)
{
    return format(epochMs, pattern);
}

// Skeletons name the wanted fields and ICU picks the layout: "yMMMMd" becomes "MMMM d, y", as in
// "January 1, 1970". The result is remembered because creating a generator is costly.
QString skeleton(qint64 epochMs, const QString &skeleton)
{
    static std::map<QString, QString> patterns;
    auto it = patterns.find(skeleton);
    if (it == patterns.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> gen(
            icu::DateTimePatternGenerator::createInstance(enUS(), status));
        if (U_FAILURE(status))
            return {};
        const icu::UnicodeString best = gen->getBestPattern(toIcu(skeleton), status);
        if (U_FAILURE(status))
            return {};
        // Reached only on success, so a failed lookup is tried again next time.
        it = patterns.emplace(skeleton, fromIcu(best)).first;
    }
    return format(epochMs, it->second);
}

void forgetTimeZone()
{
    // The patterns found for skeletons do not depend on the time zone and are kept; formatters are
    // rebuilt from them on demand.
    formatters().clear();
}

} // namespace DateFormats
