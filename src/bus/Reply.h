// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Reply.h"

#include <QString>

// One line "Unhandled error in <operation>: <error>", for callers that do not act on a failure;
// line breaks in the error are written as \n.
void printUnhandled(const QString &operation, const QString &error);
