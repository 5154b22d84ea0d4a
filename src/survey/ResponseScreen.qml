// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavik

// The current question with its options as a grid of buttons. The selection rules live in
// ResponseScreenState; this page lays out, forwards taps and goes where confirming leads.
// objectNames: "responseScreen", "responseQuestion", "choiceGrid", "choice<i>",
// "responsePrevious", "responseSymptom", "responseNext".
Rectangle {
    id: page
    objectName: "responseScreen"
    color: CurrentTheme.background

    readonly property real screenWidth: width
    readonly property real screenHeight: height
    readonly property var question: SurveyController.currentQuestion
    readonly property bool textOnly: !!question.textOnly
    readonly property alias screenState: responseState
    /// The SurveyFlow that opened this page.
    property var flow: null

    ResponseScreenState {
        id: responseState
        objectName: "responseScreenState"
        onMessageRequested: (text) => TransientMessages.show(text, CurrentTheme.messageDuration)
    }
    Component.onCompleted: responseState.open()

    function previous() {
        // Marks not confirmed are dropped: the next opening rebuilds them from the answer.
        page.flow.showQuestion(page)
    }

    function confirm() {
        switch (responseState.confirm()) {
        case ResponseScreenState.NextQuestion:
            page.flow.showQuestion(page)
            break
        case ResponseScreenState.MonitoringOffer:
            page.offerMonitoring()
            break
        case ResponseScreenState.ThankYou:
            page.showThankYou()
            break
        }
    }

    function showThankYou() {
        page.flow.showThankYou(page)
    }

    // The 48-hour monitoring offer at the end of a normal survey; either choice stores the
    // protocol preference and tells the home screen to reload it. Grading has already run, so
    // the survey ends on the thank-you page however the offer closes (a tap outside as well).
    function offerMonitoring() {
        const dialog = offerComponent.createObject(T.Overlay.overlay)
        dialog.closed.connect(function() {
            dialog.destroy()
            page.showThankYou()
        })
        dialog.open()
    }

    Component {
        id: offerComponent
        WtachDialog {
            id: offer
            parent: T.Overlay.overlay
            laterAction: function() {
                ProtocolMonitor.deferFromSurveyOffer()
                offer.close()
            }
            startAction: function() {
                ProtocolMonitor.startFromSurveyOffer()
                offer.close()
            }
        }
    }

    Row {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: page.screenHeight / 25
        spacing: page.screenWidth / 80
        Rectangle {
            id: accentBar
            width: page.screenWidth / 70
            height: page.screenHeight / 12
            color: CurrentTheme.accent
        }
        PlainText {
            objectName: "responseQuestion"
            anchors.verticalCenter: accentBar.verticalCenter
            width: header.width - accentBar.width - header.spacing
            wrapMode: Text.Wrap
            text: page.question.question || ""
            color: CurrentTheme.accent
            font.pixelSize: page.screenHeight / 25
            font.weight: Font.DemiBold
        }
    }

    Grid {
        id: grid
        objectName: "choiceGrid"
        anchors.top: header.bottom
        anchors.topMargin: page.screenHeight / 30
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: page.screenHeight / 25
        anchors.rightMargin: page.screenHeight / 25
        // The grid never scrolls: what does not fit under it is cut.
        height: Math.min(page.screenHeight / 1.3, page.height - y - bottomBar.height - 50)
        clip: true
        columns: page.textOnly ? 3 : 5
        rowSpacing: page.screenHeight / 20
        columnSpacing: page.screenHeight / 40
        readonly property real cellWidth: (width - (columns - 1) * columnSpacing) / columns
        readonly property real rowHeight: page.textOnly ? page.screenHeight / 8 : page.screenHeight / 3

        Repeater {
            model: page.question.choices || []
            ChoiceButton {
                objectName: "choice" + index
                width: grid.cellWidth
                height: grid.rowHeight
                choice: modelData
                selected: !!SurveyController.currentMarks[index]
                buttonHeight: page.screenHeight / 4
                fontSize: page.screenHeight / 27
                buttonWidth: page.screenWidth / 6
                onPressed: responseState.choicePressed(index)
            }
        }
    }

    Item {
        id: bottomBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: page.screenHeight / 25
        height: page.screenHeight / 10

        SurveyNavButton {
            objectName: "responsePrevious"
            anchors.left: parent.left
            text: "Previous"
            screenWidth: page.screenWidth
            screenHeight: page.screenHeight
            onClicked: page.previous()
        }
        PlainText {
            objectName: "responseSymptom"
            anchors.centerIn: parent
            text: page.question.symptom || ""
            color: CurrentTheme.tertiary
            font.pixelSize: page.screenHeight / 25
            font.weight: Font.DemiBold
        }
        SurveyNavButton {
            objectName: "responseNext"
            anchors.right: parent.right
            text: " Next"
            forward: true
            color: CurrentTheme[responseState.nextColorRole]
            screenWidth: page.screenWidth
            screenHeight: page.screenHeight
            onClicked: page.confirm()
        }
    }
}
