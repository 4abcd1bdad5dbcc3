import QtQuick
import QtQuick.Layouts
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

    // Symbols the icon font has no glyph for are drawn: the dashed circle as a ring of dashes,
    // a folder with a gear as the folder with the gear as its badge. The glyph keeps the size.
    readonly property bool dashedRing: name === "circle.dashed"
    readonly property string badge: name === "folder.badge.gearshape" ? Symbols.glyph("gearshape") : ""

    // The ring's glyph is left out and its em square kept (the font's glyphs are one em wide).
    text: dashedRing ? "" : Symbols.glyph(name)
    width: dashedRing ? font.pixelSize : implicitWidth
    Layout.preferredWidth: width
    color: Theme.text
    font.family: Symbols.family
    font.pixelSize: Math.round(size * glyphScale)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true

    // Drawn where the font would draw its ring: 20/24 of the em across with a 2/24 line.
    DashedRing {
        objectName: "dashedRing"
        visible: icon.dashedRing
        anchors.centerIn: parent
        width: icon.font.pixelSize * 20 / 24 + lineWidth
        height: width
        lineWidth: Math.max(1, icon.font.pixelSize * 2 / 24)
        dashes: 9
        color: icon.color
    }

    // The badge: a small gear over the lower trailing corner, cut out of what it covers by a
    // rim of the window's base colour.
    Text {
        objectName: "badge"
        visible: icon.badge !== ""
        text: icon.badge
        x: icon.width - width * 0.9
        y: parent.height / 2 - icon.font.pixelSize * 0.05
        color: icon.color
        font.family: Symbols.family
        font.pixelSize: Math.round(icon.font.pixelSize * 0.62)
        style: Text.Outline
        styleColor: Theme.bg
        textFormat: Text.PlainText
    }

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
