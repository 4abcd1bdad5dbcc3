import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine
import Tarnel.Style
import Tarnel.Testing

// Job rows over a real queue whose ffprobe and ffmpeg are stand-in scripts.
Item {
    id: root
    width: 700
    height: 400

    TestCase {
        id: testCase
        name: "JobRow"
        width: 700
        height: 400
        when: windowShown

        Component {
            id: queueComponent
            ConversionQueue {}
        }

        Component {
            id: rowComponent
            JobRow {
                width: 600
            }
        }

        // A part that is made only while shown is null otherwise.
        function shown(item) {
            return item !== null && item.visible
        }

        function compareColor(actual, expected) {
            compare(String(actual), String(expected))
        }

        property int fileNumber: 0

        // A queue holding one job for a new source file, and a row showing it.
        function makeRow(name, holdProbe) {
            const url = Fixture.makeFile("rows/" + (++fileNumber) + "/" + (name || "Film.mkv"))
            if (holdProbe)
                Fixture.sidecar(url, ".hold")
            const queue = createTemporaryObject(queueComponent, root)
            queue.list.add([url])
            compare(queue.list.count, 1)
            const job = queue.list.jobs.at(0)
            const row = createTemporaryObject(rowComponent, root, { job: job, queue: queue })
            verify(row)
            return { url: url, queue: queue, job: job, row: row }
        }

        function waitForProbe(r) {
            tryVerify(() => r.job.info.width > 0, 5000)
        }

        function test_waitingBeforeTheProbeAnswers() {
            const r = makeRow("Film.mkv", true)
            const row = r.row
            compare(row.icon.name, "circle.dashed")
            compareColor(row.icon.color, Theme.mutedDim)
            compare(row.title.text, "Film.mkv")
            compareColor(row.title.color, Theme.text)
            compare(row.title.font.pixelSize, 13)
            compare(row.title.font.weight, Font.Medium)
            compare(row.info.text, "")
            compareColor(row.info.color, Theme.mutedDim)
            compare(row.info.font.pixelSize, 11)
            verify(!shown(row.progressLabel))
            verify(!shown(row.progressBar))
            verify(!shown(row.message))
            // The empty info line takes no room: the title is centred with the icon, and the
            // dashed ring is drawn.
            waitForRendering(row)
            const centre = item => item.mapToItem(row, 0, item.height / 2).y
            verify(!row.info.visible)
            tryVerify(() => Math.abs(centre(row.title) - centre(row.icon)) <= 1, 2000, "title centred with the icon")
            verify(findChild(row.icon, "dashedRing").visible)
            compare(row.Accessible.description, "В очереди")
            const shortHeight = row.height

            Fixture.removeSidecar(r.url, ".hold")
            tryCompare(row.info, "text", "1920×1080  ·  4:05  ·  H264", 5000)
            verify(row.info.visible)
            tryVerify(() => row.height > shortHeight)
            compare(row.Accessible.description, "В очереди. 1920×1080  ·  4:05  ·  H264")
            // Cancelled reads differently from waiting.
            Fixture.setState(r.job, Job.Cancelled)
            compare(row.Accessible.description, "Остановлено. 1920×1080  ·  4:05  ·  H264")
        }

        // A name with a line break stays on one line with visible marks; its extension shows.
        function test_controlCharactersInTheName() {
            const r = makeRow("Первая строка\nвторая.mkv")
            const row = r.row
            compare(r.job.name, "Первая строка\nвторая.mkv")
            compare(row.title.text, "Первая строка\u240Aвторая.mkv")
            compare(row.title.lineCount, 1)
            verify(!row.title.truncated)
        }

        function test_runningAtZeroWithNoSpeed() {
            const r = makeRow()
            waitForProbe(r)
            Fixture.setState(r.job, Job.Running)
            const row = r.row
            compare(row.icon.name, "bolt.fill")
            compareColor(row.icon.color, Theme.cyan)
            verify(shown(row.progressLabel))
            compare(row.progressLabel.text, "0%  ·  ")
            compareColor(row.progressLabel.color, Theme.cyan)
            compare(row.progressLabel.font.family, Theme.monoFamily)
            compare(row.progressLabel.font.pixelSize, 11)
            verify(shown(row.progressBar))
            compare(row.progressBar.height, 4)
            compare(row.progressBar.width, row.card.width - 28)
            compare(row.progressFill.width, 4)
            // The running row never offers removal, not even under the pointer.
            mouseMove(row, 20, 20)
            tryCompare(row, "hover", true)
            verify(!shown(row.removeButton))

            Fixture.setProgress(r.job, 0.379)
            Fixture.setSpeed(r.job, "2.47x")
            compare(row.progressLabel.text, "37%  ·  2.47x")
            fuzzyCompare(row.progressFill.width, row.progressBar.width * 0.379, 0.01)
            Fixture.setProgress(r.job, 1)
            compare(row.progressFill.width, row.progressBar.width)

            // The bar follows the row's width.
            row.width = 400
            compare(row.progressFill.width, row.progressBar.width)
            compare(row.progressBar.width, 400 - 28)
        }

        function test_done_data() {
            return [
                { tag: "with size", size: 12345678, piece: true },
                { tag: "of 0 bytes", size: 0, piece: false }
            ]
        }

        function test_done(data) {
            const r = makeRow()
            waitForProbe(r)
            Fixture.setState(r.job, Job.Running)
            Fixture.setOutputSize(r.job, data.size)
            Fixture.setState(r.job, Job.Done)
            const row = r.row
            compare(row.icon.name, "checkmark.circle.fill")
            compareColor(row.icon.color, Theme.green)
            verify(!shown(row.progressLabel))
            verify(!shown(row.progressBar))
            verify(!shown(row.message))
            const info = row.info.text
            verify(info.startsWith("1920×1080  ·  4:05  ·  H264"), info)
            compare(info.indexOf("→ ") >= 0, data.piece, info)
            if (data.piece)
                verify(/  ·  → \S+ \S+$/.test(info), info)
        }

        function test_failedWithALongMessage() {
            const r = makeRow()
            waitForProbe(r)
            const text = "Error while opening encoder for output stream #0:0 - maybe incorrect parameters such as bit_rate, rate, width or height. ".repeat(4)
            Fixture.setState(r.job, Job.Failed, text)
            const row = r.row
            compare(row.icon.name, "exclamationmark.circle.fill")
            compareColor(row.icon.color, Theme.red)
            verify(shown(row.message))
            compare(row.message.text, text)
            compareColor(row.message.color, Theme.red)
            compare(row.message.font.pixelSize, 11)
            compare(row.message.lineCount, 2)
            verify(row.message.truncated)
            verify(!shown(row.progressBar))
            verify(row.info.text.indexOf("→") < 0)
        }

        function test_cancelled() {
            const r = makeRow()
            Fixture.setState(r.job, Job.Cancelled)
            compare(r.row.icon.name, "slash.circle")
            compareColor(r.row.icon.color, Theme.mutedDim)
            verify(!shown(r.row.progressBar))
            verify(!shown(r.row.message))
        }

        function test_longNameIsElidedInTheMiddleOnOneLine() {
            const name = "A very long name of a recorded television series episode with many words in it - Season 01 Episode 07 (1080p).mkv"
            const r = makeRow(name)
            const row = r.row
            compare(row.title.text, name)
            compare(row.title.elide, Text.ElideMiddle)
            verify(row.title.truncated)
            compare(row.title.lineCount, 1)
            verify(row.title.width < row.title.implicitWidth)
            // The trailing place stays clear of the title.
            verify(row.title.mapToItem(row, row.title.width, 0).x <= row.width - 14)
        }

        function test_removeButtonOnlyOnHoverWhileNoBatchRuns() {
            const r = makeRow()
            const row = r.row
            verify(!shown(row.removeButton))
            mouseMove(row, 30, 20)
            tryCompare(row, "hover", true)
            verify(shown(row.removeButton))
            compare(row.removeButton.Accessible.name, "Убрать из списка")
            mouseMove(root, root.width - 5, root.height - 5)
            tryCompare(row, "hover", false)
            verify(!shown(row.removeButton))

            mouseMove(row, 30, 20)
            tryVerify(() => shown(row.removeButton))
            const button = row.removeButton
            mouseClick(button, button.width / 2, button.height / 2)
            compare(r.queue.list.count, 0)
        }

        function test_noRemovalWhileABatchRuns() {
            // Two jobs: the first converts until stopped, the second waits; neither offers removal.
            const url1 = Fixture.makeFile("batch/1/First.mkv")
            const url2 = Fixture.makeFile("batch/1/Second.mkv")
            Fixture.sidecar(url1, ".hang")
            const queue = createTemporaryObject(queueComponent, root)
            queue.list.add([url1, url2])
            const waitingRow = createTemporaryObject(rowComponent, root, { job: queue.list.jobs.at(1), queue: queue, y: 150 })
            const runningRow = createTemporaryObject(rowComponent, root, { job: queue.list.jobs.at(0), queue: queue })
            tryVerify(() => queue.list.jobs.at(0).info.width > 0 && queue.list.jobs.at(1).info.width > 0, 5000)
            queue.runner.start()
            tryCompare(queue.list.jobs.at(0), "state", Job.Running, 5000)
            verify(queue.runner.isRunning)
            compare(runningRow.progressLabel.text, "0%  ·  ")

            mouseMove(waitingRow, 30, 20)
            tryCompare(waitingRow, "hover", true)
            verify(!shown(waitingRow.removeButton))
            keyClick(Qt.Key_Delete)
            compare(queue.list.count, 2)

            queue.runner.stop()
            tryCompare(queue.runner, "isRunning", false, 10000)
            compare(queue.list.jobs.at(0).state, Job.Cancelled)
            compare(queue.list.jobs.at(1).state, Job.Cancelled)
            // When the batch has ended the hovered row offers removal again.
            tryVerify(() => shown(waitingRow.removeButton))
        }

        function test_keyboardReachesTheRemoveButton() {
            const r = makeRow()
            const row = r.row
            row.forceActiveFocus()
            verify(shown(row.removeButton))
            keyClick(Qt.Key_Tab)
            verify(row.removeButton.activeFocus)
            keyClick(Qt.Key_Space)
            compare(r.queue.list.count, 0)
        }

        function test_aChangeOfOneJobTouchesOnlyItsRow() {
            const url1 = Fixture.makeFile("identity/1/One.mkv")
            const url2 = Fixture.makeFile("identity/1/Two.mkv")
            const queue = createTemporaryObject(queueComponent, root)
            queue.list.add([url1, url2])
            const row1 = createTemporaryObject(rowComponent, root, { job: queue.list.jobs.at(0), queue: queue })
            const row2 = createTemporaryObject(rowComponent, root, { job: queue.list.jobs.at(1), queue: queue, y: 150 })
            tryVerify(() => queue.list.jobs.at(0).info.width > 0 && queue.list.jobs.at(1).info.width > 0, 5000)
            const spy = createTemporaryObject(spyComponent, testCase, { target: row2, signalName: "infoTextChanged" })
            const spy2 = createTemporaryObject(spyComponent, testCase, { target: row2, signalName: "progressTextChanged" })
            Fixture.setState(queue.list.jobs.at(0), Job.Running)
            Fixture.setProgress(queue.list.jobs.at(0), 0.5)
            Fixture.setOutputSize(queue.list.jobs.at(0), 1000)
            Fixture.setState(queue.list.jobs.at(0), Job.Done)
            compare(spy.count, 0)
            compare(spy2.count, 0)
            verify(row1.info.text.indexOf("→") > 0)
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }
    }
}
