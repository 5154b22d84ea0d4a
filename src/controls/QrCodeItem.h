// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QVector>
#include <QtQml/qqmlregistration.h>

// A QR code of `text`: error-correction level L, the smallest version that holds the text, black
// square modules on a transparent background, scaled to fill the item inside a quiet zone of
// `quietZone` on each side. Modules are laid on whole pixels so that neighbours leave no gap.
class QrCodeItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    /// Blank margin on every side, in logical pixels.
    Q_PROPERTY(qreal quietZone READ quietZone WRITE setQuietZone NOTIFY quietZoneChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    /// QR version (1-40) of the encoded symbol; 0 when nothing could be encoded.
    Q_PROPERTY(int version READ version NOTIFY encoded)
    /// Modules per side of the encoded symbol; 0 when nothing could be encoded.
    Q_PROPERTY(int modules READ modules NOTIFY encoded)
public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal quietZone() const { return m_quietZone; }
    void setQuietZone(qreal zone);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    int version() const { return m_version; }
    int modules() const { return m_width; }
    /// Whether the module at (x, y) is dark.
    Q_INVOKABLE bool isDark(int x, int y) const;

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();
    void quietZoneChanged();
    void colorChanged();
    void encoded();

private:
    void encode();

    QString m_text;
    qreal m_quietZone = 10;
    QColor m_color = Qt::black;
    int m_version = 0;
    int m_width = 0;
    QVector<bool> m_dark;
};
