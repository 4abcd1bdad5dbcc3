import QtQuick
import QtQuick.Layouts
import Tarnel.Style
import Tarnel.App

// One selectable entry of the preset list. Compact while not chosen (a small icon tile and the
// name on one line), so the whole catalogue stays in sight; the chosen row opens up to the full
// tile, the name, the technical line and the checkmark. Pressing it emits `activated`, also when
// it is already selected; what that does is the caller's. The row is no Tab stop of its own: the
// list it stands in hands it the keyboard and moves the choice with the arrow keys.
Item {
    id: row

    required property var preset
    property bool selected: false

    signal activated()

    readonly property bool hover: mouse.containsMouse
    readonly property color backgroundColor: selected ? Theme.cardHover : hover ? Theme.card : "transparent"
    readonly property color outlineColor: selected ? Theme.alpha(Theme.cyan, 0.5) : "transparent"
    readonly property real tileSize: selected ? 28 : 16
    readonly property real verticalPadding: selected ? 5 : 3

    function activate() {
        row.activated()
    }

    activeFocusOnTab: false
    Keys.onSpacePressed: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    implicitWidth: content.implicitWidth + 2 * 10
    implicitHeight: content.implicitHeight + 2 * verticalPadding

    Accessible.role: Accessible.RadioButton
    Accessible.name: preset.name
    Accessible.description: preset.subtitle
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.focusable: true
    Accessible.onPressAction: activate()
    Accessible.onToggleAction: activate()

    RoundedShape {
        objectName: "background"
        anchors.fill: parent
        radius: 10
        color: row.backgroundColor
        borderColor: row.outlineColor
        borderWidth: row.selected ? 1 : 0
    }

    FocusRing {
        objectName: "focusRing"
        anchors.fill: parent
        capsule: false
        radius: 13
        visible: row.activeFocus
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: row.selected ? 6 : 8
        anchors.rightMargin: 8
        anchors.topMargin: row.verticalPadding
        anchors.bottomMargin: row.verticalPadding
        spacing: 10

        RoundedShape {
            objectName: "tile"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: row.tileSize
            implicitHeight: row.tileSize
            radius: row.selected ? 8 : 5
            gradient: [Theme.alpha(Theme.cyan, 0.16), Theme.alpha(Theme.violet, 0.16)]
            diagonal: true
            borderColor: Theme.lineStrong
            borderWidth: 1

            Icon {
                objectName: "tileIcon"
                anchors.centerIn: parent
                name: row.preset.icon
                size: row.selected ? 13 : 9
                color: Qt.rgba(0.81, 0.91, 1.0, 1)
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 2

            Text {
                objectName: "name"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: row.preset.name
                color: row.selected || row.hover ? Theme.text : Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.86)
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            // The technical line: the chosen row's only.
            Text {
                objectName: "subtitle"
                visible: row.selected
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: row.preset.subtitle
                color: Theme.muted
                font.family: Theme.fontFamily
                font.pixelSize: 11
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }

        Icon {
            objectName: "checkmark"
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: -4
            visible: row.selected
            name: "checkmark.circle.fill"
            size: 15
            color: Theme.cyan
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.activate()
    }
}
