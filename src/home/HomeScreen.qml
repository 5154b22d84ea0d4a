// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The shell's first page, alive for the whole process: clock, status bar, settings button, the
// protocol monitoring area and the ten-tile menu. Every rule lives in HomeScreenState; this file
// lays out and forwards taps.
Rectangle {
    id: page
    objectName: "homeScreen"
    color: CurrentTheme.background

    readonly property real screenWidth: width
    readonly property real screenHeight: height
    readonly property alias homeState: home

    /// The gear button was tapped; opens the settings popup when the shell has one.
    signal settingsRequested()

    HomeScreenState {
        id: home
        objectName: "homeScreenState"
        onShowStepOnScale: page.openDialog(Pages.WeighInPrompt, "stepOnScale")
        onShowProtocolRunning: page.openDialog(Pages.ProtocolDialogs, "protocolRunning")
        onShowProtocolComplete: page.openDialog(Pages.ProtocolDialogs, "protocolComplete")
        onShowProtocolOffer: page.openDialog(Pages.ProtocolDialogs, "protocolOffer")
        onSurveyStarting: (crucial) => page.openSurvey(crucial)
    }

    // The dialogs come in two documents (Pages: the weigh-in prompt, the protocol dialogs),
    // each made at the first of its dialogs; each dialog is made when it first opens, and kept.
    property var dialogSets: ({})
    property var madeDialogs: ({})
    function openDialog(part, name) {
        if (!dialogSets[part]) {
            const dialogs = Pages.request(part)
            dialogSets[part] = dialogs ? dialogs.createObject(page, { page: page, home: home }) : null
        }
        if (!madeDialogs[name] && dialogSets[part])
            madeDialogs[name] = dialogSets[part][name].createObject(page)
        if (madeDialogs[name])
            madeDialogs[name].open()
    }

    // Starts the survey controller and opens the first question above this page. The survey's
    // pages and starter (Pages) are made at the first survey and kept. They go on the root's
    // page stack, a document of its own: when it is lost the survey cannot show either (a page
    // stack of a host without the root, as in a test, is found by the starter itself).
    property Item surveyFlow: null
    function openSurvey(crucial) {
        if (!surveyFlow) {
            const flow = Pages.request(Pages.Survey)
            if (!flow)
                return
            surveyFlow = flow.createObject(page)
        }
        if (surveyFlow && (NavigateToNextScreen.pageStack() || Pages.request(Pages.PageStack)))
            surveyFlow.start(page, crucial)
    }

    // The settings dialog (Pages), made at its first use: nothing of the settings pages is built
    // at start.
    property var settingsPopup: null
    function openSettings() {
        if (!settingsPopup) {
            const popup = Pages.request(Pages.SettingsDialog)
            if (!popup)
                return
            settingsPopup = popup.createObject(page, {
                boxWidth: Qt.binding(() => page.screenWidth * 0.3),
                boxHeight: Qt.binding(() => page.screenHeight)
            })
        }
        settingsPopup.show()
    }
    onSettingsRequested: openSettings()

    // The one-second pulse of everything that is on; runs only while something pulses.
    Pulse {
        id: pulseClock
        running: home.pulsing
        duration: CurrentTheme.pulseDuration
        rate: CurrentTheme.pulseRate
    }
    property alias pulse: pulseClock.value

    Item {
        id: content
        anchors.fill: parent
        anchors.margins: page.screenHeight / 25

        // Header band: clock at the left, status bar and settings at the right.
        Item {
            id: header
            width: parent.width
            height: page.screenHeight / 4

            Row {
                spacing: page.screenWidth / 80
                Rectangle {
                    objectName: "clockAccentBar"
                    width: page.screenWidth / 200
                    height: page.screenHeight / 10
                    color: CurrentTheme.onBackground
                    anchors.verticalCenter: clockBlock.verticalCenter
                }
                Column {
                    id: clockBlock
                    PlainText {
                        objectName: "timeText"
                        text: home.timeText
                        color: CurrentTheme.onBackground
                        font.family: CurrentTheme.clockFontFamily
                        font.pixelSize: page.screenHeight / 7
                    }
                    PlainText {
                        objectName: "dayText"
                        text: home.dayText
                        color: CurrentTheme.onBackground
                        font.family: CurrentTheme.clockFontFamily
                        font.pixelSize: page.screenHeight / 28
                    }
                    PlainText {
                        objectName: "dateText"
                        text: home.dateText
                        color: CurrentTheme.onBackground
                        font.family: CurrentTheme.clockFontFamily
                        font.pixelSize: page.screenHeight / 30
                    }
                }
            }

            Column {
                anchors.right: parent.right
                spacing: 40
                Row {
                    anchors.right: parent.right
                    StatusBar {
                        screenWidth: page.screenWidth
                        screenHeight: page.screenHeight
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    IconButton {
                        objectName: "settingsButton"
                        size: page.screenHeight / 15
                        width: size
                        height: size
                        iconSize: page.screenHeight / 30
                        backgroundColor: CurrentTheme.primary
                        borderColor: CurrentTheme.onPrimary
                        callBack: function() { page.settingsRequested() }
                    }
                }
                ProtocolArea {
                    anchors.right: parent.right
                    screenState: home
                    pulse: page.pulse
                    screenWidth: page.screenWidth
                    screenHeight: page.screenHeight
                }
            }
        }

        // The menu: five columns, two rows of square tiles.
        Grid {
            id: menu
            objectName: "mainMenu"
            anchors.top: header.bottom
            anchors.topMargin: page.screenHeight * 0.03
            width: parent.width
            columns: 5
            spacing: page.screenWidth / 80
            // Whole pixels: a lit tile's layer is then blended 1:1, not scaled, at each step of its pulse.
            readonly property real cell: Math.floor((width - spacing * (columns - 1)) / columns)

            Repeater {
                model: home.tiles
                delegate: MainMenuButton {
                    required property var modelData
                    required property int index
                    objectName: "tile" + (index + 1)
                    width: menu.cell
                    height: menu.cell
                    tileSize: page.screenWidth / 3.8
                    labelSize: page.screenWidth / 65
                    label: modelData.title
                    iconCode: modelData.icon
                    buttonColor: CurrentTheme[modelData.litColorRole]
                    isActive: !!home.tilesOn[index]
                    opacity: isActive ? page.pulse : 1
                    // A lit tile is drawn once into a layer; each step of its pulse only blends it.
                    layer.enabled: isActive
                    callBack: function() { home.tapTile(index + 1) }
                }
            }
        }
    }
}
