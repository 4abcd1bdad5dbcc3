import QtQuick
import Tarnel.Style
import Tarnel.App

// A running row's percentage and speed (or «Сохранение на диск…»).
Text {
    required property JobRow row

    objectName: "progressText"
    text: row.progressText
    color: Theme.cyan
    font.family: Theme.monoFamily
    font.pixelSize: 11
    textFormat: Text.PlainText
}
