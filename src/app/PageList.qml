// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The pages and dialogs that the home screen's first frame does not show, one Component per
// page, reached as Pages.all.<name>. The shell compiles this document after its first frame.
QtObject {
    readonly property Component settingsPopup: Component { SettingsPopup {} }
    readonly property Component questionScreen: Component { QuestionScreen {} }
    readonly property Component responseScreen: Component { ResponseScreen {} }
    readonly property Component thankYouScreen: Component { ThankYouScreen {} }
}
