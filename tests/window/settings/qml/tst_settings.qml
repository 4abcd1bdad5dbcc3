import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine
import Tarnel.Style

Item {
    id: root
    width: 400
    height: 1300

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

    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "Settings"
        when: windowShown

        function init() {
            Fixture.setFfmpegFound(true);
            Fixture.hold(true);
            Fixture.clearShown();
        }
        function cleanup() {
            Fixture.hold(false);
        }

        function make() {
            const f = createTemporaryObject(fixtureComponent, root);
            verify(f);
            waitForRendering(f.panel);
            return f;
        }

        function item(f, name) {
            const found = findChild(f.panel, name);
            verify(found, name);
            return found;
        }

        function finishBatch(queue) {
            Fixture.hold(false);
            tryCompare(queue.runner, "isRunning", false, 10000);
        }

        function test_startButtonAndStopSwap() {
            const f = make();
            const start = item(f, "startButton");
            const stop = item(f, "stopButton");
            compare(start.title, "Конвертировать");
            verify(start.visible);
            verify(!start.enabled);
            verify(!stop.visible);
            mouseClick(start);
            verify(!f.queue.runner.isRunning);

            f.queue.list.add(Fixture.makeSources(["a_hold.mp4"]));
            verify(start.enabled);
            mouseClick(start);
            verify(f.queue.runner.isRunning);
            verify(!start.visible);
            verify(stop.visible);
            compare(stop.title, "Остановить");
            verify(Qt.colorEqual(stop.tint, Theme.red));
            tryCompare(f.queue.list.jobs.at(0), "state", Job.Running, 10000);

            mouseClick(stop);
            tryCompare(f.queue.runner, "isRunning", false, 10000);
            compare(f.queue.list.jobs.at(0).state, Job.Cancelled);
            verify(start.visible);
            verify(!stop.visible);

            // A list of finished jobs still enables the start; the batch ends at once.
            verify(start.enabled);
            start.Accessible.pressAction();
            tryCompare(f.queue.runner, "isRunning", false, 5000);
            compare(f.queue.list.jobs.at(0).state, Job.Cancelled);
        }

        function test_revealChoosesTheLastDoneJob() {
            const f = make();
            const queue = f.queue;
            const reveal = item(f, "revealButton");
            compare(reveal.title, Qt.platform.os === "osx" ? "Показать в Finder" : "Показать в папке");
            verify(!reveal.visible);

            Fixture.hold(false);
            queue.list.add(Fixture.makeSources(["A.mp4", "B_fail.mp4", "C.mp4"]));
            queue.runner.start();
            verify(!reveal.visible);
            tryCompare(queue.runner, "isRunning", false, 10000);
            compare(queue.list.jobs.at(0).state, Job.Done);
            compare(queue.list.jobs.at(1).state, Job.Failed);
            compare(queue.list.jobs.at(2).state, Job.Done);
            const a = queue.list.jobs.at(0), c = queue.list.jobs.at(2);
            verify(reveal.visible);

            mouseClick(reveal);
            tryVerify(() => { Fixture.refresh(); return Fixture.showCalls === 1; }, 5000);
            compare(Fixture.shownItems.length, 1);
            compare(decodeURIComponent(Fixture.shownItems[0]), c.outputURL.toString());

            queue.list.remove(c);
            verify(reveal.visible);
            reveal.Accessible.pressAction();
            tryVerify(() => { Fixture.refresh(); return Fixture.showCalls === 2; }, 5000);
            compare(Fixture.shownItems.length, 1);
            compare(decodeURIComponent(Fixture.shownItems[0]), a.outputURL.toString());

            // Absent while a batch runs; afterwards the newest done job is the one.
            Fixture.hold(true);
            queue.list.add(Fixture.makeSources(["D_hold.mp4"]));
            queue.runner.start();
            verify(!reveal.visible);
            finishBatch(queue);
            verify(reveal.visible);
            compare(f.panel.revealJob, queue.list.jobs.at(2));
            compare(f.panel.revealJob.name, "D_hold.mp4");
        }

        function test_folderLineAndReset() {
            const f = make();
            const line = item(f, "folderLine");
            const reset = item(f, "resetFolder");
            compare(line.text, "Рядом с исходником");
            verify(!reset.visible);

            f.queue.settings.outputDirectory = "file:///Volumes/Stick/Out";
            compare(line.text, "Out");
            verify(reset.visible);
            compare(line.elide, Text.ElideMiddle);
            compare(line.maximumLineCount, 1);

            mouseClick(reset);
            compare(f.queue.settings.outputDirectory.toString(), "");
            compare(line.text, "Рядом с исходником");
            verify(!reset.visible);

            // A long name stays on one line, cut in the middle.
            f.queue.settings.outputDirectory = "file:///media/" + "очень-длинное-имя-папки-".repeat(6) + "конец";
            verify(line.truncated);
            compare(line.lineCount, 1);
            reset.Accessible.pressAction();
            compare(line.text, "Рядом с исходником");
        }

        function test_chooseFolderAsksTheWindow() {
            const f = make();
            const spy = createTemporaryObject(spyComponent, root, { target: f.panel, signalName: "pickOutputRequested" });
            const choose = item(f, "chooseFolder");
            compare(choose.title, "Выбрать папку…");
            mouseClick(choose);
            compare(spy.count, 1);
            choose.Accessible.pressAction();
            compare(spy.count, 2);
        }

        function test_trackPicker() {
            const f = make();
            const segments = [0, 1, 2].map(i => item(f, "track_" + i));
            compare(segments.map(s => s.title), ["Первая", "Русская", "Английская"]);
            verify(segments[0].checked);
            compare(item(f, "trackHint").text, "Если дорожки нужного языка нет — берётся первая.");

            mouseClick(segments[2]);
            compare(f.queue.settings.trackChoice, 2);
            verify(segments[2].checked && !segments[0].checked);

            segments[1].Accessible.pressAction();
            compare(f.queue.settings.trackChoice, 1);
            compare(segments[1].Accessible.name, "Русская");
            verify(segments[1].Accessible.checked);

            // One Tab stop, the chosen segment; the arrow keys choose, stopping at the ends.
            compare(segments.filter(s => s.focusPolicy !== Qt.NoFocus).length, 1);
            segments[1].forceActiveFocus();
            keyClick(Qt.Key_Right);
            verify(segments[2].activeFocus);
            compare(f.queue.settings.trackChoice, 2);
            keyClick(Qt.Key_Right);
            verify(segments[2].activeFocus);
            compare(f.queue.settings.trackChoice, 2);
            keyClick(Qt.Key_Space);
            compare(f.queue.settings.trackChoice, 2);
            keyClick(Qt.Key_Left);
            compare(f.queue.settings.trackChoice, 1);
            keyClick(Qt.Key_Left);
            keyClick(Qt.Key_Left);
            verify(segments[0].activeFocus);
            compare(f.queue.settings.trackChoice, 0);
            keyClick(Qt.Key_End);
            compare(f.queue.settings.trackChoice, 2);
            keyClick(Qt.Key_Home);
            compare(f.queue.settings.trackChoice, 0);

            f.queue.settings.trackChoice = 0;
            verify(segments[0].checked);
        }

        function test_focusScrollsIntoView() {
            const f = make();
            f.panel.height = 400;
            const flick = item(f, "scroll");
            const choose = item(f, "chooseFolder");
            compare(flick.contentY, 0);
            choose.forceActiveFocus();
            tryVerify(() => flick.contentY > 0);
            const y = choose.mapToItem(f.panel, 0, 0).y;
            verify(y >= 0 && y + choose.height <= f.panel.height, "focused button in view");
            const first = item(f, "preset_columbus");
            first.forceActiveFocus();
            tryVerify(() => first.mapToItem(f.panel, 0, 0).y >= 0);
            const firstY = first.mapToItem(f.panel, 0, 0).y;
            verify(firstY >= 0 && firstY + first.height <= f.panel.height, "first row back in view");
        }

        function test_elementsInOrder() {
            const f = make();
            const names = ["presetList", "presetDetail", "trackPicker", "trackHint", "folderLine", "chooseFolder",
                           "startButton"];
            let last = -1;
            for (const name of names) {
                const y = item(f, name).mapToItem(f.panel, 0, 0).y;
                verify(y > last, name + " below the element before it");
                last = y;
            }
        }
    }
}
