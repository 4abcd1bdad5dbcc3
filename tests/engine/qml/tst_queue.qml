import QtQuick
import QtTest
import Tarnel.Engine

TestCase {
    name: "QueueFromQml"

    Component {
        id: queueComponent
        ConversionQueue {}
    }

    function test_defaults() {
        const queue = createTemporaryObject(queueComponent, this)
        verify(queue)
        compare(queue.count, 0)
        compare(queue.isRunning, false)
        compare(queue.presetId, "columbus")
        compare(queue.preset.id, "columbus")
        verify(queue.preset.name.length > 0)
        compare(queue.trackChoice, 0)
        compare(queue.jobs.count, 0)
        compare(queue.lastDoneJob, null)
        compare(queue.log.length, 0)
    }

    function test_settings() {
        const queue = createTemporaryObject(queueComponent, this)
        queue.presetId = "mp3"
        compare(queue.preset.ext, "mp3")
        compare(queue.preset.hasVideo, false)
        queue.trackChoice = 2
        compare(queue.trackChoice, 2)
        queue.outputDirectory = "file:///tmp/out"
        compare(queue.outputDirectory.toString(), "file:///tmp/out")
    }

    Component {
        id: listComponent
        ListView {
            property alias queue: theQueue
            width: 200; height: 200
            model: theQueue.jobs
            delegate: Text {
                required property Job job
                text: job.name + " " + job.info.durationText
            }
            ConversionQueue { id: theQueue }
        }
    }

    function test_listRole() {
        const list = createTemporaryObject(listComponent, this)
        list.queue.add(["file:///nonexistent/a.mkv", "file:///nonexistent/b.mp3"])
        compare(list.count, 2)
        list.currentIndex = 1
        compare(list.currentItem.text, "b.mp3 —")
        list.queue.clearFinished()
        compare(list.count, 2)
    }

    function test_jobFromQml() {
        const queue = createTemporaryObject(queueComponent, this)
        queue.add(["file:///nonexistent/Film.mkv", "file:///nonexistent/notes.txt"])
        compare(queue.count, 1)
        const job = queue.jobs.at(0)
        compare(job.name, "Film.mkv")
        compare(job.state, Job.Waiting)
        compare(job.isFinished, false)
        compare(job.info.resolution, "—")
        compare(job.info.duration, 0)
        compare(queue.destination(job).toString(), "file:///nonexistent/Tarnel Converted/Film.mp4")
        queue.remove(job)
        compare(queue.count, 0)
    }
}
