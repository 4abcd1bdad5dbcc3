import QtQuick
import QtQuick.Layouts
import Tarnel.Style
import Tarnel.App

// Shown in place of the working area while ffmpeg cannot be found: what is missing, why it is
// needed, the install command in a selectable box, a button that copies it and one that looks
// for ffmpeg again once it is installed.
Item {
    id: notice

    // «Проверить снова» was pressed.
    signal recheckRequested()

    readonly property alias copyButton: copyButton
    readonly property alias recheckButton: recheckButton

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.fill: parent
        spacing: 18

        Item {
            Layout.fillHeight: true
        }

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "exclamationmark.triangle"
            size: 40
            font.weight: Font.Light
            color: Theme.red
        }

        Text {
            objectName: "title"
            Layout.alignment: Qt.AlignHCenter
            text: "Не найден ffmpeg"
            color: Theme.text
            font.family: Theme.fontFamily
            font.pixelSize: 20
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.focusable: false
            Accessible.name: text
        }

        Text {
            objectName: "explanation"
            Layout.alignment: Qt.AlignHCenter
            text: ViewText.installExplanation
            horizontalAlignment: Text.AlignHCenter
            color: Theme.muted
            font.family: Theme.fontFamily
            font.pixelSize: 13
            textFormat: Text.PlainText
            Accessible.role: Accessible.Paragraph
            Accessible.focusable: false
            Accessible.name: text
        }

        Item {
            id: commandBox
            objectName: "commandBox"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: command.implicitWidth + 2 * 16
            implicitHeight: command.implicitHeight + 2 * 10

            RoundedShape {
                anchors.fill: parent
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.05)
                borderColor: Theme.line
                borderWidth: 1
            }

            TextEdit {
                id: command
                objectName: "command"
                x: 16
                y: 10
                text: ViewText.installCommand
                readOnly: true
                selectByMouse: true
                selectByKeyboard: true
                activeFocusOnTab: true
                persistentSelection: false
                color: Theme.text
                selectionColor: Theme.alpha(Theme.cyan, 0.45)
                selectedTextColor: Theme.text
                font.family: Theme.monoFamily
                font.pixelSize: 13
                textFormat: TextEdit.PlainText
                Accessible.role: Accessible.EditableText
                Accessible.name: "Команда установки"
                Accessible.description: text
                Accessible.readOnly: true
                Accessible.editable: false
            }
        }

        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10

            GhostButton {
                id: copyButton
                objectName: "copyButton"
                // Says so for a moment once the command is on the clipboard.
                property bool copied: false
                title: copied ? "Скопировано" : "Скопировать команду"
                systemImage: copied ? "checkmark.circle" : "doc.on.doc"
                onClicked: {
                    ViewText.copyInstallCommand()
                    copied = true
                    copiedTimer.restart()
                }
                Timer {
                    id: copiedTimer
                    interval: 2000
                    onTriggered: copyButton.copied = false
                }
            }

            GhostButton {
                id: recheckButton
                objectName: "recheckButton"
                title: "Проверить снова"
                onClicked: notice.recheckRequested()
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
