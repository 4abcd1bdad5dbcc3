import QtQuick
import Tarnel.Engine
import Tarnel.Style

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

    // A new window takes the keyboard (desktops without a window manager give it none).
    Component.onCompleted: requestActivate()

    ContentView {
        id: content
        objectName: "contentView"
        queue: window.queue
        anchors.fill: parent
        onQuitRequested: window.close()
    }
}
