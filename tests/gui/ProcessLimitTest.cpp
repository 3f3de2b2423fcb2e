// The editor where the system makes no more threads for it (a user's process
// limit, prlimit --nproc): a big picture still opens, shows whole and gets a
// second window, read in place of in the background. Run by
// under-a-process-limit.sh with MORVANE_HOLD_THREADS=1: the test then holds
// every thread the limit still allows, once Qt has made the ones of its own
// pool (Qt waits for ever for a pool thread it could not make), so that none
// is left for the editor. Without it, as any window test.
#include "GuiFixture.h"
#include "Resource.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Holds every thread the system still makes, until it goes.
class ThreadHold {
public:
    ThreadHold()
    {
        // A limit far above any the script sets means there is none.
        constexpr std::size_t kMost = 2000;
        while (m_threads.size() < kMost) {
            try {
                m_threads.emplace_back([this] {
                    std::unique_lock<std::mutex> lock(m_mutex);
                    m_changed.wait(lock, [this] { return m_released; });
                });
            } catch (const std::system_error&) {
                m_bLimited = true;
                break;
            }
        }
    }
    ~ThreadHold()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    ThreadHold(const ThreadHold&) = delete;
    ThreadHold& operator=(const ThreadHold&) = delete;

    bool Limited() const { return m_bLimited; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_bLimited = false;
    std::vector<std::thread> m_threads;
};

struct UnderAProcessLimit : GuiFixture {};

TEST_F(UnderAProcessLimit, ABigPictureOpensWholeAndGetsASecondWindow)
{
    std::unique_ptr<ThreadHold> hold;
    if (std::getenv("MORVANE_HOLD_THREADS")) {
        // A conversion big enough to be split over every thread of Qt's pool.
        const QImage warm = QImage(4000, 4000, QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(warm.isNull());
        hold = std::make_unique<ThreadHold>();
        ASSERT_TRUE(hold->Limited()) << "the process limit does not hold";
    }
    // Big enough that its pages are prefetched on a thread of their own, and
    // not read within the wait, so that it would go to the background.
    constexpr int width = 5000, height = 5000;
    const std::string path = writeTga("gross.tga", width, height);
    BackgroundOpen::SetWait(std::chrono::milliseconds(0));
    auto* doc = dynamic_cast<CMorvaneDoc*>(app->OpenDocumentFile(path.c_str()));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(QTest::qWaitFor([doc] { return !doc->IsLoading(); }, 60000));
    ASSERT_TRUE(doc->GetWorkImage());
    EXPECT_EQ(doc->GetImageSize(), CSize(width, height));
    EXPECT_TRUE(boxes.texts().empty());

    // The picture as an open without any limit reads it.
    CMorvaneDoc plain;
    ASSERT_TRUE(plain.OnOpenDocument(path.c_str()));
    const WorkImage& shown = *doc->GetWorkImage();
    const WorkImage& expected = *plain.GetWorkImage();
    for (int y : {0, height / 2, height - 1})
        EXPECT_EQ(std::memcmp(shown.Bits() + y * shown.stride, expected.Bits() + y * expected.stride, 3 * width), 0)
            << "row " << y;

    frame()->SendCommand(ID_WINDOW_NEW);
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame()->GetChildFrames().size() == 2; }, 20000));
    EXPECT_EQ(activeView()->GetDocument(), doc);
}

}  // namespace
