import QtQuick
import QtTest
import Tarnel.Style

Item {
    id: root
    width: 900
    height: 620

    Component { id: backdropComponent; BackgroundView {} }
    Component {
        id: windowComponent
        Window {
            property alias backdrop: backdrop
            x: 40
            y: 40
            width: 400
            height: 300
            visible: true
            BackgroundView { id: backdrop }
        }
    }
    // A plain window laid over another (no window manager moves it on the test display).
    Component {
        id: coverComponent
        Window {
            flags: Qt.FramelessWindowHint
            color: "black"
            visible: true
        }
    }

    TestCase {
        name: "Backdrop"
        when: windowShown

        // A pixel away from the dots: inside a 9 × 9 cell, past the 2.8-point dot.
        function clear(v) { return v - (v % 9) + 5 }

        function test_startsAtStartOffsets() {
            const view = createTemporaryObject(backdropComponent, root)
            compare(view.width, 900)
            compare(view.height, 620)
            // Created: the first frame has the start offsets; the drift runs once the window is
            // seen (its exposure may come a turn of the event loop later).
            compare(view.progress, 0)
            compare(view.glow1Offset, Qt.point(-170, -190))
            compare(view.glow2Offset, Qt.point(260, -120))
            compare(view.glow3Offset, Qt.point(100, 330))
            tryVerify(() => view.drifting, 20000)
            // And then it moves, towards the drift offsets.
            tryVerify(() => view.progress > 0, 20000)
            verify(view.glow1Offset.x > -170 && view.glow1Offset.y > -190)
            verify(view.glow2Offset.x < 260 && view.glow2Offset.y > -120)
            verify(view.glow3Offset.x > 100 && view.glow3Offset.y < 330)
        }

        function test_dotGrid() {
            const view = createTemporaryObject(backdropComponent, root)
            compare(view.dotColumns, 100)
            compare(view.dotRows, 69)
            waitForRendering(view)
            const image = grabImage(view)
            // Along the first row and column: darker at 1 in every cell than at 5.
            let columns = 0
            for (let x = 0; x + 5 < 900; x += 9) {
                if (image.pixel(x + 1, 1).r < image.pixel(x + 5, 1).r * 0.8 || image.pixel(x + 1, 1).b < image.pixel(x + 5, 1).b * 0.8)
                    ++columns
            }
            compare(columns, 100)
            let rows = 0
            for (let y = 0; y + 5 < 620; y += 9) {
                if (image.pixel(1, y + 1).b < image.pixel(5, y + 1).b * 0.8)
                    ++rows
            }
            compare(rows, 69)
            // The dot nearest the top-left corner covers the corner pixel's neighbour, not 4 in.
            verify(image.pixel(1, 1).b < image.pixel(4, 4).b)
        }

        function test_baseAndGlowsOnFirstFrame() {
            const view = createTemporaryObject(backdropComponent, root)
            waitForRendering(view)
            const image = grabImage(view)
            // Far from every glow the base colour shows (05 06 0A).
            const base = image.pixel(clear(20), clear(430))
            verify(Math.abs(base.r * 255 - 5) <= 3, base)
            verify(Math.abs(base.g * 255 - 6) <= 3, base)
            verify(Math.abs(base.b * 255 - 10) <= 3, base)
            // Blue glow centred above left (280, 120): blue well above red and green.
            const blue = image.pixel(clear(280), clear(120))
            verify(blue.b > base.b + 0.15 && blue.b > blue.r * 2, blue)
            // Cyan glow above right (710, 190): green and blue above red.
            const cyan = image.pixel(clear(710), clear(190))
            verify(cyan.g > base.g + 0.08 && cyan.b > cyan.r * 2 && cyan.g > cyan.r * 2, cyan)
            // Violet glow below (550, 640), under the bottom shade: red and blue above green.
            const violet = image.pixel(clear(550), clear(600))
            verify(violet.b > base.b + 0.05 && violet.r > violet.g, violet)
        }

        function test_glowsMove() {
            const view = createTemporaryObject(backdropComponent, root)
            waitForRendering(view)
            const before = grabImage(view)
            const repaints = view.canvas.repaints
            view.canvas.progress = 1
            compare(view.glow1Offset, Qt.point(-110, -150))
            tryVerify(() => view.canvas.repaints > repaints)
            waitForRendering(view)
            const after = grabImage(view)
            // The blue glow moved 60 right and 40 down: its old centre dimmed, the new one lit.
            const oldCentre = [clear(280), clear(120)], newCentre = [clear(340), clear(160)]
            verify(after.pixel(oldCentre[0], oldCentre[1]).b < before.pixel(oldCentre[0], oldCentre[1]).b)
            verify(after.pixel(newCentre[0], newCentre[1]).b > before.pixel(newCentre[0], newCentre[1]).b)
            // Moving the glows leaves the dots where they are.
            verify(after.pixel(1, 1).b < after.pixel(5, 5).b)
        }

        // Waits for the drift to rest, then checks that it stays where it rested.
        function verifyResting(view, why) {
            tryVerify(() => !view.drifting, 5000, why + ": the drift's timer stops")
            const progress = view.progress
            wait(400)
            compare(view.progress, progress, why + ": the glows rest")
        }
        function verifyMoving(view, why) {
            tryVerify(() => view.drifting, 5000, why + ": the drift's timer runs")
            const progress = view.progress
            tryVerify(() => view.progress !== progress, 5000, why + ": the glows move")
        }

        function test_driftRestsWhileUnseen() {
            const window = createTemporaryObject(windowComponent, root)
            const view = window.backdrop
            verifyMoving(view, "shown")

            window.showMinimized()
            verifyResting(view, "minimised")
            window.showNormal()
            verifyMoving(view, "shown again after minimised")

            window.hide()
            verifyResting(view, "unmapped")
            window.show()
            verifyMoving(view, "mapped again")

            // Fully covered: only the X server (without a compositor) tells.
            if (Qt.platform.pluginName !== "xcb")
                return
            const cover = createTemporaryObject(coverComponent, root, {
                x: window.x - 20, y: window.y - 20, width: window.width + 40, height: window.height + 40 })
            tryVerify(() => view.windowCovered, 5000, "the X server tells the window it is covered")
            verifyResting(view, "covered")
            cover.hide()
            verifyMoving(view, "uncovered")
            // Partly covered it moves on.
            cover.width = 100
            cover.show()
            wait(300)
            verify(!view.windowCovered)
            verify(view.drifting)
        }

        function test_emptyArea() {
            const holder = createTemporaryQmlObject("import QtQuick; Item { width: 300; height: 0 }", root)
            const view = createTemporaryObject(backdropComponent, holder)
            compare(view.height, 0)
            compare(view.dotRows, 0)
            wait(50)
        }
    }
}
