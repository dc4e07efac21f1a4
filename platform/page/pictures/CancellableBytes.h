// The bytes of one picture as its decoder reads them: a read-only device over them whose every
// read fails once the picture's job is cancelled (a flag another thread sets), so that a decoder
// reading it stops within one read of the cancel. Every read reaches the device (it is opened
// unbuffered), and it is no QBuffer, which Qt's JPEG reader would read straight from memory.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <atomic>

namespace pexadu {

class CancellableBytes : public QIODevice {
public:
    // No flag: never cancelled.
    explicit CancellableBytes(const std::atomic<bool>* cancelled = nullptr) : cancelled_(cancelled) {}

    // The bytes, given before the device is opened.
    void setData(QByteArray bytes) { bytes_ = std::move(bytes); }
    const QByteArray& data() const { return bytes_; }

    // Read only.
    bool open(OpenMode mode) override;
    qint64 size() const override { return bytes_.size(); }
    // Nothing is left to read once cancelled (and so the device is at its end).
    qint64 bytesAvailable() const override { return cancelled() ? 0 : QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool cancelled() const { return cancelled_ && cancelled_->load(); }

    const std::atomic<bool>* cancelled_;
    QByteArray bytes_;
};

}  // namespace pexadu
