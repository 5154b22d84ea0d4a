// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Tavik

// The pages that the home screen's first frame does not show, one Component each, reached as
// Pages.all.<name>. The shell compiles this document after its first frame; what it names, and
// Qt Quick Controls with them, loads then.
QtObject {
    readonly property Component shellFrame: Component { ShellFrame {} }
    readonly property Component homeScreenDialogs: Component { HomeScreenDialogs {} }
    readonly property Component measuringWeightDialog: Component { MeasuringWeightDialog {} }
    readonly property Component settingsPopup: Component { SettingsPopup {} }
    readonly property Component surveyFlow: Component { SurveyFlow {} }
}
