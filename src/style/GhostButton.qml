import QtQuick
import Tarnel.Style

// The outlined capsule button: a faint white fill that brightens under the pointer, a stronger
// hairline inside the edge, the label in `tint`.
CapsuleButton {
    id: button

    property color tint: Theme.text
    readonly property color backgroundColor: hovered ? Qt.rgba(1, 1, 1, 0.09) : Qt.rgba(1, 1, 1, 0.04)

    horizontalPadding: 18
    verticalPadding: 10
    labelColor: tint
    labelWeight: Font.Medium

    background: RoundedShape {
        objectName: "background"
        capsule: true
        color: button.backgroundColor
        borderColor: Theme.lineStrong
        borderWidth: 1
    }
}
