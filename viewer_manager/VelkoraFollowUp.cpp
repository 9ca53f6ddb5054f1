/*
 * Runs registered jobs on one background thread after a load's picture has been drawn. `Arm`
 * records the load, `OnPictureDrawn` queues it, and `WorkerMain` takes a copy of load and jobs and
 * runs them in the order they were added. `m_mutex` guards the state but is released while jobs
 * run, so they can be cancelled or added meanwhile.
 */
#include "VelkoraFollowUp.h"

#include "VistaDocItemVKV.h"

#include <algorithm>
#include <chrono>

// Polls instead of blocking so that a cancel is noticed while another thread holds the data lock
// exclusively. On false the lock is not held and the job should give up.
bool VelkoraFollowUpContext::LockShared(std::shared_lock<std::shared_mutex>& lock) const
{
    lock = std::shared_lock<std::shared_mutex>(doc.DataMutex(), std::defer_lock);
    while (!cancel) {
        if (lock.try_lock())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

VelkoraFollowUp::VelkoraFollowUp(VistaDocItemVKV& doc) : m_doc(doc) {}

VelkoraFollowUp::~VelkoraFollowUp()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_cancel = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

int VelkoraFollowUp::AddJob(std::wstring name, VelkoraFollowUpJob job)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int id = m_nextId++;
    m_jobs.push_back({id, std::move(name), std::move(job)});
    return id;
}

// A pass already under way works on its own copy of the list, so the removal counts from the next
// pass.
void VelkoraFollowUp::RemoveJob(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(), [id](const Job& j) { return j.id == id; }),
                 m_jobs.end());
}

void VelkoraFollowUp::Arm(const std::wstring& folder, short version)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = true;
    m_next.folder = folder;
    m_next.version = version;
    m_next.load = ++m_loads;
}

void VelkoraFollowUp::OnPictureDrawn()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_armed)
            return;
        // Disarming makes later redraws of the same load do nothing until `Arm` is called again.
        m_armed = false;
        m_queued = true;
        if (!m_thread.joinable())
            m_thread = std::thread(&VelkoraFollowUp::WorkerMain, this);
    }
    m_wake.notify_all();
}

void VelkoraFollowUp::Cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = false;
    m_queued = false;
    m_cancel = true;
    m_idle.notify_all();
}

// Must not be called from a job, which would wait for its own pass to end.
void VelkoraFollowUp::CancelAndWait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_armed = false;
    m_queued = false;
    m_cancel = true;
    m_idle.notify_all();
    m_idle.wait(lock, [this] { return !m_running; });
}

void VelkoraFollowUp::RunAndWait()
{
    OnPictureDrawn();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_queued && !m_running; });
}

bool VelkoraFollowUp::IsPending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_armed || m_queued || m_running;
}

unsigned long long VelkoraFollowUp::CompletedLoads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_completed;
}

void VelkoraFollowUp::WorkerMain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_queued; });
        if (m_stop)
            return;
        m_queued = false;
        m_running = true;
        // Reset under the same lock that clears `m_queued`. A cancel therefore either removes the
        // queued pass beforehand or stops this one, and is not lost in between.
        m_cancel = false;
        const Run run = m_next;
        const std::vector<Job> jobs = m_jobs;
        lock.unlock();
        const VelkoraFollowUpContext context{m_doc, run.folder, run.version, run.load, m_cancel};
        for (const Job& job : jobs) {
            if (m_cancel)
                break;
            try {
                if (job.run)
                    job.run(context);
            } catch (...) {
                // A job that failed (out of memory, say) leaves the map as it is; the next
                // job still runs.
            }
        }
        lock.lock();
        // A cancelled pass is not counted, while one in which a job threw is.
        if (!m_cancel)
            ++m_completed;
        m_running = false;
        m_idle.notify_all();
    }
}
