// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// A fully rounded capsule button: white semi-bold label on `color`. Label size is
// screenHeight / 36 and the capsule is screenHeight / 16 high.
// Size convention: screenHeight defaults to the window height (Window.height).
// Tap: emits clicked() and runs `callBack` (a function) when set. Width: from the label unless
// the caller sets it.
// objectNames: "thinButtonCapsule" (root, unless the caller names it), "thinButtonCapsuleLabel".
TapButton {
    id: root
    objectName: "thinButtonCapsule"

    property var callBack: null
    property string label: ""
    property color color: CurrentTheme.accent
    property real screenHeight: Window.height

    /// The label, under the name buttons give it.
    readonly property string text: label
    Accessible.name: label
    implicitHeight: screenHeight / 16
    implicitWidth: labelText.implicitWidth + 2 * 24

    onClicked: if (typeof callBack === "function") callBack()

    Rectangle {
        anchors.fill: parent
        radius: CurrentTheme.capsuleRadius
        color: root.color
        opacity: root.pressed ? 0.8 : 1
    }
    PlainText {
        id: labelText
        anchors.fill: parent
        objectName: "thinButtonCapsuleLabel"
        text: root.label
        color: CurrentTheme.onColour
        font.pixelSize: root.screenHeight / 36
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
