#include "platform/page/PictureWorker.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <vector>

#include "platform/ExitProgramEnd.h"
#include "platform/page/pictures/PagePicture.h"

namespace pexadu {
namespace {

// What the process keeps of its workers, for its end: the decodes running now and the workers let
// go. Never destroyed: a worker may still be decoding while the program's globals go.
struct Workers {
    std::mutex mutex;
    std::condition_variable changed;
    // The cancel flag of each decode running now, on any worker.
    std::vector<std::shared_ptr<std::atomic<bool>>> running;
    struct LetGo {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<LetGo> letGo;
    // Set by exit()'s handler: from then on no decoder starts.
    bool exiting = false;
    bool waitsAtTheEnd = false;
};

Workers& TheWorkers()
{
    static auto* workers = new Workers;
    return *workers;
}

// Under the workers' mutex.
bool AllLetGoEnded(const Workers& workers)
{
    return std::all_of(workers.letGo.begin(), workers.letGo.end(),
                       [](const Workers::LetGo& worker) { return worker.ended->load(); });
}

void JoinEnded(Workers& workers)
{
    std::erase_if(workers.letGo, [](Workers::LetGo& worker) {
        if (!worker.ended->load()) return false;
        worker.thread.join();
        return true;
    });
}

// The longest the program's end waits for a decode. A decode costs a constant times its pixels, a
// fraction of a second for the largest picture a view lets through, and a cancelled one stops
// within a row of its walk or at its decoder's next read.
constexpr int kEndWaitMs = 5000;

// At the window application's end, for the workers of views already gone.
void WaitForWorkersAtTheEnd()
{
    if (PictureWorker::waitForLetGo(kEndWaitMs)) return;
    // The decoder would run on among Qt's destroyed globals and unloaded plug-ins.
    std::fprintf(stderr, "pexadu: a page picture still decoding at the end; ending at once\n");
    ExitProgramEnd::endInsteadOfExit(EXIT_FAILURE);
}

// exit() runs its handlers in the reverse order of their registration, and a global of Qt's made
// on first use (the image plug-in loader, the plug-ins it loads) registers its destruction then.
// This handler is registered after the readers' globals were made (ReadyForTheEnd), so it runs
// before any of them goes, and no decoder is left running when they do.
void CancelDecodesAtExit()
{
    Workers& workers = TheWorkers();
    std::unique_lock lock(workers.mutex);
    workers.exiting = true;
    for (const auto& cancelled : workers.running) cancelled->store(true);
    const bool ended = workers.changed.wait_for(lock, std::chrono::milliseconds(kEndWaitMs), [&] {
        return workers.running.empty() && AllLetGoEnded(workers);
    });
    JoinEnded(workers);
    if (ended) return;
    lock.unlock();
    std::fprintf(stderr, "pexadu: a page picture still decoding at exit(); ending at once\n");
    // exit()'s own status is not to be had here: Qt's X platform, the one that calls it, says 1.
    ExitProgramEnd::endInsteadOfExit(EXIT_FAILURE);
}

// One small picture of each format, decoded as the workers decode: Qt's image readers make their
// globals now, on the window's thread, before any worker exists.
void WarmImageReaders()
{
    static constexpr char kGif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                                   ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;";
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    QByteArray pictures[] = {QByteArray(kGif, sizeof kGif - 1), {}, {}};
    const char* written[] = {nullptr, "png", "jpeg"};
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        if (written[i]) {
            QBuffer buffer(&pictures[i]);
            buffer.open(QIODevice::WriteOnly);
            pixel.save(&buffer, written[i]);
        }
        qint64 left = 1;
        DecodePagePicture(pictures[i], left);
    }
}

// Once, on the window's thread, before the first worker starts.
void ReadyForTheEnd()
{
    static const bool ready = [] {
        WarmImageReaders();
        if (std::atexit(&CancelDecodesAtExit) != 0)
            std::fprintf(stderr, "pexadu: page pictures cannot be cancelled at exit()\n");
        return true;
    }();
    static_cast<void>(ready);
}

}  // namespace

// What the worker shares with its view is under one mutex: the job going in, the flag of the one
// in hand, and the receiver of its results, which the view takes away as it lets the worker go.
struct PictureWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    struct Job {
        QByteArray bytes;
        qint64 pixelsLeft = 0;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    std::optional<Job> job;
    std::shared_ptr<std::atomic<bool>> inHand;
    QObject* receiver = nullptr;
    bool busy = false;
    PictureDecoder decoder;
    Decoded decoded;
    std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
};

PictureWorker::PictureWorker(QObject& receiver, PictureDecoder decoder, Decoded decoded)
    : shared_(std::make_shared<Shared>())
{
    ReadyForTheEnd();
    shared_->receiver = &receiver;
    shared_->decoder = std::move(decoder);
    shared_->decoded = std::move(decoded);
    // Blocked here for the moment the thread is made, which inherits the mask: blocked from its
    // first instruction on.
    sigset_t ends;
    sigset_t before;
    sigemptyset(&ends);
    sigaddset(&ends, SIGTERM);
    sigaddset(&ends, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &ends, &before);
    try {
        thread_ = std::thread(&PictureWorker::Run, shared_);
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

PictureWorker::~PictureWorker()
{
    bool busy = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->receiver = nullptr;
        shared_->job.reset();
        if (shared_->inHand) shared_->inHand->store(true);
        busy = shared_->busy;
    }
    shared_->wake.notify_all();
    // An idle worker ends at once.
    if (!busy) {
        thread_.join();
        return;
    }
    Workers& workers = TheWorkers();
    std::lock_guard lock(workers.mutex);
    JoinEnded(workers);
    workers.letGo.push_back({std::move(thread_), shared_->ended});
    if (!workers.waitsAtTheEnd) {
        workers.waitsAtTheEnd = true;
        qAddPostRoutine(WaitForWorkersAtTheEnd);
    }
}

void PictureWorker::decode(QByteArray bytes, qint64 pixelsLeft)
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->job.emplace(Shared::Job{std::move(bytes), pixelsLeft, std::make_shared<std::atomic<bool>>(false)});
    }
    shared_->wake.notify_all();
}

