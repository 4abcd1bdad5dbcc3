import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Tarnel.Style
import Tarnel.App

// «О программе» over the dimmed window: the version and licence, the ffmpeg and ffprobe found
// (looked for again each time the view opens), where the converted files go, the keyboard
// shortcuts and the log categories. Escape or «Закрыть» closes it; the keyboard goes back to
// where it was.
T.Popup {
    id: about

    property Item returnFocus: null
    readonly property alias closeButton: closeButton

    function show() {
        returnFocus = about.parent && about.parent.Window.window ? about.parent.Window.window.activeFocusItem : null
        About.refresh()
        open()
    }

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(640, (parent ? parent.width : 640) - 80)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) - 60)
    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    padding: 22

    onOpened: closeButton.forceActiveFocus(Qt.OtherFocusReason)
    onClosed: {
        if (returnFocus && returnFocus.visible)
            returnFocus.forceActiveFocus(Qt.PopupFocusReason)
        returnFocus = null
    }

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.55)
    }

    background: RoundedShape {
        radius: Theme.radius + 4
        color: Qt.rgba(0.055, 0.065, 0.095, 0.98)
        borderColor: Theme.lineStrong
        borderWidth: 1
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        Accessible.role: Accessible.Dialog
        Accessible.name: "О программе"

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            Icon {
                Layout.alignment: Qt.AlignVCenter
                name: "sparkle"
                size: 18
                color: Theme.cyan
            }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "aboutTitle"
                    text: "Tarnel " + About.version
                    color: Theme.text
                    font.family: Theme.roundedFamily
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: "О программе: " + text
                    Accessible.focusable: false
                }
                Text {
                    text: "Конвертер видео"
                    color: Theme.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                }
            }
            Item {
                Layout.fillWidth: true
            }
            IconButton {
                Layout.alignment: Qt.AlignTop
                symbol: "xmark"
                size: 15
                color: Theme.muted
                text: "Закрыть"
                shortcut: "Esc"
                focusPolicy: Qt.NoFocus
                onClicked: about.close()
            }
        }

        Flickable {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: sections.implicitHeight
            Layout.minimumHeight: Math.min(sections.implicitHeight, 120)
            contentWidth: width
            contentHeight: sections.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            T.ScrollBar.vertical: ScrollIndicator {
                Accessible.name: "Прокрутка сведений о программе"
            }

            ColumnLayout {
                id: sections
                width: body.width - 12
                spacing: 8

                Body {
                    objectName: "aboutLicence"
                    text: About.licenceText
                }

                Caption { text: "Внешние программы" }
                Pairs {
                    objectName: "aboutTools"
                    model: [{ key: "ffmpeg", what: About.ffmpegText, mono: true },
                            { key: "ffprobe", what: About.ffprobeText, mono: true }]
                }

                Caption { text: "Готовые файлы" }
                Body { text: About.outputsText }

                Caption { text: "Сочетания клавиш" }
                Pairs {
                    objectName: "aboutShortcuts"
                    model: About.shortcuts
                }

                Caption { text: "Журнал" }
                Body {
                    text: "Tarnel ничего не записывает, пока его не попросят: категории журнала Qt "
                          + "включаются переменной QT_LOGGING_RULES, сообщения идут в стандартный "
                          + "поток ошибок. Например:"
                }
                Text {
                    Layout.fillWidth: true
                    text: About.loggingExample
                    color: Theme.text
                    font.family: Theme.monoFamily
                    font.pixelSize: 11
                    wrapMode: Text.WrapAnywhere
                    textFormat: Text.PlainText
                }
                Pairs {
                    objectName: "aboutLogCategories"
                    model: About.logCategories
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            GhostButton {
                id: closeButton
                objectName: "closeAbout"
                title: "Закрыть"
                shortcut: "Esc"
                onClicked: about.close()
            }
        }
    }

    component Caption: Text {
        Layout.topMargin: 6
        color: Theme.mutedDim
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1.0
        font.capitalization: Font.AllUppercase
        textFormat: Text.PlainText
        Accessible.ignored: true
    }

    component Body: Text {
        Layout.fillWidth: true
        color: Theme.muted
        font.family: Theme.fontFamily
        font.pixelSize: 12
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // Rows of a key (keys, a program, a category) and what it is; the keys' column is as wide as
    // its widest key.
    component Pairs: GridLayout {
        property alias model: repeater.model
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 12
        rowSpacing: 4

        Repeater {
            id: repeater
            delegate: Text {
                required property var modelData
                required property int index
                Layout.row: index
                Layout.column: 0
                Layout.minimumWidth: 80
                Layout.alignment: Qt.AlignTop
                text: modelData.key
                color: Theme.text
                font.family: modelData.mono ? Theme.monoFamily : Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.Medium
                textFormat: Text.PlainText
            }
        }
        Repeater {
            model: repeater.model
            delegate: Text {
                required property var modelData
                required property int index
                Layout.row: index
                Layout.column: 1
                Layout.fillWidth: true
                text: modelData.what
                color: Theme.muted
                font.family: Theme.fontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: modelData.key + ": " + modelData.what
            }
        }
    }
}
