import QtQuick
import Tarnel.Style
import Tarnel.Engine

// Placeholder of the header bar (the real one shows the logo, the subtitle and the batch counter).
Item {
    id: header

    required property ConversionQueue queue

    implicitHeight: 68

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(1, 1, 1, 0.02)
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.line
    }
}
