// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bus/ConnectivityRecords.h"
#include "devices/DeviceStatus.h"

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// State of one weighing dialog: follows the scale's readings from the connectivity service's
// ScaleData source, fills the progress dots once a second while the reading progresses, and asks
// to be closed 20 seconds after a complete reading. Each dialog makes its own.
class MeasuringWeightState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    /// Listen to the service's ScaleData source once the component is complete (views of a
    /// reading fed by hand set it false).
    Q_PROPERTY(bool listening MEMBER m_listening NOTIFY listeningChanged)
    /// A valid reading is shown; false before the first one and after an error ("Whoops").
    Q_PROPERTY(bool hasReading READ hasReading NOTIFY readingChanged)
    Q_PROPERTY(DeviceStatusNs::weightDialogMode mode READ mode NOTIFY readingChanged)
    /// The contact picture stands in for the weight (bad contact with the scale).
    Q_PROPERTY(bool showsContactPicture READ showsContactPicture NOTIFY readingChanged)
    Q_PROPERTY(QColor modeColor READ modeColor NOTIFY readingChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY readingChanged)
    Q_PROPERTY(QString text READ text NOTIFY readingChanged)
    /// The weight with two decimals, as the scale sends it.
    Q_PROPERTY(QString weightText READ weightText NOTIFY readingChanged)
    /// "Lbs", "Kg" or "??".
    Q_PROPERTY(QString unitLabel READ unitLabel NOTIFY readingChanged)
    Q_PROPERTY(int dotCount READ dotCount CONSTANT)
    /// How many dots are coloured.
    Q_PROPERTY(int progressCount READ progressCount NOTIFY progressCountChanged)
public:
    // From a complete reading to the dialog closing itself.
    static constexpr int closeAfterCompleteMs = 20000;

    struct Look {
        QColor color;
        QString heading;
        QString text;
    };
    // weightDialogueProperties
    static Look lookOf(weightDialogMode mode);
    static weightDialogMode modeOf(const ScaleDataBody &reading);
    static QString unitLabelOf(quint32 unitCode);

    explicit MeasuringWeightState(QObject *parent = nullptr);

    bool hasReading() const { return m_hasReading; }
    weightDialogMode mode() const { return m_mode; }
    bool showsContactPicture() const { return m_mode == weightDialogMode::InvalidContact; }
    QColor modeColor() const { return lookOf(m_mode).color; }
    QString heading() const { return lookOf(m_mode).heading; }
    QString text() const { return lookOf(m_mode).text; }
    QString weightText() const { return QString::number(m_reading.weight, 'f', 2); }
    QString unitLabel() const { return unitLabelOf(m_reading.unitCode); }
    int dotCount() const { return 5; }
    int progressCount() const { return m_progressCount; }

    // Starts following the service's ScaleData source.
    void listen();
    // One reading, or an error event of the source.
    void showReading(const ScaleDataBody &reading);
    void showError();
    /// Shows a reading given by its members (for views fed by hand).
    Q_INVOKABLE void showValues(double weight, quint32 unitCode, quint32 contactCode, bool progressing, bool complete);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void listeningChanged();
    void readingChanged();
    void progressCountChanged();
    /// Time to close the dialog (20 s after a complete reading).
    void closeRequested();

private:
    void tick();
    void setProgressCount(int count);

    bool m_listening = true;
    bool m_hasReading = false;
    bool m_progressing = false;
    int m_progressCount = 0;
    ScaleDataBody m_reading;
    weightDialogMode m_mode = weightDialogMode::Measuring;
    QTimer m_ticker;
};
