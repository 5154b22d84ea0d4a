// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceStatus.h"

#include "core/Diagnostics.h"

#include <QMetaEnum>

namespace DeviceStatusNs {

namespace {

// "<enumeration>.<value>" from the meta-enum, so the text always follows the declaration.
template <typename E>
QString textOf(E value)
{
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    return QLatin1String(meta.enumName()) + QLatin1Char('.') + QLatin1String(meta.valueToKey(int(value)));
}

// Relies on the enumerations counting from 0 without gaps, so keyCount() is one past the last
// valid code. scaleStatus has six values: code 5 gives paired, code 6 gives nullopt. An enumerator
// with an explicit value would break this range check.
template <typename E>
std::optional<E> fromPosition(quint32 code)
{
    if (code >= quint32(QMetaEnum::fromType<E>().keyCount()))
        return std::nullopt;
    return E(code);
}

} // namespace

std::optional<scaleStatus> scaleStatusFromCode(quint32 code)
{
    return fromPosition<scaleStatus>(code);
}

std::optional<biosensorStatus> biosensorStatusFromCode(quint32 code)
{
    return fromPosition<biosensorStatus>(code);
}

QString unknownHealthCodeLine(DeviceType device, quint32 code)
{
    return device == DeviceType::Scale ? QStringLiteral("Ignored ScaleHealth code %1: not a scaleStatus").arg(code)
                                       : QStringLiteral("Ignored BiosensorHealth code %1: not a biosensorStatus").arg(code);
}

namespace {

// The service repeats its health every few seconds: an unknown code is said once, and again
// only after another code came in between.
void noteHealthCode(DeviceType device, quint32 code, bool known)
{
    // One slot per device, kept for the life of the process, so an unknown scale code does not
    // affect what is remembered for the biosensor.
    static std::optional<quint32> lastUnknown[2];
    std::optional<quint32> &last = lastUnknown[device == DeviceType::Scale ? 0 : 1];
    if (known) {
        // A known code empties the slot, so the same unknown code is printed afresh afterwards: 6,
        // 6, 1, 6 prints two lines.
        last.reset();
        return;
    }
    // An empty slot equals no code, so the first unknown one gets past this test.
    if (last == code)
        return;
    last = code;
    printLine(unknownHealthCodeLine(device, code));
}

} // namespace

std::optional<scaleStatus> decodeScaleHealth(quint32 code)
{
    const auto status = scaleStatusFromCode(code);
    // Known codes are reported too, because they are what resets the memory of the last unknown
    // one.
    noteHealthCode(DeviceType::Scale, code, status.has_value());
    return status;
}

std::optional<biosensorStatus> decodeBiosensorHealth(quint32 code)
{
    const auto status = biosensorStatusFromCode(code);
    noteHealthCode(DeviceType::Biosensor, code, status.has_value());
    return status;
}

QString toString(scaleStatus status)
{
    return textOf(status);
}

QString toString(biosensorStatus status)
{
    return textOf(status);
}

QString toString(DeviceType type)
{
    return textOf(type);
}

QString toString(weightDialogMode mode)
{
    return textOf(mode);
}

StatusState statusBarLook(scaleStatus status)
{
    return status == scaleStatus::unpaired ? StatusState::Error : StatusState::Good;
}

StatusState statusBarLook(biosensorStatus status)
{
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a newly added state. The states listed last share the Empty look below.
    switch (status) {
    case biosensorStatus::connected:
        return StatusState::Good;
    case biosensorStatus::transmitting:
        return StatusState::Warning;
    case biosensorStatus::deviceLost:
        return StatusState::Error;
    case biosensorStatus::pairing:
    case biosensorStatus::disconnecting:
    case biosensorStatus::idle:
    case biosensorStatus::reconnecting:
    case biosensorStatus::unpaired:
    case biosensorStatus::paired:
        break;
    }
    return StatusState::Empty;
}

bool isConnected(scaleStatus status)
{
    return status == scaleStatus::idle || status == scaleStatus::transmitting || status == scaleStatus::paired;
}

bool isConnected(biosensorStatus status)
{
    // The states in transition (pairing, disconnecting, reconnecting) count as not connected, as
    // do unpaired and deviceLost.
    return status == biosensorStatus::connected || status == biosensorStatus::transmitting
        || status == biosensorStatus::idle || status == biosensorStatus::paired;
}

} // namespace DeviceStatusNs
