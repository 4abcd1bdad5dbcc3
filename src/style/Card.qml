import QtQuick
import Tarnel.Style

// A rounded container: the content inset by `padding` on every side over a faint fill, with a
// hairline border inside the rounded edge. Its implicit size is the padded content's; the caller
// decides the width. The content area is `contentItem` and children may anchor to it.
Item {
    id: card

    property real padding: 18
    default property alias content: holder.data
    readonly property alias contentItem: holder

    readonly property Item firstChild: holder.children.length > 0 ? holder.children[0] : null

    implicitWidth: (firstChild ? firstChild.implicitWidth : 0) + 2 * padding
    implicitHeight: (firstChild ? firstChild.implicitHeight : 0) + 2 * padding

    RoundedShape {
        id: background
        anchors.fill: parent
        radius: Theme.radius
        color: Theme.card
        borderColor: Theme.line
        borderWidth: 1
    }

    Item {
        id: holder
        x: card.padding
        y: card.padding
        width: Math.max(0, card.width - 2 * card.padding)
        height: Math.max(0, card.height - 2 * card.padding)
    }
}
