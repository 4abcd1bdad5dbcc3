import QtQuick
import Tarnel.Style
import Tarnel.Engine

// Placeholder of the settings column (preset, audio track, output folder, start and stop).
Item {
    id: settings

    required property ConversionQueue queue

    signal pickOutputRequested()

    implicitWidth: 330
}
