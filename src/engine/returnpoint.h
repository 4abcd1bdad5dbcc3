#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QObject>

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

// Where background work hands its answer back to an object of the main thread that may be gone by
// then (a run stopped while its volume call still waits, a list or a tool status destroyed at the
// way out). QFuture::then(context, f) needs its context alive until the answer has been delivered,
// so the context is this small object, held by the work itself; the owner closes it when it goes,
// and an answer that comes later is dropped. Opened, closed and answered on the main thread only.
class ReturnPoint final : public QObject
{
public:
    static std::shared_ptr<ReturnPoint> open()
    {
        // The last holder may be a volume thread, or the event list being emptied as the
        // application object goes away: deleted by the event loop when there is one.
        return std::shared_ptr<ReturnPoint>(new ReturnPoint, [](ReturnPoint *point) {
            if (QCoreApplication::instance() && !QCoreApplication::closingDown())
                point->deleteLater();
            else
                delete point;
        });
    }

    // The owner is going: nothing more is delivered.
    void close() { m_open = false; }
    bool isOpen() const { return m_open; }

    // Calls `f` with `future`'s result (none for QFuture<void>) on the main thread once it is
    // ready, unless `point` has been closed by then.
    template <typename T, typename F>
    static void when(QFuture<T> future, const std::shared_ptr<ReturnPoint> &point, F f)
    {
        ReturnPoint *context = point.get();
        if constexpr (std::is_void_v<T>) {
            future.then(context, [point, f = std::move(f)]() mutable {
                if (point->isOpen())
                    f();
            });
        } else {
            future.then(context, [point, f = std::move(f)](const T &value) mutable {
                if (point->isOpen())
                    f(value);
            });
        }
    }
    // The same; a result that comes after the point was closed goes to `dropped` instead (on the
    // main thread too), for what it holds to be let go of properly.
    template <typename T, typename F, typename D>
    static void when(QFuture<T> future, const std::shared_ptr<ReturnPoint> &point, F f, D dropped)
    {
        future.then(point.get(), [point, f = std::move(f), dropped = std::move(dropped)](const T &value) mutable {
            if (point->isOpen())
                f(value);
            else
                dropped(value);
        });
    }

private:
    ReturnPoint() = default;
    std::atomic_bool m_open{true};
};
