pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import Tarnel.Style

Window {
    id: window
    width: 1000
    height: 680
    visible: true
    color: Theme.bg
    title: "Tarnel style gallery"

    BackgroundView {}

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Row {
            spacing: 12
            Eyebrow { text: "Формат" }
            Eyebrow { text: "Аудиодорожка"; color: Theme.violet }
            Eyebrow { text: "готово"; color: Theme.green }
        }

        Row {
            spacing: 14
            PrimaryButton { objectName: "primaryIcon"; title: "Конвертировать"; systemImage: "bolt.fill" }
            PrimaryButton { objectName: "primaryPlain"; title: "Выбрать файлы" }
            PrimaryButton { objectName: "primaryDisabled"; title: "Конвертировать"; systemImage: "bolt.fill"; enabled: false }
            PrimaryButton { objectName: "primaryDisabledPlain"; title: "Без иконки"; enabled: false }
        }

        Row {
            spacing: 14
            GhostButton { objectName: "ghostIcon"; title: "Добавить файлы"; systemImage: "plus" }
            GhostButton { objectName: "ghostPlain"; title: "Очистить готовые" }
            GhostButton { objectName: "ghostRed"; title: "Остановить"; systemImage: "stop.fill"; tint: Theme.red }
            GhostButton { objectName: "ghostCopy"; title: "Скопировать команду"; systemImage: "doc.on.doc" }
        }

        RowLayout {
            spacing: 16
            Layout.fillWidth: true

            Card {
                Layout.preferredWidth: 300
                Column {
                    spacing: 8
                    Text { text: "Карточка, отступ 18"; color: Theme.text; font.family: Theme.fontFamily; font.pixelSize: 14; font.weight: Font.DemiBold }
                    Text { text: "Вторичный текст"; color: Theme.muted; font.family: Theme.fontFamily; font.pixelSize: 12 }
                    Text { text: "Третичный текст"; color: Theme.mutedDim; font.family: Theme.fontFamily; font.pixelSize: 12 }
                }
            }

            Card {
                padding: 14
                Layout.preferredWidth: 360
                Column {
                    spacing: 10
                    Row {
                        spacing: 10
                        Icon { name: "bolt.fill"; color: Theme.cyan }
                        Text { text: "Отступ 14 · Film.mkv"; color: Theme.text; font.family: Theme.fontFamily; font.pixelSize: 13 }
                    }
                    RoundedShape {
                        width: 320; height: 6; capsule: true
                        color: Qt.rgba(1, 1, 1, 0.06)
                        RoundedShape { width: parent.width * 0.62; height: parent.height; capsule: true; gradient: Theme.grad }
                    }
                    Text { text: "00:12:34 · 1920×1080 · h264"; color: Theme.muted; font.family: Theme.monoFamily; font.pixelSize: 11 }
                    Text { text: "Округлый шрифт — Tarnel"; color: Theme.text; font.family: Theme.roundedFamily; font.pixelSize: 14; font.weight: Font.Bold }
                }
            }
        }

        Row {
            spacing: 24
            Icon { name: "sparkle"; size: 12; color: "white"; glowColor: Theme.cyan; glowRadius: 6; anchors.verticalCenter: parent.verticalCenter }
            Icon { name: "arrow.down.doc"; size: 38; color: Theme.cyan; glowColor: Theme.alpha(Theme.cyan, 0.5); glowRadius: 14 }
            Icon { name: "exclamationmark.triangle"; size: 40; color: Theme.red; anchors.verticalCenter: parent.verticalCenter }
            Icon { name: "no.such.symbol"; size: 20; color: Theme.muted; anchors.verticalCenter: parent.verticalCenter }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: Symbols.names()
                Rectangle {
                    id: symbolCell
                    required property string modelData
                    width: 228; height: 24
                    color: Theme.card
                    radius: 6
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 6
                        spacing: 6
                        Icon { name: symbolCell.modelData; size: 16; color: Theme.cyan; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: symbolCell.modelData; color: Theme.muted; font.family: Theme.monoFamily; font.pixelSize: 10; anchors.verticalCenter: parent.verticalCenter }
                    }
                }
            }
        }

        Row {
            spacing: 8
            Repeater {
                model: ["bg", "text", "muted", "mutedDim", "cyan", "blue", "violet", "green", "red", "line", "lineStrong", "card", "cardHover"]
                Column {
                    id: swatch
                    required property string modelData
                    spacing: 2
                    Rectangle { width: 60; height: 22; radius: 4; color: Theme[swatch.modelData]; border.color: Theme.line }
                    Text { text: swatch.modelData; color: Theme.mutedDim; font.pixelSize: 9; font.family: Theme.fontFamily }
                }
            }
        }

        Item { Layout.fillHeight: true }
    }
}
