import QtQuick
import Tarnel.Style

// The idle window: the drifting backdrop and nothing else.
Window {
    width: 1000
    height: 680
    visible: true
    color: Theme.bg
    title: "idle"

    property alias backdrop: backdrop
    BackgroundView { id: backdrop }
}
