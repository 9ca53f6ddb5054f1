// Jobs that wait for the first picture of a map: when they start, that the view draws while
// they run, and that a new load stops them. Events and counts, no timing.

#include <VelkoraFixture.h>

#include <VelkoraTestSupport.h>
#include <VelkoraRender.h>
#include <VelkoraViewerManager.h>

#include <Figura.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

void writeMap(VelkoraFixture& f)
{
    f.Write("point.csv", "ID,B,L,H,Bx,Ly,Ref,MCode1,MCode2,MCode3",
            {"1,0,0,0,1000,2000,0,0,0,0", "2,0,0,0,1100,2100,0,0,0,0"});
    f.Write("line.csv", "ID,BPID,FPID,BLID,FLID", {"1,1,2,0,0"});
    f.Write("roadedge.csv", "ID,LID,LinkID", {"1,1,0"});
    f.Write("idx.csv", "No,Code,File", {"1,R001,roadedge.csv"});
}

// A flag that one thread raises and another waits for (bounded, so that a fault fails
// instead of hanging).
class Signal
{
public:
    void Raise()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_up = true;
        m_cv.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> g(m_mutex);
        return m_cv.wait_for(g, std::chrono::seconds(20), [this] { return m_up; });
    }
    bool IsUp()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_up;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_up = false;
};

class FollowUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VelkoraTestGuiApp();
        writeMap(fixture);
        ASSERT_TRUE(map.Create(QSize(64, 48)));
    }
    // A load as the manager runs it: through the document's two entry points.
    void Load()
    {
        map.Doc().RemoveAll();
        ASSERT_TRUE(map.Doc().LoadFilePoint(fixture.Folder() + L"/point.csv"));
        map.Doc().LoadVelkoraFolder(fixture.Folder(), VelkoraFormat110);
    }
    int drawnLines()
    {
        GLRecorder rec(GLRecorder::Forward);
        map.Render();
        int n = 0;
        for (const GLRecordedPrimitive& p : rec.Primitives())
            n += p.mode == GL_LINES ? 1 : 0;
        return n;
    }

    VelkoraFixture fixture;
    VelkoraOffscreenMap map;
};

} // namespace

TEST_F(FollowUpTest, JobsStartAfterTheFirstPictureAndTheViewDrawsMeanwhile)
{
    Signal started, release, done;
    std::atomic<int> runs{0};
    std::atomic<int> sawElements{-1};
    VelkoraFollowUp& follow = map.Doc().FollowUp();
    follow.AddJob(L"index", [&](const VelkoraFollowUpContext& c) {
        ++runs;
        {
            std::shared_lock<std::shared_mutex> lock;
            if (c.LockShared(lock))
                sawElements = c.doc.GetRDXElmDB().TopShape() ? 1 : 0;
        }
        started.Raise();
        release.Wait();
        done.Raise();
    });

    Load();
    EXPECT_TRUE(follow.IsPending()) << "armed by the load";
    EXPECT_EQ(runs.load(), 0) << "nothing runs before the map is drawn";

    EXPECT_EQ(drawnLines(), 1) << "first picture";
    ASSERT_TRUE(started.Wait());
    EXPECT_EQ(sawElements.load(), 1) << "the job reads the built map";
    // The job holds on; the view keeps drawing the map.
    EXPECT_EQ(drawnLines(), 1);
    EXPECT_EQ(drawnLines(), 1);
    EXPECT_FALSE(done.IsUp());
    release.Raise();
    ASSERT_TRUE(done.Wait());

    // Later pictures of the same map start nothing new.
    EXPECT_EQ(drawnLines(), 1);
    follow.CancelAndWait();
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(FollowUpTest, ANewLoadStopsTheRunningJobsBeforeItWritesTheMap)
{
    Signal started[2];
    std::atomic<int> runs{0}, cancelled{0}, secondJob{0};
    VelkoraFollowUp& follow = map.Doc().FollowUp();
    follow.AddJob(L"checks", [&](const VelkoraFollowUpContext& c) {
        const int run = runs++;
        std::shared_lock<std::shared_mutex> lock;
        if (!c.LockShared(lock))
            return;
        if (run < 2)
            started[run].Raise();
        // Polls its flag as a long job does, holding the map all the while.
        while (!c.cancel)
            std::this_thread::yield();
        ++cancelled;
    });
    follow.AddJob(L"after", [&](const VelkoraFollowUpContext&) { ++secondJob; });

    Load();
    drawnLines();
    ASSERT_TRUE(started[0].Wait());
    // The next load empties the document first: the job lets go of the map before that.
    Load();
    EXPECT_EQ(cancelled.load(), 1);
    EXPECT_EQ(secondJob.load(), 0) << "a cancelled map runs no further job";
    EXPECT_EQ(follow.CompletedLoads(), 0u);

    // The new map's jobs start with its first picture.
    EXPECT_EQ(drawnLines(), 1);
    ASSERT_TRUE(started[1].Wait());
    follow.CancelAndWait();
    EXPECT_EQ(runs.load(), 2);
    EXPECT_EQ(cancelled.load(), 2);
}

TEST_F(FollowUpTest, JobsGetTheMapTheyFollowAndRemovedJobsDoNotRun)
{
    Signal done;
    VelkoraFollowUp& follow = map.Doc().FollowUp();
    std::wstring folder;
    unsigned long long load = 0;
    follow.AddJob(L"one", [&](const VelkoraFollowUpContext& c) {
        folder = c.folder;
        load = c.load;
    });
    follow.AddJob(L"two", [&](const VelkoraFollowUpContext&) { done.Raise(); });
    const int removed = follow.AddJob(L"removed", [&](const VelkoraFollowUpContext&) { FAIL(); });
    follow.RemoveJob(removed);
    Load();
    drawnLines();
    ASSERT_TRUE(done.Wait());
    follow.CancelAndWait(); // nothing runs any more: returns at once
    EXPECT_EQ(folder, fixture.Folder());
    EXPECT_EQ(load, 1u);
}
