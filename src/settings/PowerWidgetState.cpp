// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/PowerWidgetState.h"

#include "bus/Login1Client.h"
#include "controls/TransientMessages.h"

// Shows a message, then passes delayMs to the logind client. The "5 seconds" in both texts is
// fixed, so change it together with delayMs.
void PowerWidgetState::reboot()
{
    TransientMessages::instance().show(QStringLiteral("Rebooting in 5 seconds"), 4000);
    login1Client().rebootAfter(delayMs, true);
}

void PowerWidgetState::shutdown()
{
    TransientMessages::instance().show(QStringLiteral("Shutting down in 5 seconds"), 4000);
    login1Client().powerOffAfter(delayMs, true);
}
