#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>

namespace kite {

// Runs work off the main thread: three queues (task kinds 0, 1 and 2), each
// with one worker that runs its tasks one at a time in queueing order. After
// a task has run, its completion is posted to the director's scheduler and
// runs on the main thread in a later scheduler step, with the argument given
// at queueing time. The director must exist before the pool is created.
class TaskPool {
public:
    using TaskCallback = std::function<void(void*)>;
    using Task = std::function<void()>;
    // Starts a worker thread running the given loop; throws std::system_error
    // when the thread cannot start, as std::thread does.
    using WorkerStarter = std::function<std::thread(std::function<void()>)>;

    static constexpr int kTaskKinds = 3;

    // Null when a worker could not be started (logged); nothing is stored
    // then and the next call tries again.
    static TaskPool* getInstance();
    // Waits for the running tasks; queued ones are dropped without running.
    static void destroyInstance();
    // How the pool starts its workers; std::thread unless replaced.
    static void setWorkerStarter(WorkerStarter starter);

    // kind is 0, 1 or 2; callback must be callable. Any thread may queue.
    void enqueue(int kind, TaskCallback callback, void* callbackParam, Task task);

    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

private:
    class TaskQueue;

    TaskPool();
    ~TaskPool();

    // Destroyed in reverse order: 2, 1, then 0.
    std::unique_ptr<TaskQueue> _queues[kTaskKinds];
};

} // namespace kite
