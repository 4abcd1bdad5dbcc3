import QtQuick
import Tarnel.Style

// Placeholder of the missing-ffmpeg notice; fills the area below the header.
Item {
    id: notice

    Accessible.role: Accessible.Pane
    Accessible.name: "Не найден ffmpeg"
}
