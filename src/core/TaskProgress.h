#pragma once

#include <atomic>
#include <exception>

// What a long task on a worker thread tells the window thread that waits for it (how far it has
// come), and the window's request to stop. Both sides only read and write the atomics.
struct TaskProgress {
    std::atomic<int> done{0};
    std::atomic<int> total{0}; // 0 while the amount of work is not known
    std::atomic<bool> cancelled{false};
};

// Thrown by a task that stops because the user cancelled it.
class TaskCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

inline void ThrowIfCancelled(const TaskProgress* progress) {
    if (progress && progress->cancelled.load(std::memory_order_relaxed))
        throw TaskCancelled();
}
