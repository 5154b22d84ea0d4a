import QtQuick
import QtQuick.Controls.Basic
import Tavik

// Shows one settings page at a time and lets the menu switch it through WidgetNavigator:
// the new page slides up from 1.5 page heights below while the old one slides down and out,
// both in 200 ms. The callback is registered for this switcher's life only.
StackView {
    id: stack
    objectName: "switcherWidget"

    initialItem: Settings {}

    replaceEnter: Transition {
        NumberAnimation { property: "y"; from: stack.height * 1.5; to: 0; duration: 200; easing.type: Easing.OutCubic }
    }
    replaceExit: Transition {
        NumberAnimation { property: "y"; from: 0; to: stack.height * 1.5; duration: 200; easing.type: Easing.InCubic }
    }

    Component.onCompleted: WidgetNavigator.setCb(function (page) { stack.replace(page) })
    Component.onDestruction: WidgetNavigator.clearCb()
}
