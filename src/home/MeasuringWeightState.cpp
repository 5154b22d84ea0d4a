// SPDX-License-Identifier: GPL-3.0-or-later
#include "home/MeasuringWeightState.h"

#include "bus/ComTavikConnectivityManager.h"

// Turns the scale's readings into what a weighing dialog shows. Readings arrive through listen()
// or showValues() and meet in showReading(), which stores them, derives the mode with modeOf() and
// announces the change; colour and texts are then computed from the stored mode on demand. A
// separate ticker moves the progress dots, steered by the progressing flag of the latest reading.
// An error hides the reading but leaves mode, weight and dots as they were.
MeasuringWeightState::Look MeasuringWeightState::lookOf(weightDialogMode mode)
{
    switch (mode) {
    case weightDialogMode::Measuring:
        return {QColor::fromRgba(0xFFFF8A00), QStringLiteral("Measuring"), QStringLiteral("Continue standing on the scale")};
    case weightDialogMode::InvalidContact:
        return {QColor::fromRgba(0xFFFF0000), QStringLiteral("Invalid Contact"),
                QStringLiteral("Place both feet directly on the electrodes")};
    case weightDialogMode::Complete:
        return {QColor::fromRgba(0xFF6BD301), QStringLiteral("Reading Complete"), QString()};
    }
    return {};
}

// The order of the tests decides. A reading that is not progressing gives Measuring whatever else
// it holds, and complete wins over contact code 0xFFFD.
weightDialogMode MeasuringWeightState::modeOf(const ScaleDataBody &reading)
{
    if (!reading.progressing)
        return weightDialogMode::Measuring;
    if (reading.complete)
        return weightDialogMode::Complete;
    if (reading.contactCode == 0xFFFD)
        return weightDialogMode::InvalidContact;
    return weightDialogMode::Measuring;
}

QString MeasuringWeightState::unitLabelOf(quint32 unitCode)
{
    switch (unitCode) {
    case 0:
        return QStringLiteral("Lbs");
    case 1:
        return QStringLiteral("Kg");
    default:
        return QStringLiteral("??");
    }
}

MeasuringWeightState::MeasuringWeightState(QObject *parent)
    : QObject(parent)
{
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &MeasuringWeightState::tick);
    m_ticker.start();
}

void MeasuringWeightState::componentComplete()
{
    // Checked here and not in the constructor, because QML assigns the listening property only
    // after construction.
    if (m_listening)
        listen();
}

void MeasuringWeightState::listen()
{
    tavikConnManager().scaleData().listen(
        this, [this](const ComTavikConnectivityManagerScaleData &record) { showReading(record.body()); },
        [this](const QString &) { showError(); });
}

void MeasuringWeightState::tick()
{
    // The ticker fills at most four of the five dots, going from 0 to 4 in four progressing ticks,
    // and then stops. The fifth is left to showReading(), which sets 5 on a complete reading.
    if (m_progressCount >= dotCount() - 1) {
        m_ticker.stop();
        return;
    }
    if (m_progressing)
        setProgressCount(m_progressCount + 1);
}

void MeasuringWeightState::setProgressCount(int count)
{
    if (count == m_progressCount)
        return;
    m_progressCount = count;
    Q_EMIT progressCountChanged();
}

void MeasuringWeightState::showReading(const ScaleDataBody &reading)
{
    m_reading = reading;
    m_hasReading = true;
    m_progressing = reading.progressing;
    m_mode = modeOf(reading);
    if (m_mode == weightDialogMode::Complete) {
        setProgressCount(dotCount());
        QTimer::singleShot(closeAfterCompleteMs, this, &MeasuringWeightState::closeRequested);
    }
    Q_EMIT readingChanged();
}

void MeasuringWeightState::showError()
{
    m_hasReading = false;
    Q_EMIT readingChanged();
}

void MeasuringWeightState::showValues(double weight, quint32 unitCode, quint32 contactCode, bool progressing,
                                      bool complete)
{
    showReading({weight, unitCode, quint16(contactCode), progressing, complete});
}
