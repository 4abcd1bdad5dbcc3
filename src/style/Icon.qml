import QtQuick
import Tarnel.Style

// A system symbol by name, drawn from the icon font: tinted by `color`, sized like text by `size`.
Text {
    id: icon

    property string name
    property real size: 14

    text: Symbols.glyph(name)
    color: Theme.text
    font.family: Symbols.family
    font.pixelSize: size
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
