import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine
import Tarnel.Style
import Tarnel.Testing

// Why a job failed, from a real failing run of the system's ffmpeg: the failed row opens the
// details view (Enter, or its button), which shows the message, the command line as it was run,
// ffmpeg's last error lines and what the probe found; one button copies it all.
Item {
    id: root
    width: 1000
    height: 680

    TestCase {
        name: "FailureDetails"
        when: windowShown

        Component {
            id: viewComponent
            ContentView {
                queue: ConversionQueue {}
                width: root.width
                height: root.height
            }
        }

        function init() {
            Fixture.useRealTools(true)
        }
        function cleanup() {
            Fixture.useRealTools(false)
        }

        function test_detailsOfARealFailure() {
            const view = createTemporaryObject(viewComponent, root)
            verify(view)
            tryCompare(view.queue.tools, "ffmpegAvailable", true)
            // Not a video at all, under a video's name: ffprobe learns nothing, ffmpeg refuses it.
            const source = Fixture.makeFile("details/1/Broken film.mkv", "this is not a video, only text\n")
            view.queue.list.add([source])
            view.queue.runner.start()
            tryCompare(view.queue.runner, "isRunning", false, 30000)
            const job = view.queue.list.jobs.at(0)
            compare(job.state, Job.Failed)
            verify(job.message !== "")
            verify(job.commandLine.indexOf("/usr/bin/ffmpeg ") === 0, job.commandLine)
            verify(job.commandLine.indexOf("'" + job.path + "'") > 0, "the source, quoted for a shell")
            // The output under its final name, as a user would run it again: never the hidden file.
            verify(job.commandLine.indexOf(".tarnel-") < 0, job.commandLine)
            verify(job.commandLine.endsWith("/Tarnel Converted/Broken film.mp4'"), job.commandLine)
            verify(job.errorLines.length > 0)
            verify(job.errorLines.join("\n").indexOf("Invalid data found when processing input") >= 0,
                   job.errorLines.join("\n"))

            // Enter on the failed row opens the view, which takes the keyboard.
            const list = view.fileList.listView
            list.forceActiveFocus()
            tryVerify(() => list.itemAtIndex(0) && list.itemAtIndex(0).activeFocus)
            const row = list.itemAtIndex(0)
            verify(row.message)
            verify(row.detailsButton.visible)
            keyClick(Qt.Key_Return)
            const details = view.failureDetails
            tryVerify(() => details.opened)
            compare(details.job, job)
            // The keyboard starts at the top, on the command; Tab goes down the view.
            tryVerify(() => root.Window.activeFocusItem && root.Window.activeFocusItem.text === JobDetails.commandText(job),
                      2000, "the keyboard on the command")

            compare(findChild(details.contentItem, "detailsMessage").text, ViewText.failureText(job.message))
            compare(findChild(details.contentItem, "detailsCommand").text, JobDetails.commandText(job))
            // One option a line, each continued with a backslash.
            const commandLines = JobDetails.commandText(job).split("\n")
            verify(commandLines.length > 3, JobDetails.commandText(job))
            for (let i = 0; i < commandLines.length - 1; ++i)
                verify(commandLines[i].endsWith(" \\"), commandLines[i])
            compare(findChild(details.contentItem, "detailsErrors").text, job.errorLines.join("\n"))
            compare(findChild(details.contentItem, "detailsFacts").text, "ffprobe ничего не узнал о файле")
            compare(findChild(details.contentItem, "detailsFile").text, "Broken film.mkv")

            // Ctrl+C copies the whole report wherever the keyboard is in the view.
            const copied = JobDetails.report(job)
            Fixture.setClipboardText("")
            keyClick(Qt.Key_C, Qt.ControlModifier)
            tryVerify(() => Fixture.clipboardText() === copied, 3000, "the report on the clipboard by Ctrl+C")
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            tryVerify(() => details.copyButton.activeFocus, 2000, "Tab: command, errors, then the copy button")
            // One press of the button copies it too.
            Fixture.setClipboardText("")
            keyClick(Qt.Key_Space)
            tryVerify(() => Fixture.clipboardText() === copied, 3000, "the report on the clipboard")
            verify(copied.indexOf("Файл: " + job.path) === 0, copied)
            verify(copied.indexOf("Ошибка: " + ViewText.failureText(job.message)) > 0)
            verify(copied.indexOf("Команда ffmpeg:\n" + JobDetails.commandText(job) + "\n") > 0)
            verify(copied.indexOf("Последние строки ffmpeg:\n" + job.errorLines.join("\n")) > 0)
            verify(copied.indexOf("Исходный файл по ffprobe:\nffprobe ничего не узнал о файле") > 0)
            compare(details.copyButton.title, "Скопировано")

            // Escape closes it and gives the keyboard back to the row.
            keyClick(Qt.Key_Escape)
            tryVerify(() => !details.opened)
            tryVerify(() => row.activeFocus, 2000, "back on the row")

            // The button opens it as well.
            mouseClick(row.detailsButton)
            tryVerify(() => details.opened)
            mouseClick(details.closeButton)
            tryVerify(() => !details.opened)
        }
    }
}
