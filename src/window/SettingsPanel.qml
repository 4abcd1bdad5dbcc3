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
            Row {
                id: trackPicker
                objectName: "trackPicker"
                Layout.fillWidth: true
                spacing: 0

                Accessible.role: Accessible.PageTabList
                Accessible.name: "Звуковая дорожка"

                Repeater {
                    model: ViewText.trackChoices
                    delegate: Segment {
                        required property string modelData
                        required property int index
                        objectName: "track_" + index
                        position: index
                        count: ViewText.trackChoices.length
                        width: trackPicker.width / 3
                        title: modelData
                        checked: settings.queue.trackChoice === index
                        onActivated: settings.queue.trackChoice = index
                    }
                }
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

                Item {
                    id: resetButton
                    objectName: "resetFolder"
                    visible: settings.queue.outputDirectory.toString() !== ""
                    implicitWidth: resetIcon.implicitWidth
                    implicitHeight: resetIcon.implicitHeight

                    function activate() {
                        settings.queue.outputDirectory = "";
                    }

                    activeFocusOnTab: visible
                    Keys.onSpacePressed: activate()
                    Keys.onReturnPressed: activate()
                    Keys.onEnterPressed: activate()
                    Accessible.role: Accessible.Button
                    Accessible.name: "Сохранять рядом с исходником"
                    Accessible.focusable: true
                    Accessible.onPressAction: activate()

                    RoundedShape {
                        anchors.fill: parent
                        anchors.margins: -3
                        capsule: true
                        visible: resetButton.activeFocus
                        borderColor: Theme.alpha(Theme.cyan, 0.8)
                        borderWidth: 2
                    }
                    Icon {
                        id: resetIcon
                        name: "xmark.circle.fill"
                        size: 15
                        color: Theme.mutedDim
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: resetButton.activate()
                    }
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

    // One segment of the audio track picker.
    component Segment: Item {
        id: segment

        property string title
        property bool checked: false
        property int position: 0
        property int count: 1
        signal activated()

        function activate() {
            segment.activated()
        }

        implicitHeight: segmentLabel.implicitHeight + 2 * 5

        activeFocusOnTab: true
        Keys.onSpacePressed: activate()
        Keys.onReturnPressed: activate()
        Keys.onEnterPressed: activate()
        // The arrow keys move between the segments and stop at the ends.
        Keys.onLeftPressed: {
            if (position > 0)
                nextItemInFocusChain(false).forceActiveFocus();
        }
        Keys.onRightPressed: {
            if (position < count - 1)
                nextItemInFocusChain(true).forceActiveFocus();
        }

        Accessible.role: Accessible.PageTab
        Accessible.name: title
        Accessible.checkable: true
        Accessible.checked: checked
        Accessible.selectable: true
        Accessible.selected: checked
        Accessible.focusable: true
        Accessible.onPressAction: activate()
        Accessible.onToggleAction: activate()

        RoundedShape {
            anchors.fill: parent
            anchors.margins: 1
            radius: 6
            color: segment.checked ? Qt.rgba(1, 1, 1, 0.16) : segmentMouse.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.04)
            borderColor: segment.activeFocus ? Theme.alpha(Theme.cyan, 0.8) : Theme.line
            borderWidth: segment.activeFocus ? 2 : 1
        }
        Text {
            id: segmentLabel
            anchors.centerIn: parent
            width: parent.width - 8
            horizontalAlignment: Text.AlignHCenter
            text: segment.title
            color: segment.checked ? Theme.text : Theme.muted
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: segment.checked ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        MouseArea {
            id: segmentMouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: segment.activate()
        }
    }
}
