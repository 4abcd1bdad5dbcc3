import QtQuick
import QtQuick.Templates as T
import Tarnel.Style

// The base of the style's titled buttons: the icon-and-title label inside a capsule. Keys
// (Space, and Return / Enter as well), hover, focus and accessibility come from Qt's button
// template; a disabled button ignores clicks and keys and is no Tab stop. The look (background,
// paddings, label colour and weight) is the derived button's. A button with a `shortcut` names it
// in its tooltip and its accessible description; one that shows only its symbol
// (`showsTitle` false) keeps its title as tooltip and accessible name.
T.Button {
    id: control

    property string title
    property string systemImage: ""
    property color labelColor: Theme.text
    property int labelWeight: Font.Normal
    property bool showsTitle: true
    // The key sequence in words ("Ctrl+O"); empty when the button has none.
    property string shortcut: ""
    // Why the button is disabled, told to assistive tools (Qt 6.4 reports every Quick item as
    // enabled to them, so a disabled button says so in its description).
    property string disabledReason: ""
    readonly property string hintText: shortcut !== "" ? title + "  ·  " + shortcut : showsTitle ? "" : title
    readonly property ButtonLabel label: contentItem as ButtonLabel

    text: title
    hoverEnabled: true
    focusPolicy: enabled ? Qt.TabFocus : Qt.NoFocus

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    Keys.onReturnPressed: if (enabled) control.clicked()
    Keys.onEnterPressed: if (enabled) control.clicked()
    // The assistive "press" reaches the action (the template alone does not run it here).
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: (enabled ? "" : "Недоступна" + (disabledReason !== "" ? ": " + disabledReason : "") + ". ")
                            + (shortcut !== "" ? "Сочетание клавиш: " + shortcut : "")
    Accessible.onPressAction: if (enabled) control.clicked()
    // No Tab stop while disabled, and not offered to assistive tools as one.
    Accessible.focusable: enabled

    contentItem: ButtonLabel {
        title: control.showsTitle ? control.title : ""
        systemImage: control.systemImage
        color: control.labelColor
        weight: control.labelWeight
    }

    HoverHint {
        id: hint
        objectName: "hint"
        target: control
        text: control.hintText
    }
    // Shown a moment after the pointer comes to rest on the button, gone when it leaves.
    onHoveredChanged: {
        if (hovered && control.hintText !== "")
            hint.show()
        else
            hint.hide()
    }

    FocusRing {
        z: 1
        anchors.fill: parent
        visible: control.activeFocus
    }
}
