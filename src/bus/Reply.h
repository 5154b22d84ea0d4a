#pragma once

#include "core/Reply.h"

#include <QString>

// One line "Unhandled error in <operation>: <error>", for callers that do not act on a failure.
void printUnhandled(const QString &operation, const QString &error);
