import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine
import Tarnel.Style

Item {
    id: root
    width: 400
    height: 900

TestCase {
    id: testCase
    name: "Presets"
    when: windowShown

    Component {
        id: fixtureComponent
        Item {
            property alias queue: queue
            property alias panel: panel
            anchors.fill: parent
            ConversionQueue { id: queue }
            SettingsPanel {
                id: panel
                queue: queue
                width: 330
                height: parent.height
            }
        }
    }

    function makePanel() {
        const f = createTemporaryObject(fixtureComponent, root);
        verify(f);
        waitForRendering(f.panel);
        return f.panel;
    }

    function plain(text) {
        return text.replace(/\u2060/g, "");
    }

    function checked(row) {
        return findChild(row, "checkmark").visible;
    }

    function rowsOf(panel) {
        return ViewText.presets.map(p => findChild(panel, "preset_" + p.id));
    }

    function test_rowsShowTheCatalogue() {
        const panel = makePanel();
        const rows = rowsOf(panel);
        compare(rows.length, 8);
        for (let i = 0; i < rows.length; ++i) {
            verify(rows[i], "row " + i);
            const name = findChild(rows[i], "name");
            compare(name.text, ViewText.presets[i].name);
            // Every name is whole on its one line.
            verify(!name.truncated, ViewText.presets[i].id + " name not cut");
            compare(name.lineCount, 1);
            compare(plain(findChild(rows[i], "subtitle").text), ViewText.presets[i].subtitle);
            compare(findChild(rows[i], "tileIcon").name, ViewText.presets[i].icon);
        }
        const columbus = rows[0];
        compare(findChild(columbus, "name").text, "Škoda Columbus (MIB)");
        compare(findChild(columbus, "subtitle").text, "720×480 · H.264 Baseline · AAC");
        compare(findChild(columbus, "tileIcon").name, "car.fill");
        verify(checked(columbus));
        verify(!checked(rows[1]));
        // The chosen row shows its technical line whole, with the full tile; the others are compact.
        verify(findChild(columbus, "subtitle").visible);
        verify(!findChild(columbus, "subtitle").truncated);
        compare(findChild(columbus, "tile").width, 28);
        verify(!findChild(rows[1], "subtitle").visible);
        compare(findChild(rows[1], "tile").width, 16);
        verify(rows[1].height < columbus.height);
        // Rows are stacked 1 apart in catalogue order.
        compare(rows[1].y - (rows[0].y + rows[0].height), 1);
    }

    function test_selectionAndDescription() {
        const panel = makePanel();
        const queue = panel.queue;
        const rows = rowsOf(panel);
        const detail = findChild(panel, "presetDetail");
        compare(rows.filter(r => r.selected).length, 1);
        verify(rows[0].selected);
        compare(detail.text, ViewText.presets[0].detail);

        mouseClick(rows[3]);
        compare(queue.settings.presetId, ViewText.presets[3].id);
        compare(rows.filter(r => r.selected).length, 1);
        verify(rows[3].selected);
        verify(checked(rows[3]));
        verify(!checked(rows[0]));
        compare(detail.text, ViewText.presets[3].detail);

        // The whole description is laid out: wrapped, never cut.
        verify(detail.lineCount > 1);
        compare(detail.truncated, false);
        verify(detail.height >= detail.contentHeight);
    }

    // Selecting any preset opens that row and closes the one before: the list keeps its height,
    // so nothing below it moves, and every name stays on its one line.
    function test_selectionKeepsTheListsHeight() {
        const panel = makePanel();
        const rows = rowsOf(panel);
        const list = findChild(panel, "presetList");
        const listHeight = list.height;
        const compact = rows[1].height;
        for (let i = 0; i < rows.length; ++i) {
            mouseClick(rows[i]);
            verify(rows[i].selected);
            // The rows are laid out again at the next polish: on a loaded machine that may come
            // later than one frame's wait allows.
            for (let j = 0; j < rows.length; ++j) {
                if (j !== i)
                    tryCompare(rows[j], "height", compact, 30000, "row " + j + " back to its compact height");
            }
            tryCompare(list, "height", listHeight, 30000, "selecting " + ViewText.presets[i].id);
            for (let j = 0; j < rows.length; ++j)
                compare(findChild(rows[j], "name").lineCount, 1);
            verify(!findChild(rows[i], "subtitle").truncated, ViewText.presets[i].id + " technical line whole");
        }
    }

    function test_pressingTheSelectedRowSetsItAgain() {
        const panel = makePanel();
        const rows = rowsOf(panel);
        const activated = createTemporaryObject(signalSpyComponent, testCase, { target: rows[0], signalName: "activated" });
        mouseClick(rows[0]);
        compare(activated.count, 1);
        verify(rows[0].selected);
        compare(panel.queue.settings.presetId, "columbus");
    }

    // The list is one Tab stop, the chosen row; the arrow keys, Home and End choose and take the
    // keyboard (and an assistive tool's focus) along.
    function test_listKeys() {
        const panel = makePanel();
        const rows = rowsOf(panel);
        const queue = panel.queue;
        const segment = findChild(panel, "track_0");
        segment.forceActiveFocus();
        keyClick(Qt.Key_Backtab);
        verify(rows[0].activeFocus, "Shift+Tab from the track picker lands on the chosen row");
        verify(findChild(rows[0], "focusRing").visible);
        keyClick(Qt.Key_Down);
        compare(queue.settings.presetId, ViewText.presets[1].id);
        verify(rows[1].activeFocus);
        keyClick(Qt.Key_End);
        compare(queue.settings.presetId, ViewText.presets[7].id);
        verify(rows[7].activeFocus);
        keyClick(Qt.Key_Down);
        compare(queue.settings.presetId, ViewText.presets[7].id, "stops at the end");
        keyClick(Qt.Key_Up);
        compare(queue.settings.presetId, ViewText.presets[6].id);
        compare(findChild(panel, "presetDetail").text, ViewText.presets[6].detail);
        keyClick(Qt.Key_Home);
        compare(queue.settings.presetId, ViewText.presets[0].id);
        keyClick(Qt.Key_Up);
        compare(queue.settings.presetId, ViewText.presets[0].id, "stops at the start");
        // One stop: Tab leaves the list for the track picker's chosen segment.
        keyClick(Qt.Key_Down);
        verify(rows[1].activeFocus);
        keyClick(Qt.Key_Tab);
        verify(segment.activeFocus, "one Tab from the list to the track picker, not " + panel.Window.activeFocusItem
               + " " + (panel.Window.activeFocusItem ? panel.Window.activeFocusItem.objectName : ""));
        keyClick(Qt.Key_Backtab);
        verify(rows[1].activeFocus, "back to the chosen row, not " + panel.Window.activeFocusItem + " "
               + rows.map(r => r.activeFocusOnTab));
        // The list is the one stop; no row takes Tab by itself.
        compare(rows.filter(r => r.activeFocusOnTab).length, 0);
        verify(findChild(panel, "presetList").activeFocusOnTab);
    }

    function test_keyboardAndAccessibility() {
        const panel = makePanel();
        const rows = rowsOf(panel);
        rows[6].forceActiveFocus();
        keyClick(Qt.Key_Space);
        compare(panel.queue.settings.presetId, ViewText.presets[6].id);
        compare(rows[6].Accessible.name, ViewText.presets[6].name);
        compare(rows[6].Accessible.role, Accessible.RadioButton);
        verify(rows[6].Accessible.checked);
        rows[2].Accessible.pressAction();
        compare(panel.queue.settings.presetId, ViewText.presets[2].id);
    }

    function test_hoverLooksOnlyChangeUnselectedRows() {
        const panel = makePanel();
        const rows = rowsOf(panel);
        const bg = r => findChild(r, "background");
        compare(bg(rows[1]).color, Qt.rgba(0, 0, 0, 0));
        mouseMove(rows[1]);
        tryCompare(rows[1], "hover", true);
        verify(Qt.colorEqual(bg(rows[1]).color, Theme.card));
        const selectedColor = bg(rows[0]).color;
        mouseMove(rows[0]);
        tryCompare(rows[0], "hover", true);
        verify(Qt.colorEqual(bg(rows[0]).color, selectedColor));
        verify(Qt.colorEqual(selectedColor, Theme.cardHover));
        verify(Qt.colorEqual(bg(rows[0]).borderColor, Theme.alpha(Theme.cyan, 0.5)));
        // Compact rows have no outline of their own: the chosen row's stands out.
        compare(bg(rows[1]).borderWidth, 0);
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
}
