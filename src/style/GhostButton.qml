import QtQuick
import Tarnel.Style

// The outlined capsule button: a faint white fill that brightens under the pointer, a stronger
// hairline inside the edge, the label in `tint`. Always enabled.
Item {
    id: button

    property string title
    property string systemImage: ""
    property color tint: Theme.text

    signal clicked()

    readonly property bool hovered: mouse.containsMouse
    readonly property color backgroundColor: hovered ? Qt.rgba(1, 1, 1, 0.09) : Qt.rgba(1, 1, 1, 0.04)
    readonly property real horizontalPadding: 18
    readonly property real verticalPadding: 10
    readonly property alias label: label

    function click() {
        button.clicked()
    }

    implicitWidth: label.implicitWidth + 2 * horizontalPadding
    implicitHeight: label.implicitHeight + 2 * verticalPadding

    activeFocusOnTab: true
    Keys.onSpacePressed: click()
    Keys.onReturnPressed: click()
    Keys.onEnterPressed: click()

    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.focusable: true
    Accessible.onPressAction: click()

    RoundedShape {
        id: background
        objectName: "background"
        anchors.fill: parent
        capsule: true
        color: button.backgroundColor
        borderColor: Theme.lineStrong
        borderWidth: 1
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
        color: button.tint
        weight: Font.Medium
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.click()
    }
}
