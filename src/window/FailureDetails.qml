import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Tarnel.Style
import Tarnel.App
import Tarnel.Engine

// Why a job failed, in full, over the dimmed window: the message, the ffmpeg command line as it
// was run, ffmpeg's last error lines and what the probe found in the source. The texts can be
// selected; one button copies the whole report (Ctrl+C too). Escape, «Закрыть» or a click outside
// closes it, and the keyboard goes back to where it was. A dialog named by its title for
// assistive tools; Tab goes through it top to bottom, from the command.
T.Dialog {
    id: details

    // The failed job shown; set by open().
    property Job job: null
    property bool copied: false
    // Where the keyboard was when the view opened; it goes back there when the view closes.
    property Item returnFocus: null

    // Reads job.commandLine first, so the text follows a later run of the job.
    readonly property string commandText: job ? (job.commandLine, JobDetails.commandText(job)) : ""
    readonly property string errorText: job ? (job.errorLines, JobDetails.errorText(job)) : "нет"
    readonly property var facts: job ? JobDetails.probeFacts(job.info) : []
    readonly property alias copyButton: copyButton
    readonly property alias closeButton: closeButton
    readonly property alias commandBox: commandBox

    function show(failedJob) {
        returnFocus = details.parent && details.parent.Window.window ? details.parent.Window.window.activeFocusItem : null
        job = failedJob
        copied = false
        open()
    }

    function copyAll() {
        JobDetails.copyReport(job)
        copied = true
    }

    // Ctrl+C: the selection of the text that has the keyboard, else the whole report.
    function copyByKey() {
        const focused = details.contentItem ? details.contentItem.Window.activeFocusItem : null
        const edit = focused as TextEdit
        const input = focused as TextInput
        if (edit && edit.selectedText !== "")
            edit.copy()
        else if (input && input.selectedText !== "")
            input.copy()
        else
            details.copyAll()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(660, (parent ? parent.width : 660) - 80)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) - 60)
    title: "Почему не получилось"
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    padding: 22

    onOpened: commandBox.takeKeyboard()
    onClosed: {
        job = null
        if (returnFocus && returnFocus.visible)
            returnFocus.forceActiveFocus(Qt.PopupFocusReason)
        returnFocus = null
    }

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    background: RoundedShape {
        radius: Theme.radius + 4
        color: Qt.rgba(0.055, 0.065, 0.095, 0.98)
        borderColor: Theme.lineStrong
        borderWidth: 1
    }

    // The one child of the content: the popup takes its implicit size.
    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        // Ctrl+C wherever the keyboard is in the view, also when the shortcut below is held back:
        // a text with a selection copies that selection itself first.
        Keys.onPressed: event => {
            if (event.matches(StandardKey.Copy)) {
                details.copyByKey()
                event.accepted = true
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Icon {
                Layout.alignment: Qt.AlignVCenter
                name: "exclamationmark.circle.fill"
                size: 18
                color: Theme.red
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "detailsTitle"
                    text: "Почему не получилось"
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    Accessible.focusable: false
                }
                Text {
                    objectName: "detailsFile"
                    Layout.fillWidth: true
                    text: details.job ? details.job.name : ""
                    color: Theme.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    elide: Text.ElideMiddle
                    textFormat: Text.PlainText
                }
            }
            IconButton {
                id: closeCorner
                Layout.alignment: Qt.AlignTop
                symbol: "xmark"
                size: 15
                color: Theme.muted
                text: "Закрыть"
                shortcut: "Esc"
                focusPolicy: Qt.NoFocus
                onClicked: details.close()
            }
        }

        Flickable {
            id: body
            objectName: "detailsBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: sections.implicitHeight
            Layout.minimumHeight: Math.min(sections.implicitHeight, 120)
            contentWidth: width
            contentHeight: sections.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            T.ScrollBar.vertical: ScrollIndicator {
                Accessible.name: "Прокрутка подробностей"
            }

            ColumnLayout {
                id: sections
                width: body.width - 12
                spacing: 10

                SelectableText {
                    objectName: "detailsMessage"
                    Layout.fillWidth: true
                    text: details.job ? ViewText.failureText(details.job.message) : ""
                    color: Theme.red
                    font.pixelSize: 13
                    Accessible.name: "Ошибка: " + text
                }

                Caption { text: "Команда ffmpeg" }
                CodeBox {
                    id: commandBox
                    objectName: "detailsCommand"
                    text: details.commandText
                    Accessible.name: "Команда ffmpeg"
                }

                Caption { text: "Последние строки ffmpeg" }
                CodeBox {
                    objectName: "detailsErrors"
                    text: details.errorText
                    Accessible.name: "Последние строки ffmpeg"
                }

                Caption { text: "Исходный файл" }
                SelectableText {
                    objectName: "detailsFacts"
                    Layout.fillWidth: true
                    text: details.facts.join("\n")
                    color: Theme.muted
                    font.pixelSize: 12
                    Accessible.name: "Исходный файл: " + text
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            GhostButton {
                id: copyButton
                objectName: "copyReport"
                title: details.copied ? "Скопировано" : "Скопировать всё"
                systemImage: "doc.on.doc"
                shortcut: "Ctrl+C"
                onClicked: details.copyAll()
            }
            Item {
                Layout.fillWidth: true
            }
            GhostButton {
                id: closeButton
                objectName: "closeDetails"
                title: "Закрыть"
                shortcut: "Esc"
                onClicked: details.close()
            }
        }

        Shortcut {
            sequences: Shortcuts.copyKeys
            enabled: details.opened
            onActivated: details.copyByKey()
        }
    }

    // A caption over one part of the report.
    component Caption: Text {
        Layout.topMargin: 4
        color: Theme.mutedDim
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1.0
        font.capitalization: Font.AllUppercase
        textFormat: Text.PlainText
        Accessible.ignored: true
    }

    // Text the user can select and copy, read-only.
    component SelectableText: TextEdit {
        readOnly: true
        selectByMouse: true
        selectByKeyboard: true
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        font.family: Theme.fontFamily
        selectionColor: Theme.alpha(Theme.cyan, 0.35)
        selectedTextColor: Theme.text
        activeFocusOnTab: false
        Accessible.role: Accessible.Paragraph
        Accessible.focusable: false
        Accessible.readOnly: true
        Accessible.editable: false
    }

    // Monospaced lines in a faint box, selectable and reachable with Tab.
    component CodeBox: Item {
        property alias text: code.text
        function takeKeyboard() {
            code.forceActiveFocus(Qt.TabFocusReason)
        }
        Layout.fillWidth: true
        implicitHeight: code.implicitHeight + 2 * 10

        RoundedShape {
            anchors.fill: parent
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.05)
            borderColor: parent.activeFocus || code.activeFocus ? Theme.alpha(Theme.cyan, 0.6) : Theme.line
            borderWidth: 1
        }
        TextEdit {
            id: code
            x: 12
            y: 10
            width: parent.width - 24
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            activeFocusOnTab: true
            // Ctrl+C copies a selection here, else the whole report (the text takes the key
            // before any shortcut of the view).
            Keys.onPressed: event => {
                if (event.matches(StandardKey.Copy) && code.selectedText === "") {
                    details.copyAll()
                    event.accepted = true
                }
            }
            // Between words; a word wider than the box (a long path) breaks where it must.
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            textFormat: TextEdit.PlainText
            color: Theme.text
            font.family: Theme.monoFamily
            font.pixelSize: 11
            selectionColor: Theme.alpha(Theme.cyan, 0.35)
            selectedTextColor: Theme.text
            Accessible.role: Accessible.EditableText
            Accessible.name: parent.Accessible.name
            Accessible.description: text
            Accessible.readOnly: true
            Accessible.editable: false
        }
    }
}
