// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

// A fair random bit; the survey draws one for the early end and one for each new survey date.
using FairBit = std::function<bool()>;
bool systemFairBit();

// Stores "survey_at": now (whole seconds) plus 10 s when the bit comes up true, 15 s otherwise.
// done runs once the write has been made, unless ctx is gone by then.
void setNewSurveyDate(const FairBit &fairBit = systemFairBit, QObject *ctx = nullptr,
                      std::function<void()> done = {});

// Stores "crucial_symptoms_at": 0 with setZero, else now (whole seconds) plus 10 s.
void setCrucialSymptomsDate(bool setZero = false, QObject *ctx = nullptr, std::function<void()> done = {});
