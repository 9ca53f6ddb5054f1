#pragma once
// Work of a load that can wait until the map has been drawn once (a picking index, map
// checks ...): the jobs registered here run one after another on a worker thread of their own,
// started by the first picture of each new map, while the view stays free to draw and to
// answer input.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

class VistaDocItemVKV;

// What a job gets. It reads the document under doc.DataMutex() taken shared (drawing takes it
// shared as well, a load exclusively), polls `cancel` at least every few thousand records and
// returns soon once it is set: a new load or closing the document waits for that.
struct VelkoraFollowUpContext
{
    VistaDocItemVKV& doc;
    std::wstring folder;
    short version = 0;
    unsigned long long load = 0; // 1 for the first map of the document, then 2, 3, ...
    const std::atomic<bool>& cancel;

    // Takes doc.DataMutex() shared, retrying while a load holds it; false (nothing taken) once
    // cancelled. Jobs take the document this way, never by a blocking lock.
    bool LockShared(std::shared_lock<std::shared_mutex>& lock) const;
};

using VelkoraFollowUpJob = std::function<void(const VelkoraFollowUpContext&)>;

class VelkoraFollowUp
{
public:
    explicit VelkoraFollowUp(VistaDocItemVKV& doc);
    // Cancels what runs and waits for the worker.
    ~VelkoraFollowUp();
    VelkoraFollowUp(const VelkoraFollowUp&) = delete;
    VelkoraFollowUp& operator=(const VelkoraFollowUp&) = delete;

    // Registers a job for every later map, run in the order of registration; returns its id.
    int AddJob(std::wstring name, VelkoraFollowUpJob job);
    void RemoveJob(int id);

    // A load built a map from `folder`: its jobs start after the next picture (OnPictureDrawn).
    void Arm(const std::wstring& folder, short version);
    // The view drew the document's map. Starts the armed jobs and returns at once.
    void OnPictureDrawn();
    // Stops the jobs of the current map soon and forgets an armed start; returns at once.
    void Cancel();
    // Cancel, then wait until no job runs (only for callers about to write the document; a job
    // that polls its flag ends within milliseconds).
    void CancelAndWait();

    // Starts an armed run without waiting for a picture (a view that draws offscreen, a tool)
    // and waits until no job is queued or runs.
    void RunAndWait();

    // Armed, queued or running.
    bool IsPending() const;
    // Number of maps whose jobs all ran to their end (not cancelled).
    unsigned long long CompletedLoads() const;

private:
    struct Job
    {
        int id;
        std::wstring name;
        VelkoraFollowUpJob run;
    };
    struct Run
    {
        std::wstring folder;
        short version = 0;
        unsigned long long load = 0;
    };

    void WorkerMain();

    VistaDocItemVKV& m_doc;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<Job> m_jobs;
    int m_nextId = 1;
    bool m_armed = false;
    bool m_queued = false;
    bool m_running = false;
    bool m_stop = false;
    Run m_next;
    unsigned long long m_loads = 0;
    unsigned long long m_completed = 0;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};
