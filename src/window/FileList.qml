import QtQuick
import QtQuick.Controls.Basic as Controls
import Tarnel.Style
import Tarnel.App
import Tarnel.Engine

// The left column: the drop zone while the queue is empty, otherwise the scrolling job list; the
// footer with the add and clear buttons and the number of jobs below either.
Item {
    id: fileList

    required property ConversionQueue queue
    // True while a file drag hovers over the window (colours the drop zone).
    property bool dropTargeted: false

    signal pickFilesRequested()

    readonly property bool empty: queue.count === 0
    readonly property alias dropZone: dropZone
    readonly property alias listView: list
    readonly property alias addButton: addButton
    readonly property alias clearButton: clearButton
    readonly property alias counter: counter

    DropZone {
        id: dropZone
        objectName: "dropZone"
        visible: fileList.empty
        queue: fileList.queue
        dropTargeted: fileList.dropTargeted
        width: fileList.width
        height: footer.y
        onPickFilesRequested: fileList.pickFilesRequested()
    }

    ListView {
        id: list
        objectName: "jobList"
        visible: !fileList.empty
        width: fileList.width
        height: footer.y
        clip: true

        model: fileList.queue.jobs
        spacing: 10
        topMargin: 18
        bottomMargin: 18
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        // No current item: the list never moves by itself to follow one.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        keyNavigationEnabled: false

        delegate: JobRow {
            queue: fileList.queue
            x: 18
            width: ListView.view.width - 36
        }

        Controls.ScrollBar.vertical: Controls.ScrollBar {
            id: scrollBar
            policy: list.contentHeight + list.topMargin + list.bottomMargin > list.height
                    ? Controls.ScrollBar.AlwaysOn : Controls.ScrollBar.AlwaysOff
            contentItem: Rectangle {
                implicitWidth: 6
                radius: 3
                color: Qt.rgba(1, 1, 1, scrollBar.pressed ? 0.35 : 0.22)
            }
            background: Item {}
        }

        Accessible.role: Accessible.List
        Accessible.name: "Файлы"
    }

    Item {
        id: footer
        objectName: "footer"
        width: fileList.width
        height: footerRow.implicitHeight + 2 * 14
        y: fileList.height - height

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.line
        }

        Row {
            id: footerRow
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            GhostButton {
                id: addButton
                objectName: "addButton"
                title: "Добавить файлы"
                systemImage: "plus"
                onClicked: fileList.pickFilesRequested()
            }

            GhostButton {
                id: clearButton
                objectName: "clearButton"
                visible: !fileList.empty
                title: "Очистить готовые"
                systemImage: "checkmark.circle"
                onClicked: fileList.queue.clearFinished()
            }
        }

        Text {
            id: counter
            objectName: "counter"
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: RowFormat.fileCount(fileList.queue.count)
            color: Theme.mutedDim
            font.family: Theme.fontFamily
            font.pixelSize: 12
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
