// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick

// The shell's text item: drawn exactly as given. Much of what the shell shows comes from
// other programs (network and device names, versions, error texts), and a plain Text guesses
// rich text from anything that looks like a tag. Every control and page draws its texts with
// this instead of Text.
Text {
    textFormat: Text.PlainText
}
