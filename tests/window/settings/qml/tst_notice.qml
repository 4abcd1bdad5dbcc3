import QtQuick
import QtTest
import Tarnel.App
import Tarnel.Engine

Item {
    id: root
    width: 900
    height: 600

    Component {
        id: viewComponent
        ContentView {
            queue: ConversionQueue {}
            anchors.fill: parent
        }
    }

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
            // The terminal by its name on each system ("Терминал" is the macOS application).
            const terminal = Qt.platform.os === "osx" ? "Терминале" : "терминале";
            compare(explanation.text,
                    "Приложение использует ffmpeg для конвертации.\nУстановите его одной командой в " + terminal + ":");
            compare(explanation.lineCount, 2);
            compare(explanation.horizontalAlignment, Text.AlignHCenter);
            // The system's own install command (see tst_viewtext for the choice).
            const command = findChild(notice, "command").text;
            compare(command, ViewText.installCommand);
            verify(/^(brew install|sudo (apt|dnf|zypper) install|sudo pacman -S) ffmpeg$/.test(command), command);
            if (Qt.platform.os !== "osx")
                compare(ViewText.revealTitle, "Показать в папке");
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
            compare(Fixture.clipboardText, ViewText.installCommand);
            mouseClick(button);
            compare(Fixture.clipboardText, ViewText.installCommand);
            // The accessible press does the same.
            Fixture.clipboardText = "x";
            button.Accessible.pressAction();
            compare(Fixture.clipboardText, ViewText.installCommand);
        }

        // The window looks for ffmpeg again when asked (the window becoming active, the notice's
        // «Проверить снова»): the notice comes and goes with the next check after the tool
        // disappears or appears.
        function test_noticeFollowsTheToolAtEveryCheck() {
            Fixture.setFfmpegFound(true);
            const view = createTemporaryObject(viewComponent, root);
            tryCompare(view.queue.tools, "ffmpegAvailable", true, 5000);
            verify(!view.missingFFmpeg.visible);
            verify(view.settings.visible);

            Fixture.setFfmpegFound(false);
            view.queue.tools.recheck();
            tryCompare(view.missingFFmpeg, "visible", true, 5000);
            verify(!view.settings.visible);
            verify(!view.fileList.visible);
            verify(view.header.visible);

            // Jobs added meanwhile are kept and listed once the working area is back.
            view.queue.list.add(Fixture.makeSources(["film.mkv"]));
            compare(view.queue.list.count, 1);
            Fixture.setFfmpegFound(true);
            mouseClick(findChild(view.missingFFmpeg, "recheckButton"));
            tryCompare(view.missingFFmpeg, "visible", false, 5000);
            verify(view.settings.visible);
            verify(view.fileList.visible);
            compare(view.queue.list.count, 1);
        }

        function test_commandIsSelectableNotEditable() {
            const notice = make();
            const command = findChild(notice, "command");
            verify(command.readOnly);
            mouseDrag(command, 1, command.height / 2, command.width - 2, 0);
            verify(command.selectedText.length > 0);
            verify(ViewText.installCommand.indexOf(command.selectedText) >= 0);
            command.forceActiveFocus();
            keyClick(Qt.Key_X);
            compare(command.text, ViewText.installCommand);
        }
    }
}
