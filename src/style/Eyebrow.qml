import QtQuick
import Tarnel.Style

// A section caption: a glowing dot and the text in capitals, in a faint outlined pill.
Item {
    id: eyebrow

    property string text
    property color color: Theme.cyan
    readonly property string caption: text.toUpperCase()
    readonly property real horizontalPadding: 12
    readonly property real verticalPadding: 6
    readonly property alias spacing: row.spacing

    implicitWidth: row.implicitWidth + 2 * horizontalPadding
    implicitHeight: row.implicitHeight + 2 * verticalPadding

    Accessible.role: Accessible.Paragraph
    Accessible.focusable: false
    Accessible.name: text

    RoundedShape {
        anchors.fill: parent
        capsule: true
        color: Qt.rgba(1, 1, 1, 0.02)
        borderColor: Theme.line
        borderWidth: 1
    }

    Row {
        id: row
        x: eyebrow.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Item {
            id: dot
            objectName: "dot"
            width: 6
            height: 6
            anchors.verticalCenter: parent.verticalCenter

            GlowShape {
                objectName: "dotGlow"
                anchors.fill: parent
                anchors.margins: -margin
                capsule: true
                blur: 5
                color: eyebrow.color
            }
            RoundedShape {
                anchors.fill: parent
                capsule: true
                color: eyebrow.color
            }
        }

        Text {
            id: label
            objectName: "caption"
            anchors.verticalCenter: parent.verticalCenter
            text: eyebrow.caption
            color: eyebrow.color
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.DemiBold
            font.letterSpacing: 1.4
            textFormat: Text.PlainText
        }
    }
}
