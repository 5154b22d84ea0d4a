// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// Text guesses rich text from anything that looks like a tag, and much of what the views show
// comes from other programs. Every view draws its texts with PlainText; a bare Text or Label
// slipped into a view would bring the guessing back for whatever it shows.
class TestViewsPlainText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void viewsDrawNoGuessingText()
    {
        static const QRegularExpression guessing(QStringLiteral(R"((^|[\s:])(Text|Label|TextEdit|TextArea)\s*\{)"),
                                                 QRegularExpression::MultilineOption);
        QStringList offenders;
        int views = 0;
        QDirIterator it(QStringLiteral(":/qt/qml/Tavik"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("/PlainText.qml")))
                continue;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++views;
            if (QString::fromUtf8(file.readAll()).contains(guessing))
                offenders << path;
        }
        QVERIFY2(views > 0, "no views found in the module's resources");
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QLatin1Char(' '))));
    }
};

QTEST_GUILESS_MAIN(TestViewsPlainText)
#include "test_views_plain_text.moc"
