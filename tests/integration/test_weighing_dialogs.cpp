// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"
#include "TestEnv.h"
#include "UiHarness.h"
#include "home/StatusBarState.h"

#include <QPointer>
#include <QQmlComponent>
#include <QRegularExpression>
#include <QtTest>

// The weighing dialog's life in the whole shell: however it closes, and whatever covers the home
// screen, it is destroyed and the status bar can open the next one. The station runs for months:
// a dialog left alive keeps following the scale's readings.
class TestWeighingDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_bus.start());
        // A quick weighing: the rows wait for the dialog's own 20 s, not for the scale.
        QVERIFY(m_bus.startSim(QStringLiteral(R"({"scale_paired": true, "period": 1.0, "weigh_step": 0.1})")));
    }

    // No QML error either, up to the shell's end with a dialog open (each row ends so).
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:"))); }

    void destroyedHoweverClosed_data()
    {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<bool>("byItself");
        for (const char *cover : {"home", "page", "settings"}) {
            QTest::addRow("%s, closed by itself", cover) << QString::fromLatin1(cover) << true;
            QTest::addRow("%s, tapped away", cover) << QString::fromLatin1(cover) << false;
        }
    }
    void destroyedHoweverClosed()
    {
        QFETCH(QString, cover);
        QFETCH(bool, byItself);
        ScopedDataHome home;
        UiHarness ui;
        QQuickWindow *window = ui.loadRoot();
        QVERIFY(window);
        auto *bar = window->findChild<StatusBarState *>(QStringLiteral("statusBarState"));
        QVERIFY(bar);
        QTRY_COMPARE_WITH_TIMEOUT(bar->scaleStatus(), StatusState::Good, 5000);
        if (cover == QLatin1String("page")) {
            QQmlComponent page(&ui.engine());
            page.setData("import QtQuick\nRectangle { color: \"red\" }", QUrl(QStringLiteral("qrc:/tests/cover.qml")));
            QVariant pushed;
            QVERIFY(QMetaObject::invokeMethod(window, "navigateToNextScreen", Q_RETURN_ARG(QVariant, pushed),
                                              Q_ARG(QVariant, QVariant::fromValue(&page)), Q_ARG(QVariant, QVariant())));
            QTRY_VERIFY(!ui.find(QStringLiteral("homeScreen"))->isVisible());
        } else if (cover == QLatin1String("settings")) {
            ui.tap(QStringLiteral("settingsButton"));
            QTRY_VERIFY(ui.find(QStringLiteral("settingsMenu")));
        }

        setScaleHealth(3); // transmitting
        QPointer<QObject> dialog;
        QTRY_VERIFY((dialog = window->findChild<QObject *>(QStringLiteral("measuringWeightDialog"))));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QPointer<QObject> state = dialog->property("weighState").value<QObject *>();
        QVERIFY(state);
        QVERIFY(bar->measuringDialogOpen());
        startWeighing(71.5);
        QTRY_COMPARE_WITH_TIMEOUT(text(ui, "weighHeading"), QStringLiteral("Reading Complete"), 10000);
        setScaleHealth(1); // idle: nothing reopens a dialog by itself
        ui.screenshot(QStringLiteral("weighing_dialog_over_%1").arg(cover));
        if (!byItself) {
            // A finger outside the dialog, on whatever lies under it.
            QPointingDevice *touch = QTest::createTouchDevice();
            QTest::touchEvent(window, touch).press(0, QPoint(20, 20), window);
            QTest::touchEvent(window, touch).release(0, QPoint(20, 20), window);
        }
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), byItself ? 25000 : 3000);
        QVERIFY(!bar->measuringDialogOpen());
        QVERIFY(state.isNull());
        QVERIFY(!window->findChild<QObject *>(QStringLiteral("measuringWeightDialog")));

        // The next weighing opens a dialog again.
        setScaleHealth(3);
        QTRY_VERIFY(window->findChild<QObject *>(QStringLiteral("measuringWeightDialog")));
        QVERIFY(bar->measuringDialogOpen());
        setScaleHealth(1);
    }

private:
    static QString text(UiHarness &ui, const char *name)
    {
        QQuickItem *item = ui.find(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }
    void simulator(const char *method, const QVariantList &args)
    {
        const QDBusMessage reply = m_bus.call(QStringLiteral("com.Tavik.Connectivity.Manager"),
                                              QStringLiteral("/com/Tavik/Connectivity/Manager"),
                                              QStringLiteral("com.Tavik.Connectivity.Simulator"),
                                              QString::fromLatin1(method), args);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }
    void setScaleHealth(quint32 code) { simulator("SetScaleHealth", {code}); }
    void startWeighing(double weight) { simulator("StartWeighing", {weight, quint32(1)}); }

    BusFixture m_bus;
};

QTEST_MAIN(TestWeighingDialogs)
#include "test_weighing_dialogs.moc"
