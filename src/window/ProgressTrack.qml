import QtQuick
import Tarnel.Style
import Tarnel.App

// A running job's progress bar: a faint track and the gradient fill, never narrower than 4
// points.
Item {
    id: track

    required property JobRow row
    readonly property alias fill: fill

    objectName: "progressBar"
    height: 4

    // A progress bar to assistive tools, its value the whole per cent shown beside it: as a value
    // where the toolkit offers one, and in words (Qt 6.4 gives a Quick progress bar no value).
    readonly property int value: RowFormat.percent(track.row.progress)
    readonly property int from: 0
    readonly property int to: 100
    readonly property int minimumValue: from
    readonly property int maximumValue: to
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Ход конвертации: " + track.row.name
    Accessible.description: value + "%"
    Accessible.focusable: false

    RoundedShape {
        anchors.fill: parent
        capsule: true
        color: Qt.rgba(1, 1, 1, 0.07)
    }

    RoundedShape {
        id: fill
        objectName: "progressFill"
        width: RowFormat.fillWidth(track.width, track.row.progress)
        height: track.height
        capsule: true
        gradient: Theme.grad
    }
}
