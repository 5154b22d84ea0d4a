// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavik

// Draws the messages asked for through TransientMessages.show(): a bar along the bottom of
// the window with white text, shown for the requested time (4 s by default). A newer message
// replaces the one shown and restarts its time. Swiping the bar down dismisses it.
// It is a non-modal popup on the window's overlay so that it also shows above open dialogs
// (the Wi-Fi page lives inside the settings dialog). The root makes one (Pages), on its own.
// At most three lines of the message are shown, the last one elided.
// objectNames: "messageBarHost" (root), "messageBar" (the bar), "messageBarText".
Popup {
    id: root
    objectName: "messageBarHost"

    /// The message shown (or last shown).
    readonly property string text: _text
    /// Whether a message is on screen.
    readonly property bool shown: opened

    property string _text: ""

    function showMessage(text, durationMs) {
        _text = text
        hideTimer.interval = Math.max(1, durationMs)
        hideTimer.restart()
        open()
    }

    parent: T.Overlay.overlay
    z: 1000
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    padding: 0
    x: 0
    width: parent ? parent.width : 0
    y: (parent ? parent.height : 0) - height

    // How far the finger has pulled the bar down. Only the drawing moves: the handler stays on
    // an unmoved item so that its own reference does not follow the finger.
    property real _dragOffset: drag.active ? Math.max(0, drag.translation.y) : 0

    Connections {
        target: TransientMessages
        function onMessageRequested(text, durationMs) { root.showMessage(text, durationMs) }
    }

    Timer {
        id: hideTimer
        onTriggered: root.close()
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: CurrentTheme.popupFadeDuration }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: CurrentTheme.popupFadeDuration }
    }

    background: Rectangle {
        objectName: "messageBar"
        color: CurrentTheme.messageBarBackground
        transform: Translate { y: root._dragOffset }
    }
    contentItem: Item {
        implicitHeight: label.implicitHeight + 2 * 20
        PlainText {
            id: label
            objectName: "messageBarText"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            text: root._text
            transform: Translate { y: root._dragOffset }
            color: CurrentTheme.onColour
            font.pixelSize: 20
            // Error texts from other programs can be whole tracebacks: the bar keeps to three
            // lines so that it never buries the page; the full text is in the log.
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        DragHandler {
            id: drag
            target: null
            xAxis.enabled: false
            onActiveChanged: {
                if (!active && translation.y > root.height / 3) {
                    hideTimer.stop()
                    root.close()
                }
            }
        }
    }
}
