// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavik

// The standard modal confirmation dialog: title, message and the caller's action buttons.
// A tap outside closes it (so does Escape). An action button closes the dialog only if its own
// handler calls close(). Each time the dialog has closed, whatever closed it, `closedAction`
// (a function) runs once and dismissed() is emitted.
// Usage: AlertDialog { title: "…"; message: "…"; actions: [ SimpleButton { … } ] } then open().
// With destroyOnClose the dialog destroys itself after closing (for dialogs created on demand).
// Centred on the window's overlay; sizes from its content (width at most 60 % of the window).
// objectNames: "alertDialog" (unless the caller names it), "alertDialogTitle",
// "alertDialogMessage", "alertDialogActions" (the row holding the action buttons).
Dialog {
    id: root
    objectName: "alertDialog"

    property string message: ""
    property alias actions: actionRow.data
    property var closedAction: null
    property bool destroyOnClose: false

    signal dismissed()

    property bool _closedHandled: false

    parent: T.Overlay.overlay
    T.Overlay.modal: ModalDimmer {}
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 24
    readonly property font titleFont: Qt.font({ pixelSize: 26, weight: Font.DemiBold })
    readonly property font messageFont: Qt.font({ pixelSize: 20 })
    readonly property real titlePadding: 24

    // From the texts' unwrapped widths, not from implicitWidth: that of a wrapped text follows
    // the width given to it, and a long title or message then fed the width back into itself.
    width: Math.min(Math.max(Math.ceil(Math.max(titleMetrics.advanceWidth + 2 * titlePadding,
                                                messageMetrics.advanceWidth + leftPadding + rightPadding,
                                                implicitFooterWidth)) + 1, 360),
                    (parent ? parent.width : 800) * 0.6)

    TextMetrics {
        id: titleMetrics
        font: root.titleFont
        text: root.title
    }
    TextMetrics {
        id: messageMetrics
        font: root.messageFont
        text: root.message
    }

    onAboutToShow: _closedHandled = false
    onClosed: {
        if (_closedHandled)
            return
        _closedHandled = true
        if (typeof closedAction === "function")
            closedAction()
        dismissed()
        if (destroyOnClose)
            destroy()
    }

    background: Rectangle {
        radius: 8
        color: CurrentTheme.surface
    }
    // The dialog's height follows its texts' laid-out heights, not their implicit heights: a
    // wrapped text computes those when they are read, and when that wraps it anew (a title
    // wider than the dialog's cap) it signals the change while the dialog's own implicitHeight
    // is being evaluated.
    header: Item {
        visible: root.title.length > 0
        implicitHeight: visible ? titleText.height : 0
        PlainText {
            id: titleText
            objectName: "alertDialogTitle"
            width: parent.width
            text: root.title
            color: CurrentTheme.onBackground
            font: root.titleFont
            wrapMode: Text.Wrap
            leftPadding: root.titlePadding
            rightPadding: root.titlePadding
            topPadding: root.titlePadding
        }
    }
    contentItem: Item {
        implicitHeight: messageText.height
        PlainText {
            id: messageText
            objectName: "alertDialogMessage"
            width: parent.width
            text: root.message
            color: CurrentTheme.onBackground
            font: root.messageFont
            wrapMode: Text.Wrap
        }
    }
    footer: Item {
        implicitHeight: actionRow.implicitHeight + 24
        implicitWidth: actionRow.implicitWidth + 48
        Row {
            id: actionRow
            objectName: "alertDialogActions"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.top: parent.top
            spacing: 12
        }
    }
}
