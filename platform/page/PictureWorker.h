// The thread of a page view that decodes its pictures, one at a time, so that whatever a decoder
// does the window's loop keeps its pace (QtWebView.h). Only bytes and the pixels left go in and a
// picture comes back; each picture has a cancel flag of its own, which the PNG walk looks at a row
// at a time and the decoder's reads at each read (PagePicture.h), so that a cancelled decode stops
// within a row or a read.
//
// A worker let go (its view gone, or its picture cancelled) is never waited for: it ends on its
// own at its decoder's next read. What must not outlive the program's end is handled here, for
// every worker of the process: the window application's end waits a few seconds for those let
// go, and an end by exit() (Qt's X platform ends so when the display goes) cancels every decode
// and waits as long before Qt's image-reading globals are destroyed, past which it runs the end
// hook and ends the process at once (ExitProgramEnd.h). The workers block SIGTERM and SIGHUP, so
// that the end signals' handler runs on the window's thread (EndSignals.h).
#pragma once

#include <QByteArray>
#include <QImage>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QObject;

namespace pexadu {

// How a view decodes a picture's bytes within the page's pixels left: DecodePagePicture unless a
// test gives another. It runs on the worker, so it touches nothing but its arguments and what it
// owns, and it may run on after its view is gone; cancelled is set once its picture is no longer
// wanted. A decoder that throws gives a missing picture.
using PictureDecoder =
    std::function<QImage(const QByteArray& bytes, qint64& pixelsLeft, const std::atomic<bool>& cancelled)>;

class PictureWorker {
public:
    // A picture decoded, with the pixels left.
    using Decoded = std::function<void(QImage image, qint64 pixelsLeft)>;

    // The first worker of the process readies Qt's image readers on this (the window's) thread
    // first. decoded runs on receiver's thread, never once receiver or this worker is gone.
    // Throws std::system_error when no thread is to be had.
    PictureWorker(QObject& receiver, PictureDecoder decoder, Decoded decoded);
    // Cancels the picture in hand and lets the thread go, never waiting for it.
    ~PictureWorker();
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    // One picture at a time: the next once the last has come back or been cancelled.
    void decode(QByteArray bytes, qint64 pixelsLeft);
    // Cancels the picture given last. True when its decode is under way or done and its result is
    // on its way back (it still comes); false when it was dropped before it began (nothing comes).
    bool cancel();
    // Set once the thread has ended (after it was let go).
    std::shared_ptr<const std::atomic<bool>> ended() const;

    // Waits up to ms for the workers let go to end; true when none is left.
    static bool waitForLetGo(int ms);

private:
    struct Shared;
    static void Run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace pexadu
