#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

// Interrupts a script engine once a time limit has passed, from a thread of its own: a script stuck
// in a loop never returns to the thread that runs it. The engine stays interrupted until the
// watchdog ends, so every later call fails fast as well; the owner asks expired() to tell a timeout
// from a script error.
class ScriptWatchdog {
public:
    ScriptWatchdog(QJSEngine& engine, std::chrono::milliseconds limit);
    ~ScriptWatchdog(); // stops the thread and lets the engine run again
    ScriptWatchdog(const ScriptWatchdog&) = delete;
    ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

    bool expired() const { return m_expired.load(); }
    std::chrono::milliseconds limit() const { return m_limit; }

private:
    QJSEngine& m_engine;
    std::chrono::milliseconds m_limit;
    std::atomic<bool> m_expired{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
