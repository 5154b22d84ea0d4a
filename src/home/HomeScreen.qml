import QtQuick
import Tavik

// Stands in for the home screen until it is built.
Rectangle {
    objectName: "homeScreen"
    color: CurrentTheme.background
    Text {
        anchors.centerIn: parent
        text: "Tavik Shell"
        color: CurrentTheme.onBackground
        font.pixelSize: 40
    }
}
