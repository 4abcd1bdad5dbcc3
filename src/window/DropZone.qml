import QtQuick
import Tarnel.Style
import Tarnel.App

// The invitation shown while the list is empty: a dashed box with an icon, two lines of text
// and the pick button, tinted cyan while a file drag hovers over the window. It only pictures
// the drop target; dropping works anywhere on the window.
Item {
    id: zone

    required property bool dropTargeted

    signal pickFilesRequested()

    readonly property alias box: box
    readonly property alias outline: outline
    readonly property alias tint: tint
    readonly property alias pickButton: pickButton

    Item {
        id: area
        anchors.fill: parent
        anchors.margins: 24

        Item {
            id: box
            objectName: "box"
            anchors.centerIn: parent
            width: Math.min(460, area.width)
            height: Math.min(300, area.height)
            clip: true

            Accessible.role: Accessible.Grouping
            Accessible.name: "Перетащите видео сюда"

            RoundedShape {
                id: tint
                objectName: "tint"
                anchors.fill: parent
                radius: 22
                color: zone.dropTargeted ? Theme.alpha(Theme.cyan, 0.06) : "transparent"
            }

            DashedOutline {
                id: outline
                objectName: "outline"
                anchors.fill: parent
                radius: 22
                lineWidth: 1.5
                dash: 7
                gap: 6
                color: zone.dropTargeted ? Theme.cyan : Theme.lineStrong
            }

            Column {
                id: invitation
                anchors.centerIn: parent
                spacing: 14

                Icon {
                    id: icon
                    objectName: "icon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "arrow.down.doc"
                    size: 38
                    color: Theme.cyan
                    font.weight: Font.Light
                    glowColor: Theme.alpha(Theme.cyan, 0.5)
                    glowRadius: 14
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Перетащите видео сюда"
                    color: Theme.text
                    font.family: Theme.fontFamily
                    font.pixelSize: 19
                    font.weight: Font.DemiBold
                    textFormat: Text.PlainText
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Файлы или целые папки — MKV, MP4, AVI, MOV и другие"
                    color: Theme.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    textFormat: Text.PlainText
                }

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: pickButton.implicitWidth
                    height: pickButton.implicitHeight + 6

                    PrimaryButton {
                        id: pickButton
                        objectName: "pickButton"
                        y: 6
                        title: "Выбрать файлы"
                        systemImage: "folder"
                        onClicked: zone.pickFilesRequested()
                    }
                }
            }
        }
    }
}
