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
    // Optional glow behind the symbol (a shadow used as a glow, no offset).
    property color glowColor: "transparent"
    property real glowRadius: 0

    text: Symbols.glyph(name)
    color: Theme.text
    font.family: Symbols.family
    font.pixelSize: Math.round(size * glyphScale)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true

    TextGlow {
        objectName: "glow"
        z: -1
        visible: icon.glowRadius > 0 && icon.glowColor.a > 0
        anchors.fill: parent
        anchors.margins: -margin
        text: icon.text
        font: icon.font
        color: icon.glowColor
        blur: icon.glowRadius
    }
}
