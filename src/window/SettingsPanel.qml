import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Tarnel.Style
import Tarnel.App
import Tarnel.Engine

// The right-hand column: preset, audio track rule, output folder, start / stop, and the way to
// the last finished file. Every control reads and writes the queue directly.
//
// Everything stays in sight at the default window size: the preset rows are compact (only the
// chosen one shows its technical line). The chosen preset's description is always whole: when
// the column is too short for it (the smallest window), the column scrolls as a whole, and
// follows the keyboard (the description comes into view with the preset list). Start / stop and
// reveal stand below, pinned to the bottom.
Item {
    id: settings

    required property ConversionQueue queue

    signal pickOutputRequested()

    // The job whose output the reveal button shows: the list's last done job; the button is
    // away while a batch runs.
    readonly property Job revealJob: queue.list.lastDoneJob
    readonly property bool canReveal: revealJob !== null && !queue.runner.isRunning

    readonly property real padding: 20
    readonly property real verticalPadding: 10
    readonly property alias scroll: flick
    readonly property alias presetList: presetList
    readonly property alias detailBox: detailBox
    readonly property alias trackPicker: trackPicker
    readonly property alias folderLine: folderLine
    readonly property alias chooseFolderButton: chooseFolder
    readonly property alias startButton: startButton
    readonly property alias stopButton: stopButton
    readonly property alias revealButton: revealButton
    readonly property alias volumes: volumes
    readonly property alias volumeLine: volumeLine
    readonly property alias folderNote: folderNote
    readonly property alias headUnitWarning: headUnitWarning
    readonly property alias fitQuestion: fitQuestion
    readonly property alias ejectButton: ejectButton

    // Which control takes the keyboard when the batch's state changes: "stop" after a start the
    // user asked for, "start" after a stop the user asked for; empty while the batch runs on its own.
    property string focusAfterChange: ""
    // Jobs done when the batch started: a batch that made files hands the keyboard to reveal.
    property int doneAtStart: 0

    // Start when idle, stop when running (the start / stop button and Ctrl+Return).
    function startOrStop() {
        if (queue.runner.isRunning) {
            focusAfterChange = "start"
            queue.runner.stop()
        } else if (queue.list.count > 0) {
            focusAfterChange = "stop"
            doneAtStart = queue.list.doneCount
            queue.runner.start()
        }
    }

    function reveal() {
        if (canReveal)
            ViewText.reveal(revealJob)
    }

    function chooseMainAction() {
        const win = settings.Window.window
        const focused = win ? win.activeFocusItem : null
        // The keyboard was on the button that has just gone, or nowhere at all.
        const lost = !focused || !focused.visible || focused === win.contentItem
                || focused === stopButton || focused === startButton
        let target = null
        if (fitQuestion.visible) {
            // The start's own question: the keyboard goes to its first answer.
            if (focusAfterChange !== "" || lost)
                target = convertFitting.visible ? convertFitting : dontStart
        } else if (queue.runner.isRunning) {
            if (focusAfterChange === "stop" || lost)
                target = stopButton
        } else if (focusAfterChange === "start") {
            target = startButton
        } else if (lost) {
            target = revealButton.visible && queue.list.doneCount > doneAtStart ? revealButton : startButton
        }
        focusAfterChange = ""
        if (target && target.visible && target.enabled)
            target.forceActiveFocus(Qt.OtherFocusReason)
    }

    // The destination volumes: facts, the head-unit warning, the check before a start, the eject.
    VolumeStatus {
        id: volumes
        queue: settings.queue
    }
    // A stick may have been plugged in while the user was elsewhere.
    readonly property bool windowActive: Window.active
    onWindowActiveChanged: {
        if (windowActive)
            volumes.refresh()
    }

    Timer {
        id: afterSwap
        interval: 0
        onTriggered: settings.chooseMainAction()
    }
    // True from a start, stop or question until the keyboard has been handed to the control that
    // replaces the one that went: nobody else moves it meanwhile.
    readonly property bool handingKeyboardOn: afterSwap.running

    Connections {
        target: settings.queue.runner
        function onIsRunningChanged() {
            if (settings.queue.runner.isRunning && settings.focusAfterChange === "")
                settings.doneAtStart = settings.queue.list.doneCount
            // After the buttons have swapped.
            afterSwap.restart()
        }
        function onFitQuestionChanged() {
            afterSwap.restart()
        }
    }

    implicitWidth: 330

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(1, 1, 1, 0.015)
    }

    // Elements 1 to 11. They scroll as a whole when the description leaves them too little room.
    Flickable {
        id: flick
        objectName: "scroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: actions.top
        contentWidth: width
        contentHeight: Math.max(height, content.minimumHeight)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        T.ScrollBar.vertical: ScrollIndicator {
            objectName: "scrollIndicator"
            Accessible.name: "Прокрутка настроек"
        }

        Item {
            id: content
            width: flick.width
            height: flick.contentHeight

            readonly property real detailGap: 6
            readonly property real afterDetailGap: 9
            readonly property real fixedHeight: 2 * settings.verticalPadding + topGroup.implicitHeight
                                                + detailGap + afterDetailGap + bottomGroup.implicitHeight
            readonly property real minimumHeight: fixedHeight + detailBox.fullHeight

            ColumnLayout {
                id: topGroup
                x: settings.padding
                y: settings.verticalPadding
                width: content.width - 2 * settings.padding
                spacing: 6

                // 1
                Eyebrow {
                    text: "Формат"
                }

                // 2: one Tab stop (the chosen row); the arrow keys, Home and End choose.
                // The rows reach 4 points into the column's margins on both sides: their text stays
                // in line with the captions, and the longest names fit whole on the chosen row.
                PresetList {
                    id: presetList
                    objectName: "presetList"
                    Layout.fillWidth: true
                    Layout.leftMargin: -4
                    Layout.rightMargin: -4
                    conversionSettings: settings.queue.settings
                }
            }

            // 3: the whole description, always.
            Item {
                id: detailBox
                objectName: "presetDetailBox"
                x: settings.padding
                y: topGroup.y + topGroup.implicitHeight + content.detailGap
                width: topGroup.width

                readonly property real lineHeight: detail.lineCount > 0 ? detail.implicitHeight / detail.lineCount : 15
                readonly property real fullHeight: detail.implicitHeight
                readonly property bool complete: height >= fullHeight

                height: fullHeight

                Text {
                    id: detail
                    objectName: "presetDetail"
                    // Room for the scroll indicator is kept, so the wrapping never depends on it.
                    width: detailBox.width - 8
                    text: settings.queue.settings.preset.detail
                    wrapMode: Text.Wrap
                    color: Theme.mutedDim
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Paragraph
                    Accessible.focusable: false
                    Accessible.name: text
                }
            }

            ColumnLayout {
                id: bottomGroup
                x: settings.padding
                y: detailBox.y + detailBox.height + content.afterDetailGap
                width: topGroup.width
                spacing: 0

                // 4
                Divider {}

                // 5
                Eyebrow {
                    Layout.topMargin: 9
                    text: "Звуковая дорожка"
                    color: Theme.violet
                }

                // 6
                SegmentedPicker {
                    id: trackPicker
                    objectName: "trackPicker"
                    Layout.topMargin: 6
                    Layout.fillWidth: true
                    segmentName: "track_"
                    titles: ViewText.trackChoices
                    currentIndex: settings.queue.settings.trackChoice
                    onActivated: index => settings.queue.settings.trackChoice = index
                    Accessible.name: "Звуковая дорожка"
                }

                // 7
                Text {
                    objectName: "trackHint"
                    Layout.topMargin: 4
                    Layout.fillWidth: true
                    text: "Если дорожки нужного языка нет — берётся первая."
                    wrapMode: Text.Wrap
                    color: Theme.mutedDim
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Paragraph
                    Accessible.focusable: false
                    Accessible.name: text
                }

                // 8
                Divider {
                    Layout.topMargin: 9
                }

                // 9
                Eyebrow {
                    Layout.topMargin: 9
                    text: "Куда сохранять"
                    color: Theme.blue
                }

                // 10
                RowLayout {
                    Layout.topMargin: 6
                    Layout.fillWidth: true
                    spacing: 8

                    Text {
                        id: folderLine
                        objectName: "folderLine"
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        text: ViewText.folderLine(settings.queue.settings.outputDirectory)
                        color: Theme.muted
                        font.family: Theme.fontFamily
                        // 12.5 points: a fractional size can only be given in points.
                        font.pointSize: 12.5 * 72 / (Screen.logicalPixelDensity * 25.4)
                        maximumLineCount: 1
                        elide: Text.ElideMiddle
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.Paragraph
                        Accessible.focusable: false
                        Accessible.name: "Куда сохранять: " + text
                    }

                    IconButton {
                        id: resetButton
                        objectName: "resetFolder"
                        visible: String(settings.queue.settings.outputDirectory) !== ""
                        symbol: "xmark.circle.fill"
                        size: 15
                        color: Theme.mutedDim
                        text: "Сохранять рядом с исходником"
                        onClicked: {
                            // The button goes with the folder: the keyboard moves to «Выбрать папку…».
                            const hadFocus = activeFocus
                            settings.queue.settings.outputDirectory = ""
                            if (hadFocus)
                                chooseFolder.forceActiveFocus(Qt.OtherFocusReason)
                        }
                    }
                }

                // The volume the outputs go to, why a kept folder is not used, and what a head
                // unit will not read.
                Text {
                    id: volumeLine
                    objectName: "volumeLine"
                    Layout.topMargin: 2
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: volumes.factsLine
                    color: Theme.mutedDim
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.focusable: false
                    Accessible.name: text
                }
                Text {
                    id: folderNote
                    objectName: "folderNote"
                    Layout.topMargin: 2
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: settings.queue.settings.folderNote
                    color: Theme.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.focusable: false
                    Accessible.name: text
                }
                RowLayout {
                    Layout.topMargin: 4
                    Layout.fillWidth: true
                    visible: headUnitWarning.text !== ""
                    spacing: 6
                    Icon {
                        Layout.alignment: Qt.AlignTop
                        name: "exclamationmark.triangle"
                        size: 11
                        color: Theme.red
                    }
                    Text {
                        id: headUnitWarning
                        objectName: "headUnitWarning"
                        Layout.fillWidth: true
                        text: volumes.warning
                        color: Theme.red
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.AlertMessage
                        Accessible.focusable: false
                        Accessible.name: text
                    }
                }

                // 11
                GhostButton {
                    id: chooseFolder
                    objectName: "chooseFolder"
                    Layout.topMargin: 6
                    title: "Выбрать папку…"
                    systemImage: "folder.badge.gearshape"
                    shortcut: Shortcuts.chooseFolder
                    onClicked: settings.pickOutputRequested()
                }
            }
        }
    }

    KeepInView {
        flickable: flick
        container: content
        margin: settings.verticalPadding
        // The preset list brings its description with it.
        companion: detailBox
        companionOwner: presetList
    }

    ColumnLayout {
        id: actions
        objectName: "actions"
        x: settings.padding
        width: settings.width - 2 * settings.padding
        anchors.bottom: parent.bottom
        anchors.bottomMargin: settings.verticalPadding
        spacing: 10

        // 12
        Divider {}

        // Not all of the batch fits on its volume: convert what fits, or nothing.
        ColumnLayout {
            id: fitQuestion
            objectName: "fitQuestion"
            Layout.fillWidth: true
            visible: settings.queue.runner.fitQuestion !== ""
            spacing: 8
            Text {
                objectName: "fitQuestionText"
                Layout.fillWidth: true
                text: settings.queue.runner.fitQuestion
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.role: Accessible.AlertMessage
                Accessible.focusable: false
                Accessible.name: text
            }
            // The two answers side by side when they fit, else one under the other.
            Flow {
                Layout.fillWidth: true
                spacing: 10
                PrimaryButton {
                    id: convertFitting
                    objectName: "convertFitting"
                    visible: settings.queue.runner.convertFittingTitle !== ""
                    title: settings.queue.runner.convertFittingTitle
                    systemImage: "bolt.fill"
                    onClicked: settings.queue.runner.convertFitting()
                }
                GhostButton {
                    id: dontStart
                    objectName: "dontStart"
                    title: "Не начинать"
                    onClicked: settings.queue.runner.dontStart()
                }
            }
        }

        // 13 and 14 side by side: the reveal button shows its symbol, its title is its tooltip
        // and its accessible name.
        Row {
            Layout.topMargin: 2
            spacing: 10
            visible: !fitQuestion.visible

            PrimaryButton {
                id: startButton
                objectName: "startButton"
                visible: !settings.queue.runner.isRunning
                title: "Конвертировать"
                systemImage: "bolt.fill"
                shortcut: Shortcuts.startStop
                enabled: settings.queue.list.count > 0
                disabledReason: "в списке нет файлов"
                onClicked: settings.startOrStop()
            }
            GhostButton {
                id: stopButton
                objectName: "stopButton"
                visible: settings.queue.runner.isRunning
                title: "Остановить"
                systemImage: "stop.fill"
                tint: Theme.red
                shortcut: Shortcuts.startStop
                onClicked: settings.startOrStop()
            }
            GhostButton {
                id: revealButton
                objectName: "revealButton"
                visible: settings.canReveal
                title: ViewText.revealTitle
                showsTitle: false
                systemImage: "arrow.up.forward.app"
                shortcut: Shortcuts.reveal
                onClicked: settings.reveal()
            }
        }

        // A stick the last batch wrote to: taken away safely, and what came of it.
        GhostButton {
            id: ejectButton
            objectName: "ejectButton"
            visible: volumes.ejectOffered && !settings.queue.runner.isRunning
            title: volumes.ejecting ? "Извлекаю…" : volumes.ejectTitle
            systemImage: "eject"
            onClicked: volumes.eject()
        }
        Text {
            objectName: "ejectStatus"
            Layout.fillWidth: true
            visible: text !== "" && !settings.queue.runner.isRunning
            text: volumes.ejectStatus
            color: volumes.ejectOffered ? Theme.red : Theme.green
            font.family: Theme.fontFamily
            font.pixelSize: 11
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.AlertMessage
            Accessible.focusable: false
            Accessible.name: text
        }

        // Why the last reveal did not work; gone with the next start or after a while.
        RevealError {
            objectName: "revealError"
            Layout.fillWidth: true
            runner: settings.queue.runner
        }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.line
    }
}
