/*
 * A thread waits until the deadline; on timeout it sets m_expired and interrupts the engine, and
 * the destructor stops it and clears the interrupt.
 */
#include "ScriptWatchdog.h"

#include <QJSEngine>

ScriptWatchdog::ScriptWatchdog(QJSEngine& engine, std::chrono::milliseconds limit)
    : m_engine(engine), m_limit(limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    m_thread = std::thread([this, deadline] {
        std::unique_lock lock(m_mutex);
        // True when m_stop was set first, so no interrupt happens.
        if (m_wake.wait_until(lock, deadline, [this] { return m_stop; }))
            return;
        m_expired = true;
        m_engine.setInterrupted(true); // safe from any thread
    });
}

ScriptWatchdog::~ScriptWatchdog() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    m_engine.setInterrupted(false);
}
