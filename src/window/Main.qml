import QtQuick

Window {
    width: 1000
    height: 680
    minimumWidth: 900
    minimumHeight: 620
    visible: true
    title: "Tarnel — Конвертер видео"
    color: "#0b0d12"
}
