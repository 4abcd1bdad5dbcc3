import QtQuick
import Tarnel.Engine
import Tarnel.Style
import Tarnel.App

// The one window: its title, sizes and dark base; everything inside is the ContentView.
Window {
    id: window

    // Made by the application for this window.
    required property ConversionQueue queue
    readonly property alias content: content

    width: 1000
    height: 680
    minimumWidth: 900
    minimumHeight: 620
    visible: true
    title: qsTr("Tarnel — Конвертер видео")
    color: Theme.bg

    // Set by the application when the session ends it: the window then closes without asking.
    property bool sessionEnding: false
    // Set once the user has chosen to stop the batch and leave.
    property bool leaving: false
    readonly property alias quitQuestion: quitQuestion

    // A new window takes the keyboard (desktops without a window manager give it none).
    Component.onCompleted: requestActivate()

    // Closing during a batch asks first; staying is the default.
    onClosing: close => {
        if (!window.leaving && ViewText.asksBeforeClosing(window.queue.runner.isRunning, window.sessionEnding)) {
            close.accepted = false
            quitQuestion.ask()
        }
    }

    ContentView {
        id: content
        objectName: "contentView"
        queue: window.queue
        anchors.fill: parent
        onQuitRequested: window.close()
    }

    QuitQuestion {
        id: quitQuestion
        objectName: "quitQuestion"
        onLeaveChosen: {
            window.leaving = true
            window.close()
        }
    }
}
