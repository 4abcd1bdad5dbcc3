import QtQuick
import Tarnel.Style
import Tarnel.App
import Tarnel.Engine

// Why the last reveal of an output did not work: shown until the next batch starts, or for ten
// seconds.
Text {
    id: revealError

    required property BatchRunner runner

    visible: text !== ""
    color: Theme.red
    font.family: Theme.fontFamily
    font.pixelSize: 11
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    Accessible.role: Accessible.AlertMessage
    Accessible.focusable: false
    Accessible.name: text

    Timer {
        id: revealErrorTimer
        interval: 10000
        onTriggered: revealError.text = ""
    }
    Connections {
        target: ViewText
        function onRevealFailed(message: string) {
            revealError.text = message
            revealErrorTimer.restart()
        }
    }
    Connections {
        target: revealError.runner
        function onIsRunningChanged() {
            revealError.text = ""
        }
    }
}
