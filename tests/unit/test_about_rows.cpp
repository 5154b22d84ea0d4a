// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AboutWidgetState.h"

#include <QSignalSpy>
#include <QtTest>

// The About page's rows as the view draws them: what each row shows while its value loads and
// once it is there, and which row answers a tap.
class TestAboutRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // No bus: the service's version never arrives and its row keeps loading.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tavik-test-bus");
    }

    void rows()
    {
        const QVariantList rows = AboutWidgetState::rows();
        const QStringList expected[] = {{"aboutDeviceId", "\ue30a", "Device Id", "false"},
                                        {"aboutService", "\ue8bf", "Tavik Service", "false"},
                                        {"aboutCloud", "\ue2bd", "Marventide Cloud", "true"},
                                        {"aboutShell", "\ue5c3", "Tavik Shell", "false"}};
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i) {
            const QVariantMap row = rows.at(i).toMap();
            QCOMPARE(QStringList({row["name"].toString(), row["icon"].toString(), row["label"].toString(),
                                  row["tappable"].toBool() ? "true" : "false"}),
                     expected[i]);
        }
    }

    // Values fill in over the first seconds; a missing value is undefined (the row's spinner),
    // never an empty text; the cloud row has no value, only its mark.
    void valuesFillIn()
    {
        AboutWidgetState about;
        QSignalSpy lockScreen(&about, &AboutWidgetState::showLockScreen);
        const auto shown = [&about] {
            QStringList out;
            for (const QVariant &v : about.rowValues())
                out << (v.isValid() ? v.toString() : QStringLiteral("<loading>"));
            return out;
        };
        const auto marks = [&about] {
            QList<bool> out;
            for (const QVariant &v : about.rowMarked())
                out << v.toBool();
            return out;
        };
        QCOMPARE(shown(), QStringList({"d-01", "<loading>", "<loading>", "<loading>"}));
        QCOMPARE(marks(), QList<bool>({false, false, false, false}));
        about.tapRow(AboutWidgetState::CloudRow);
        QCOMPARE(lockScreen.size(), 0); // not ready yet

        QTRY_COMPARE_WITH_TIMEOUT(shown(), QStringList({"d-01", "<loading>", "<loading>", "v0.1.2"}), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(marks(), QList<bool>({false, false, true, false}), 5000);
        QCOMPARE(shown(), QStringList({"d-01", "<loading>", "<loading>", "v0.1.2"}));

        for (int row : {AboutWidgetState::DeviceIdRow, AboutWidgetState::ServiceRow, AboutWidgetState::ShellRow})
            about.tapRow(row);
        QCOMPARE(lockScreen.size(), 0);
        about.tapRow(AboutWidgetState::CloudRow);
        QCOMPARE(lockScreen.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAboutRows)
#include "test_about_rows.moc"
