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
    // Whether anybody can see the window (and whether it is fully covered, where that is known).
    readonly property bool windowSeen: WindowSight.seen
    readonly property bool windowCovered: WindowSight.covered

    anchors.fill: parent

    // Whether the drift has begun: the view was shown once.
    property bool started: false

    DriftAnimation {
        id: driftAnimation
        // The drift starts when the view is first shown; then it moves while anybody can see the
        // window and rests (its timer stopped, its clock held) while the window is minimised,
        // unmapped or fully covered, going on from where it rested.
        running: backdrop.started && backdrop.visible && backdrop.windowSeen
    }
    onVisibleChanged: if (visible) started = true
    Component.onCompleted: if (visible) started = true

    BackdropCanvas {
        id: canvas
        anchors.fill: parent
        progress: driftAnimation.progress
    }
}
