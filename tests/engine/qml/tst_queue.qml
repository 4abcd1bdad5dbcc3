import QtQuick
import QtTest
import Tarnel.Engine
import Tarnel.Testing

TestCase {
    name: "QueueFromQml"

    Component {
        id: queueComponent
        ConversionQueue {}
    }

    function test_defaults() {
        const queue = createTemporaryObject(queueComponent, this)
        verify(queue)
        compare(queue.list.count, 0)
        compare(queue.runner.isRunning, false)
        compare(queue.settings.presetId, "columbus")
        compare(queue.settings.preset.id, "columbus")
        verify(queue.settings.preset.name.length > 0)
        compare(queue.settings.trackChoice, 0)
        compare(queue.list.jobs.count, 0)
        compare(queue.list.lastDoneJob, null)
        compare(queue.runner.log.length, 0)
    }

    function test_settings() {
        const queue = createTemporaryObject(queueComponent, this)
        queue.settings.presetId = "mp3"
        compare(queue.settings.preset.ext, "mp3")
        compare(queue.settings.preset.hasVideo, false)
        queue.settings.trackChoice = 2
        compare(queue.settings.trackChoice, 2)
        queue.settings.outputDirectory = "file:///tmp/out"
        compare(queue.settings.outputDirectory.toString(), "file:///tmp/out")
    }

    Component {
        id: listComponent
        ListView {
            property alias queue: theQueue
            width: 200; height: 200
            model: theQueue.list.jobs
            delegate: Text {
                required property Job job
                text: job.name + " " + job.info.durationText
            }
            ConversionQueue { id: theQueue }
        }
    }

    function test_listRole() {
        const list = createTemporaryObject(listComponent, this)
        list.queue.list.add(["file:///nonexistent/a.mkv", "file:///nonexistent/b.mp3"])
        compare(list.count, 2)
        list.currentIndex = 1
        compare(list.currentItem.text, "b.mp3 —")
        list.queue.list.clearFinished()
        compare(list.count, 2)
    }

    function test_jobFromQml() {
        const queue = createTemporaryObject(queueComponent, this)
        queue.list.add(["file:///nonexistent/Film.mkv", "file:///nonexistent/notes.txt"])
        compare(queue.list.count, 1)
        const job = queue.list.jobs.at(0)
        compare(job.name, "Film.mkv")
        compare(job.state, Job.Waiting)
        compare(job.isFinished, false)
        compare(job.info.resolution, "—")
        compare(job.info.duration, 0)
        compare(Naming.destination(queue, job).toString(), "file:///nonexistent/Tarnel Converted/Film.mp4")
        queue.list.remove(job)
        compare(queue.list.count, 0)
    }
}
