pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Templates as T
import Tarnel.Style

// A row of equal segments of which one is chosen, bound to `currentIndex`; choosing a segment
// (click, Space, Return, the assistive press) emits `activated` with its index and leaves it to
// the caller to move `currentIndex`. The picker is one Tab stop (the chosen segment); the arrow
// keys, Home and End choose the segment before, after, first or last and take the keyboard
// there, stopping at the ends. The segments are Qt's radio button template (checkable, exclusive), radio buttons to
// assistive tools.
Item {
    id: picker

    property var titles: []
    property int currentIndex: 0
    // Segment i is named `segmentName + i` (for tests and tools).
    property string segmentName: "segment_"

    signal activated(int index)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Accessible.role: Accessible.Grouping

    function chooseByKey(index) {
        if (index < 0 || index >= repeater.count)
            return
        const segment = repeater.itemAt(index) as T.RadioButton
        // The keyboard first, so the segment left behind is not focused when it stops being a Tab stop.
        segment.forceActiveFocus(Qt.TabFocusReason)
        picker.choose(index)
    }

    // Emits the choice and gives the segment back its binding (a click toggles `checked` itself;
    // the choice is the caller's).
    function choose(index) {
        picker.activated(index)
        const segment = repeater.itemAt(index) as T.RadioButton
        if (segment)
            segment.checked = Qt.binding(() => index === picker.currentIndex)
    }

    Row {
        id: row
        width: picker.width

        Repeater {
            id: repeater
            model: picker.titles

            delegate: T.RadioButton {
                id: segment

                required property string modelData
                required property int index

                objectName: picker.segmentName + index
                width: picker.titles.length > 0 ? picker.width / picker.titles.length : 0
                implicitHeight: implicitContentHeight + 2 * 5
                text: modelData
                // The title property the picker's callers read.
                readonly property string title: modelData

                checkable: true
                autoExclusive: true
                checked: index === picker.currentIndex
                hoverEnabled: true
                focusPolicy: checked ? Qt.TabFocus : Qt.NoFocus

                onClicked: picker.choose(index)
                Keys.onReturnPressed: picker.choose(index)
                Keys.onEnterPressed: picker.choose(index)
                Keys.onLeftPressed: picker.chooseByKey(index - 1)
                Keys.onRightPressed: picker.chooseByKey(index + 1)
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Home)
                        picker.chooseByKey(0)
                    else if (event.key === Qt.Key_End)
                        picker.chooseByKey(repeater.count - 1)
                    else
                        return
                    event.accepted = true
                }

                Accessible.role: Accessible.RadioButton
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: checked
                Accessible.selectable: true
                Accessible.selected: checked
                Accessible.onPressAction: picker.choose(index)
                Accessible.onToggleAction: picker.choose(index)

                background: RoundedShape {
                    anchors.fill: parent
                    anchors.margins: 1
                    radius: 6
                    color: segment.checked ? Qt.rgba(1, 1, 1, 0.16) : segment.hovered ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.04)
                    borderColor: Theme.line
                    borderWidth: 1
                }

                contentItem: Text {
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: segment.modelData
                    color: segment.checked ? Theme.text : Theme.muted
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    font.weight: segment.checked ? Font.DemiBold : Font.Normal
                    elide: Text.ElideRight
                    leftPadding: 4
                    rightPadding: 4
                    textFormat: Text.PlainText
                }

                FocusRing {
                    anchors.fill: parent
                    anchors.margins: -2
                    capsule: false
                    radius: 8
                    visible: segment.activeFocus
                }
            }
        }
    }
}
