// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Pages.h"

#include "controls/TransientMessages.h"
#include "core/Diagnostics.h"
#include "core/NextFrame.h"
#include "generated/QmlFiles.h"

#include <QFileInfo>
#include <QQmlEngine>
#include <QStringList>

#include <algorithm>

namespace {

// Keeps one QML component for each document behind the later parts of the interface, compiled
// after the first frame or on demand. The constructor folds the part table into units, one per
// distinct URL. prepareAfterFirstFrame() starts an asynchronous compile of the units, while
// component() and request() finish a single unit on the spot. Both paths end in settle(), which
// records the outcome and queues updateReady(). They share m_units, which does not grow after
// construction, so references and indexes into it stay valid.
struct Part {
    Pages::Page page;
    const char *url;
    const char *unavailable;
};

// In the order they compile behind the first frame: the root makes the first two at once.
constexpr Part kParts[] = {
    {Pages::PageStack, QmlFiles::ShellFrame, "Survey is unavailable."},
    {Pages::MessageBar, QmlFiles::MessageBarHost, ""},
    {Pages::WeighInPrompt, QmlFiles::WeighInDialogs, "Weigh In is unavailable."},
    {Pages::ProtocolDialogs, QmlFiles::ProtocolDialogs, "Protocol Monitoring is unavailable."},
    {Pages::WeighingDialog, QmlFiles::MeasuringWeightDialog, "Weighing is unavailable."},
    {Pages::Survey, QmlFiles::SurveyFlow, "Survey is unavailable."},
    {Pages::SettingsDialog, QmlFiles::SettingsPopup, "Settings are unavailable."},
    {Pages::BiosensorPage, QmlFiles::DevicesWidget, "Biosensor is unavailable."},
    {Pages::ScalePage, QmlFiles::DevicesWidget, "Scale is unavailable."},
    {Pages::WifiPage, QmlFiles::WifiWidget, "Wifi is unavailable."},
    {Pages::PowerPage, QmlFiles::PowerWidget, "Power is unavailable."},
    {Pages::AboutPage, QmlFiles::AboutWidget, "About is unavailable."},
};

// Null for a value with no row in kParts; urlOf() and unavailableText() turn that into an empty
// URL or text.
const Part *partOf(Pages::Page page)
{
    for (const Part &part : kParts) {
        if (part.page == page)
            return &part;
    }
    return nullptr;
}

QString reasons(const QList<QQmlError> &errors)
{
    QStringList out;
    for (const QQmlError &error : errors)
        out << error.toString();
    return out.join(QStringLiteral("; "));
}

} // namespace

Pages::Pages(QQmlEngine *engine)
    : m_engine(engine)
{
    for (const Part &part : kParts) {
        const QUrl url(QString::fromLatin1(part.url));
        // Parts that share a document share a unit: ScalePage finds the one BiosensorPage added,
        // so DevicesWidget is compiled once.
        if (std::none_of(m_units.begin(), m_units.end(), [&url](const Unit &unit) { return unit.url == url; }))
            m_units.push_back(Unit{url});
    }
}

QList<Pages::Page> Pages::all()
{
    QList<Page> out;
    for (const Part &part : kParts)
        out << part.page;
    return out;
}

QUrl Pages::urlOf(Page page)
{
    const Part *part = partOf(page);
    return part ? QUrl(QString::fromLatin1(part->url)) : QUrl();
}

QString Pages::unavailableText(Page page)
{
    const Part *part = partOf(page);
    return part ? QString::fromUtf8(part->unavailable) : QString();
}

// Matches by URL, not by page, so the outcome of a compile counts for each part that uses the
// document.
Pages::Unit *Pages::unitOf(Page page)
{
    const QUrl url = urlOf(page);
    for (Unit &unit : m_units) {
        if (unit.url == url)
            return &unit;
    }
    return nullptr;
}

void Pages::prepareAfterFirstFrame(QQuickWindow *window)
{
    if (m_preparing)
        return;
    // Set before the frame arrives, so a second call during the wait does not queue another round.
    m_preparing = true;
    afterNextFrame(window, this, [this] {
        for (Unit &unit : m_units)
            compile(unit);
    });
}

void Pages::compile(Unit &unit)
{
    // Skips a unit that component() made or settled before the frame was drawn.
    if (unit.component || unit.done)
        return;
    auto *component = new QQmlComponent(m_engine, unit.url, QQmlComponent::Asynchronous, this);
    unit.component = component;
    // The handler outlives this call, so it keeps the position in m_units instead of the reference
    // parameter.
    const size_t index = size_t(&unit - m_units.data());
    connect(component, &QQmlComponent::statusChanged, this, [this, index, component] {
        Unit &unit = m_units[index];
        // component() may have put another component in the unit meanwhile; a late signal from the
        // old one must not settle it.
        if (unit.component == component && !component->isLoading())
            settle(unit);
    });
    // A document the loader already has completes in the constructor, before the connection.
    if (!component->isLoading())
        settle(unit);
}

QQmlComponent *Pages::component(Page page)
{
    Unit *unit = unitOf(page);
    if (!unit)
        return nullptr;
    if (!unit->done) {
        if (!unit->component) {
            // Without the asynchronous mode a local document is compiled before the constructor
            // returns, so settle() below can record the result.
            unit->component = new QQmlComponent(m_engine, unit->url, this);
        } else if (unit->component->isLoading()) {
            // Still on the loader thread: a synchronous load of the same document waits for
            // that work, which also completes the first component.
            auto *now = new QQmlComponent(m_engine, unit->url, this);
            if (unit->component->isLoading()) {
                unit->component->deleteLater();
                unit->component = now;
            } else {
                delete now;
            }
        }
        settle(*unit);
    }
    if (unit->failed)
        return nullptr;
    // The QML garbage collector must not delete a component handed to script, because m_units
    // keeps pointing to it.
    QQmlEngine::setObjectOwnership(unit->component, QQmlEngine::CppOwnership);
    return unit->component;
}

// A part that failed earlier shows its text again at each request, although its errors were
// printed only once.
QQmlComponent *Pages::request(Page page)
{
    QQmlComponent *made = component(page);
    if (!made)
        TransientMessages::instance().show(unavailableText(page));
    return made;
}

// May be reached more than once for a unit, from the status signal, compile() and component(). The
// done check limits the printed failure and the queued updateReady() to one per unit.
void Pages::settle(Unit &unit)
{
    if (unit.done || !unit.component || unit.component->isLoading())
        return;
    unit.done = true;
    if (unit.component->isError()) {
        // Built into the binary or installed with it: what failed once fails again, so it is
        // said once.
        unit.failed = true;
        printLine(QFileInfo(unit.url.path()).completeBaseName() + QStringLiteral(" cannot be loaded: ")
                  + reasons(unit.component->errors()));
        // Deleted later because this may run inside the component's own statusChanged signal. With
        // done set and the pointer null, neither compile() nor component() tries the document
        // again.
        unit.component->deleteLater();
        unit.component = nullptr;
    }
    // Not from inside component(): whoever listens may ask for another part.
    QMetaObject::invokeMethod(this, &Pages::updateReady, Qt::QueuedConnection);
}

// Runs once per settled unit, and failed units count as done. Several queued calls can find all
// units done; m_ready lets the first of them alone emit the signal.
void Pages::updateReady()
{
    if (m_ready || std::any_of(m_units.begin(), m_units.end(), [](const Unit &unit) { return !unit.done; }))
        return;
    m_ready = true;
    Q_EMIT readyChanged();
}
