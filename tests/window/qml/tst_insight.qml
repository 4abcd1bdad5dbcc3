import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine
import Tarnel.Style
import Tarnel.Testing

// Every setting in sight: at the default size the whole settings column (all eight presets, the
// chosen one's name and technical line, its whole description, the track picker and its hint,
// the output folder line and its button) lies inside the window, whichever preset is chosen and
// with the reveal button shown; at the minimum size the description is still whole and the
// column scrolls as a whole instead, following the keyboard: each control comes into view when
// it takes the keyboard, the description with the preset list, and nothing is cut or overlaps.
Item {
    id: root
    width: 1000
    height: 680

    TestCase {
        name: "InSight"
        when: windowShown

        Component {
            id: viewComponent
            ContentView {
                queue: ConversionQueue {}
            }
        }

        // As the keyboard would: the column scrolls to a control when it takes the keyboard.
        function bringIntoView(view, item) {
            const scroll = view.settings.scroll
            const q = item.mapToItem(scroll, 0, 0)
            if (q.y < 0)
                scroll.contentY += q.y - 4
            else if (q.y + item.height > scroll.height)
                scroll.contentY += q.y + item.height - scroll.height + 4
        }

        function inWindow(view, item, what) {
            verify(item.visible, what + " shown")
            bringIntoView(view, item)
            const p = item.mapToItem(view, 0, 0)
            const inside = p.x >= 0 && p.y >= view.header.height && p.x + item.width <= view.width + 0.5
                    && p.y + item.height <= view.height + 0.5
            verify(inside, what + " inside the window: " + p.x + "," + p.y + " " + item.width + "×" + item.height)
            // Not hidden by a scroll: inside the settings column's visible part.
            const scroll = view.settings.scroll
            const q = item.mapToItem(scroll, 0, 0)
            const actions = findChild(view.settings, "actions")
            const inActions = item.mapToItem(actions, 0, 0).y >= 0 && item.mapToItem(actions, 0, 0).y < actions.height
            verify(inActions || (q.y >= 0 && q.y + item.height <= scroll.height + 0.5),
                   what + " not scrolled away")
        }

        function test_settingsInSight_data() {
            const rows = []
            for (const size of [{ w: 1000, h: 680 }, { w: 900, h: 620 }]) {
                for (let i = 0; i < 8; ++i) {
                    for (const reveal of [false, true])
                        rows.push({ tag: size.w + "x" + size.h + " " + ViewText.presets[i].id + (reveal ? " reveal" : ""),
                                    width: size.w, height: size.h, preset: i, reveal: reveal })
                }
            }
            return rows
        }

        function test_settingsInSight(data) {
            const view = createTemporaryObject(viewComponent, root, { width: data.width, height: data.height })
            verify(view)
            tryCompare(view.queue.tools, "ffmpegAvailable", true)
            const settings = view.settings
            const queue = view.queue
            queue.settings.presetId = ViewText.presets[data.preset].id
            // A chosen folder with a long name: the line and its reset button.
            queue.settings.outputDirectory = Fixture.folder("Очень длинное название папки для готовых файлов с сериалами")
            if (data.reveal) {
                queue.list.add([Fixture.makeFile("insight/" + data.tag + "/a.mkv")])
                Fixture.setState(queue.list.jobs.at(0), Job.Done)
                tryVerify(() => settings.revealButton.visible)
            }
            waitForRendering(view)

            for (let i = 0; i < 8; ++i) {
                const row = findChild(settings, "preset_" + ViewText.presets[i].id)
                inWindow(view, row, "preset " + i)
                const name = findChild(row, "name")
                inWindow(view, name, "name of preset " + i)
                verify(!name.truncated, "name of preset " + i + " whole")
            }
            const chosen = findChild(settings, "preset_" + ViewText.presets[data.preset].id)
            const technical = findChild(chosen, "subtitle")
            inWindow(view, technical, "technical line")
            verify(!technical.truncated, "technical line whole")

            const box = settings.detailBox
            inWindow(view, box, "description box")
            // Never cut, at any size.
            verify(box.complete, "the whole description")
            compare(box.height, findChild(settings, "presetDetail").implicitHeight)

            inWindow(view, settings.trackPicker, "track picker")
            inWindow(view, findChild(settings, "trackHint"), "track hint")
            inWindow(view, settings.folderLine, "output folder line")
            inWindow(view, findChild(settings, "resetFolder"), "reset button")
            inWindow(view, settings.chooseFolderButton, "choose folder button")
            inWindow(view, settings.startButton, "start button")
            if (data.reveal)
                inWindow(view, settings.revealButton, "reveal button")
            if (data.height >= 680) {
                // Nothing of the column scrolls as a whole at the default size.
                compare(settings.scroll.contentHeight, settings.scroll.height)
            }
            // The scrolling part ends above the start button's group: nothing overlaps.
            const actions = findChild(settings, "actions")
            verify(settings.scroll.y + settings.scroll.height <= actions.y + 0.5)

            // The keyboard brings the description into view with the preset list.
            settings.scroll.contentY = settings.scroll.contentHeight - settings.scroll.height
            settings.presetList.forceActiveFocus()
            tryVerify(() => {
                const q = box.mapToItem(settings.scroll, 0, 0)
                return q.y >= 0 && q.y + box.height <= settings.scroll.height + 0.5
            }, 2000, "the description in view with the preset list")
            // And the last control of the column with its own keyboard.
            settings.scroll.contentY = 0
            settings.chooseFolderButton.forceActiveFocus()
            tryVerify(() => {
                const q = settings.chooseFolderButton.mapToItem(settings.scroll, 0, 0)
                return q.y >= 0 && q.y + settings.chooseFolderButton.height <= settings.scroll.height + 0.5
            }, 2000, "«Выбрать папку…» in view with the keyboard")
        }
    }
}
