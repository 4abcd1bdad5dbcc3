import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine
import Tarnel.Style
import Tarnel.Testing

// The window content over a real queue with stand-in tools: layout, the drop target, the drop
// zone and list, the footer.
Item {
    id: root
    width: 1000
    height: 680

    TestCase {
        id: testCase
        name: "ContentView"
        width: 1000
        height: 680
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

        function compareColor(actual, expected) {
            compare(String(actual), String(expected))
        }

        property int folderNumber: 0

        function makeView() {
            const view = createTemporaryObject(viewComponent, root)
            verify(view)
            tryCompare(view.queue.tools, "ffmpegAvailable", true)
            return view
        }

        // A folder with three media files (one in a subfolder), a hidden one and a text file.
        function makeFolder() {
            const base = "drop/" + (++folderNumber)
            Fixture.makeFile(base + "/Movie/Ep 10.mkv")
            Fixture.makeFile(base + "/Movie/Ep 2.mp4")
            Fixture.makeFile(base + "/Movie/Extras/Ep 1.avi")
            Fixture.makeFile(base + "/Movie/.hidden/Secret.mkv")
            Fixture.makeFile(base + "/Movie/notes.txt")
            return Fixture.folder(base + "/Movie")
        }

        function names(queue) {
            const result = []
            for (let i = 0; i < queue.list.count; ++i)
                result.push(queue.list.jobs.at(i).name)
            return result
        }

        function test_layout() {
            const view = makeView()
            verify(view.fileList.visible)
            verify(view.settings.visible)
            verify(!view.missingFFmpeg.visible)
            compare(view.settings.width, 330)
            compare(view.fileList.width, 1000 - 330 - 1)
            compare(view.settings.x + view.settings.width, view.width)
            compare(view.header.width, view.width)
            compare(view.fileList.y, 0)
            compare(view.fileList.mapToItem(view, 0, 0).y, view.header.height)

            // At the minimum window width the list still has more than its 420 points.
            view.width = 900
            compare(view.settings.width, 330)
            compare(view.fileList.width, 900 - 331)
            verify(view.fileList.width >= 420)
        }

        // The start / stop and reveal buttons stay inside the window at every size, below the
        // scrolling part of the settings column, which shows its indicator when it overflows.
        function test_mainActionInReach_data() {
            return [{ tag: "900x620", width: 900, height: 620 },
                    { tag: "1000x680", width: 1000, height: 680 },
                    { tag: "1600x1000", width: 1600, height: 1000 }]
        }
        function test_mainActionInReach(data) {
            // The view at that size (the test's own window keeps its size).
            const view = createTemporaryObject(viewComponent, root, { width: data.width, height: data.height })
            verify(view)
            tryCompare(view.queue.tools, "ffmpegAvailable", true)
            const settings = view.settings
            const inWindow = item => {
                const top = item.mapToItem(view, 0, 0).y
                return item.visible && top >= view.header.height && top + item.height <= view.height
            }
            const start = findChild(settings, "startButton")
            const stop = findChild(settings, "stopButton")
            const reveal = findChild(settings, "revealButton")
            verify(inWindow(start), "start in view")
            verify(!reveal.visible)

            view.queue.list.add([Fixture.makeFile("reach/" + data.tag + "/a.mkv"), Fixture.makeFile("reach/" + data.tag + "/b.mkv")])
            Fixture.setState(view.queue.list.jobs.at(0), Job.Done)
            tryVerify(() => reveal.visible)
            // After the layout has taken the new button in.
            tryVerify(() => inWindow(start) && inWindow(reveal), 2000, "start and reveal in view")
            // The stop button takes the start button's place.
            compare(stop.parent, start.parent)

            // Whatever the scrolling part holds, the buttons stay put below it.
            const scroll = settings.scroll
            const indicator = findChild(settings, "scrollIndicator")
            verify(scroll.y + scroll.height <= start.mapToItem(settings, 0, 0).y)
            waitForRendering(view)
            // The column no longer scrolls as a whole at any of these sizes (the description gives way).
            compare(scroll.contentHeight, scroll.height, "the settings fit at this size")
            compare(indicator.visible, scroll.contentHeight > scroll.height)
            if (indicator.visible) {
                scroll.contentY = scroll.contentHeight - scroll.height
                tryVerify(() => inWindow(start) && inWindow(reveal))
                verify(findChild(settings, "chooseFolder").mapToItem(settings, 0, 0).y < scroll.y + scroll.height)
            }
        }

        // The list is one stop of the Tab chain; the keyboard moves through its rows, every
        // focused row is scrolled into view and shows its ring, and Delete acts on that row only.
        function test_keyboardFollowsIntoView() {
            const view = makeView()
            // A thousand jobs whose probes answer at once (no tool to start).
            Fixture.setToolsPresent(false)
            const urls = []
            for (let i = 0; i < 1000; ++i)
                urls.push(Fixture.makeFile("keys/1/Clip " + (i + 1) + ".mkv"))
            view.queue.list.add(urls)
            Fixture.setToolsPresent(true)
            view.queue.settings.trackChoice = 1
            tryCompare(view.queue.tools, "ffmpegAvailable", true, 5000)
            const list = view.fileList.listView
            tryVerify(() => list.visible && list.count === 1000)
            const row = index => list.itemAtIndex(index)
            // The scroll thumb of a thousand rows is still long enough to grab.
            const indicator = findChild(list, "scrollIndicator")
            waitForRendering(list)
            verify(indicator.visible)
            verify(indicator.contentItem.height >= 36, "thumb " + indicator.contentItem.height)
            const focusedAt = index => {
                const r = row(index)
                if (!r || !r.activeFocus)
                    return false
                const y = r.mapToItem(list, 0, 0).y
                return y >= 0 && y + r.height <= list.height && findChild(r, "focusRing").visible
            }

            // Shift+Tab from the footer enters the list at its first row's remove button, as Tab
            // left it; one more Shift+Tab is on the row.
            view.fileList.addButton.forceActiveFocus()
            keyClick(Qt.Key_Backtab)
            tryVerify(() => row(0) && row(0).removeButton && row(0).removeButton.activeFocus, 20000,
                      "the first row's remove button")
            keyClick(Qt.Key_Backtab)
            tryVerify(() => focusedAt(0), 20000, "first row focused in view")
            keyClick(Qt.Key_End)
            tryVerify(() => focusedAt(999), 20000, "last row focused in view")
            verify(list.contentY > 0)
            keyClick(Qt.Key_Up)
            tryVerify(() => focusedAt(998), 20000)
            keyClick(Qt.Key_PageUp)
            tryVerify(() => focusedAt(998 - list.pageRows), 20000)

            // Tab leaves the list through the row's remove button; Shift+Tab comes back to the
            // same row, scrolled into view again.
            keyClick(Qt.Key_Tab)
            verify(row(998 - list.pageRows).removeButton.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(view.fileList.addButton.activeFocus, "two presses from a row to the footer")
            list.contentY = list.originY
            keyClick(Qt.Key_Backtab)
            tryVerify(() => row(998 - list.pageRows) && row(998 - list.pageRows).removeButton
                      && row(998 - list.pageRows).removeButton.activeFocus, 20000, "back on the remove button")
            keyClick(Qt.Key_Backtab)
            tryVerify(() => focusedAt(998 - list.pageRows), 20000)

            // Delete takes out the focused row's job and moves the keyboard to the next row.
            keyClick(Qt.Key_Home)
            tryVerify(() => focusedAt(0), 20000)
            const first = view.queue.list.jobs.at(0).name
            keyClick(Qt.Key_Delete)
            compare(view.queue.list.count, 999)
            verify(view.queue.list.jobs.at(0).name !== first)
            tryVerify(() => focusedAt(0), 20000)
            compare(row(0).job.name, "Clip 2.mkv")

            // Scrolled away from the focused row, Delete removes nothing unseen; the arrow keys
            // bring the keyboard back into view.
            list.contentY = list.originY + list.contentHeight / 2
            tryVerify(() => !row(0) || !row(0).activeFocus)
            keyClick(Qt.Key_Delete)
            compare(view.queue.list.count, 999)
            keyClick(Qt.Key_Down)
            tryVerify(() => focusedAt(1), 20000)
        }

        function test_emptyListShowsTheDropZone() {
            const view = makeView()
            const list = view.fileList
            verify(list.dropZone.visible)
            verify(!list.listView.visible)
            compare(list.counter.text, "0 файлов")
            compareColor(list.counter.color, Theme.mutedDim)
            compare(list.counter.font.pixelSize, 12)
            verify(list.addButton.visible)
            compare(list.addButton.title, "Добавить файлы")
            verify(!list.clearButton.visible)
            compareColor(list.dropZone.outline.color, Theme.lineStrong)
            compare(list.dropZone.outline.dash, 7)
            compare(list.dropZone.outline.gap, 6)
            compare(list.dropZone.outline.lineWidth, 1.5)
            compareColor(list.dropZone.tint.color, Qt.rgba(0, 0, 0, 0))
            // At the minimum window size the box already has its full size, centred in the column.
            view.width = 900
            view.height = 620
            compare(list.dropZone.box.width, 460)
            compare(list.dropZone.box.height, 300)
            const centre = list.dropZone.box.mapToItem(list.dropZone, 230, 150)
            fuzzyCompare(centre.x, list.dropZone.width / 2, 0.5)
            fuzzyCompare(centre.y, list.dropZone.height / 2, 0.5)
        }

        function test_fileDragHighlightsTheDropZone() {
            const view = makeView()
            const zone = view.fileList.dropZone
            const url = Fixture.makeFile("drag/1/Film.mkv")
            verify(Fixture.dragEnter(view, 300, 300, [url]))
            verify(view.dropTargeted)
            compareColor(zone.outline.color, Theme.cyan)
            compareColor(zone.tint.color, Theme.alpha(Theme.cyan, 0.06))
            verify(Fixture.dragMove(view, 320, 320, [url]))
            verify(view.dropTargeted)
            Fixture.dragLeave(view)
            verify(!view.dropTargeted)
            compareColor(zone.outline.color, Theme.lineStrong)
            compare(view.queue.list.count, 0)
        }

        function test_dragsWithoutFilesAreIgnored_data() {
            return [
                { tag: "plain text", urls: [], text: "some words" },
                { tag: "web link", urls: ["https://example.org/film.mkv"], text: "" }
            ]
        }

        function test_dragsWithoutFilesAreIgnored(data) {
            const view = makeView()
            verify(!Fixture.dragEnter(view, 300, 300, data.urls, data.text))
            verify(!view.dropTargeted)
            compareColor(view.fileList.dropZone.outline.color, Theme.lineStrong)
            verify(!Fixture.drop(view, 300, 300, data.urls, data.text))
            wait(50)
            compare(view.queue.list.count, 0)
            verify(!view.dropTargeted)
        }

        function test_droppingAFolderAddsItsMediaSortedOnce() {
            const view = makeView()
            const folder = makeFolder()
            verify(Fixture.dragEnter(view, 500, 300, [folder]))
            verify(Fixture.drop(view, 500, 300, [folder]))
            verify(!view.dropTargeted)
            tryCompare(view.queue.list, "count", 3)
            compare(names(view.queue), ["Ep 2.mp4", "Ep 10.mkv", "Ep 1.avi"])

            // The drop zone gives way to the list with one row per job, in the queue's order.
            const list = view.fileList
            verify(!list.dropZone.visible)
            verify(list.listView.visible)
            compare(list.counter.text, "3 файла")
            verify(list.clearButton.visible)
            tryCompare(list.listView, "count", 3)
            for (let i = 0; i < 3; ++i) {
                tryVerify(() => list.listView.itemAtIndex(i) !== null)
                compare(list.listView.itemAtIndex(i).job, view.queue.list.jobs.at(i))
            }

            // The same folder again adds nothing (once its walk has landed).
            const landed = createTemporaryObject(spyComponent, root,
                                                 { target: view.queue.list, signalName: "expandedAdded" })
            verify(Fixture.dragEnter(view, 500, 300, [folder]))
            verify(Fixture.drop(view, 500, 300, [folder]))
            landed.wait(10000)
            compare(view.queue.list.count, 3)
        }

        function test_eachDroppedItemIsAddedOnItsOwn() {
            const view = makeView()
            // Items stay in drop order: no sorting across them.
            const b = Fixture.makeFile("multi/1/b.mkv")
            const a = Fixture.makeFile("multi/1/a.mkv")
            const text = Fixture.makeFile("multi/1/readme.txt")
            const items = [b, text, a, b, "https://example.org/c.mkv"]
            const landed = createTemporaryObject(spyComponent, root,
                                                 { target: view.queue.list, signalName: "expandedAdded" })
            verify(Fixture.dragEnter(view, 500, 300, items))
            verify(Fixture.drop(view, 500, 300, items))
            // One walk for each local item.
            tryCompare(landed, "count", 4, 10000)
            compare(names(view.queue), ["b.mkv", "a.mkv"])
        }

        function test_clearFinished() {
            const view = makeView()
            const urls = [Fixture.makeFile("clear/1/done.mkv"), Fixture.makeFile("clear/1/waiting.mkv"),
                          Fixture.makeFile("clear/1/failed.mkv")]
            view.queue.list.add(urls)
            Fixture.setState(view.queue.list.jobs.at(0), Job.Done)
            Fixture.setState(view.queue.list.jobs.at(2), Job.Failed, "код 1")
            const list = view.fileList
            compare(list.counter.text, "3 файла")
            mouseClick(list.clearButton)
            compare(names(view.queue), ["waiting.mkv"])
            compare(list.counter.text, "1 файл")
            mouseClick(list.clearButton)
            compare(view.queue.list.count, 1)

            Fixture.setState(view.queue.list.jobs.at(0), Job.Cancelled)
            mouseClick(list.clearButton)
            compare(view.queue.list.count, 0)
            verify(list.dropZone.visible)
            verify(!list.listView.visible)
            verify(!list.clearButton.visible)
            compare(list.counter.text, "0 файлов")
        }

        function test_pickButtonsAskForThePanel() {
            const view = makeView()
            const spy = createTemporaryObject(spyComponent, testCase, { target: view.fileList, signalName: "pickFilesRequested" })
            mouseClick(view.fileList.dropZone.pickButton)
            compare(spy.count, 1)
            mouseClick(view.fileList.addButton)
            compare(spy.count, 2)
            view.fileList.addButton.Accessible.pressAction()
            compare(spy.count, 3)
        }

        function test_listNeverScrollsByItself() {
            const view = makeView()
            const urls = []
            for (let i = 0; i < 30; ++i)
                urls.push(Fixture.makeFile("scroll/1/Clip " + (i + 1) + ".mkv"))
            view.queue.list.add(urls)
            const list = view.fileList.listView
            tryCompare(list, "count", 30)
            const top = list.contentY
            view.queue.list.add([Fixture.makeFile("scroll/1/Later.mkv")])
            tryCompare(list, "count", 31)
            compare(list.contentY, top)

            list.contentY = top + 300
            const scrolled = list.contentY
            Fixture.setState(view.queue.list.jobs.at(29), Job.Running)
            view.queue.list.add([Fixture.makeFile("scroll/1/Even later.mkv")])
            tryCompare(list, "count", 32)
            wait(50)
            compare(list.contentY, scrolled)
        }

        function test_scrolledRowsShowTheirOwnJobs() {
            const view = makeView()
            const urls = []
            for (let i = 0; i < 40; ++i)
                urls.push(Fixture.makeFile("reuse/1/Part " + (i + 1) + ".mkv"))
            view.queue.list.add(urls)
            Fixture.setState(view.queue.list.jobs.at(35), Job.Failed, "код 1")
            const list = view.fileList.listView
            tryCompare(list, "count", 40)
            list.positionViewAtEnd()
            wait(50)
            list.positionViewAtBeginning()
            wait(50)
            list.positionViewAtEnd()
            wait(50)
            for (let i = 30; i < 40; ++i) {
                const row = list.itemAtIndex(i)
                if (!row)
                    continue
                compare(row.job, view.queue.list.jobs.at(i))
                compare(row.title.text, "Part " + (i + 1) + ".mkv")
                compare(row.icon.name, i === 35 ? "exclamationmark.circle.fill" : "circle.dashed")
                compare(row.message !== null, i === 35)
            }
        }

        function test_rowsKeepTheirIdentityWhenOthersGo() {
            const view = makeView()
            view.queue.list.add([Fixture.makeFile("identity/2/a.mkv"), Fixture.makeFile("identity/2/b.mkv"),
                            Fixture.makeFile("identity/2/c.mkv")])
            const list = view.fileList.listView
            tryCompare(list, "count", 3)
            const rowC = list.itemAtIndex(2)
            Fixture.setState(view.queue.list.jobs.at(0), Job.Done)
            view.queue.list.clearFinished()
            tryCompare(list, "count", 2)
            compare(list.itemAtIndex(1), rowC)
        }

        function test_noticeWithoutFfmpegAndDropsStillAdd() {
            Fixture.setToolsPresent(false)
            try {
                const view = createTemporaryObject(viewComponent, root)
                tryCompare(view.queue.tools, "ffmpegAvailable", false, 5000)
                verify(view.missingFFmpeg.visible)
                verify(!view.fileList.visible)
                verify(!view.settings.visible)
                compare(view.missingFFmpeg.mapToItem(view, 0, 0).y, view.header.height)
                compare(view.missingFFmpeg.height, view.height - view.header.height)

                const url = Fixture.makeFile("notice/1/Film.mkv")
                verify(Fixture.dragEnter(view, 500, 400, [url]))
                verify(view.dropTargeted)
                verify(Fixture.drop(view, 500, 400, [url]))
                tryCompare(view.queue.list, "count", 1)

                Fixture.setToolsPresent(true)
                view.queue.tools.recheck()
                tryCompare(view.queue.tools, "ffmpegAvailable", true, 5000)
                verify(view.fileList.visible)
                verify(!view.missingFFmpeg.visible)
                tryCompare(view.fileList.listView, "count", 1)
            } finally {
                Fixture.setToolsPresent(true)
            }
        }
    }
}
