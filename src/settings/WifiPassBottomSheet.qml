// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.VirtualKeyboard
import QtQuick.VirtualKeyboard.Styles
import QtQuick.VirtualKeyboard.Settings
import Tavik

// The password sheet of a Wi-Fi network: a modal bottom sheet with a white panel (title, the
// network name, the optional "Incorrect password! Please Re-enter" line, a masked password
// field with an eye toggle and "Connect") above the on-screen keyboard. "Connect" emits
// connectClicked(text) and leaves the sheet open: the caller closes it. Closing it any other
// way (close button, a tap outside, a drag down, Escape) emits cancelled(). The typed text is
// cleared when the sheet closes.
// Usage: create it, set ssid and reEnterPassword, then open(). With destroyOnClose it destroys
// itself once closed.
// objectNames: "wifiPassSheet", "wifiPassPanel", "wifiPassTitle", "wifiPassClose", "wifiPassSsid",
// "wifiPassIncorrect", "wifiPassField", "wifiPassEye", "wifiPassConnect", "wifiPassKeyboard".
Popup {
    id: root
    objectName: "wifiPassSheet"

    property string ssid: ""
    property bool reEnterPassword: false
    property bool destroyOnClose: false
    /// Whether "Connect" was pressed; the sheet then closes without cancelled().
    property bool answered: false

    signal connectClicked(string password)
    signal cancelled()

    parent: T.Overlay.overlay
    T.Overlay.modal: ModalDimmer {}
    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 0
    x: 0
    width: parent ? parent.width : 0
    height: panel.height + 30 + screenHeight * 0.45
    y: (parent ? parent.height : 0) - height

    readonly property real screenHeight: parent ? parent.height : 0

    onOpened: field.forceActiveFocus()
    onClosed: {
        field.text = ""
        if (!answered)
            cancelled()
        if (destroyOnClose)
            destroy()
    }

    function connectNow() {
        answered = true
        const typed = field.text
        connectClicked(typed)
    }

    background: Item {}

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: CurrentTheme.popupFadeDuration }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: CurrentTheme.popupFadeDuration }
    }

    contentItem: Column {
        spacing: 30

        Rectangle {
            id: panel
            objectName: "wifiPassPanel"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 350
            height: panelContent.implicitHeight + 2 * 20
            radius: 16
            color: CurrentTheme.lightSurface

            DragHandler {
                id: drag
                target: null
                xAxis.enabled: false
                onActiveChanged: {
                    if (!active && translation.y > panel.height / 3)
                        root.close()
                }
            }

            TapButton {
                objectName: "wifiPassClose"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 8
                width: 44
                height: 44
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: "Close"
                onClicked: root.close()
                PlainText {
                    anchors.fill: parent
                    text: "\ue5c9" // cancel
                    color: CurrentTheme.mutedTextOnLight
                    font.family: CurrentTheme.iconFontFamily
                    font.pixelSize: 30
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            ColumnLayout {
                id: panelContent
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 20
                spacing: 12

                PlainText {
                    objectName: "wifiPassTitle"
                    text: "Connecting to"
                    color: CurrentTheme.mutedTextOnLight
                    font.pixelSize: 18
                }
                PlainText {
                    objectName: "wifiPassSsid"
                    Layout.fillWidth: true
                    Layout.rightMargin: 30
                    text: root.ssid
                    color: CurrentTheme.textOnLight
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                    // A long name takes a second line before it is cut.
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                PlainText {
                    objectName: "wifiPassIncorrect"
                    visible: root.reEnterPassword
                    text: "Incorrect password! Please Re-enter"
                    color: CurrentTheme.errorTextOnLight
                    font.pixelSize: 16
                }
                TextField {
                    id: field
                    objectName: "wifiPassField"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 300
                    placeholderText: "Password"
                    placeholderTextColor: CurrentTheme.placeholderText
                    color: CurrentTheme.textOnLight
                    // Named here: a popup takes neither font nor palette from a plain window.
                    font.family: CurrentTheme.controlFontFamily
                    selectionColor: CurrentTheme.accent
                    selectedTextColor: CurrentTheme.onBackground
                    font.pixelSize: 20
                    rightPadding: eye.width + 8
                    echoMode: eye.plain ? TextInput.Normal : TextInput.Password
                    passwordCharacter: "\u2022"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                    onAccepted: root.connectNow()
                    background: Rectangle {
                        radius: 5
                        color: CurrentTheme.fieldBackground
                        border.width: field.activeFocus ? 2 : 1
                        border.color: field.activeFocus ? CurrentTheme.accent : CurrentTheme.fieldBorder
                    }

                    TapButton {
                        id: eye
                        objectName: "wifiPassEye"
                        property bool plain: false
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 40
                        onClicked: plain = !plain
                        PlainText {
                            anchors.fill: parent
                            // An open eye while the text shows, a crossed-out one while masked.
                            text: eye.plain ? "\ue8f4" : "\ue8f5"
                            color: CurrentTheme.mutedTextOnLight
                            font.family: CurrentTheme.iconFontFamily
                            font.pixelSize: 24
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
                SimpleButton {
                    objectName: "wifiPassConnect"
                    Layout.alignment: Qt.AlignHCenter
                    label: "Connect"
                    callBack: function () { root.connectNow() }
                }
            }
        }

        // The keyboard, 45 % of the screen height, white labels on very dark grey.
        Rectangle {
            objectName: "wifiPassKeyboardArea"
            width: root.width
            height: root.screenHeight * 0.45
            color: CurrentTheme.keyboardBackground
            clip: true

            InputPanel {
                id: keyboard
                objectName: "wifiPassKeyboard"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                // The keyboard keeps its style's aspect ratio: pick the width that gives this height.
                readonly property real aspect: keyboard.keyboard && keyboard.keyboard.style
                    ? keyboard.keyboard.style.keyboardDesignWidth / keyboard.keyboard.style.keyboardDesignHeight : 3.2
                width: Math.min(parent.width, parent.height * aspect)
                visible: true

                function restyle() {
                    const style = keyboard.keyboard ? keyboard.keyboard.style : null
                    if (!style)
                        return
                    style.keyboardBackground = keyboardBackground
                    style.keyPanel = keyPanel
                }
                Component.onCompleted: {
                    // The device is en_US whatever the environment's locale says.
                    VirtualKeyboardSettings.locale = "en_US"
                    VirtualKeyboardSettings.activeLocales = ["en_US"]
                    // A password wants no word prediction: the plain input method types the
                    // keys as they are, and the default one (Hunspell) would load a dictionary
                    // for the locale whatever the field's hints say.
                    VirtualKeyboardSettings.defaultInputMethodDisabled = true
                    restyle()
                }
                Connections {
                    target: keyboard.keyboard
                    function onStyleChanged() { keyboard.restyle() }
                }
            }
        }
    }

    Component {
        id: keyboardBackground
        Rectangle { color: CurrentTheme.keyboardBackground }
    }

    Component {
        id: keyPanel
        KeyPanel {
            id: kp
            Rectangle {
                anchors.fill: parent
                anchors.margins: 6
                radius: 6
                color: kp.control.pressed ? CurrentTheme.keyPressedBackground : CurrentTheme.keyBackground
                PlainText {
                    anchors.centerIn: parent
                    text: kp.control.displayText
                    color: CurrentTheme.onColour
                    font.pixelSize: 20
                    font.capitalization: kp.control.uppercased ? Font.AllUppercase : Font.MixedCase
                    opacity: kp.control.enabled ? 1 : 0.4
                }
            }
        }
    }
}
