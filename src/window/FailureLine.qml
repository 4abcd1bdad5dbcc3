import QtQuick
import Tarnel.Style
import Tarnel.App

// A failed job's message (two lines at most) and the button to its details view; a click on
// the message opens them too.
Item {
    id: line

    required property JobRow row
    readonly property alias detailsButton: detailsButton
    readonly property alias messageText: messageText

    implicitHeight: Math.max(messageText.implicitHeight, detailsButton.implicitHeight)

    Text {
        id: messageText
        objectName: "message"
        width: line.width - detailsButton.width - 10
        text: line.row.failureMessage
        color: Theme.red
        font.family: Theme.fontFamily
        font.pixelSize: 11
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        textFormat: Text.PlainText

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: line.row.detailsRequested()
        }
    }
    IconButton {
        id: detailsButton
        objectName: "detailsButton"
        anchors.right: parent.right
        symbol: "info.circle"
        size: 13
        color: Theme.muted
        text: "Подробности"
        shortcut: Shortcuts.details
        // The row itself opens it with Enter; the button is for the pointer.
        focusPolicy: Qt.NoFocus
        onClicked: line.row.detailsRequested()
    }
}
