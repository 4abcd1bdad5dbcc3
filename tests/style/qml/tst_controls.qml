import QtQuick
import QtTest
import Tarnel.Style

Item {
    id: root
    width: 600
    height: 400

    Component { id: cardComponent; Card { Item { implicitWidth: 100; implicitHeight: 40 } } }
    Component { id: eyebrowComponent; Eyebrow {} }
    Component { id: primaryComponent; PrimaryButton { title: "Конвертировать" } }
    Component { id: ghostComponent; GhostButton { title: "Добавить файлы" } }
    Component { id: spyComponent; SignalSpy {} }

    function sameColor(a, b) {
        return Math.abs(a.r - b.r) < 0.002 && Math.abs(a.g - b.g) < 0.002
            && Math.abs(a.b - b.b) < 0.002 && Math.abs(a.a - b.a) < 0.002
    }

    TestCase {
        name: "Controls"
        when: windowShown

        function init() {
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function test_cardPadding_data() {
            return [
                { tag: "default", padding: undefined, expected: 18 },
                { tag: "job row", padding: 14, expected: 14 },
            ]
        }
        function test_cardPadding(data) {
            const props = data.padding === undefined ? {} : { padding: data.padding }
            const card = createTemporaryObject(cardComponent, root, props)
            verify(card)
            compare(card.padding, data.expected)
            compare(card.contentItem.x, data.expected)
            compare(card.contentItem.y, data.expected)
            // The card takes the size of its padded content.
            compare(card.width, 100 + 2 * data.expected)
            compare(card.height, 40 + 2 * data.expected)
            compare(card.contentItem.width, 100)
            // A wider card given by the caller widens the content area, inset the same.
            card.width = 300
            compare(card.contentItem.width, 300 - 2 * data.expected)
        }

        function test_cardLook() {
            const card = createTemporaryObject(cardComponent, root)
            // First child of the card is its rounded background.
            const shape = card.children[0]
            compare(shape.radius, Theme.radius)
            verify(sameColor(shape.color, Theme.card))
            verify(sameColor(shape.borderColor, Theme.line))
            compare(shape.borderWidth, 1)
        }

        function test_eyebrowUpperCase_data() {
            return [
                { tag: "cyrillic", text: "Формат", caption: "ФОРМАТ" },
                { tag: "mixed", text: "Аудио track", caption: "АУДИО TRACK" },
                { tag: "yo", text: "ёлка", caption: "ЁЛКА" },
                { tag: "already", text: "ПАПКА", caption: "ПАПКА" },
            ]
        }
        function test_eyebrowUpperCase(data) {
            const eyebrow = createTemporaryObject(eyebrowComponent, root, { text: data.text })
            compare(findChild(eyebrow, "caption").text, data.caption)
        }

        function test_eyebrowColour() {
            const eyebrow = createTemporaryObject(eyebrowComponent, root, { text: "Формат" })
            verify(sameColor(eyebrow.color, Theme.cyan))
            eyebrow.color = Theme.violet
            verify(sameColor(findChild(eyebrow, "caption").color, Theme.violet))
            verify(sameColor(findChild(eyebrow, "dotGlow").color, Theme.violet))
            verify(sameColor(findChild(eyebrow, "dot").children[1].color, Theme.violet))
            compare(findChild(eyebrow, "dot").width, 6)
            compare(findChild(eyebrow, "dotGlow").blur, 5)
            const caption = findChild(eyebrow, "caption")
            compare(caption.font.pixelSize, 11)
            compare(caption.font.weight, Font.DemiBold)
            verify(Math.abs(caption.font.letterSpacing - 1.4) < 0.02)
            // Padding 12 left and right, 6 top and bottom, dot and caption 8 apart.
            compare(eyebrow.implicitWidth, 6 + 8 + caption.implicitWidth + 24)
            compare(eyebrow.implicitHeight, Math.max(6, caption.implicitHeight) + 12)
        }

        function test_buttonPaddings_data() {
            return [
                { tag: "primary", component: primaryComponent, h: 22, v: 11, weight: Font.DemiBold },
                { tag: "ghost", component: ghostComponent, h: 18, v: 10, weight: Font.Medium },
            ]
        }
        function test_buttonPaddings(data) {
            const button = createTemporaryObject(data.component, root)
            const label = button.label
            compare(button.width, label.implicitWidth + 2 * data.h)
            compare(button.height, label.implicitHeight + 2 * data.v)
            compare(label.x, data.h)
            compare(label.y, data.v)
            compare(label.titleItem.font.pixelSize, 14)
            compare(label.titleItem.font.weight, data.weight)
            compare(label.icon.size, 14)
        }

        function test_buttonIconGap_data() {
            return [
                { tag: "primary", component: primaryComponent },
                { tag: "ghost", component: ghostComponent },
            ]
        }
        function test_buttonIconGap(data) {
            const plain = createTemporaryObject(data.component, root)
            verify(!plain.label.icon.visible)
            compare(plain.label.titleItem.x, 0)
            compare(plain.label.implicitWidth, plain.label.titleItem.implicitWidth)

            const withIcon = createTemporaryObject(data.component, root, { systemImage: "bolt.fill" })
            verify(withIcon.label.icon.visible)
            compare(withIcon.label.icon.text, Symbols.glyph("bolt.fill"))
            compare(withIcon.label.titleItem.x, withIcon.label.icon.width + 8)
            verify(withIcon.width > plain.width + 8)
        }

        function test_primaryLook() {
            const button = createTemporaryObject(primaryComponent, root, { systemImage: "bolt.fill" })
            verify(sameColor(button.label.titleItem.color, Theme.bg))
            verify(sameColor(button.label.icon.color, Theme.bg))
            verify(sameColor(findChild(button, "background").color, Qt.rgba(1, 1, 1, 1)))
            button.enabled = false
            verify(sameColor(findChild(button, "background").color, Qt.rgba(1, 1, 1, 0.35)))
            verify(sameColor(button.label.titleItem.color, Theme.bg))
            const glow = findChild(button, "glow")
            verify(sameColor(glow.color, Theme.alpha(Theme.cyan, 0.35)))
            compare(glow.blur, 14)
            // Offset six points down from the button.
            compare(glow.y + glow.margin, 6)
            compare(glow.x + glow.margin, 0)
        }

        function test_primaryClicks() {
            const button = createTemporaryObject(primaryComponent, root)
            const spy = createTemporaryObject(spyComponent, root, { target: button, signalName: "clicked" })
            mouseClick(button)
            compare(spy.count, 1)
            button.enabled = false
            mouseClick(button)
            compare(spy.count, 1)
            button.enabled = true
            mouseClick(button)
            compare(spy.count, 2)
        }

        function test_disabledPrimaryHasNoGlowUnderPointer() {
            const button = createTemporaryObject(primaryComponent, root, { enabled: false })
            const glow = findChild(button, "glow")
            mouseMove(button, button.width / 2, button.height / 2)
            verify(button.hovered)
            verify(!button.glowing)
            verify(!glow.visible)
            // Enabled while the pointer stays over it: the glow is there at once, no animation.
            button.enabled = true
            verify(button.glowing)
            verify(glow.visible)
            // And leaves with the pointer.
            mouseMove(root, root.width - 1, root.height - 1)
            verify(!button.hovered)
            verify(!glow.visible)
        }

        function test_hoverSurvivesNewArguments() {
            const button = createTemporaryObject(primaryComponent, root)
            mouseMove(button, 5, button.height / 2)
            verify(button.hovered)
            button.title = "Остановить"
            button.systemImage = "stop.fill"
            verify(button.hovered)
            verify(findChild(button, "glow").visible)
        }

        function test_ghostHover() {
            const button = createTemporaryObject(ghostComponent, root, { systemImage: "plus" })
            const background = findChild(button, "background")
            verify(sameColor(background.color, Qt.rgba(1, 1, 1, 0.04)))
            verify(sameColor(background.borderColor, Theme.lineStrong))
            compare(background.borderWidth, 1)
            verify(background.capsule)
            mouseMove(button, button.width / 2, button.height / 2)
            verify(button.hovered)
            verify(sameColor(background.color, Qt.rgba(1, 1, 1, 0.09)))
            mouseMove(root, root.width - 1, root.height - 1)
            verify(sameColor(background.color, Qt.rgba(1, 1, 1, 0.04)))
        }

        function test_ghostTint() {
            const button = createTemporaryObject(ghostComponent, root, { systemImage: "stop.fill" })
            verify(sameColor(button.label.titleItem.color, Theme.text))
            button.tint = Theme.red
            verify(sameColor(button.label.titleItem.color, Theme.red))
            verify(sameColor(button.label.icon.color, Theme.red))
            const spy = createTemporaryObject(spyComponent, root, { target: button, signalName: "clicked" })
            mouseClick(button)
            compare(spy.count, 1)
        }

        function test_keyboard_data() {
            return [
                { tag: "primary space", component: primaryComponent, key: Qt.Key_Space },
                { tag: "primary return", component: primaryComponent, key: Qt.Key_Return },
                { tag: "ghost space", component: ghostComponent, key: Qt.Key_Space },
                { tag: "ghost enter", component: ghostComponent, key: Qt.Key_Enter },
            ]
        }
        function test_keyboard(data) {
            const button = createTemporaryObject(data.component, root)
            const spy = createTemporaryObject(spyComponent, root, { target: button, signalName: "clicked" })
            verify(button.activeFocusOnTab)
            button.forceActiveFocus()
            verify(button.activeFocus)
            keyClick(data.key)
            compare(spy.count, 1)
            if (data.component === primaryComponent) {
                button.enabled = false
                keyClick(data.key)
                compare(spy.count, 1)
                // A disabled button is not a tab stop.
                const disabled = createTemporaryObject(primaryComponent, root, { enabled: false })
                verify(!disabled.activeFocusOnTab)
            }
        }

        function test_accessibleName() {
            const primary = createTemporaryObject(primaryComponent, root)
            compare(primary.Accessible.name, "Конвертировать")
            compare(primary.Accessible.role, Accessible.Button)
            const ghost = createTemporaryObject(ghostComponent, root)
            compare(ghost.Accessible.name, "Добавить файлы")
            compare(ghost.Accessible.role, Accessible.Button)
        }

        function test_icon() {
            const icon = createTemporaryObject(Qt.createComponent("qrc:/qt/qml/Tarnel/Style/Icon.qml"), root,
                                               { name: "car.fill", size: 15, color: Theme.cyan })
            verify(icon)
            compare(icon.text, Symbols.glyph("car.fill"))
            compare(icon.font.family, Symbols.family)
            compare(icon.size, 15)
            compare(icon.font.pixelSize, Math.round(15 * icon.glyphScale))
            verify(icon.implicitWidth > 0)
            // No glow unless asked for; the glow is the symbol's own, behind it.
            const glow = findChild(icon, "glow")
            verify(!glow.visible)
            icon.glowColor = Theme.cyan
            icon.glowRadius = 6
            verify(glow.visible)
            compare(glow.text, icon.text)
            compare(glow.font.family, Symbols.family)
            compare(glow.blur, 6)
            verify(glow.z < 0)
            compare(glow.x, -glow.margin)
        }
    }
}
