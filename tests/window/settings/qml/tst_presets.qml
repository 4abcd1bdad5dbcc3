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
        return findChild(row, "checkmark").opacity === 1;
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
            compare(plain(findChild(rows[i], "name").text), ViewText.presets[i].name);
            compare(plain(findChild(rows[i], "subtitle").text), ViewText.presets[i].subtitle);
            compare(findChild(rows[i], "tileIcon").name, ViewText.presets[i].icon);
        }
        const columbus = rows[0];
        compare(findChild(columbus, "name").text, "Škoda Columbus (MIB)");
        compare(findChild(columbus, "subtitle").text, "720×480 · H.264 Baseline · AAC");
        // "AVI/Xvid" is kept whole: no break after the slash.
        compare(findChild(rows[1], "name").text, ViewText.presets[1].name.replace("/", "/\u2060"));
        compare(findChild(columbus, "tileIcon").name, "car.fill");
        verify(checked(columbus));
        verify(!checked(rows[1]));
        // Rows are stacked 8 apart in catalogue order.
        compare(rows[1].y - (rows[0].y + rows[0].height), 8);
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
        compare(queue.presetId, ViewText.presets[3].id);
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

    // Selecting any preset changes no row's height and no name's wrapping: the checkmark's room
    // is kept on every row.
    function test_selectionKeepsEveryRowsHeight() {
        const panel = makePanel();
        const rows = rowsOf(panel);
        const heights = () => rows.map(r => r.height);
        const lines = () => rows.map(r => findChild(r, "name").lineCount);
        const before = heights();
        const linesBefore = lines();
        for (let i = 0; i < rows.length; ++i) {
            mouseClick(rows[i]);
            verify(rows[i].selected);
            waitForRendering(panel);
            compare(heights(), before, "selecting " + ViewText.presets[i].id);
            compare(lines(), linesBefore, "selecting " + ViewText.presets[i].id);
        }
        const mark = findChild(rows[0], "checkmark");
        verify(mark.width > 0 && mark.visible);
    }

    function test_pressingTheSelectedRowSetsItAgain() {
        const panel = makePanel();
        const rows = rowsOf(panel);
        const activated = createTemporaryObject(signalSpyComponent, testCase, { target: rows[0], signalName: "activated" });
        mouseClick(rows[0]);
        compare(activated.count, 1);
        verify(rows[0].selected);
        compare(panel.queue.presetId, "columbus");
    }

    function test_keyboardAndAccessibility() {
        const panel = makePanel();
        const rows = rowsOf(panel);
        rows[6].forceActiveFocus();
        keyClick(Qt.Key_Space);
        compare(panel.queue.presetId, ViewText.presets[6].id);
        compare(rows[6].Accessible.name, ViewText.presets[6].name);
        compare(rows[6].Accessible.role, Accessible.RadioButton);
        verify(rows[6].Accessible.checked);
        rows[2].Accessible.pressAction();
        compare(panel.queue.presetId, ViewText.presets[2].id);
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
        verify(Qt.colorEqual(bg(rows[1]).borderColor, Theme.line));
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
}
