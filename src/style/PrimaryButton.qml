import QtQuick
import Tarnel.Style

// The light capsule button of the main actions: dark label on white, a cyan glow under the
// pointer. Disabled, it shows white at 35 % and ignores clicks and keys.
CapsuleButton {
    id: button

    readonly property bool glowing: hovered && enabled
    readonly property color backgroundColor: enabled ? Qt.rgba(1, 1, 1, 1) : Qt.rgba(1, 1, 1, 0.35)

    horizontalPadding: 22
    verticalPadding: 11
    labelColor: Theme.bg
    labelWeight: Font.DemiBold

    background: RoundedShape {
        objectName: "background"
        capsule: true
        color: button.backgroundColor
    }

    // Six points below the button, behind it; switched on and off at once.
    GlowShape {
        id: glow
        objectName: "glow"
        z: -2
        visible: button.glowing
        x: -margin
        y: -margin + 6
        width: button.width + 2 * margin
        height: button.height + 2 * margin
        capsule: true
        blur: 14
        color: Theme.alpha(Theme.cyan, 0.35)
    }
}
