// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Pages.h"

#include "core/Diagnostics.h"
#include "core/NextFrame.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace {

QUrl &source()
{
    static QUrl url;
    return url;
}

} // namespace

Pages::Pages(QQmlEngine *engine)
    : m_engine(engine)
{
}

void Pages::setSource(const QUrl &url)
{
    source() = url;
}

void Pages::prepareAfterFirstFrame(QQuickWindow *window)
{
    if (m_preparing || m_ready)
        return;
    m_preparing = true;
    afterNextFrame(window, this, [this] {
        if (m_ready)
            return;
        // The loader keeps the compiled document in its cache for the synchronous load in all().
        auto *compiling = new QQmlComponent(m_engine, source(), QQmlComponent::Asynchronous, this);
        auto finished = [this, compiling] {
            if (compiling->isLoading())
                return;
            if (compiling->isError())
                fail(compiling->errorString());
            compiling->deleteLater();
            setReady();
        };
        connect(compiling, &QQmlComponent::statusChanged, this, finished);
        finished();
    });
}

QObject *Pages::all()
{
    if (m_all || m_failed)
        return m_all;
    QQmlComponent component(m_engine, source());
    m_all = component.create();
    if (!m_all) {
        fail(component.errorString());
        setReady();
        return nullptr;
    }
    m_all->setParent(this);
    setReady();
    return m_all;
}

void Pages::fail(const QString &errors)
{
    // The document is built into the binary: what failed once fails again, so it is said once.
    if (!m_failed)
        printLine(QStringLiteral("Pages cannot be loaded: ") + errors.trimmed());
    m_failed = true;
}

void Pages::setReady()
{
    if (m_ready)
        return;
    m_ready = true;
    Q_EMIT readyChanged();
}
