// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/QrCodeItem.h"
#include "settings/CloudSettings.h"

#include <QImage>
#include <QPainter>
#include <QtTest>
#include <qrencode.h>

class TestQrCode : public QObject
{
    Q_OBJECT

    static QImage render(QrCodeItem &item, QSize size)
    {
        item.setSize(size);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        item.paint(&painter);
        return image;
    }

private Q_SLOTS:
    // Level L at the smallest version: one version less cannot hold the text at level L.
    void smallestVersionAtLevelL_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("cloud key") << CloudSettings::defaultPayload();
        QTest::newRow("short") << QStringLiteral("abd-01");
        QTest::newRow("utf-8") << QStringLiteral("Zürich ✓");
    }
    void smallestVersionAtLevelL()
    {
        QFETCH(QString, text);
        QrCodeItem item;
        item.setText(text);
        QVERIFY(item.version() > 0);
        QCOMPARE(item.modules(), 17 + 4 * item.version());
        const QByteArray utf8 = text.toUtf8();
        QRcode *same = QRcode_encodeString(utf8.constData(), item.version(), QR_ECLEVEL_L, QR_MODE_8, 1);
        QVERIFY(same);
        QCOMPARE(same->version, item.version());
        for (int y = 0; y < item.modules(); ++y)
            for (int x = 0; x < item.modules(); ++x)
                QCOMPARE(item.isDark(x, y), bool(same->data[y * same->width + x] & 1));
        QRcode_free(same);
        if (item.version() > 1) {
            // A version too small to hold the text comes back one larger.
            QRcode *smaller = QRcode_encodeString(utf8.constData(), item.version() - 1, QR_ECLEVEL_L, QR_MODE_8, 1);
            QVERIFY(smaller);
            QCOMPARE(smaller->version, item.version());
            QRcode_free(smaller);
        }
    }

    // Every pixel inside the quiet zone belongs to exactly one module and has its colour:
    // no gaps, no bleeding, nothing drawn in the margin.
    void drawsModulesEdgeToEdgeInsideTheQuietZone()
    {
        QrCodeItem item;
        item.setText(CloudSettings::defaultPayload());
        const QImage image = render(item, QSize(200, 200));
        const int n = item.modules();
        // Module of each pixel row/column: the one whose rounded edges enclose it.
        QList<int> moduleAt(200, -1);
        for (int m = 0; m < n; ++m) {
            const int from = int(std::round(10 + m * 180.0 / n)), to = int(std::round(10 + (m + 1) * 180.0 / n));
            for (int p = from; p < to; ++p)
                moduleAt[p] = m;
        }
        int mismatches = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 200; ++x) {
                const QRgb pixel = image.pixel(x, y);
                const bool dark = qAlpha(pixel) == 255 && qRed(pixel) == 0 && qGreen(pixel) == 0 && qBlue(pixel) == 0;
                QVERIFY2(dark || qAlpha(pixel) == 0, "only black modules on a transparent ground");
                const bool expected = moduleAt[x] >= 0 && moduleAt[y] >= 0 && item.isDark(moduleAt[x], moduleAt[y]);
                if (dark != expected)
                    ++mismatches;
            }
        }
        QCOMPARE(mismatches, 0);
        // The top-left finder pattern: a dark ring starting right at the quiet zone.
        QCOMPARE(qAlpha(image.pixel(10, 10)), 255);
        QCOMPARE(qAlpha(image.pixel(9, 10)), 0);
    }

    void emptyTextDrawsNothing()
    {
        QrCodeItem item;
        QSignalSpy encoded(&item, &QrCodeItem::encoded);
        item.setText(QStringLiteral("x"));
        item.setText(QString());
        QCOMPARE(encoded.count(), 2);
        QCOMPARE(item.version(), 0);
        const QImage image = render(item, QSize(200, 200));
        for (int y = 0; y < 200; y += 7)
            for (int x = 0; x < 200; x += 7)
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }
};

QTEST_MAIN(TestQrCode)
#include "test_qrcode.moc"
