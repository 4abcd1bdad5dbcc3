import QtQuick
import QtQuick.Layouts
import Tarnel.Style
import Tarnel.App

// One selectable entry of the preset list: the preset's icon tile, name and subtitle, a
// checkmark when it is the chosen one. Pressing it emits `activated`, also when it is already
// selected; what that does is the caller's.
Item {
    id: row

    required property var preset
    property bool selected: false

    signal activated()

    readonly property bool hover: mouse.containsMouse
    readonly property color backgroundColor: selected ? Theme.cardHover : hover ? Theme.card : "transparent"
    readonly property color outlineColor: selected ? Theme.alpha(Theme.cyan, 0.5) : Theme.line

    function activate() {
        row.activated()
    }

    implicitWidth: content.implicitWidth + 2 * 10
    implicitHeight: content.implicitHeight + 2 * 10

    activeFocusOnTab: true
    Keys.onSpacePressed: activate()
    Keys.onReturnPressed: activate()
    Keys.onEnterPressed: activate()

    Accessible.role: Accessible.RadioButton
    Accessible.name: preset.name
    Accessible.description: preset.subtitle
    Accessible.checkable: true
    Accessible.checked: selected
    Accessible.focusable: true
    Accessible.onPressAction: activate()
    Accessible.onToggleAction: activate()

    RoundedShape {
        objectName: "background"
        anchors.fill: parent
        radius: 12
        color: row.backgroundColor
        borderColor: row.outlineColor
        borderWidth: 1
    }

    FocusRing {
        anchors.fill: parent
        capsule: false
        radius: 15
        visible: row.activeFocus
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 10
        spacing: 12

        RoundedShape {
            objectName: "tile"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 34
            implicitHeight: 34
            radius: 10
            gradient: [Theme.alpha(Theme.cyan, 0.16), Theme.alpha(Theme.violet, 0.16)]
            diagonal: true
            borderColor: Theme.lineStrong
            borderWidth: 1

            Icon {
                objectName: "tileIcon"
                anchors.centerIn: parent
                name: row.preset.icon
                size: 15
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
                text: ViewText.breakBetweenWords(row.preset.name)
                color: Theme.text
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.DemiBold
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
            Text {
                objectName: "subtitle"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                text: ViewText.breakBetweenWords(row.preset.subtitle)
                color: Theme.muted
                font.family: Theme.fontFamily
                font.pixelSize: 11
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
        }

        // The flexible spacer keeps at least 4 points before the checkmark.
        Item {
            Layout.preferredWidth: 4
        }

        // Its room is kept while it is hidden, so selecting a row never re-wraps its name and
        // never changes any row's height.
        Icon {
            objectName: "checkmark"
            Layout.alignment: Qt.AlignVCenter
            opacity: row.selected ? 1 : 0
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
