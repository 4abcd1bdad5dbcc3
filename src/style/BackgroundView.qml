import QtQuick
import Tarnel.Style

// The window backdrop: the base colour, three soft glows drifting slowly back and forth, a dot
// grid and a shade over the lower part. Fills its parent; ignores the pointer.
Item {
    id: backdrop

    // 0 with the glows at their start offsets, 1 at their drift offsets.
    readonly property alias progress: canvas.progress
    readonly property alias drifting: driftAnimation.running
    readonly property alias glow1Offset: canvas.glow1Offset
    readonly property alias glow2Offset: canvas.glow2Offset
    readonly property alias glow3Offset: canvas.glow3Offset
    readonly property alias dotColumns: canvas.dotColumns
    readonly property alias dotRows: canvas.dotRows
    readonly property alias canvas: canvas

    anchors.fill: parent

    DriftAnimation {
        id: driftAnimation
    }
    // The drift starts when the view is first shown and then runs for the life of the view.
    onVisibleChanged: if (visible) driftAnimation.running = true
    Component.onCompleted: if (visible) driftAnimation.running = true

    BackdropCanvas {
        id: canvas
        anchors.fill: parent
        progress: driftAnimation.progress
    }
}
