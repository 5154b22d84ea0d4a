// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Tavik

// The root's page stack, with the home screen as its first page. The root makes it after its
// first frame.
Item {
    id: frame
    anchors.fill: parent

    required property Item homeScreen

    StackView {
        id: pageStack
        objectName: "pageStack"
        anchors.fill: parent
        font.family: CurrentTheme.controlFontFamily
        initialItem: frame.homeScreen
        Component.onCompleted: NavigateToNextScreen.stack = pageStack
    }
}
