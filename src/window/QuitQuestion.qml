import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Tarnel.Style
import Tarnel.App

// Asked when the window is closed (or Ctrl+Q pressed) while a batch runs: stay, the default
// (Escape, Enter on the focused «Остаться»), or stop the batch and close. A dialog named by its
// question for assistive tools.
T.Dialog {
    id: question

    // The user chose to stop and leave.
    signal leaveChosen()

    readonly property alias stayButton: stayButton
    readonly property alias leaveButton: leaveButton
    // Where the keyboard was when the question opened; it goes back there when the user stays.
    property Item returnFocus: null

    function ask() {
        if (opened)
            return
        const win = question.parent ? question.parent.Window.window : null
        returnFocus = win ? win.activeFocusItem : null
        open()
    }

    title: ViewText.quitQuestion
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 80)
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    padding: 22

    onOpened: stayButton.forceActiveFocus(Qt.OtherFocusReason)
    onClosed: {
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

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Icon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                name: "exclamationmark.circle.fill"
                size: 18
                color: Theme.red
            }
            Text {
                objectName: "quitQuestionText"
                Layout.fillWidth: true
                text: ViewText.quitQuestion
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
                Accessible.focusable: false
            }
        }
        Text {
            objectName: "quitQuestionExplanation"
            Layout.fillWidth: true
            text: ViewText.quitExplanation
            color: Theme.muted
            font.family: Theme.fontFamily
            font.pixelSize: 12
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.Paragraph
            Accessible.name: text
            Accessible.focusable: false
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 10
            Item {
                Layout.fillWidth: true
            }
            GhostButton {
                id: leaveButton
                objectName: "quitLeave"
                title: ViewText.quitLeave
                systemImage: "stop.fill"
                tint: Theme.red
                onClicked: {
                    question.returnFocus = null
                    question.close()
                    question.leaveChosen()
                }
            }
            PrimaryButton {
                id: stayButton
                objectName: "quitStay"
                title: ViewText.quitStay
                onClicked: question.close()
            }
        }
    }
}
