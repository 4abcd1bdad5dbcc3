import QtQuick
import QtQuick.Layouts
import Tarnel.Style
import Tarnel.App
import Tarnel.Engine

// The bar across the top of the window: the logo with its sparkle, the subtitle and, while a
// batch runs, a spinner with the count of finished jobs.
Item {
    id: header

    required property ConversionQueue queue
    // The «О программе» button was pressed.
    signal aboutRequested()

    readonly property bool running: queue.runner.isRunning
    readonly property string counterText: ViewText.counter(queue.list.doneCount, queue.list.count)

    implicitHeight: row.implicitHeight + 2 * 16
    implicitWidth: row.implicitWidth + 2 * 22

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(1, 1, 1, 0.02)
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        anchors.topMargin: 16
        anchors.bottomMargin: 16
        spacing: 14

        Row {
            id: logoGroup
            Layout.alignment: Qt.AlignVCenter
            spacing: 8

            Item {
                id: logo
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: logoText.implicitWidth
                implicitHeight: logoText.implicitHeight

                TextGlow {
                    objectName: "logoGlow"
                    anchors.fill: logoText
                    anchors.margins: -margin
                    text: logoText.text
                    font: logoText.font
                    color: Theme.alpha(Theme.cyan, 0.35)
                    blur: 12
                }
                Text {
                    id: logoText
                    objectName: "logo"
                    text: "Tarnel"
                    color: Theme.text
                    font.family: Theme.roundedFamily
                    font.pixelSize: 26
                    // Heavy: the rounded face's bold cut, its strokes thickened by an outline of
                    // the same colour (the face has no heavier cut).
                    font.weight: Font.Bold
                    style: Text.Outline
                    styleColor: color
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.focusable: false
                    Accessible.name: text
                }
            }

            Item {
                id: sparkle
                objectName: "sparkle"
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: sparkleIcon.implicitWidth
                implicitHeight: sparkleIcon.implicitHeight
                // Drawn 8 points higher than its place in the row; the row does not move.
                transform: Translate { y: -8 }

                Icon {
                    id: sparkleIcon
                    name: "sparkle"
                    size: 12
                    color: "white"
                    glowColor: Theme.cyan
                    glowRadius: 6
                }
            }
        }

        Text {
            objectName: "subtitle"
            Layout.alignment: Qt.AlignVCenter
            text: "Конвертер видео"
            color: Theme.muted
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.Medium
            textFormat: Text.PlainText
        }

        Item {
            Layout.fillWidth: true
        }

        Row {
            id: activity
            objectName: "activity"
            Layout.alignment: Qt.AlignVCenter
            visible: header.running
            spacing: 8

            // The batch's progress to assistive tools: jobs done of all jobs. The spinner inside is
            // only its picture.
            Item {
                id: batchProgress
                objectName: "batchProgress"
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 16
                implicitHeight: 16
                readonly property int value: header.queue.list.doneCount
                readonly property int from: 0
                readonly property int to: header.queue.list.count
                readonly property int minimumValue: from
                readonly property int maximumValue: to
                Accessible.role: Accessible.ProgressBar
                Accessible.name: "Идёт конвертация"
                Accessible.description: header.counterText
                Accessible.focusable: false

                // Twelve steps a second, and none while nobody can see the window.
                Spinner {
                    objectName: "spinner"
                    anchors.fill: parent
                    color: Theme.muted
                    running: activity.visible && WindowSight.seen
                    Accessible.ignored: true
                }
            }
            Text {
                id: counter
                objectName: "counter"
                anchors.verticalCenter: parent.verticalCenter
                text: header.counterText
                color: Theme.muted
                font.family: Theme.fontFamily
                font.pixelSize: 13
                textFormat: Text.PlainText
                Accessible.role: Accessible.Paragraph
                Accessible.name: text
            }
        }

        IconButton {
            objectName: "aboutButton"
            Layout.alignment: Qt.AlignVCenter
            symbol: "info.circle"
            size: 17
            color: Theme.muted
            text: "О программе"
            shortcut: "F1"
            onClicked: header.aboutRequested()
        }
    }

    // The 1-point line along the bottom edge.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.line
    }
}
