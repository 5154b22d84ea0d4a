// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DateFormats.h"

#include <QObject>

#include <map>
#include <memory>
#include <future>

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

using Formatters = std::map<QString, std::unique_ptr<icu::SimpleDateFormat>>;

// Building an ICU formatter costs far more than using one; the shell uses a handful of
// patterns on its one thread, so each is built once.
Formatters &formatters()
{
    static Formatters cache;
    return cache;
}

// Skeleton -> the locale's best pattern for it.
std::map<QString, QString> &skeletonPatterns()
{
    static std::map<QString, QString> cache;
    return cache;
}

std::unique_ptr<icu::SimpleDateFormat> makeFormatter(const QString &pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    auto fmt = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), enUS(), status);
    if (U_FAILURE(status))
        return nullptr;
    return fmt;
}

QString bestPattern(const QString &skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> gen(icu::DateTimePatternGenerator::createInstance(enUS(), status));
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString best = gen->getBestPattern(toIcu(skeleton), status);
    return U_FAILURE(status) ? QString() : fromIcu(best);
}

// What the background thread builds for the home screen's first texts and hands over.
struct Prepared
{
    Formatters formatters;
    std::map<QString, QString> skeletonPatterns;
};

Prepared prepareHomeFormats()
{
    Prepared prepared;
    const QString dateSkeleton = QStringLiteral("yMMMMd");
    const QString datePattern = bestPattern(dateSkeleton);
    if (!datePattern.isEmpty())
        prepared.skeletonPatterns.emplace(dateSkeleton, datePattern);
    for (const QString &pattern : {QStringLiteral("hh:mm"), QStringLiteral("EEEE"), datePattern}) {
        if (pattern.isEmpty())
            continue;
        if (auto fmt = makeFormatter(pattern)) {
            // A first use loads what formatting needs beyond the constructor.
            icu::UnicodeString out;
            fmt->format(UDate(0), out);
            prepared.formatters.emplace(pattern, std::move(fmt));
        }
    }
    return prepared;
}

std::future<Prepared> &preparation()
{
    static std::future<Prepared> pending;
    return pending;
}

// Takes over what the background thread built, waiting for it if it is still at work. With
// drop, what it built is thrown away (it holds the time zone of before).
void settlePreparation(bool drop = false)
{
    std::future<Prepared> &pending = preparation();
    if (!pending.valid())
        return;
    Prepared prepared = pending.get();
    if (drop)
        return;
    for (auto &[pattern, fmt] : prepared.formatters)
        formatters().try_emplace(pattern, std::move(fmt));
    for (auto &[skeleton, pattern] : prepared.skeletonPatterns)
        skeletonPatterns().try_emplace(skeleton, pattern);
}

icu::SimpleDateFormat *formatterFor(const QString &pattern)
{
    settlePreparation();
    auto &cache = formatters();
    auto it = cache.find(pattern);
    if (it != cache.end())
        return it->second.get();
    auto fmt = makeFormatter(pattern);
    if (!fmt)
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

// Joins the preparation if nothing has taken it over by the time its owner goes.
class Preparation : public QObject
{
public:
    using QObject::QObject;
    ~Preparation() override { settlePreparation(true); }
};

} // namespace

namespace DateFormats {

void prepareInBackground(QObject *owner)
{
    if (preparation().valid())
        return;
    preparation() = std::async(std::launch::async, prepareHomeFormats);
    new Preparation(owner);
}

QString pattern(qint64 epochMs, const QString &pattern)
{
    return format(epochMs, pattern);
}

QString skeleton(qint64 epochMs, const QString &skeleton)
{
    settlePreparation();
    auto &patterns = skeletonPatterns();
    auto it = patterns.find(skeleton);
    if (it == patterns.end()) {
        const QString best = bestPattern(skeleton);
        if (best.isEmpty())
            return {};
        it = patterns.emplace(skeleton, best).first;
    }
    return format(epochMs, it->second);
}

void forgetTimeZone()
{
    settlePreparation(true);
    formatters().clear();
}

} // namespace DateFormats
