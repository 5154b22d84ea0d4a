// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusMessage>
#include <QList>

#include <utility>

// Signals that came before their receiver could take them (the sender's owner not known yet,
// or a load pending that they amend), kept in arrival order to be handed on later. Only the
// newest kMax are kept, so a flood meanwhile costs bounded memory. Signals held during a load
// are mostly older than its answer, which already holds what they say.
class HeldSignals
{
public:
    void hold(const QDBusMessage &message)
    {
        if (m_messages.size() >= kMax)
            m_messages.removeFirst();
        m_messages.append(message);
    }

    // Hands every held signal to deliver, oldest first, and forgets them.
    template <typename Deliver>
    void release(Deliver deliver)
    {
        const QList<QDBusMessage> messages = std::exchange(m_messages, {});
        for (const QDBusMessage &message : messages)
            deliver(message);
    }

    void clear() { m_messages.clear(); }

private:
    static constexpr qsizetype kMax = 1000;
    QList<QDBusMessage> m_messages;
};
