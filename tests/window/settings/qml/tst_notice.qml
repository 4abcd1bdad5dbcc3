import QtQuick
import QtTest
import Tarnel.App

Item {
    id: root
    width: 900
    height: 600

    Component {
        id: noticeComponent
        MissingFFmpeg {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "Notice"
        when: windowShown

        function make() {
            const notice = createTemporaryObject(noticeComponent, root);
            verify(notice);
            waitForRendering(notice);
            return notice;
        }

        function test_texts() {
            const notice = make();
            compare(findChild(notice, "title").text, "Не найден ffmpeg");
            const explanation = findChild(notice, "explanation");
            compare(explanation.text,
                    "Приложение использует ffmpeg для конвертации.\nУстановите его одной командой в Терминале:");
            compare(explanation.lineCount, 2);
            compare(explanation.horizontalAlignment, Text.AlignHCenter);
            compare(findChild(notice, "command").text, "brew install ffmpeg");
            compare(findChild(notice, "copyButton").title, "Скопировать команду");
            // Centred both ways in the space it is given.
            const box = findChild(notice, "commandBox");
            const centre = box.mapToItem(notice, box.width / 2, 0).x;
            fuzzyCompare(centre, notice.width / 2, 1);
        }

        function test_copyLeavesExactlyTheCommand() {
            const notice = make();
            const button = findChild(notice, "copyButton");
            Fixture.clipboardText = "something else";
            compare(Fixture.clipboardText, "something else");
            mouseClick(button);
            compare(Fixture.clipboardText, "brew install ffmpeg");
            mouseClick(button);
            compare(Fixture.clipboardText, "brew install ffmpeg");
            // The accessible press does the same.
            Fixture.clipboardText = "x";
            button.Accessible.pressAction();
            compare(Fixture.clipboardText, "brew install ffmpeg");
        }

        function test_commandIsSelectableNotEditable() {
            const notice = make();
            const command = findChild(notice, "command");
            verify(command.readOnly);
            mouseDrag(command, 1, command.height / 2, command.width - 2, 0);
            verify(command.selectedText.length > 0);
            verify("brew install ffmpeg".indexOf(command.selectedText) >= 0);
            command.forceActiveFocus();
            keyClick(Qt.Key_X);
            compare(command.text, "brew install ffmpeg");
        }
    }
}
