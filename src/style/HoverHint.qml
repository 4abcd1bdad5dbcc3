import QtQuick
import QtQuick.Templates as T
import Tarnel.Style

// The style's tooltip: a dark rounded tag with a hairline above `target`, shown a moment after
// the pointer comes to rest on it (`show`), gone when it leaves (`close`). It stands in the
// window's overlay, so it opens whenever the control was made. A tooltip of Qt's own kind: the
// window's shortcuts stay alive while it shows (any other popup that closes on Escape holds
// them back), and assistive tools read it as a tooltip named by its text.
T.ToolTip {
    id: tip

    required property Item target
    // How long the pointer rests before the tip shows.
    property int restDelay: 600

    // Opens after the delay, unless closed meanwhile.
    function show() {
        delayTimer.restart()
    }

    // Closes, or keeps from opening.
    function hide() {
        delayTimer.stop()
        close()
    }

    function showNow() {
        parent = T.Overlay.overlay
        if (!parent)
            return
        const at = target.mapToItem(parent, 0, 0)
        x = Math.max(0, Math.min(parent.width - implicitWidth, at.x))
        y = at.y - implicitHeight - 6
        if (y < 0)
            y = at.y + target.height + 6
        open()
    }

    margins: 6
    topPadding: 5
    bottomPadding: 5
    leftPadding: 9
    rightPadding: 9
    // Escape stays with the window (it closes the details view, the quit question).
    closePolicy: T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent
    modal: false
    focus: false
    onClosed: delayTimer.stop()

    Timer {
        id: delayTimer
        interval: tip.restDelay
        onTriggered: tip.showNow()
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    contentItem: Text {
        objectName: "hintText"
        text: tip.text
        color: Theme.text
        font.family: Theme.fontFamily
        font.pixelSize: 12
        textFormat: Text.PlainText
    }

    background: RoundedShape {
        radius: 8
        color: Qt.rgba(0.06, 0.07, 0.10, 0.97)
        borderColor: Theme.lineStrong
        borderWidth: 1
    }
}
