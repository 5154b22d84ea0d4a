// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WidgetNavigator.h"

#include <QSignalSpy>
#include <QtTest>

// Exercises the navigator that WidgetNavigator::instance() hands out, first its page history and
// then its counted raise signals. Both tests share that instance, so the first relies on nothing
// having been pushed yet and the second on counters that start at zero. Pushed pages are collected
// through the callback, raises through signal connections.
class TestNavigator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pushRouteKeepsABackstack()
    {
        auto &nav = WidgetNavigator::instance();
        QVariantList shown;
        nav.setCb([&](const QVariant &page) { shown << page; });

        nav.pushRoute(QStringLiteral("wifi"));
        // A push stores the page being left, and the first push leaves none.
        QVERIFY(nav.backstack().isEmpty());
        QCOMPARE(nav.currentWidget(), QVariant(QStringLiteral("wifi")));

        nav.pushRoute(QStringLiteral("power"));
        QCOMPARE(nav.backstack(), (QVariantList{QStringLiteral("wifi")}));
        QCOMPARE(shown, (QVariantList{QStringLiteral("wifi"), QStringLiteral("power")}));

        // A closed panel clears only the callback: the next push appends the page it left on.
        nav.clearCb();
        QVERIFY(!nav.hasCb());
        nav.setCb([&](const QVariant &page) { shown << page; });
        nav.pushRoute(QStringLiteral("about"));
        QCOMPARE(nav.backstack(), (QVariantList{QStringLiteral("wifi"), QStringLiteral("power")}));
        // The callback refers to the local list, so it must be gone before this test returns.
        nav.clearCb();
    }

    void raisingNotifiesOncePerRaise()
    {
        auto &nav = WidgetNavigator::instance();
        QList<int> heard;
        QObject ctx;
        // Reading the counter in the slot proves it is raised before the signal goes out.
        connect(&nav, &WidgetNavigator::signalStartTestChanged, &ctx, [&] { heard << nav.signalStartTest(); });
        QSignalSpy refresh(&nav, &WidgetNavigator::signalRefreshPrefChanged);
        nav.raiseStartTest();
        nav.raiseStartTest();
        QCOMPARE(heard, (QList<int>{1, 2}));
        QCOMPARE(refresh.count(), 0);
        nav.raiseRefreshPref();
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(nav.signalRefreshPref(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNavigator)
#include "test_navigator.moc"
