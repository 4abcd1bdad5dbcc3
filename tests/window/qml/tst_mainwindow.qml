import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine
import Tarnel.Style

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
}
