import QtQuick
import Tarnel.Style

// Keyboard focus outline around a capsule button.
RoundedShape {
    anchors.margins: -3
    capsule: true
    borderColor: Theme.alpha(Theme.cyan, 0.8)
    borderWidth: 3
}
