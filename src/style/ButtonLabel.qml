import QtQuick
import Tarnel.Style

// The label of both buttons: the optional icon, then the title, 8 apart, centred vertically.
Row {
    id: label

    property string title
    property string systemImage: ""
    property color color: Theme.text
    property int weight: Font.Normal

    readonly property alias icon: icon
    readonly property alias titleItem: titleText

    spacing: 8

    Icon {
        id: icon
        anchors.verticalCenter: parent.verticalCenter
        visible: label.systemImage !== ""
        name: label.systemImage
        size: 14
        color: label.color
    }

    Text {
        id: titleText
        visible: label.title !== ""
        anchors.verticalCenter: parent.verticalCenter
        text: label.title
        color: label.color
        font.family: Theme.fontFamily
        font.pixelSize: 14
        font.weight: label.weight
        textFormat: Text.PlainText
    }
}
