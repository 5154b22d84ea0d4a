// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Diagnostics.h"

#include "TestEnv.h"

#include <QTest>

// Diagnostics carry outside text (device ids, error texts of other programs); whatever it holds,
// each diagnostic stays one line of the log.
class TestDiagnostics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // In the expected column "\\n" is a backslash and the letter n, two visible characters in the
    // log and no line break.
    void oneLinePerDiagnostic_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::newRow("plain") << QStringLiteral("Scale 00:1A:7D") << QStringLiteral("Scale 00:1A:7D");
        QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("a\\nb");
        // Escaping the two characters separately would give two breaks here.
        QTest::newRow("crlf is one break") << QStringLiteral("a\r\nb") << QStringLiteral("a\\nb");
        QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("a\\nb");
        QTest::newRow("unicode separators") << QStringLiteral("a\u2028b\u2029c\u0085d")
                                            << QStringLiteral("a\\nb\\nc\\nd");
        // Other control characters become a backslash, x and two lower-case hex digits, so a tab
        // is \x09. With the escape character spelled out, the "[2J" after it stays plain text and
        // no terminal acts on it.
        QTest::newRow("tab, escape, delete") << QStringLiteral("a\tb\x1b[2Jc\x7f")
                                             << QStringLiteral("a\\x09b\\x1b[2Jc\\x7f");
        QTest::newRow("non-ASCII kept") << QStringLiteral("Café ☕") << QStringLiteral("Café ☕");
    }
    void oneLinePerDiagnostic()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        StdoutCapture out;
        printLine(text);
        // The same text goes out behind the fixed prefix, so both ways of printing have to escape
        // it. A raw line break would add an entry to the captured list.
        printUnhandled(QStringLiteral("PairScale"), text);
        QCOMPARE(out.stop(), (QStringList{printed, QStringLiteral("Unhandled error in PairScale: ") + printed}));
    }

    // A reload that fails every 30 s says so once, until its error changes or it succeeds.
    void repeatedFailureIsSaidOnce()
    {
        StdoutCapture out;
        // The name given here appears in each reported line.
        RepeatedFailure reload(QStringLiteral("loadPref"));
        reload.failed(QStringLiteral("disk gone"));
        reload.failed(QStringLiteral("disk gone"));
        reload.failed(QStringLiteral("not an integer"));
        // Success clears the remembered error, so the same text is reported again below: four
        // failures, three lines.
        reload.succeeded();
        reload.failed(QStringLiteral("not an integer"));
        QCOMPARE(out.stop(), (QStringList{QStringLiteral("Unhandled error in loadPref: disk gone"),
                                          QStringLiteral("Unhandled error in loadPref: not an integer"),
                                          QStringLiteral("Unhandled error in loadPref: not an integer")}));
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "test_diagnostics.moc"
