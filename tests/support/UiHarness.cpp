// SPDX-License-Identifier: GPL-3.0-or-later
#include "UiHarness.h"

#include "app/Shell.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QQmlComponent>
#include <QQuickItemGrabResult>
#include <QtTest>

UiHarness::UiHarness(QSize size)
    : m_engine(std::make_unique<QQmlEngine>())
    , m_size(size)
{
    Shell::prepareEngine(*m_engine);
}

UiHarness::~UiHarness()
{
    if (m_rootWindow)
        delete m_rootWindow;
    m_window.reset();
    m_engine.reset();
}

QQuickWindow *UiHarness::loadRoot()
{
    QQmlComponent component(m_engine.get(), Shell::rootUrl());
    QObject *object = component.create();
    if (!object) {
        qWarning() << component.errors();
        return nullptr;
    }
    m_rootWindow = qobject_cast<QQuickWindow *>(object);
    if (m_rootWindow) {
        m_rootWindow->resize(m_size);
        m_rootWindow->show();
        if (!QTest::qWaitForWindowExposed(m_rootWindow))
            qWarning("root window not exposed");
        // The page stack comes after the first frame.
        if (!QTest::qWaitFor([this] { return find(QStringLiteral("pageStack")) != nullptr; }))
            qWarning("root made no page stack");
    }
    return m_rootWindow;
}

QQuickItem *UiHarness::adopt(QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        delete object;
        return nullptr;
    }
    if (!m_window) {
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(m_size);
        m_window->setColor(QColor(0x2F, 0x2F, 0x2F));
    }
    item->setParentItem(m_window->contentItem());
    item->setParent(m_window->contentItem());
    item->setSize(m_size);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("test window not exposed");
    return item;
}

QQuickItem *UiHarness::loadInline(const QByteArray &qml, const QVariantMap &properties)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/tests/inline.qml")));
    // Creating from a component with errors crashes in Qt 6.4 when properties are given.
    if (component.isError()) {
        qWarning() << component.errors();
        return nullptr;
    }
    QObject *object = component.createWithInitialProperties(properties);
    if (!object) {
        qWarning() << component.errors();
        return nullptr;
    }
    return adopt(object);
}

QQuickItem *UiHarness::loadType(const QString &typeName, const QVariantMap &properties)
{
    return loadInline("import QtQuick\nimport Tavik\n" + typeName.toUtf8() + " {}\n", properties);
}

namespace {

// Visual children first (pages on a stack, popups on the overlay are reparented visually),
// then QObject children (items not yet shown).
void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out, QSet<QQuickItem *> &seen)
{
    if (!item || seen.contains(item))
        return;
    seen.insert(item);
    if (item->objectName() == name)
        out.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, name, out, seen);
    for (QQuickItem *child : item->findChildren<QQuickItem *>(QString(), Qt::FindDirectChildrenOnly))
        collect(child, name, out, seen);
}

} // namespace

QQuickItem *UiHarness::find(const QString &objectName) const
{
    QQuickWindow *w = m_rootWindow ? m_rootWindow : m_window.get();
    if (!w)
        return nullptr;
    QList<QQuickItem *> items;
    QSet<QQuickItem *> seen;
    collect(w->contentItem(), objectName, items, seen);
    for (QQuickItem *item : std::as_const(items)) {
        if (item->isVisible())
            return item;
    }
    return items.isEmpty() ? nullptr : items.first();
}

namespace {

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

// Pages slide and fade in: a tap sent mid-animation lands beside its target or on an item that
// does not take input yet, as no finger would. Wait until the item is fully shown, enabled and
// no longer moving.
void settle(QQuickItem *item)
{
    QPointF last(-1e9, -1e9);
    QDeadlineTimer deadline(2000);
    while (!deadline.hasExpired()) {
        const QPointF pos = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        if (pos == last && item->isEnabled() && item->isVisible() && qFuzzyCompare(effectiveOpacity(item), 1.0))
            return;
        last = pos;
        QTest::qWait(20);
    }
}

} // namespace

void UiHarness::tap(QQuickItem *item)
{
    QVERIFY(item);
    settle(item);
    tapAt(item->window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

void UiHarness::tap(const QString &objectName) const
{
    // A list makes its rows a frame after its model changes, later on a busy machine.
    QQuickItem *item = nullptr;
    QTRY_VERIFY2((item = find(objectName)) && item->isVisible(), qPrintable(objectName));
    tap(item);
}

void UiHarness::tapAt(QQuickWindow *window, QPointF scenePos)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, scenePos.toPoint());
}

QPointingDevice *UiHarness::touchScreen()
{
    static QPointingDevice *const device = QTest::createTouchDevice();
    return device;
}

QString UiHarness::screenshot(const QString &name) const
{
    QQuickWindow *w = m_rootWindow ? m_rootWindow : m_window.get();
    if (!w)
        return {};
    QDir().mkpath(QStringLiteral(TAVIK_SCREENSHOT_DIR));
    const QString path = QStringLiteral(TAVIK_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    w->grabWindow().save(path);
    return path;
}
