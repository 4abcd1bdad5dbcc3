/*
 * Runs a callback once a window is on the screen. If the window is already exposed, the callback
 * runs at once. Otherwise an ExposureWatch, a child of the window that filters its events, runs it
 * on the first Expose event.
 */
#include "firstexposure.h"

#include <QEvent>
#include <QObject>
#include <QWindow>

#include <utility>

namespace {

// Watches one window's events until it is exposed, then goes; the window owns it meanwhile.
class ExposureWatch : public QObject
{
public:
    ExposureWatch(QWindow *window, std::function<void()> action)
        : QObject(window), m_action(std::move(action))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            m_action();
            // Deleted later, not at once: the watch is still inside its own eventFilter call here.
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void whenExposed(QWindow *window, std::function<void()> action)
{
    if (window->isExposed())
        action();
    else
        new ExposureWatch(window, std::move(action));
}
