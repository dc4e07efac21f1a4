// libFuzzer target for a page's picture as the page views decode it: the format gate, the walks
// (JPEG scans, PNG chunks, GIF blocks) and Qt's own decoders, on a page's whole pixel budget. A
// picture is charged its header's pixels before it is decoded or nothing; one that decodes stays
// within the side limit, is charged exactly its pixels, keeps no text, and is refused, uncharged,
// by a budget one pixel short of it. Every PNG the walk lets through is written in the one form
// (read by the tests' own reader, which counts its rows from its header and inflates its stream
// with zlib), holds the rows the decode reports, and is written the same when walked again. The
// GIF the walk writes is read by the tests' reader of its form, not with the walk's code: it is in
// the one form (one control block of 4, one image, full sub-blocks, no LZW code past the image's
// last pixel, outside the table, after more than eight clear codes in a row or after the end
// code), its codes make the pixels the decode reports, the image is no wider or taller than the
// picture shown, and a walk of it writes it again alike. Nothing is kept from one input to the
// next.
//
// An input costs what its pixels allow: its user CPU time is held to a share for what any picture
// costs (its bytes' walks, the checks here) and one a pixel it was charged, so that a costly input
// is a finding however small its picture, and the largest picture the gate takes is none. The
// time bounds of libFuzzer (-timeout, scripts/fuzz) and of the replay (CMakeLists.txt) lie above the
// largest picture's share: they stop an input that never returns.
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QBuffer>

#include "platform/page/pictures/GifBlocks.h"
#include "platform/page/pictures/PagePicture.h"
#include "platform/page/pictures/PngChunks.h"
#include "tests/support/GifOutputForm.h"
#include "tests/support/PngOutputForm.h"

namespace {

constexpr qint64 kBudget = 2 * 1024 * 1024;

// An input's CPU time allowance. A legitimate picture costs at most about 1.2 microseconds a pixel
// under AddressSanitizer and libFuzzer's coverage (1,024 x 1,024 of 16-bit RGB, interlaced, with a
// transparent colour: 1.1 s), and the inputs that cost by their bytes (1 MiB of them) a few
// milliseconds; both allowances are four times that and more, for a machine whose cores are all
// busy. The most any input can be allowed: 0.05 s and the page's whole budget, 10.5 s.
constexpr double kSecondsAnyInput = 0.05;
constexpr double kSecondsPerPixel = 5e-6;

// The PNG the walk wrote, read by a reader of the tests' own (tests/support/PngOutputForm.h): in
// the one form, its rows counted there what the decode reports, and walked again to the same bytes.
// A PNG the walk refused reports no rows.
void CheckPngStream(const QByteArray& bytes, const pexadu::PictureWork& work)
{
    const pexadu::pngwalk::Walked walked = pexadu::pngwalk::WriteAfresh(bytes, 1024, kBudget);
    if (walked.walk != pexadu::pngwalk::Walk::Complete) {
        if (work.inflatedBytes != 0) std::abort();
        return;
    }
    const pexadu::pngform::Form form = pexadu::pngform::ReadForm(walked.written);
    if (!form.fault.empty() || form.rowBytes != work.inflatedBytes) std::abort();
    const pexadu::pngwalk::Walked again = pexadu::pngwalk::WriteAfresh(walked.written, 1024, kBudget);
    if (again.walk != pexadu::pngwalk::Walk::Complete || again.written != walked.written) std::abort();
}

// The GIF the walk wrote, read by the tests' reader of its form (tests/support/GifOutputForm.h),
// which shares nothing with the walk: in the one form, its codes making the pixels the decode
// reports, its image no wider or taller than the picture shown, and written again alike by a walk
// of it.
void CheckGif(const QByteArray& bytes, const pexadu::PictureWork& work, const QImage& image)
{
    const QByteArray written = pexadu::gifwalk::WriteAfresh(bytes).written;
    const pexadu::gifform::Form form = pexadu::gifform::Read(written);
    if (!form.fault.empty()) {
        std::fprintf(stderr, "the walk's GIF is not in the one form: %s\n", form.fault.c_str());
        std::abort();
    }
    if (form.codePixels != work.codePixels) std::abort();
    if (pexadu::gifwalk::WriteAfresh(written).written != written) std::abort();
    if (!image.isNull() && (form.width > image.width() || form.height > image.height())) std::abort();
}

struct CpuTime {
    double user = 0;
    double system = 0;
};

// The CPU time of this thread, which decodes: a busy machine stretches the wall clock, not this.
// Its user time is the decoders' and walks' work; its system time is mostly the kernel's on its
// page faults, which on a machine short of memory reclaims pages there for tens of milliseconds.
CpuTime ThreadTime()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// The checks on one input; the pixels it was charged.
qint64 Check(const QByteArray& bytes)
{
    qint64 left = kBudget;
    pexadu::PictureWork work;
    const QImage image = pexadu::DecodePagePicture(bytes, left, &work);
    if (pexadu::PictureFormatOf(bytes) == pexadu::PictureFormat::Png) CheckPngStream(bytes, work);
    if (pexadu::PictureFormatOf(bytes) == pexadu::PictureFormat::Gif)
        CheckGif(bytes, work, image);
    else if (work.codePixels != 0)
        std::abort();
    // A picture is charged its declared pixels before it is decoded, or nothing.
    if (work.declaredPixels < 0) std::abort();
    if (left != kBudget && (left != kBudget - work.declaredPixels || left < 0)) std::abort();
    if (image.isNull()) return kBudget - left;
    const qint64 pixels = qint64(image.width()) * image.height();
    if (image.width() > 1024 || image.height() > 1024 || pixels != work.declaredPixels || left != kBudget - pixels)
        std::abort();
    if (!image.textKeys().isEmpty()) std::abort();
    qint64 shortBudget = pixels - 1;
    if (!pexadu::DecodePagePicture(bytes, shortBudget).isNull() || shortBudget != pixels - 1) std::abort();
    return pixels;
}

}  // namespace

// Qt loads its image plugins on a process's first decode, some 40 ms here: done once before the
// first input, so that no input is charged with it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const char* format : {"PNG", "JPEG"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage(1, 1, QImage::Format_RGB32).save(&buffer, format);
        qint64 left = kBudget;
        pexadu::DecodePagePicture(bytes, left);
    }
    qint64 left = kBudget;
    pexadu::DecodePagePicture(QByteArray::fromHex("47494638396101000100800000000000FFFFFF2C00000000010001000002024401003B"),
                              left);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The view takes no more of a picture.
    if (size > (std::size_t(1) << 20)) return 0;
    // Not copied: a read past the input is a read past the fuzzer's own buffer.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const CpuTime start = ThreadTime();
    const qint64 pixels = Check(bytes);
    const CpuTime end = ThreadTime();
    const double spent = end.user - start.user;
    const double allowed = kSecondsAnyInput + kSecondsPerPixel * double(pixels);
    if (spent > allowed) {
        std::fprintf(stderr,
                     "picture target: the input took %.3f s of user CPU time (and %.3f s of system time) for the %lld "
                     "pixels it was charged, more than their allowance of %.3f s\n",
                     spent, end.system - start.system, static_cast<long long>(pixels), allowed);
        std::abort();
    }
    return 0;
}
