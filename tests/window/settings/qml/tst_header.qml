import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine

Item {
    id: root
    width: 1000
    height: 120

    Component {
        id: fixtureComponent
        Item {
            property alias queue: queue
            property alias header: header
            anchors.fill: parent
            ConversionQueue { id: queue }
            Header {
                id: header
                queue: queue
                width: parent.width
            }
        }
    }

    TestCase {
        name: "Header"
        when: windowShown

        function init() {
            Fixture.setFfmpegFound(true);
            Fixture.hold(true);
        }
        function cleanup() {
            Fixture.hold(false);
        }

        function make() {
            const f = createTemporaryObject(fixtureComponent, root);
            verify(f);
            waitForRendering(f.header);
            return f;
        }

        function finishBatch(queue) {
            Fixture.hold(false);
            tryCompare(queue.runner, "isRunning", false, 10000);
        }

        function test_idleShowsLogoAndSubtitleOnly() {
            const f = make();
            const header = f.header;
            compare(findChild(header, "logo").text, "Tarnel");
            compare(findChild(header, "subtitle").text, "Конвертер видео");
            verify(findChild(header, "sparkle").visible);
            verify(!findChild(header, "activity").visible);
            // The sparkle is drawn 8 points higher without moving the row.
            const sparkle = findChild(header, "sparkle");
            compare(sparkle.mapToItem(header, 0, 0).y - sparkle.y - sparkle.parent.mapToItem(header, 0, 0).y, -8);
        }

        function test_counterDuringBatches() {
            const f = make();
            const queue = f.queue;
            const counter = findChild(f.header, "counter");
            const activity = findChild(f.header, "activity");

            queue.list.add(Fixture.makeSources(["a.mp4", "b_fail.mp4", "c_hold.mp4"]));
            compare(queue.list.count, 3);
            queue.runner.start();
            verify(activity.visible);
            compare(counter.text, "0 из 3");

            // a succeeds, b fails, c is held: only the success counts.
            tryCompare(queue.list.jobs.at(1), "state", Job.Failed, 10000);
            tryCompare(queue.list.jobs.at(2), "state", Job.Running, 10000);
            // a's output may still be saving while the next ones convert: done once it is saved.
            tryCompare(queue.list.jobs.at(0), "state", Job.Done, 10000);
            compare(counter.text, "1 из 3");

            // The spinner turns by its own steps, at most twelve a second, not at the display's rate.
            const spinner = findChild(f.header, "spinner");
            tryVerify(() => spinner.turning, 5000);
            const steps = spinner.steps;
            const clock = Date.now();
            wait(1000);
            const rate = (spinner.steps - steps) * 1000 / (Date.now() - clock);
            verify(spinner.steps > steps, "the spinner turns");
            verify(rate <= 13, "steps a second: " + rate);

            // A file added during the batch raises the total at once.
            queue.list.add(Fixture.makeSources(["d.mp4"]));
            compare(counter.text, "1 из 4");

            // The batch walks the list it started with: d waits for the next one.
            finishBatch(queue);
            verify(!activity.visible);
            verify(!spinner.turning);
            compare(queue.list.doneCount, 2);
            compare(queue.list.jobs.at(3).state, Job.Waiting);

            // Jobs finished in earlier batches count in the next one.
            Fixture.hold(true);
            queue.list.add(Fixture.makeSources(["e_hold.mp4"]));
            queue.runner.start();
            verify(activity.visible);
            compare(counter.text, "2 из 5");
            tryCompare(counter, "text", "3 из 5", 10000);
            finishBatch(queue);
            verify(!activity.visible);
            compare(queue.list.doneCount, 4);
        }
    }
}
