import QtQuick
import QtQuick.Layouts
import Tarnel.Style
import Tarnel.App
import Tarnel.Engine

// One job as a card: state icon, name, facts about the source; while running its percentage,
// speed and progress bar; when failed its message. Under the pointer, and while no batch runs,
// a remove button. Binds to the job's own properties, so a change of one job redraws this row
// alone.
Item {
    id: row

    required property Job job
    required property ConversionQueue queue

    readonly property bool hover: hoverHandler.hovered
    // The job's fields, read once here; a row outliving its job (while it is being taken down)
    // shows nothing rather than failing.
    readonly property int jobState: job ? job.state : Job.Waiting
    readonly property bool running: jobState === Job.Running
    readonly property bool failed: jobState === Job.Failed
    // The list's rule (never the job being converted), and the view's own: rows stay still while
    // a batch runs, so none offers its remove button then.
    readonly property bool removable: !!job && !!queue && !running && !queue.runner.isRunning
                                      && queue.list.canRemove(job)
    // Keyboard focus on the row counts as hovering, so the button can be reached without a mouse.
    readonly property bool showsRemove: removable && (hover || activeFocus || removeButtonFocused)
    // Set by the remove button itself while it holds the keyboard.
    property bool removeButtonFocused: false
    // A row of a long list keeps the info line's room before the probe has answered, its title
    // and info centred in it: waiting and done rows then all stand the same height, and the list
    // can tell where a row far away stands without making the rows between.
    property bool steadyHeight: false

    readonly property string statusIcon: {
        switch (row.jobState) {
        case Job.Running: return "bolt.fill"
        case Job.Done: return "checkmark.circle.fill"
        case Job.Failed: return "exclamationmark.circle.fill"
        case Job.Cancelled: return "slash.circle"
        default: return "circle.dashed"
        }
    }
    readonly property color statusColor: {
        switch (row.jobState) {
        case Job.Running: return Theme.cyan
        case Job.Done: return Theme.green
        case Job.Failed: return Theme.red
        default: return Theme.mutedDim
        }
    }
    readonly property string infoText: job ? RowFormat.infoLine(job.info, job.state, job.outputSize) : ""
    readonly property string progressText: !running ? "" : job.saving ? RowFormat.savingText()
                                                                   : RowFormat.progressText(job.progress, job.speed)
    readonly property string name: job ? job.name : ""
    readonly property string failureMessage: failed ? ViewText.failureText(job.message) : ""
    readonly property real progress: job ? job.progress : 0

    readonly property alias card: card
    readonly property alias icon: icon
    readonly property alias title: title
    readonly property alias info: info
    // The parts made only while shown; null otherwise.
    readonly property Item progressLabel: progressLabelLoader.item as Item
    readonly property Item removeButton: removeLoader.item as Item
    readonly property Item progressBar: progressLoader.item as Item
    readonly property Item progressFill: progressLoader.item ? (progressLoader.item as ProgressTrack).fill : null
    readonly property Item message: messageLoader.item ? (messageLoader.item as FailureLine).messageText : null
    readonly property Item detailsButton: messageLoader.item ? (messageLoader.item as FailureLine).detailsButton : null

    // Taken out of the list by this row's remove button or the Delete key; `hadFocus` tells
    // whether the keyboard was on the row, so the list can hand it to the next one.
    signal removed(bool hadFocus)
    // A failed row's details view is asked for (its button, a click on the message, Enter).
    signal detailsRequested()
    // Tab on the remove button: the keyboard leaves the list the row stands in.
    signal leaveRequested()

    function openDetails(event) {
        if (row.failed && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier)
            row.detailsRequested()
        else
            event.accepted = false
    }

    function removeJob() {
        if (!row.removable)
            return
        const hadFocus = row.activeFocus || row.removeButtonFocused
        row.queue.list.remove(row.job)
        row.removed(hadFocus)
    }

    implicitHeight: card.implicitHeight

    // Reached by the list's own keys (see FileList), not by walking every row with Tab.
    activeFocusOnTab: false
    // Plain keys only: Ctrl+Delete and the like are the window's, never the row's.
    Keys.onDeletePressed: event => {
        if (event.modifiers === Qt.NoModifier)
            row.removeJob()
        else
            event.accepted = false
    }
    Keys.onReturnPressed: event => row.openDetails(event)
    Keys.onEnterPressed: event => row.openDetails(event)
    // Set by the list while the row waits, out of it, to be reused.
    property bool pooled: false
    // A row whose job has left the list (kept for reuse) leaves the accessibility tree; a row
    // merely scrolled out stays ready to take the keyboard again.
    Accessible.ignored: !job || pooled
    visible: !!job
    // Tab goes on to the row's remove button while it is shown.
    Keys.onTabPressed: event => {
        if (removeLoader.item !== null) {
            // Kept shown while the keyboard passes from the row to it.
            row.removeButtonFocused = true
            removeLoader.item.forceActiveFocus(Qt.TabFocusReason)
        }
        else
            event.accepted = false
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: name
    // The state in words, then the facts: waiting and cancelled rows must not read the same.
    Accessible.description: job ? RowFormat.accessibleDescription(job.info, job.state, job.progress, job.outputSize, job.message, job.saving) : ""
    Accessible.focusable: true

    HoverHandler {
        id: hoverHandler
    }

    FocusRing {
        objectName: "focusRing"
        anchors.fill: card
        capsule: false
        radius: Theme.radius + 3
        visible: row.activeFocus
    }

    Card {
        id: card
        width: row.width
        padding: 14

        Column {
            id: content
            width: card.width - 2 * card.padding
            spacing: 9

            RowLayout {
                id: mainLine
                width: parent.width
                height: row.steadyHeight ? Math.max(implicitHeight, title.implicitHeight + texts.spacing + info.implicitHeight)
                                         : implicitHeight
                spacing: 10

                Icon {
                    id: icon
                    objectName: "statusIcon"
                    Layout.alignment: Qt.AlignVCenter
                    name: row.statusIcon
                    color: row.statusColor
                    size: 13
                }

                Column {
                    id: texts
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 3

                    Text {
                        id: title
                        objectName: "title"
                        width: parent.width
                        // Control characters as visible marks: one line, the whole name readable.
                        text: RowFormat.visibleName(row.name)
                        color: Theme.text
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        wrapMode: Text.NoWrap
                        textFormat: Text.PlainText
                    }

                    Text {
                        id: info
                        objectName: "info"
                        // An empty line takes no room, so the title centres with the icon.
                        visible: text !== ""
                        width: parent.width
                        text: row.infoText
                        color: Theme.mutedDim
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                }

                // The flexible space before the trailing element: never under 8 points.
                Item {
                    Layout.preferredWidth: 8
                    Layout.minimumWidth: 8
                }

                // The percentage and speed, made only while the job runs.
                Loader {
                    id: progressLabelLoader
                    active: row.running
                    visible: active
                    Layout.alignment: Qt.AlignVCenter
                    Component.onCompleted: setSource("ProgressLabel.qml", { row: row })
                }

                // Made only while shown: most rows never need it.
                Loader {
                    id: removeLoader
                    active: !row.running && row.showsRemove
                    visible: active
                    Layout.alignment: Qt.AlignVCenter
                    Component.onCompleted: setSource("RemoveButton.qml", { row: row })
                }
            }

            // The progress bar: a faint track and the gradient fill, never narrower than 4 points.
            // Made only while the job runs, like the failure message only while it has failed.
            Loader {
                id: progressLoader
                active: row.running
                visible: active
                width: parent.width
                Component.onCompleted: setSource("ProgressTrack.qml", { row: row })
            }

            // The failure message, and the way to the details view: why, in full.
            Loader {
                id: messageLoader
                active: row.failed
                visible: active
                width: parent.width
                Component.onCompleted: setSource("FailureLine.qml", { row: row })
            }
        }
    }
}
