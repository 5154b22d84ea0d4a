// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/QrCodeItem.h"

#include <QPainter>
#include <cmath>
#include <qrencode.h>

// Encodes text into a grid of dark and light modules with libqrencode and paints the dark ones as
// filled rectangles. Encoding runs only when the text changes; a new colour or quiet zone just
// repaints the stored grid. A width of 0 stands for no symbol, and both painting and isDark() rely
// on it.
QrCodeItem::QrCodeItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    encode();
    Q_EMIT textChanged();
}

void QrCodeItem::setQuietZone(qreal zone)
{
    if (qFuzzyCompare(zone, m_quietZone))
        return;
    m_quietZone = zone;
    update();
    Q_EMIT quietZoneChanged();
}

void QrCodeItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

bool QrCodeItem::isDark(int x, int y) const
{
    // Coordinates outside the symbol read as light, as do all of them when there is no symbol.
    if (x < 0 || y < 0 || x >= m_width || y >= m_width)
        return false;
    return m_dark.at(y * m_width + x);
}

void QrCodeItem::encode()
{
    // Cleared first, so that empty text or a failed encoding leaves no trace of the previous
    // symbol.
    m_version = 0;
    m_width = 0;
    m_dark.clear();
    if (!m_text.isEmpty()) {
        const QByteArray utf8 = m_text.toUtf8();
        // Version 0 lets the encoder pick the smallest symbol that holds the text.
        if (QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1)) {
            m_version = code->version;
            m_width = code->width;
            m_dark.resize(m_width * m_width);
            // Only the lowest bit of each libqrencode byte tells dark from light; the others
            // describe the module's role.
            for (int i = 0; i < m_width * m_width; ++i)
                m_dark[i] = code->data[i] & 1;
            QRcode_free(code);
        }
    }
    update();
    Q_EMIT encoded();
}

void QrCodeItem::paint(QPainter *painter)
{
    if (m_width == 0)
        return;
    // The shorter side sets the size; in an item that is not square the symbol stays at the top
    // left.
    const qreal side = std::min(width(), height()) - 2 * m_quietZone;
    if (side <= 0)
        return;
    // For a 120 pixel item with a zone of 10 and 21 modules, a module is about 4.76: edges fall at
    // 10, 15, 20 and 24, so widths vary between 5 and 4.
    const qreal module = side / m_width;
    // Module edges are rounded once and shared by neighbours: no seams, no overlaps.
    auto edge = [&](int i) { return std::round(m_quietZone + i * module); };
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < m_width; ++y) {
        const qreal top = edge(y), bottom = edge(y + 1);
        for (int x = 0; x < m_width; ++x) {
            if (m_dark.at(y * m_width + x))
                painter->fillRect(QRectF(edge(x), top, edge(x + 1) - edge(x), bottom - top), m_color);
        }
    }
}
