/*
 * Runs release callbacks one at a time, in the order queued, on a single background thread, so
 * that the caller need not wait for large objects to be freed. One mutex guards the queue and the
 * flags; one condition wakes the worker, the other wakes those waiting for it to fall idle.
 */
#include "VelkoraReaper.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

class Reaper
{
public:
    ~Reaper()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        // The worker leaves only once the queue is empty, so joining also finishes all queued
        // work.
        if (m_thread.joinable())
            m_thread.join();
    }

    void Add(std::function<void()> free)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Started on first use; after a failed start the next call tries again.
            if (!m_thread.joinable()) {
                try {
                    m_thread = std::thread(&Reaper::Main, this);
                } catch (...) {
                    // No thread: free here and now.
                }
            }
            if (m_thread.joinable()) {
                m_queue.push_back(std::move(free));
                m_wake.notify_all();
                return;
            }
        }
        free();
    }

    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // An empty queue is not enough, since the last callback may still be running.
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }

private:
    void Main()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return; // stopping with nothing left
            std::function<void()> free = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
            // Unlocked while freeing, so other threads can queue more meanwhile.
            lock.unlock();
            free();
            // Destroys what the callback captured before m_busy is cleared, so Wait covers that
            // too.
            free = nullptr;
            lock.lock();
            m_busy = false;
            if (m_queue.empty())
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

Reaper& reaper()
{
    static Reaper r;
    return r;
}

} // namespace

void VelkoraFreeLater(std::function<void()> free) { reaper().Add(std::move(free)); }

void VelkoraWaitFreed() { reaper().Wait(); }
