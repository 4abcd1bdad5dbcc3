import QtQuick
import Tarnel.Style
import Tarnel.App

// A row's «Убрать из списка», made only while shown. Reached from its row with Tab, not on its
// own; Shift+Tab goes back to the row, Tab leaves the list.
IconButton {
    id: button

    required property JobRow row

    objectName: "removeButton"
    symbol: "xmark.circle.fill"
    color: Theme.mutedDim
    size: 13
    text: "Убрать из списка"
    shortcut: Shortcuts.remove
    Accessible.description: row.name + ". Сочетание клавиш: " + Shortcuts.remove
    focusPolicy: Qt.NoFocus
    onActiveFocusChanged: row.removeButtonFocused = activeFocus
    Component.onDestruction: row.removeButtonFocused = false
    onClicked: row.removeJob()
    Keys.onBacktabPressed: row.forceActiveFocus(Qt.BacktabFocusReason)
    Keys.onTabPressed: event => {
        if (button.row.ListView.view)
            button.row.leaveRequested()
        else
            event.accepted = false
    }
}
