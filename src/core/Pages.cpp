// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Pages.h"

#include "core/Diagnostics.h"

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

void Pages::prepare(QQmlEngine &engine)
{
    // The loader keeps the compiled document in its cache for the synchronous load in all().
    auto *compiling = new QQmlComponent(&engine, source(), QQmlComponent::Asynchronous, &engine);
    QObject::connect(compiling, &QQmlComponent::statusChanged, compiling, [compiling](QQmlComponent::Status status) {
        if (status == QQmlComponent::Loading)
            return;
        if (status == QQmlComponent::Error)
            printLine(QStringLiteral("Pages cannot be loaded: ") + compiling->errorString().trimmed());
        compiling->deleteLater();
    });
}

QObject *Pages::all()
{
    if (m_all)
        return m_all;
    QQmlComponent component(m_engine, source());
    m_all = component.create();
    if (!m_all) {
        printLine(QStringLiteral("Pages cannot be loaded: ") + component.errorString().trimmed());
        return nullptr;
    }
    m_all->setParent(this);
    return m_all;
}
