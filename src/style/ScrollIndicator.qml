import QtQuick
import QtQuick.Templates as T

// The thin vertical scroll bar of the window's scrolling areas: shown whenever the content is
// taller than the area, its thumb never shorter than a pointer can grab.
T.ScrollBar {
    id: control

    // The shortest thumb, in points.
    property real minimumThumbLength: 36
    readonly property bool overflows: size < 1.0

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: 2
    orientation: Qt.Vertical
    policy: overflows ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
    visible: overflows
    // Assistive tools name it by what it scrolls (the caller's Accessible.name); the pointer, not
    // the keyboard, moves it.
    Accessible.role: Accessible.ScrollBar
    Accessible.focusable: false
    readonly property real trackLength: height - topPadding - bottomPadding
    minimumSize: trackLength > 0 ? Math.min(1, minimumThumbLength / trackLength) : 0

    contentItem: Rectangle {
        objectName: "thumb"
        implicitWidth: 6
        implicitHeight: control.minimumThumbLength
        radius: 3
        color: Qt.rgba(1, 1, 1, control.pressed ? 0.35 : control.hovered ? 0.28 : 0.22)
    }
}
