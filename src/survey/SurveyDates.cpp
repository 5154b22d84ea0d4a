// SPDX-License-Identifier: GPL-3.0-or-later
#include "survey/SurveyDates.h"

#include "core/Instants.h"
#include "core/Preferences.h"

#include <QRandomGenerator>

namespace {

void writeInstant(const char *key, qint64 value, QObject *ctx, std::function<void()> done)
{
    if (!done) {
        Preferences::instance().write(key, value);
        return;
    }
    // The store drops the completion when its context goes; without a caller's context the
    // store itself is the context and the completion always runs. A failed write has printed
    // its line in the store and is not retried.
    Preferences::instance().write(key, value, ctx ? ctx : &Preferences::instance(),
                                  [done = std::move(done)](const Reply<> &) { done(); });
}

} // namespace

bool systemFairBit()
{
    return QRandomGenerator::global()->bounded(2) == 1;
}

void setNewSurveyDate(const FairBit &fairBit, QObject *ctx, std::function<void()> done)
{
    const qint64 seconds = fairBit() ? 10 : 15;
    writeInstant("survey_at", instantAfterSeconds(seconds), ctx, std::move(done));
}

void setCrucialSymptomsDate(bool setZero, QObject *ctx, std::function<void()> done)
{
    writeInstant("crucial_symptoms_at", setZero ? 0 : instantAfterSeconds(10), ctx, std::move(done));
}
