import QtQuick
import Tarnel.Style

// A system symbol by name, drawn from the icon font: tinted by `color`, sized like text by `size`
// (the font size of the text it stands beside).
Text {
    id: icon

    property string name
    property real size: 14
    // The icon font draws its symbols inside a padded em square; this brings a symbol to the
    // visual size of a symbol set in text of the same font size.
    readonly property real glyphScale: 1.2

    text: Symbols.glyph(name)
    color: Theme.text
    font.family: Symbols.family
    font.pixelSize: Math.round(size * glyphScale)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
