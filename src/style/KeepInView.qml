import QtQuick

// Keeps the item that has the keyboard focus inside the visible part of `flickable` whenever it
// is one of `container`'s descendants: moving with the keyboard (or an assistive tool) scrolls to
// what is focused. Checked again when the content's height changes (a control swapped for another).
Item {
    id: keeper

    required property Flickable flickable
    property Item container: flickable ? flickable.contentItem : null
    // Room kept between the focused item and the area's edge.
    property real margin: 12
    // Shown too, before the focused item, while the keyboard is inside `companionOwner` (a
    // description under its list), as far as both fit.
    property Item companion: null
    property Item companionOwner: null

    visible: false

    // Scrolls `item` (a descendant of the flickable's content) fully into view when it is not.
    function reveal(item) {
        const flick = keeper.flickable;
        if (!flick || !item)
            return;
        const top = item.mapToItem(flick.contentItem, 0, 0).y - keeper.margin;
        const bottom = top + item.height + 2 * keeper.margin;
        const minY = flick.originY - flick.topMargin;
        const maxY = Math.max(minY, flick.originY + flick.contentHeight + flick.bottomMargin - flick.height);
        if (top < flick.contentY)
            flick.contentY = Math.max(minY, top);
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(maxY, Math.max(minY, bottom - flick.height));
    }

    function showFocused() {
        const win = keeper.Window.window;
        const item = win ? win.activeFocusItem : null;
        let inside = item;
        while (inside && inside !== keeper.container)
            inside = inside.parent;
        if (inside && item !== keeper.container) {
            let owned = item;
            while (owned && owned !== keeper.companionOwner)
                owned = owned.parent;
            if (keeper.companion && owned)
                reveal(keeper.companion);
            reveal(item);
        }
    }

    Connections {
        target: keeper.Window.window
        function onActiveFocusItemChanged() {
            showLater.restart();
        }
    }
    Connections {
        target: keeper.flickable
        function onContentHeightChanged() {
            showLater.restart();
        }
    }

    // Once the turn of the event loop that moved the focus or the content is over.
    Timer {
        id: showLater
        interval: 0
        onTriggered: keeper.showFocused()
    }
}
