import QtQuick
import Tarnel.Style

// The light capsule button of the main actions: dark label on white, a cyan glow under the
// pointer. Disabled, it shows white at 35 % and ignores clicks and keys.
Item {
    id: button

    property string title
    property string systemImage: ""
    // Deliberately its own flag rather than Item.enabled: a disabled button must keep tracking the
    // pointer so that enabling it under the pointer shows the glow at once.
    property bool enabled: true

    signal clicked()

    readonly property bool hovered: mouse.containsMouse
    readonly property bool glowing: hovered && enabled
    readonly property color backgroundColor: enabled ? Qt.rgba(1, 1, 1, 1) : Qt.rgba(1, 1, 1, 0.35)
    readonly property real horizontalPadding: 22
    readonly property real verticalPadding: 11
    readonly property alias label: label

    function click() {
        if (button.enabled)
            button.clicked()
    }

    implicitWidth: label.implicitWidth + 2 * horizontalPadding
    implicitHeight: label.implicitHeight + 2 * verticalPadding

    activeFocusOnTab: enabled
    Keys.onSpacePressed: click()
    Keys.onReturnPressed: click()
    Keys.onEnterPressed: click()

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.focusable: enabled
    Accessible.onPressAction: click()

    GlowShape {
        id: glow
        objectName: "glow"
        visible: button.glowing
        anchors.fill: background
        anchors.leftMargin: -margin
        anchors.rightMargin: -margin
        anchors.topMargin: -margin + 6
        anchors.bottomMargin: -margin - 6
        capsule: true
        blur: 14
        color: Theme.alpha(Theme.cyan, 0.35)
    }

    RoundedShape {
        id: background
        objectName: "background"
        anchors.fill: parent
        capsule: true
        color: button.backgroundColor
    }

    FocusRing {
        anchors.fill: parent
        visible: button.activeFocus
    }

    ButtonLabel {
        id: label
        anchors.centerIn: parent
        title: button.title
        systemImage: button.systemImage
        color: Theme.bg
        weight: Font.DemiBold
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.click()
    }
}
