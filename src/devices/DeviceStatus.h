// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "devices/StatusState.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The device status model: health codes from the connectivity service decoded into states, and
// the small enumerations the screens use. QML reads DeviceType and weightDialogMode values as
// DeviceStatus.Scale, DeviceStatus.Measuring etc.
namespace DeviceStatusNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(DeviceStatus)

// The scale's health; a "ScaleHealth" code is the position in this list.
enum class scaleStatus { unint, idle, deviceLost, transmitting, unpaired, paired };
Q_ENUM_NS(scaleStatus)

// The biosensor's health; a "BiosensorHealth" code is the position in this list.
enum class biosensorStatus { connected, pairing, disconnecting, transmitting, idle, reconnecting, unpaired, paired,
                             deviceLost };
Q_ENUM_NS(biosensorStatus)

enum class DeviceType { Scale, Biosensor };
Q_ENUM_NS(DeviceType)

// The three modes of the weigh-in dialog.
enum class weightDialogMode { Measuring, InvalidContact, Complete };
Q_ENUM_NS(weightDialogMode)

// nullopt for a code past the end of the list: it names no state.
std::optional<scaleStatus> scaleStatusFromCode(quint32 code);
std::optional<biosensorStatus> biosensorStatusFromCode(quint32 code);

// As the FromCode functions, but an unknown code also prints one diagnostic line, so that the
// caller can simply ignore the record and keep what it shows. The service repeats its code every
// few seconds: a repeated unknown code is printed once, until a different code arrives.
std::optional<scaleStatus> decodeScaleHealth(quint32 code);
std::optional<biosensorStatus> decodeBiosensorHealth(quint32 code);
// That line, e.g. "Ignored ScaleHealth code 6: not a scaleStatus".
QString unknownHealthCodeLine(DeviceType device, quint32 code);

// Text forms: the enumeration's name, a dot and the value's name ("scaleStatus.idle").
QString toString(scaleStatus status);
QString toString(biosensorStatus status);
QString toString(DeviceType type);
QString toString(weightDialogMode mode);

// The look of the status bar's indicator for a received state.
StatusState statusBarLook(scaleStatus status);
StatusState statusBarLook(biosensorStatus status);

// Whether the pairing page treats the device as paired and linked.
bool isConnected(scaleStatus status);
bool isConnected(biosensorStatus status);

} // namespace DeviceStatusNs

using DeviceStatusNs::biosensorStatus;
using DeviceStatusNs::DeviceType;
using DeviceStatusNs::scaleStatus;
using DeviceStatusNs::weightDialogMode;

using DeviceStatusNs::biosensorStatusFromCode;
using DeviceStatusNs::decodeBiosensorHealth;
using DeviceStatusNs::decodeScaleHealth;
using DeviceStatusNs::isConnected;
using DeviceStatusNs::scaleStatusFromCode;
using DeviceStatusNs::statusBarLook;
using DeviceStatusNs::toString;
using DeviceStatusNs::unknownHealthCodeLine;
