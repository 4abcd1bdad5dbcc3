import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine
import Tarnel.Style
import Tarnel.Testing

// The keyboard follows the action (start, stop, the batch's end, clearing) and every shortcut
// works and is named where the pointer and assistive tools look for it.
Item {
    id: root
    width: 1000
    height: 680

    TestCase {
        id: testCase
        name: "Keyboard"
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

        property int folderNumber: 0

        function makeView() {
            const view = createTemporaryObject(viewComponent, root)
            verify(view)
            tryCompare(view.queue.tools, "ffmpegAvailable", true)
            return view
        }

        // Sources in a folder of their own; `sidecars` maps a name to its stand-in behaviour.
        function sources(names, sidecars) {
            const base = "keyboard/" + (++folderNumber) + "/"
            const urls = names.map(n => Fixture.makeFile(base + n))
            for (let i = 0; i < names.length; ++i) {
                if (sidecars && sidecars[names[i]])
                    Fixture.sidecar(urls[i], sidecars[names[i]])
            }
            return urls
        }

        function focused(view) {
            return view.Window.window.activeFocusItem
        }

        function test_focusFollowsStartAndStop() {
            const view = makeView()
            const s = view.settings
            view.queue.list.add(sources(["a.mkv"], { "a.mkv": ".hang" }))
            s.startButton.forceActiveFocus()
            keyClick(Qt.Key_Space)
            verify(view.queue.runner.isRunning)
            tryVerify(() => s.stopButton.activeFocus, 20000, "focus on «Остановить» after the start")
            compare(focused(view).Accessible.name, "Остановить")
            // The user's stop hands the keyboard back to «Конвертировать».
            keyClick(Qt.Key_Space)
            tryCompare(view.queue.runner, "isRunning", false, 10000)
            tryVerify(() => s.startButton.activeFocus, 20000, "focus on «Конвертировать» after the stop")
            compare(focused(view).Accessible.name, "Конвертировать")
        }

        function test_focusAtTheBatchsEnd_data() {
            return [
                { tag: "files made: reveal", sidecar: "", expected: "revealButton", name: ViewText.revealTitle },
                { tag: "nothing made: start", sidecar: ".fail", expected: "startButton", name: "Конвертировать" }
            ]
        }

        function test_focusAtTheBatchsEnd(data) {
            const view = makeView()
            const s = view.settings
            const urls = sources(["a.mkv"])
            if (data.sidecar !== "")
                Fixture.sidecar(urls[0], data.sidecar, "Conversion failed!")
            view.queue.list.add(urls)
            s.startButton.forceActiveFocus()
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            tryVerify(() => s.stopButton.activeFocus, 20000)
            tryCompare(view.queue.runner, "isRunning", false, 10000)
            tryVerify(() => focused(view) === findChild(s, data.expected), 20000, "focus on " + data.expected)
            compare(focused(view).Accessible.name, data.name)
        }

        // A batch that ends while the keyboard is elsewhere leaves it there.
        function test_batchEndLeavesOtherFocusAlone() {
            const view = makeView()
            view.queue.list.add(sources(["a.mkv", "b.mkv"], { "a.mkv": ".hang" }))
            view.settings.startOrStop()
            tryVerify(() => view.settings.stopButton.activeFocus)
            view.settings.chooseFolderButton.forceActiveFocus()
            view.queue.runner.stop()
            tryCompare(view.queue.runner, "isRunning", false, 10000)
            wait(50)
            verify(view.settings.chooseFolderButton.activeFocus)
        }

        function test_focusAfterClearing() {
            const view = makeView()
            const list = view.fileList
            view.queue.list.add(sources(["done.mkv", "waiting.mkv"]))
            Fixture.setState(view.queue.list.jobs.at(0), Job.Done)
            list.clearButton.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(view.queue.list.count, 1)
            tryVerify(() => list.listView.itemAtIndex(0) && list.listView.itemAtIndex(0).activeFocus, 20000,
                      "focus on the list's first row")
            compare(focused(view).Accessible.name, "waiting.mkv")

            Fixture.setState(view.queue.list.jobs.at(0), Job.Cancelled)
            list.clearButton.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(view.queue.list.count, 0)
            tryVerify(() => list.addButton.activeFocus, 20000, "focus on the add button")
            compare(focused(view).Accessible.name, "Добавить файлы")
        }

        function test_shortcuts() {
            const view = makeView()
            const s = view.settings
            const panels = createTemporaryObject(spyComponent, root, { target: view, signalName: "panelShown" })
            const quit = createTemporaryObject(spyComponent, root, { target: view, signalName: "quitRequested" })
            s.chooseFolderButton.forceActiveFocus()

            keyClick(Qt.Key_O, Qt.ControlModifier)
            compare(panels.count, 1)
            compare(panels.signalArguments[0][0], "sources")
            keyClick(Qt.Key_O, Qt.ControlModifier | Qt.ShiftModifier)
            compare(panels.count, 2)
            compare(panels.signalArguments[1][0], "output")

            // Ctrl+Enter starts and stops; the numeric pad's Enter as well.
            const urls = sources(["a.mkv", "b.mkv", "c.mkv"], { "a.mkv": ".hang" })
            view.queue.list.add(urls)
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            verify(view.queue.runner.isRunning)
            tryCompare(view.queue.list.jobs.at(0), "state", Job.Running, 30000)
            keyClick(Qt.Key_Enter, Qt.ControlModifier | Qt.KeypadModifier)
            tryCompare(view.queue.runner, "isRunning", false, 10000)
            compare(view.queue.list.jobs.at(0).state, Job.Cancelled)

            // Ctrl+Delete clears the finished jobs.
            Fixture.removeSidecar(urls[0], ".hang")
            keyClick(Qt.Key_Delete, Qt.ControlModifier)
            compare(view.queue.list.count, 0)

            // Ctrl+Shift+R reveals the last output; a file gone meanwhile is said in Russian.
            view.queue.list.add(sources(["d.mkv"]))
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            tryCompare(view.queue.runner, "isRunning", false, 10000)
            const done = view.queue.list.jobs.at(0)
            compare(done.state, Job.Done)
            verify(Fixture.removeFile(done.outputURL))
            keyClick(Qt.Key_R, Qt.ControlModifier | Qt.ShiftModifier)
            const error = findChild(s, "revealError")
            tryVerify(() => error.visible)
            compare(error.text, "Файла «d.mp4» больше нет")
            compare(error.Accessible.role, Accessible.AlertMessage)

            // Delete takes out the focused row.
            view.fileList.listView.forceActiveFocus()
            tryVerify(() => view.fileList.listView.itemAtIndex(0).activeFocus)
            keyClick(Qt.Key_Delete)
            compare(view.queue.list.count, 0)

            keyClick(Qt.Key_Q, Qt.ControlModifier)
            compare(quit.count, 1)
        }

        // A tooltip never holds the window's shortcuts back, and a key meant for the window never
        // falls to the focused row.
        function test_shortcutsUnderATooltip() {
            const view = makeView()
            const panels = createTemporaryObject(spyComponent, root, { target: view, signalName: "panelShown" })
            view.queue.list.add(sources(["a.mkv", "b.mkv", "c.mkv"]))
            for (let i = 0; i < 2; ++i)
                Fixture.setState(view.queue.list.jobs.at(i), Job.Done)
            const list = view.fileList.listView
            list.forceActiveFocus()
            tryVerify(() => list.itemAtIndex(0) && list.itemAtIndex(0).activeFocus)
            const hint = findChild(view.settings.startButton, "hint")
            hint.showNow()
            tryVerify(() => hint.opened)
            keyClick(Qt.Key_O, Qt.ControlModifier)
            compare(panels.count, 1, "Ctrl+O under a tooltip")
            hint.showNow()
            tryVerify(() => hint.opened)
            keyClick(Qt.Key_Delete, Qt.ControlModifier)
            // Both finished jobs cleared (the window's Ctrl+Delete), not the focused row alone.
            compare(view.queue.list.count, 1)
            compare(view.queue.list.jobs.at(0).name, "c.mkv")
            hint.hide()
        }

        // Tab and Shift+Tab are mirror images: the preset list is one stop either way.
        function test_shiftTabThroughThePresetList() {
            const view = makeView()
            const s = view.settings
            const picker = findChild(s.trackPicker, "track_0")
            picker.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Backtab)
            tryVerify(() => s.presetList.currentRow.activeFocus, 20000, "Shift+Tab from the picker: the chosen preset")
            keyClick(Qt.Key_Backtab)
            tryVerify(() => !s.presetList.currentRow.activeFocus && focused(view) !== null, 20000, "out of the list")
            const before = focused(view)
            verify(!s.presetList.currentRow.activeFocus)
            keyClick(Qt.Key_Tab)
            tryVerify(() => s.presetList.currentRow.activeFocus, 20000, "Tab back into the list")
            keyClick(Qt.Key_Tab)
            tryVerify(() => picker.activeFocus, 20000, "Tab on to the picker")
            keyClick(Qt.Key_Backtab)
            keyClick(Qt.Key_Backtab)
            tryVerify(() => focused(view) === before, 20000, "the same control before the list")
        }

        // Shift+Tab into the job list lands on the row's remove button, as Tab left it.
        function test_shiftTabThroughARow() {
            const view = makeView()
            view.queue.list.add(sources(["a.mkv"]))
            const list = view.fileList.listView
            list.forceActiveFocus()
            tryVerify(() => list.itemAtIndex(0) && list.itemAtIndex(0).activeFocus)
            const row = list.itemAtIndex(0)
            keyClick(Qt.Key_Tab)
            tryVerify(() => row.removeButton && row.removeButton.activeFocus, 20000, "Tab: the remove button")
            keyClick(Qt.Key_Tab)
            tryVerify(() => view.fileList.addButton.activeFocus, 20000, "Tab: out to the add button")
            keyClick(Qt.Key_Backtab)
            tryVerify(() => row.removeButton && row.removeButton.activeFocus, 20000, "Shift+Tab: the remove button")
            keyClick(Qt.Key_Backtab)
            tryVerify(() => row.activeFocus, 20000, "Shift+Tab: the row")
        }

        // The keyboard always lands on a shown control after an action takes its control away.
        function test_focusAfterActions() {
            const view = makeView()
            const s = view.settings
            // Delete on the last row: the add button.
            view.queue.list.add(sources(["a.mkv"]))
            const list = view.fileList.listView
            list.forceActiveFocus()
            tryVerify(() => list.itemAtIndex(0) && list.itemAtIndex(0).activeFocus)
            keyClick(Qt.Key_Delete)
            compare(view.queue.list.count, 0)
            tryVerify(() => view.fileList.addButton.activeFocus, 20000, "after the last row: the add button")

            // The folder's reset button: «Выбрать папку…».
            view.queue.settings.outputDirectory = Fixture.folder("focus-after")
            const reset = findChild(s, "resetFolder")
            tryVerify(() => reset.visible)
            reset.forceActiveFocus()
            keyClick(Qt.Key_Space)
            tryVerify(() => s.chooseFolderButton.activeFocus, 20000, "after the reset: «Выбрать папку…»")

            // Ctrl+Delete empties the list while «Конвертировать» has the keyboard: the add button.
            view.queue.list.add(sources(["b.mkv"]))
            Fixture.setState(view.queue.list.jobs.at(0), Job.Done)
            tryVerify(() => s.startButton.enabled)
            s.startButton.forceActiveFocus()
            keyClick(Qt.Key_Delete, Qt.ControlModifier)
            compare(view.queue.list.count, 0)
            tryVerify(() => view.fileList.addButton.activeFocus, 20000, "after emptying: the add button")
        }

        // The shortcuts are named in the buttons' tooltips and accessible descriptions.
        function test_shortcutsNamed_data() {
            return [
                { tag: "add", find: v => v.fileList.addButton, keys: "Ctrl+O" },
                { tag: "start", find: v => v.settings.startButton, keys: "Ctrl+Enter" },
                { tag: "stop", find: v => v.settings.stopButton, keys: "Ctrl+Enter" },
                { tag: "reveal", find: v => v.settings.revealButton, keys: "Ctrl+Shift+R" },
                { tag: "folder", find: v => v.settings.chooseFolderButton, keys: "Ctrl+Shift+O" },
                { tag: "clear", find: v => v.fileList.clearButton, keys: "Ctrl+Delete" }
            ]
        }

        function test_shortcutsNamed(data) {
            const view = makeView()
            const button = data.find(view)
            compare(button.shortcut, data.keys)
            // A disabled button says so first (the empty list's «Конвертировать»).
            compare(button.Accessible.description,
                    (button.enabled ? "" : "Недоступна: в списке нет файлов. ") + "Сочетание клавиш: " + data.keys)
            compare(button.hintText, button.title + "  ·  " + data.keys)
            const hint = findChild(button, "hint")
            verify(hint)
            compare(hint.text, button.hintText)
        }

        // The reveal button shows only its symbol; its title is its name and its tooltip.
        function test_revealNamedWithoutTitle() {
            const view = makeView()
            const reveal = view.settings.revealButton
            compare(reveal.Accessible.name, ViewText.revealTitle)
            verify(!reveal.label.titleItem.visible)
            view.queue.list.add(sources(["a.mkv"]))
            Fixture.setState(view.queue.list.jobs.at(0), Job.Done)
            tryVerify(() => reveal.visible)
            const hint = findChild(reveal, "hint")
            compare(hint.text, ViewText.revealTitle + "  ·  Ctrl+Shift+R")
            compare(hint.target, reveal)
        }
    }
}