bool PictureWorker::cancel()
{
    std::lock_guard lock(shared_->mutex);
    if (shared_->job) {
        shared_->job.reset();
        return false;
    }
    if (shared_->inHand) shared_->inHand->store(true);
    return true;
}

std::shared_ptr<const std::atomic<bool>> PictureWorker::ended() const
{
    return shared_->ended;
}

bool PictureWorker::waitForLetGo(int ms)
{
    Workers& workers = TheWorkers();
    std::unique_lock lock(workers.mutex);
    const bool ended =
        workers.changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return AllLetGoEnded(workers); });
    JoinEnded(workers);
    return ended;
}

void PictureWorker::Run(std::shared_ptr<Shared> shared)
{
    Workers& workers = TheWorkers();
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return shared->job || !shared->receiver; });
        if (!shared->receiver) break;
        Shared::Job job = std::move(*shared->job);
        shared->job.reset();
        shared->inHand = job.cancelled;
        shared->busy = true;
        lock.unlock();
        bool decodes = false;
        {
            std::lock_guard workersLock(workers.mutex);
            if (!workers.exiting) {
                workers.running.push_back(job.cancelled);
                decodes = true;
            }
        }
        QImage image;
        qint64 left = job.pixelsLeft;
        if (decodes) {
            try {
                image = shared->decoder(job.bytes, left, *job.cancelled);
            } catch (...) {
                // Out of memory in Qt's containers, most likely: the picture is missing.
                image = QImage();
            }
        }
        job.bytes = QByteArray();
        lock.lock();
        shared->busy = false;
        // Posted while the view cannot go; an event for a view that goes before it is delivered
        // goes with it, and one for a worker let go meanwhile is dropped.
        if (decodes && shared->receiver)
            QMetaObject::invokeMethod(
                shared->receiver,
                [shared, image = std::move(image), left] {
                    {
                        std::lock_guard deliveryLock(shared->mutex);
                        if (!shared->receiver) return;
                    }
                    shared->decoded(image, left);
                },
                Qt::QueuedConnection);
        lock.unlock();
        if (decodes) {
            {
                std::lock_guard workersLock(workers.mutex);
                std::erase(workers.running, job.cancelled);
            }
            workers.changed.notify_all();
        }
        lock.lock();
    }
    lock.unlock();
    {
        std::lock_guard workersLock(workers.mutex);
        shared->ended->store(true);
    }
    workers.changed.notify_all();
}

}  // namespace pexadu
