#pragma once

#include <atomic>

// Where a run stands, shared between the run on the main thread and its work on the volume
// threads: a stop is honoured until the output begins to take its name, never after.
class RunPhase
{
public:
    // The run is over (stopped, failed, or the program is quitting): what the volume threads
    // have not begun yet is not done.
    void cancel() { m_state.store(Cancelled); }
    // Cancels unless the final move has begun; true when this call cancelled the run.
    bool cancelBeforeCommit()
    {
        int working = Working;
        return m_state.compare_exchange_strong(working, Cancelled);
    }
    // The final move begins unless the run has been cancelled; true when it may.
    bool beginCommit()
    {
        int working = Working;
        return m_state.compare_exchange_strong(working, Committing);
    }
    bool isCancelled() const { return m_state.load() == Cancelled; }

private:
    enum State { Working, Cancelled, Committing };
    std::atomic_int m_state{Working};
};
