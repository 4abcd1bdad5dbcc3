import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine
import Tarnel.Testing

// ffmpeg is looked for only when asked: when the window becomes active, by the notice's
// «Проверить снова» and at the start of a batch (and once at start-up). Listing files, changing
// the settings, removing and clearing search nothing: a search may run the user's login shell.
Item {
    id: root
    width: 1000
    height: 680

    TestCase {
        id: testCase
        name: "ToolSearch"
        when: windowShown

        Component {
            id: viewComponent
            ContentView {
                queue: ConversionQueue {}
                width: root.width
                height: root.height
            }
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }

        // Another window, to take the activation away from the test's own. Made without a
        // parent: a window inside the test's would be its transient, and active with it.
        Component {
            id: otherWindowComponent
            Window {
                width: 120
                height: 80
            }
        }

        property int folderNumber: 0

        function cleanup() {
            Fixture.setToolsPresent(true)
        }

        function sources(names) {
            const base = "toolsearch/" + (++folderNumber) + "/"
            return names.map(n => Fixture.makeFile(base + n))
        }

        // A view in the active window whose start-up search is over, and a spy on the searches
        // from then on.
        function settledView(ffmpegPresent) {
            Fixture.setToolsPresent(ffmpegPresent)
            const view = createTemporaryObject(viewComponent, root)
            verify(view)
            if (!view.Window.active)
                view.Window.window.requestActivate()
            tryVerify(() => view.Window.active, 5000, "the test's window is active")
            tryCompare(view.queue.tools, "searching", false, 5000)
            compare(view.queue.tools.ffmpegAvailable, ffmpegPresent)
            const spy = createTemporaryObject(spyComponent, testCase,
                                              { target: view.queue.tools, signalName: "searchStarted" })
            return { view: view, spy: spy }
        }

        function listTwo(view) {
            view.queue.list.add(sources(["a.mkv", "b.mkv"]))
            compare(view.queue.list.count, 2)
        }

        function test_searches_data() {
            return [
                { tag: "drop of a file and a folder", action: "drop", searches: 0 },
                { tag: "add", action: "add", searches: 0 },
                { tag: "preset", action: "preset", searches: 0 },
                { tag: "audio track", action: "track", searches: 0 },
                { tag: "output folder", action: "folder", searches: 0 },
                { tag: "remove", action: "remove", searches: 0 },
                { tag: "clear finished", action: "clear", searches: 0 },
                { tag: "start of a batch", action: "start", searches: 1 },
                { tag: "notice's button", action: "recheck", searches: 1, missing: true },
                { tag: "window becomes active", action: "activate", searches: 1 }
            ]
        }

        function test_searches(data) {
            const settled = settledView(!data.missing)
            const view = settled.view
            const queue = view.queue
            switch (data.action) {
            case "drop": {
                const urls = sources(["a.mkv", "sub/b.mkv", "sub/c.mp4"])
                const landed = createTemporaryObject(spyComponent, testCase,
                                                     { target: queue.list, signalName: "expandedAdded" })
                const dropped = [urls[0], Fixture.folder("toolsearch/" + folderNumber + "/sub")]
                verify(Fixture.dragEnter(view, 500, 400, dropped))
                verify(Fixture.drop(view, 500, 400, dropped))
                tryCompare(landed, "count", 2, 5000)
                compare(queue.list.count, 3)
                break
            }
            case "add":
                listTwo(view)
                break
            case "preset":
                view.settings.presetList.choose(3)
                verify(queue.settings.presetId !== "columbus")
                break
            case "track":
                mouseClick(findChild(view.settings.trackPicker, "track_2"))
                compare(queue.settings.trackChoice, 2)
                break
            case "folder":
                queue.settings.outputDirectory = Fixture.folder("toolsearch")
                mouseClick(findChild(view.settings, "resetFolder"))
                compare(queue.settings.outputDirectory.toString(), "")
                break
            case "remove": {
                listTwo(view)
                tryVerify(() => view.fileList.listView.itemAtIndex(0) !== null)
                view.fileList.listView.itemAtIndex(0).removeJob()
                compare(queue.list.count, 1)
                break
            }
            case "clear":
                listTwo(view)
                Fixture.setState(queue.list.jobs.at(0), Job.Done)
                mouseClick(view.fileList.clearButton)
                compare(queue.list.count, 1)
                break
            case "start":
                queue.list.add(sources(["a.mkv"]))
                mouseClick(view.settings.startButton)
                tryCompare(queue.runner, "isRunning", false, 10000)
                compare(queue.list.jobs.at(0).state, Job.Done)
                break
            case "recheck":
                verify(view.missingFFmpeg.visible)
                mouseClick(findChild(view.missingFFmpeg, "recheckButton"))
                break
            case "activate": {
                const other = createTemporaryObject(otherWindowComponent, null)
                other.show()
                other.requestActivate()
                tryVerify(() => other.active, 5000, "the other window is active")
                verify(!view.Window.active)
                compare(settled.spy.count, 0) // losing the activation is no reason to look
                view.Window.window.requestActivate()
                tryVerify(() => view.Window.active, 5000, "the test's window is active again")
                break
            }
            }
            tryCompare(queue.tools, "searching", false, 5000)
            compare(settled.spy.count, data.searches)
        }
    }
}
