import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine
import Tarnel.Style
import Tarnel.Testing

// Every setting in sight: at the default size the whole settings column (all eight presets, the
// chosen one's name and technical line, its whole description, the track picker and its hint,
// the output folder line and its button) lies inside the window, whichever preset is chosen and
// with the reveal button shown; at the minimum size the presets, the track picker and the output
// folder still do, and the description keeps at least two lines, scrolling inside its box.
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

        function inWindow(view, item, what) {
            verify(item.visible, what + " shown")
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
            if (data.height >= 680) {
                verify(box.complete, "the whole description")
                compare(box.height, findChild(settings, "presetDetail").implicitHeight)
            } else {
                verify(box.height >= Math.min(box.fullHeight, 2 * box.lineHeight) - 0.5, "at least two lines")
                // What does not fit scrolls inside the box.
                compare(findChild(settings, "detailScrollIndicator").visible, !box.complete)
            }

            inWindow(view, settings.trackPicker, "track picker")
            inWindow(view, findChild(settings, "trackHint"), "track hint")
            inWindow(view, settings.folderLine, "output folder line")
            inWindow(view, findChild(settings, "resetFolder"), "reset button")
            inWindow(view, settings.chooseFolderButton, "choose folder button")
            inWindow(view, settings.startButton, "start button")
            if (data.reveal)
                inWindow(view, settings.revealButton, "reveal button")
            // Nothing of the column scrolls as a whole.
            compare(settings.scroll.contentHeight, settings.scroll.height)
        }
    }
}
