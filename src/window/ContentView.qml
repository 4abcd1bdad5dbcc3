import QtQuick
import Tarnel.Style
import Tarnel.App
import Tarnel.Engine

// The window content: the backdrop, the header and below it either the missing-ffmpeg notice or
// the file list and the settings column side by side. Shows the queue the application made for
// the window and makes the whole window a drop target for files and folders.
Item {
    id: view

    // The window's engine: its job list, settings, batch runner and tool status.
    required property ConversionQueue queue
    // True only while a drag carrying file URLs hovers over the window.
    readonly property bool dropTargeted: dropArea.containsDrag

    readonly property real settingsWidth: 330
    readonly property real dividerWidth: 1

    readonly property alias header: header
    readonly property alias missingFFmpeg: missingFFmpeg
    readonly property alias fileList: fileList
    readonly property alias settings: settings
    readonly property alias dropArea: dropArea
    readonly property alias failureDetails: failureDetails

    // Ctrl+Q: the window closes as if its close button had been pressed.
    signal quitRequested()
    // An open panel is shown: "sources" or "output".
    signal panelShown(string panel)

    function pickFiles() {
        view.panelShown("sources")
        WindowActions.pickFiles(view.queue.list, view)
    }

    function pickOutput() {
        view.panelShown("output")
        WindowActions.pickOutput(view.queue.settings, view)
    }

    // ffmpeg may have been installed or removed while the user was in another window.
    readonly property bool windowActive: Window.active
    onWindowActiveChanged: {
        if (windowActive)
            queue.tools.recheck()
    }

    // The keyboard is never left on a control that has just gone (a removed row, a vanished
    // button, a notice replaced by the list, a button disabled under it): it moves to the next
    // sensible one, the list's add button, or «Проверить снова» while the notice shows.
    function keyboardHome() {
        return view.queue.tools.ffmpegAvailable ? fileList.addButton : missingFFmpeg.recheckButton
    }
    // True once a control has had the keyboard: before that, nothing has been lost.
    property bool hadControlFocus: false
    function recoverFocus() {
        const win = view.Window.window
        if (!win || !win.active || failureDetails.opened || hasOpenDialog())
            return
        // Start and stop swapping hand the keyboard on themselves; on a busy machine their turn
        // may come after this check's.
        if (settings.handingKeyboardOn) {
            focusCheck.restart()
            return
        }
        const item = win.activeFocusItem
        const nowhere = !item || item === win.contentItem
        let shown = !nowhere && item.enabled
        for (let p = item; shown && p; p = p.parent) {
            if (!p.visible)
                shown = false
        }
        if (shown) {
            hadControlFocus = true
            return
        }
        if (!nowhere || hadControlFocus)
            keyboardHome().forceActiveFocus(Qt.OtherFocusReason)
    }
    function hasOpenDialog() {
        const win = view.Window.window as Main
        return !!(win && win.quitQuestion && win.quitQuestion.opened)
    }
    Connections {
        target: view.Window.window
        function onActiveFocusItemChanged() {
            focusCheck.restart()
        }
    }
    Connections {
        target: view.queue.tools
        function onFfmpegAvailableChanged() {
            focusCheck.restart()
        }
    }
    Connections {
        target: view.queue.list
        function onCountChanged() {
            focusCheck.restart()
        }
    }
    // Once the views have settled and a control that hands the keyboard on itself (the next
    // row, start and stop swapping) has done so.
    Timer {
        id: focusCheck
        interval: 50
        onTriggered: view.recoverFocus()
    }

    BackgroundView {
        objectName: "backdrop"
    }

    Header {
        id: header
        objectName: "header"
        queue: view.queue
        width: view.width
        onAboutRequested: aboutView.show()
    }

    Item {
        id: lowerArea
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        MissingFFmpeg {
            id: missingFFmpeg
            objectName: "missingFFmpeg"
            anchors.fill: parent
            visible: !view.queue.tools.ffmpegAvailable
            onRecheckRequested: view.queue.tools.recheck()
        }

        // The working area: a plain row with a hairline between the panes. The settings column is
        // fixed, so the divider never moves and needs no handle; the list takes the rest (never
        // under 420 points, since the window is at least 900 wide).
        Item {
            id: workingArea
            objectName: "workingArea"
            anchors.fill: parent
            visible: view.queue.tools.ffmpegAvailable

            FileList {
                id: fileList
                objectName: "fileList"
                queue: view.queue
                dropTargeted: view.dropTargeted
                x: 0
                width: Math.max(420, workingArea.width - view.settingsWidth - view.dividerWidth)
                height: workingArea.height
                onPickFilesRequested: view.pickFiles()
                onDetailsRequested: job => failureDetails.show(job)
            }

            Rectangle {
                objectName: "divider"
                x: fileList.width
                width: view.dividerWidth
                height: workingArea.height
                color: Theme.line
            }

            SettingsPanel {
                id: settings
                objectName: "settings"
                queue: view.queue
                x: fileList.width + view.dividerWidth
                width: view.settingsWidth
                height: workingArea.height
                onPickOutputRequested: view.pickOutput()
            }
        }
    }

    FailureDetails {
        id: failureDetails
        objectName: "failureDetails"
    }

    AboutView {
        id: aboutView
        objectName: "aboutView"
    }

    // A failed job and the end of a batch, told to assistive tools: an alert that shows anew
    // with every line (invisible to the eye, one point in the corner).
    LiveStatus {
        id: liveStatus
        runner: view.queue.runner
        onSerialChanged: {
            liveLine.visible = false
            liveLine.text = liveStatus.text
            liveLine.visible = true
        }
    }
    Text {
        id: liveLine
        objectName: "liveStatus"
        width: 1
        height: 1
        clip: true
        visible: false
        color: "transparent"
        textFormat: Text.PlainText
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
        Accessible.focusable: false
    }

    // The window's shortcuts; their words are in Shortcuts (tooltips, accessible descriptions).
    // Delete (remove the focused row) and Enter (a failed row's details) belong to the rows.
    Shortcut {
        sequences: Shortcuts.openKeys
        enabled: !failureDetails.opened
        onActivated: view.pickFiles()
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: view.queue.tools.ffmpegAvailable && !failureDetails.opened
        onActivated: settings.startOrStop()
    }
    Shortcut {
        sequence: "Ctrl+Shift+O"
        enabled: view.queue.tools.ffmpegAvailable && !failureDetails.opened
        onActivated: view.pickOutput()
    }
    Shortcut {
        sequence: "Ctrl+Shift+R"
        enabled: settings.canReveal && !failureDetails.opened
        onActivated: settings.reveal()
    }
    Shortcut {
        sequence: "Ctrl+Delete"
        enabled: view.queue.list.count > 0 && !failureDetails.opened
        onActivated: fileList.clearFinished()
    }
    Shortcut {
        sequence: "F1"
        enabled: !failureDetails.opened && !aboutView.opened
        onActivated: aboutView.show()
    }
    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: view.quitRequested()
    }

    // The window-wide drop target. Only drags that carry at least one local file or folder are
    // taken; anything else is refused on entry and leaves the hover flag alone.
    DropArea {
        id: dropArea
        objectName: "dropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]

        onEntered: drag => {
            if (!WindowActions.carriesFiles(drag.urls)) {
                drag.accepted = false
                return
            }
            drag.accept(Qt.CopyAction)
        }
        onDropped: drop => {
            const urls = drop.urls
            drop.accept(Qt.CopyAction)
            WindowActions.addDropped(view.queue.list, urls)
        }
    }
}
