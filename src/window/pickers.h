#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWindow;

// The open panels of the window: modal file dialogs that report their choice later, through a
// callback, once the user has confirmed. A cancelled dialog calls nothing. Both need a
// QApplication (they are widget dialogs); without one they do nothing.
namespace Pickers {

enum class Panel { Sources, Output };

// The folder a panel opens in: the folder of its last confirmed pick, kept between launches
// (while that folder still exists), else the user's home folder. Asks the disk: the panels ask it
// off the main thread, and open in the home folder when the answer does not come within two seconds.
QString startFolder(Panel panel);
// Records where a panel's pick was confirmed.
void remember(Panel panel, const QString &folder);

// The source panel's filters: the media extensions the list accepts first, every file second.
QStringList sourceFilters();

// Files and folders together, several at once. `parent` (may be null) is the window the dialog
// stands over; `message` is shown as its title.
void chooseFilesAndFolders(QWindow *parent, const QString &message, std::function<void(const QList<QUrl> &)> done);

// While a panel of a kind is open (or about to open), asking for another brings it to the front.

// One folder; new folders can be made in the dialog.
void chooseFolder(QWindow *parent, const QString &message, std::function<void(const QUrl &)> done);

} // namespace Pickers
