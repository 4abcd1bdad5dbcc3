pragma ComponentBehavior: Bound

import QtQuick
import Tarnel.App
import Tarnel.Engine

// The eight presets, one row each: one Tab stop (the chosen row); the arrow keys, Home and End
// choose.
Column {
    id: presetList

    required property ConversionSettings conversionSettings

    spacing: 1

    readonly property var presets: ViewText.presets
    readonly property int currentIndex: {
        for (let i = 0; i < presets.length; ++i) {
            if (presets[i].id === presetList.conversionSettings.presetId)
                return i
        }
        return 0
    }
    readonly property Item currentRow: repeater.count > currentIndex ? repeater.itemAt(currentIndex) : null

    function choose(index) {
        const at = Math.max(0, Math.min(presets.length - 1, index))
        presetList.conversionSettings.presetId = presets[at].id
        const row = repeater.itemAt(at)
        if (row)
            row.forceActiveFocus(Qt.TabFocusReason)
    }

    // Tab and Shift+Tab leave the list whichever row holds the keyboard: to the control after
    // or before the list itself (the list is the one stop, its rows none).
    function leave(forward) {
        const next = presetList.nextItemInFocusChain(forward)
        if (next && next !== presetList)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    function key(event) {
        switch (event.key) {
        case Qt.Key_Tab: leave(true); break
        case Qt.Key_Backtab: leave(false); break
        case Qt.Key_Up: choose(currentIndex - 1); break
        case Qt.Key_Down: choose(currentIndex + 1); break
        case Qt.Key_Home: choose(0); break
        case Qt.Key_End: choose(presets.length - 1); break
        default: return
        }
        event.accepted = true
    }

    Accessible.role: Accessible.List
    Accessible.name: "Формат"

    // The list is the Tab stop; it hands the keyboard to the chosen row.
    activeFocusOnTab: true
    onActiveFocusChanged: {
        if (activeFocus && currentRow)
            currentRow.forceActiveFocus(Qt.TabFocusReason)
    }

    Repeater {
        id: repeater
        model: presetList.presets
        delegate: PresetRow {
            required property var modelData
            required property int index
            objectName: "preset_" + modelData.id
            width: presetList.width
            preset: modelData
            selected: modelData.id === presetList.conversionSettings.presetId
            onActivated: presetList.choose(index)
            Keys.onPressed: event => presetList.key(event)
        }
    }
}
