// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The four looks of a circular status indicator. QML reads them as StatusState.Good etc.
namespace StatusStateNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(StatusState)

enum class StatusState { Good, Warning, Error, Empty };
Q_ENUM_NS(StatusState)

} // namespace StatusStateNs

using StatusState = StatusStateNs::StatusState;
