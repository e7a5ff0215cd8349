#include "toolkit/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// jerror.h needs jpeglib.h first.
#include <jerror.h>

#include "toolkit/SafeSize.h"
#include "toolkit/SysUtils.h"

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: we jump back to the
// frame that started the job. No object with a destructor lives between the two.
struct TErrorMgr {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

struct TJob {
    jpeg_decompress_struct Info;
    TErrorMgr Error;
    jpeg_progress_mgr Progress;
    const std::uint8_t* Data;
    std::size_t Size;
    std::uint8_t* Bits; // null: read the header only
    std::int64_t Stride;
    int Width, Height;
};

// Corrupt progressive files can hold endless scans; a real picture never needs this many.
constexpr int MaxScans = 1000;

void ErrorExit(j_common_ptr c) {
    auto* e = reinterpret_cast<TErrorMgr*>(c->err);
    (*c->err->format_message)(c, e->Message);
    std::longjmp(e->Jump, 1);
}

// Warnings (a truncated file, a bad marker) are not fatal: the decoder fills in what is missing.
void EmitMessage(j_common_ptr, int) {}

void ProgressMonitor(j_common_ptr c) {
    if (!c->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number <= MaxScans) return;
    auto* e = reinterpret_cast<TErrorMgr*>(c->err);
    std::snprintf(e->Message, sizeof e->Message, "JPEG file has more than %d scans", MaxScans);
    std::longjmp(e->Jump, 1);
}

// Four-colour rows to blue, green, red. Adobe's files store the inks inverted.
void CmykToBgr(const JSAMPLE* In, std::uint8_t* Out, JDIMENSION Width, bool Inverted) {
    for (JDIMENSION x = 0; x < Width; ++x, In += 4, Out += 3) {
        int c = In[0], m = In[1], y = In[2], k = In[3];
        if (!Inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        Out[0] = static_cast<std::uint8_t>(y * k / 255);
        Out[1] = static_cast<std::uint8_t>(m * k / 255);
        Out[2] = static_cast<std::uint8_t>(c * k / 255);
    }
}

void Work(TJob& job) {
    jpeg_decompress_struct& ci = job.Info;
    jpeg_create_decompress(&ci);
    job.Progress.progress_monitor = ProgressMonitor;
    ci.progress = &job.Progress;
    jpeg_mem_src(&ci, job.Data, static_cast<unsigned long>(job.Size));
    jpeg_read_header(&ci, TRUE);
    if (!job.Bits) {
        job.Width = static_cast<int>(ci.image_width);
        job.Height = static_cast<int>(ci.image_height);
        return;
    }
    // The caller's buffer was sized from the header read at loading.
    if (ci.image_width != static_cast<JDIMENSION>(job.Width) ||
        ci.image_height != static_cast<JDIMENSION>(job.Height))
        ERREXIT(&ci, JERR_IMAGE_TOO_BIG);

    const bool cmyk = ci.jpeg_color_space == JCS_CMYK || ci.jpeg_color_space == JCS_YCCK;
    ci.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&ci);
    if (ci.output_width != ci.image_width || ci.output_height != ci.image_height)
        ERREXIT(&ci, JERR_IMAGE_TOO_BIG);
    JSAMPARRAY inks = cmyk ? (*ci.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&ci),
                                                     JPOOL_IMAGE, ci.output_width * 4, 1)
                           : nullptr;
    const JDIMENSION h = ci.output_height;
    while (ci.output_scanline < h) {
        if (cmyk) {
            std::uint8_t* row = job.Bits + (h - 1 - ci.output_scanline) * job.Stride;
            if (jpeg_read_scanlines(&ci, inks, 1) != 1) break;
            CmykToBgr(inks[0], row, ci.output_width, ci.saw_Adobe_marker);
            continue;
        }
        // Rows go in bottom-up: several at once, each where it belongs in the DIB.
        JSAMPROW rows[16];
        const JDIMENSION n = h - ci.output_scanline < 16 ? h - ci.output_scanline : 16;
        for (JDIMENSION i = 0; i < n; ++i)
            rows[i] = job.Bits + (h - 1 - ci.output_scanline - i) * job.Stride;
        if (jpeg_read_scanlines(&ci, rows, n) == 0) break;
    }
    jpeg_finish_decompress(&ci);
}

// True when the job ran; false with Error.Message set when the decoder gave up.
bool Run(TJob& job) {
    job.Info.err = jpeg_std_error(&job.Error.Pub);
    job.Error.Pub.error_exit = ErrorExit;
    job.Error.Pub.emit_message = EmitMessage;
    if (setjmp(job.Error.Jump)) {
        jpeg_destroy_decompress(&job.Info);
        return false;
    }
    Work(job);
    jpeg_destroy_decompress(&job.Info);
    return true;
}

TJob NewJob(const std::vector<std::uint8_t>& Data) {
    TJob job;
    std::memset(&job, 0, sizeof job);
    job.Data = Data.data();
    job.Size = Data.size();
    return job;
}

} // namespace

void TJPEGImage::SetWidth(int) {
    throw EInvalidGraphic("Cannot change the size of a JPEG image");
}

void TJPEGImage::SetHeight(int) {
    throw EInvalidGraphic("Cannot change the size of a JPEG image");
}

void TJPEGImage::LoadFromStream(TStream& Stream) {
    const std::int64_t n = Stream.Remaining();
    if (static_cast<std::uint64_t>(n) > tk::MaxBufferSize)
        throw EInvalidGraphic("JPEG file is too large");
    std::vector<std::uint8_t> data(static_cast<std::size_t>(n));
    Stream.ReadBuffer(data.data(), n);
    TJob job = NewJob(data);
    if (!Run(job)) throw EInvalidGraphic(job.Error.Message);
    const std::int64_t stride = (static_cast<std::int64_t>(job.Width) * 3 + 3) & ~3LL;
    if (job.Width <= 0 || job.Height <= 0 ||
        !tk::CheckedProduct(
            {static_cast<std::uint64_t>(stride), static_cast<std::uint64_t>(job.Height)}))
        throw EInvalidGraphic("JPEG image is too large");
    FData = std::move(data);
    FWidth = job.Width;
    FHeight = job.Height;
    Changed(this);
}

void TJPEGImage::SaveToStream(TStream& Stream) {
    Stream.WriteBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

void TJPEGImage::LoadFromClipboardFormat(std::uint16_t, sys::TGlobalHandle, sys::TPaletteHandle) {
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TJPEGImage::SaveToClipboardFormat(std::uint16_t&, sys::TGlobalHandle&, sys::TPaletteHandle&) {
    throw EInvalidGraphic("Unsupported clipboard format");
}

void TJPEGImage::DecodeTo24BitDIB(std::uint8_t* Bits, std::int64_t BufferSize) {
    if (FData.empty()) throw EInvalidGraphic("JPEG image is empty");
    if (!Bits || BufferSize < Stride() * FHeight)
        throw EInvalidOperation("TJPEGImage.DecodeTo24BitDIB: buffer too small");
    TJob job = NewJob(FData);
    job.Bits = Bits;
    job.Stride = Stride();
    job.Width = FWidth;
    job.Height = FHeight;
    if (!Run(job)) throw EInvalidGraphic(job.Error.Message);
}
