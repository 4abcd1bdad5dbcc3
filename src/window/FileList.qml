pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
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
    // A failed row asks for its details view.
    signal detailsRequested(Job job)

    // «Очистить готовые»: the keyboard then goes to the list when rows are left, else to the add
    // button (the clear button itself is gone with the last row).
    function clearFinished() {
        queue.list.clearFinished()
        if (queue.list.count > 0) {
            list.focusIndex = 0
            list.forceActiveFocus(Qt.OtherFocusReason)
            list.focusRow(0)
        } else {
            addButton.forceActiveFocus(Qt.OtherFocusReason)
        }
    }

    readonly property bool empty: queue.list.count === 0
    readonly property alias dropZone: dropZone
    readonly property alias listView: list
    readonly property alias addButton: addButton
    readonly property alias clearButton: clearButton
    readonly property alias counter: counter
    readonly property alias refusal: refusal
    // The list and the drop zone end above the footer and the refusal line.
    readonly property real listBottom: refusal.visible ? refusal.y - 6 : footer.y

    DropZone {
        id: dropZone
        objectName: "dropZone"
        visible: fileList.empty
        dropTargeted: fileList.dropTargeted
        width: fileList.width
        height: fileList.listBottom
        onPickFilesRequested: fileList.pickFilesRequested()
    }

    ListView {
        id: list
        objectName: "jobList"
        visible: !fileList.empty
        width: fileList.width
        height: fileList.listBottom
        clip: true

        model: fileList.queue.list.jobs
        spacing: 10
        topMargin: 18
        bottomMargin: 18
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        // No current item: the list never moves by itself to follow one. It moves only to show
        // the row the keyboard is on.
        currentIndex: -1
        highlightFollowsCurrentItem: false
        keyNavigationEnabled: false
        reuseItems: true

        // The list is one stop of the Tab chain: Tab enters it at the row last focused, the arrow
        // keys, Page Up / Page Down, Home and End move between rows, Tab and Shift+Tab leave it.
        activeFocusOnTab: !fileList.empty
        // The row the keyboard is on (or was on last).
        property int focusIndex: 0
        readonly property int pageRows: Math.max(1, Math.floor(height / 70))

        // Puts the keyboard on row `index` (held to the list), scrolled into view; on the add
        // button when no row is left.
        function focusRow(index) {
            if (count === 0) {
                addButton.forceActiveFocus(Qt.OtherFocusReason)
                return
            }
            const at = Math.max(0, Math.min(count - 1, index))
            focusIndex = at
            showRow(at)
            const row = itemAtIndex(at)
            if (row)
                row.forceActiveFocus(Qt.TabFocusReason)
        }

        // Scrolls row `index` wholly into view. The list places rows it has not made yet by
        // estimate (failed rows are taller than the rest): once made, the row is looked at again
        // where it really stands.
        function showRow(index) {
            positionViewAtIndex(index, ListView.Contain)
            containRow(index)
            containLater.index = index
            containLater.restart()
        }
        // The row looked at once more on the next turn of the event loop, when it has been made.
        Timer {
            id: containLater
            property int index: -1
            interval: 0
            onTriggered: list.containRow(index)
        }
        function containRow(index) {
            const row = itemAtIndex(index)
            if (!row || index !== focusIndex)
                return
            const room = 6
            const minY = originY - topMargin
            const maxY = Math.max(minY, originY + contentHeight + bottomMargin - height)
            if (row.y - room < contentY)
                contentY = Math.max(minY, row.y - room)
            else if (row.y + row.height + room > contentY + height)
                contentY = Math.min(maxY, row.y + row.height + room - height)
        }

        // Hands the keyboard to the control before or after the list.
        function leave(forward) {
            const next = list.nextItemInFocusChain(forward)
            if (next && next !== list)
                next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        }

        function moveKey(event) {
            // With Ctrl, Alt or Meta the key is the window's.
            if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
                return
            let target = -1
            switch (event.key) {
            case Qt.Key_Up: target = focusIndex - 1; break
            case Qt.Key_Down: target = focusIndex + 1; break
            case Qt.Key_PageUp: target = focusIndex - pageRows; break
            case Qt.Key_PageDown: target = focusIndex + pageRows; break
            case Qt.Key_Home: target = 0; break
            case Qt.Key_End: target = count - 1; break
            default: return
            }
            event.accepted = true
            focusRow(target)
        }

        // Set while Shift+Tab enters the list from the control after it.
        property bool enteringBackwards: false
        onActiveFocusChanged: {
            // Entering the list: the keyboard goes to the row it was on last, in view; coming
            // backwards, to that row's remove button when it has one (the mirror of Tab).
            if (!activeFocus)
                return
            const backwards = enteringBackwards
            enteringBackwards = false
            focusRow(focusIndex)
            const row = itemAtIndex(focusIndex)
            if (backwards && row && row.removable) {
                row.removeButtonFocused = true
                Qt.callLater(() => {
                    if (row.removeButton && row.activeFocus)
                        row.removeButton.forceActiveFocus(Qt.BacktabFocusReason)
                })
            }
        }
        onCountChanged: {
            if (focusIndex >= count)
                focusIndex = Math.max(0, count - 1)
        }
        // The rows in the accessibility tree in the order they stand on screen, whatever order
        // they were made or reused in.
        function restack() {
            TreeOrder.byPosition(list.contentItem)
        }
        onContentYChanged: restackLater.restart()
        onContentHeightChanged: restackLater.restart()
        Timer {
            id: restackLater
            interval: 50
            onTriggered: list.restack()
        }
        // Keys reaching the list itself (its focused row was scrolled away or removed).
        Keys.onPressed: event => moveKey(event)
        Keys.onTabPressed: leave(true)
        Keys.onBacktabPressed: leave(false)

        delegate: JobRow {
            id: jobRow
            required property int index
            queue: fileList.queue
            steadyHeight: true
            x: 18
            width: ListView.view.width - 36

            Keys.onPressed: event => list.moveKey(event)
            onDetailsRequested: fileList.detailsRequested(job)
            onLeaveRequested: list.leave(true)
            Keys.onBacktabPressed: list.leave(false)
            onActiveFocusChanged: {
                if (activeFocus) {
                    list.focusIndex = index
                    list.showRow(index)
                }
            }
            onRemoved: hadFocus => {
                if (hadFocus) {
                    const at = list.focusIndex
                    Qt.callLater(() => list.focusRow(at))
                }
            }
            // A row scrolled out of the list gives the keyboard back to the list, so no key ever
            // acts on a row that cannot be seen.
            ListView.onReused: jobRow.pooled = false
            ListView.onPooled: {
                jobRow.pooled = true
                if (jobRow.activeFocus)
                    jobRow.focus = false
                if (jobRow.removeButton && jobRow.removeButton.activeFocus)
                    jobRow.removeButton.focus = false
            }
        }

        T.ScrollBar.vertical: ScrollIndicator {
            id: scrollBar
            objectName: "scrollIndicator"
            Accessible.name: "Прокрутка списка файлов"
        }

        Accessible.role: Accessible.List
        Accessible.name: "Файлы"
    }

    // Files given by name that were not added, in one line above the footer; a click hides it.
    Text {
        id: refusal
        objectName: "refusal"
        x: 18
        y: footer.y - height - 8
        width: fileList.width - 36
        visible: text !== ""
        text: fileList.queue.list.refusal
        color: Theme.red
        font.family: Theme.fontFamily
        font.pixelSize: 12
        elide: Text.ElideRight
        textFormat: Text.PlainText
        Accessible.role: Accessible.AlertMessage
        Accessible.focusable: false
        Accessible.name: text

        MouseArea {
            anchors.fill: parent
            onClicked: fileList.queue.list.dismissRefusal()
        }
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
                shortcut: Shortcuts.addFiles
                onClicked: fileList.pickFilesRequested()
                // Shift+Tab into the list lands where Tab left it: the row's remove button.
                Keys.onBacktabPressed: event => {
                    if (list.visible && list.count > 0) {
                        list.enteringBackwards = true
                        list.forceActiveFocus(Qt.BacktabFocusReason)
                    } else {
                        event.accepted = false
                    }
                }
            }

            GhostButton {
                id: clearButton
                objectName: "clearButton"
                visible: !fileList.empty
                title: "Очистить готовые"
                systemImage: "checkmark.circle"
                shortcut: Shortcuts.clearFinished
                onClicked: fileList.clearFinished()
            }
        }

        Text {
            id: counter
            objectName: "counter"
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            text: RowFormat.fileCount(fileList.queue.list.count)
            color: Theme.mutedDim
            font.family: Theme.fontFamily
            font.pixelSize: 12
            textFormat: Text.PlainText
            Accessible.role: Accessible.Paragraph
            Accessible.focusable: false
            Accessible.name: text
        }
    }
}
