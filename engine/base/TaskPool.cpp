/*
 * Keeps one worker thread per task kind and hands finished work back to the main thread. A queued
 * task waits with its completion in a pair of parallel queues under one mutex; the worker takes
 * both, runs the task unlocked and posts the completion to the scheduler. Shutting down empties
 * the queues and joins each worker.
 */
#include "base/TaskPool.h"

#include "base/Director.h"
#include "base/Scheduler.h"
#include "console/Log.h"

#include <new>
#include <system_error>

namespace kite {

namespace {

// Set only once a pool is fully built, so a failed start leaves it null.
TaskPool* poolInstance = nullptr;

std::thread startThread(std::function<void()> loop)
{
    return std::thread(std::move(loop));
}

// A function-local static, so it is ready even when first used during static initialisation.
TaskPool::WorkerStarter& workerStarter()
{
    static TaskPool::WorkerStarter starter = startThread;
    return starter;
}

// Waits in step with its task: the two queues are pushed, popped and emptied together, so their
// fronts belong together.
struct Completion {
    TaskPool::TaskCallback callback;
    void* param;
};

} // namespace

class TaskPool::TaskQueue {
public:
    // Throws std::system_error when the worker cannot start.
    TaskQueue()
    {
        // Started in the body, when the mutex, the condition variable and the flag that run() uses
        // already exist.
        _worker = workerStarter()([this] { run(); });
    }

    ~TaskQueue()
    {
        // Dropped tasks move into these locals, so their captured objects are destroyed after the
        // join and outside the lock.
        std::queue<Task> tasks;
        std::queue<Completion> completions;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
            tasks.swap(_tasks);
            completions.swap(_completions);
        }
        _wakeUp.notify_all();
        // A task already running still finishes and posts its completion first. Joining means a
        // task must not destroy the pool it runs in.
        _worker.join();
    }

    void enqueue(TaskCallback callback, void* param, Task task)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stop) {
                return;
            }
            _tasks.push(std::move(task));
            _completions.push(Completion{std::move(callback), param});
        }
        _wakeUp.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            Task task;
            Completion completion;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                // The condition is tested under the lock, so neither a spurious wake-up nor a
                // notification sent before the wait causes trouble.
                _wakeUp.wait(lock, [this] { return _stop || !_tasks.empty(); });
                // Empty after the wait can only mean that the queue is stopping.
                if (_tasks.empty()) {
                    return;
                }
                task = std::move(_tasks.front());
                _tasks.pop();
                completion = std::move(_completions.front());
                _completions.pop();
            }
            // Runs without the lock, so others can queue meanwhile.
            task();
            Director::getInstance()->getScheduler()->postToMainThread(
                [callback = std::move(completion.callback), param = completion.param] { callback(param); });
        }
    }

    std::thread _worker;
    std::queue<Task> _tasks;
    std::queue<Completion> _completions;
    std::mutex _mutex;
    std::condition_variable _wakeUp;
    bool _stop = false;
};

TaskPool::TaskPool()
{
    // If a later worker fails to start, the queues already built are destroyed, and their workers
    // joined, before the exception reaches getInstance.
    for (auto& queue : _queues) {
        queue = std::make_unique<TaskQueue>();
    }
}

TaskPool::~TaskPool()
{
    for (int kind = kTaskKinds - 1; kind >= 0; --kind) {
        _queues[kind].reset();
    }
}

TaskPool* TaskPool::getInstance()
{
    if (poolInstance) {
        return poolInstance;
    }
    // The workers reach the director; make sure it exists before they start.
    Director::getInstance();
    try {
        poolInstance = new TaskPool;
    } catch (const std::system_error& error) {
        logError("TaskPool: cannot start a worker thread: %s", error.what());
    } catch (const std::bad_alloc&) {
        logError("TaskPool: out of memory");
    }
    return poolInstance;
}

void TaskPool::destroyInstance()
{
    delete poolInstance;
    poolInstance = nullptr;
}

void TaskPool::setWorkerStarter(WorkerStarter starter)
{
    // An empty starter restores the default. Only pools created afterwards are affected.
    workerStarter() = starter ? std::move(starter) : WorkerStarter(startThread);
}

void TaskPool::enqueue(int kind, TaskCallback callback, void* callbackParam, Task task)
{
    _queues[kind]->enqueue(std::move(callback), callbackParam, std::move(task));
}

} // namespace kite
