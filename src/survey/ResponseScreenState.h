// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class SurveyController;

// The response page's state: which options the user has marked, under the limits of the
// question, and what confirming leads to. The marks live on the controller's question record,
// so the page itself keeps only the order of selection.
class ResponseScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// Something is marked: " Next" is live-coloured.
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    /// Theme colour (its property name) of " Next": grey until something is marked; it takes
    /// taps either way.
    Q_PROPERTY(QString nextColorRole READ nextColorRole NOTIFY selectionChanged)
public:
    enum Outcome { Stay, NextQuestion, MonitoringOffer, ThankYou };
    Q_ENUM(Outcome)

    explicit ResponseScreenState(QObject *parent = nullptr);

    // The controller the page works on; the process-wide one unless set.
    void setController(SurveyController *controller);

    QList<int> selectedChoices() const { return m_selectedChoices; }
    bool hasSelection() const { return !m_selectedChoices.isEmpty(); }
    QString nextColorRole() const;

    /// Rebuilds the marks of the current question from its recorded answer.
    Q_INVOKABLE void open();
    /// A tap on the option at index option of the current question.
    Q_INVOKABLE void choicePressed(int option);
    /// " Next": records the answer and moves on; tells the page where to go.
    Q_INVOKABLE Outcome confirm();

Q_SIGNALS:
    void selectionChanged();
    /// A short message for the transient message bar.
    void messageRequested(const QString &text);

private:
    SurveyController &controller() const;

    QPointer<SurveyController> m_controller;
    QList<int> m_selectedChoices;
};
