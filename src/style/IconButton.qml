import QtQuick
import QtQuick.Templates as T
import Tarnel.Style

// A plain button whose label is one symbol (the remove and reset buttons): keys, hover, focus
// and accessibility from Qt's button template, the style's focus ring. Name it for assistive
// tools with `text`.
T.AbstractButton {
    id: control

    property string symbol
    property real size: 13
    property color color: Theme.mutedDim
    // The key sequence in words; named in the tooltip and the accessible description.
    property string shortcut: ""

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    padding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: shortcut !== "" ? "Сочетание клавиш: " + shortcut : ""
    Accessible.onPressAction: control.clicked()

    contentItem: Icon {
        name: control.symbol
        size: control.size
        color: control.color
    }

    HoverHint {
        id: hint
        objectName: "hint"
        target: control
        text: control.shortcut !== "" ? control.text + "  ·  " + control.shortcut : control.text
    }
    // Shown a moment after the pointer comes to rest on the button, gone when it leaves.
    onHoveredChanged: {
        if (hovered && control.text !== "")
            hint.show()
        else
            hint.hide()
    }

    FocusRing {
        anchors.fill: parent
        visible: control.activeFocus
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
