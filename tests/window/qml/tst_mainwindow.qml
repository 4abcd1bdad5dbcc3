import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine
import Tarnel.Style
import Tarnel.Testing

// The one window: title, default and minimum size, dark base, content filling it.
TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    Component {
        id: mainComponent
        Main {
            queue: ConversionQueue {}
        }
    }

    function test_window() {
        const window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        compare(window.title, "Tarnel — Конвертер видео")
        compare(window.width, 1000)
        compare(window.height, 680)
        compare(window.minimumWidth, 900)
        compare(window.minimumHeight, 620)
        compare(String(window.color), String(Theme.bg))
        const content = window.content
        tryCompare(content, "width", 1000)
        tryCompare(content, "height", 680)
        verify(content.queue)
        verify(!content.dropTargeted)
        compare(content.queue.list.count, 0)
        compare(content.queue.settings.outputDirectory.toString(), "")
        // Each window owns its own queue.
        const other = createTemporaryObject(mainComponent, testCase)
        verify(other.content.queue !== content.queue)
        window.close()
        other.close()
    }

    // Closing during a batch asks first and stays by default; the session's end never asks; an
    // idle window closes at once.
    function test_quitQuestion() {
        const window = createTemporaryObject(mainComponent, testCase)
        verify(window)
        const queue = window.content.queue
        tryCompare(queue.tools, "ffmpegAvailable", true)
        const url = Fixture.makeFile("quit/1/a.mkv")
        Fixture.sidecar(url, ".hang")
        queue.list.add([url])
        queue.runner.start()
        tryCompare(queue.list.jobs.at(0), "state", Job.Running, 5000)

        window.close()
        const question = window.quitQuestion
        tryVerify(() => question.opened, 2000, "the question")
        compare(question.title, "Идёт конвертация. Остановить и выйти?")
        verify(window.visible, "still open")
        verify(queue.runner.isRunning, "still converting")
        tryVerify(() => question.stayButton.activeFocus, 2000, "staying is the default")
        // Staying: the question goes, the batch goes on.
        question.stayButton.clicked()
        tryVerify(() => !question.opened)
        verify(window.visible)
        verify(queue.runner.isRunning)

        // The session ends the program: no question.
        window.sessionEnding = true
        window.close()
        wait(100)
        verify(!question.opened, "no question when the session ends")
        verify(!window.visible, "closed")
        queue.runner.stop()
        tryCompare(queue.runner, "isRunning", false, 10000)
        Fixture.removeSidecar(url, ".hang")
    }

    function test_leaveStopsAndCloses() {
        const window = createTemporaryObject(mainComponent, testCase)
        const queue = window.content.queue
        tryCompare(queue.tools, "ffmpegAvailable", true)
        const url = Fixture.makeFile("quit/2/a.mkv")
        Fixture.sidecar(url, ".hang")
        queue.list.add([url])
        queue.runner.start()
        tryCompare(queue.list.jobs.at(0), "state", Job.Running, 5000)
        window.close()
        tryVerify(() => window.quitQuestion.opened)
        window.quitQuestion.leaveButton.clicked()
        tryVerify(() => !window.visible, 2000, "closed after «Остановить и выйти»")
        queue.runner.stop()
        tryCompare(queue.runner, "isRunning", false, 10000)
        Fixture.removeSidecar(url, ".hang")

        // Idle: closes without a word.
        const idle = createTemporaryObject(mainComponent, testCase)
        idle.close()
        verify(!idle.visible)
        verify(!idle.quitQuestion.opened)
    }
}
