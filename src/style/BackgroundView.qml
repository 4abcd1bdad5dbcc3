import QtQuick
import Tarnel.Style

// The window backdrop: the base colour, three soft glows drifting slowly back and forth, a dot
// grid and a shade over the lower part. Fills its parent by default; ignores the pointer.
Item {
    id: backdrop

    // Start and drift offsets of each glow's centre from the view's centre.
    readonly property var glows: [
        { color: Theme.alpha(Theme.blue, 0.30), diameter: 520, start: Qt.point(-170, -190), drift: Qt.point(-110, -150) },
        { color: Theme.alpha(Theme.cyan, 0.20), diameter: 460, start: Qt.point(260, -120), drift: Qt.point(210, -60) },
        { color: Theme.alpha(Theme.violet, 0.22), diameter: 560, start: Qt.point(100, 330), drift: Qt.point(140, 280) }
    ]
    readonly property real glowBlur: 60

    // 0 at the start offsets, 1 at the drift offsets.
    readonly property alias progress: driftAnimation.progress
    readonly property alias drifting: driftAnimation.running
    readonly property point glow1Offset: offsetAt(0)
    readonly property point glow2Offset: offsetAt(1)
    readonly property point glow3Offset: offsetAt(2)

    function offsetAt(i) {
        const g = glows[i]
        const p = driftAnimation.progress
        return Qt.point(g.start.x + (g.drift.x - g.start.x) * p, g.start.y + (g.drift.y - g.start.y) * p)
    }

    anchors.fill: parent
    clip: true

    DriftAnimation {
        id: driftAnimation
        // Starts when first shown and then runs for the life of the view.
        running: false
    }
    onVisibleChanged: if (visible) driftAnimation.running = true
    Component.onCompleted: if (visible) driftAnimation.running = true

    Rectangle {
        objectName: "base"
        anchors.fill: parent
        color: Theme.bg
    }

    Repeater {
        model: 3
        BackdropGlow {
            required property int index
            readonly property point offset: backdrop.offsetAt(index)
            objectName: "glow" + (index + 1)
            color: backdrop.glows[index].color
            diameter: backdrop.glows[index].diameter
            blur: backdrop.glowBlur
            width: implicitWidth
            height: implicitHeight
            x: backdrop.width / 2 + offset.x - width / 2
            y: backdrop.height / 2 + offset.y - height / 2
        }
    }

    DotGrid {
        id: grid
        objectName: "dotGrid"
        anchors.fill: parent
    }

    Rectangle {
        objectName: "shade"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Theme.alpha(Theme.bg, 0.55) }
        }
    }
}
