import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Tarnel.Style
import Tarnel.App
import Tarnel.Engine

// The right-hand column: preset, audio track rule, output folder, start / stop, and the way to
// the last finished file. Every control reads and writes the queue directly.
Item {
    id: settings

    required property ConversionQueue queue

    signal pickOutputRequested()

    // The job whose output the reveal button shows: the last done job in list order, none while
    // a batch runs.
    readonly property Job revealJob: queue.isRunning ? null : queue.lastDoneJob

    readonly property real padding: 20
    readonly property real spacing: 18
    readonly property alias scroll: flick

    implicitWidth: 330
    implicitHeight: column.implicitHeight + actions.implicitHeight + 2 * padding + spacing

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(1, 1, 1, 0.015)
    }

    // Elements 1 to 11 scroll; the divider, the start / stop button and the reveal button below
    // them stay in view at every window size.
    Flickable {
        id: flick
        objectName: "scroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: actions.top
        anchors.bottomMargin: settings.spacing
        contentWidth: width
        contentHeight: column.implicitHeight + settings.padding
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        T.ScrollBar.vertical: ScrollIndicator {
            objectName: "scrollIndicator"
        }

        ColumnLayout {
            id: column
            x: settings.padding
            y: settings.padding
            width: flick.width - 2 * settings.padding
            spacing: settings.spacing

            // 1
            Eyebrow {
                text: "Формат"
            }

            // 2
            Column {
                id: presetList
                objectName: "presetList"
                Layout.fillWidth: true
                spacing: 8

                Accessible.role: Accessible.List
                Accessible.name: "Формат"

                Repeater {
                    model: ViewText.presets
                    delegate: PresetRow {
                        required property var modelData
                        objectName: "preset_" + modelData.id
                        width: presetList.width
                        preset: modelData
                        selected: modelData.id === settings.queue.presetId
                        onActivated: settings.queue.presetId = modelData.id
                    }
                }
            }

            // 3
            Text {
                objectName: "presetDetail"
                Layout.fillWidth: true
                text: settings.queue.preset.detail
                wrapMode: Text.Wrap
                color: Theme.mutedDim
                font.family: Theme.fontFamily
                font.pixelSize: 12
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            // 4
            Divider {}

            // 5
            Eyebrow {
                text: "Звуковая дорожка"
                color: Theme.violet
            }

            // 6
            SegmentedPicker {
                id: trackPicker
                objectName: "trackPicker"
                Layout.fillWidth: true
                segmentName: "track_"
                titles: ViewText.trackChoices
                currentIndex: settings.queue.trackChoice
                onActivated: index => settings.queue.trackChoice = index
                Accessible.name: "Звуковая дорожка"
            }

            // 7
            Text {
                objectName: "trackHint"
                Layout.fillWidth: true
                text: "Если дорожки нужного языка нет — берётся первая."
                wrapMode: Text.Wrap
                color: Theme.mutedDim
                font.family: Theme.fontFamily
                font.pixelSize: 11
                textFormat: Text.PlainText
            }

            // 8
            Divider {}

            // 9
            Eyebrow {
                text: "Куда сохранять"
                color: Theme.blue
            }

            // 10
            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Text {
                    objectName: "folderLine"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    text: ViewText.folderLine(settings.queue.outputDirectory)
                    color: Theme.muted
                    font.family: Theme.fontFamily
                    // 12.5 points: a fractional size can only be given in points.
                    font.pointSize: 12.5 * 72 / (Screen.logicalPixelDensity * 25.4)
                    maximumLineCount: 1
                    elide: Text.ElideMiddle
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }

                IconButton {
                    id: resetButton
                    objectName: "resetFolder"
                    visible: settings.queue.outputDirectory.toString() !== ""
                    symbol: "xmark.circle.fill"
                    size: 15
                    color: Theme.mutedDim
                    text: "Сохранять рядом с исходником"
                    onClicked: settings.queue.outputDirectory = ""
                }
            }

            // 11
            GhostButton {
                objectName: "chooseFolder"
                title: "Выбрать папку…"
                systemImage: "folder.badge.gearshape"
                onClicked: settings.pickOutputRequested()
            }
        }
    }

    KeepInView {
        flickable: flick
        container: column
        margin: settings.padding
    }

    ColumnLayout {
        id: actions
        objectName: "actions"
        x: settings.padding
        width: settings.width - 2 * settings.padding
        anchors.bottom: parent.bottom
        anchors.bottomMargin: settings.padding
        spacing: settings.spacing

        // 12
        Divider {}

        // 13
        Row {
            Layout.topMargin: 2
            spacing: 10

            PrimaryButton {
                objectName: "startButton"
                visible: !settings.queue.isRunning
                title: "Конвертировать"
                systemImage: "bolt.fill"
                enabled: settings.queue.count > 0
                onClicked: settings.queue.start()
            }
            GhostButton {
                objectName: "stopButton"
                visible: settings.queue.isRunning
                title: "Остановить"
                systemImage: "stop.fill"
                tint: Theme.red
                onClicked: settings.queue.stop()
            }
        }

        // 14
        GhostButton {
            objectName: "revealButton"
            visible: settings.revealJob !== null
            title: ViewText.revealTitle
            systemImage: "arrow.up.forward.app"
            onClicked: ViewText.reveal(settings.revealJob)
        }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.line
    }
}
