#include "toolkit/Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// jerror.h needs jpeglib.h first.
#include <jerror.h>

#include "toolkit/Exif.h"
#include "toolkit/SafeSize.h"
#include "toolkit/SysUtils.h"

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: we jump back to the
// frame that started the job. No object with a destructor lives between the two.
struct TErrorMgr {
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    bool Decoding; // past the header, into the picture's data
};

struct TJob {
    jpeg_decompress_struct Info;
    TErrorMgr Error;
    jpeg_progress_mgr Progress;
    const std::uint8_t* Data;
    std::size_t Size;
    std::uint8_t* Bits; // null: read the header only
    std::int64_t Stride;
    bool Rgb565;       // decoding: 16-bit 5-6-5 pixels (red high) in place of blue, green, red
    int Width, Height; // as stored
    int Eighths;       // decoding: the scale, k / 8
    int OutWidth, OutHeight; // decoding: as stored, at that scale
    int Orientation;         // header: the Exif orientation found; decoding: the one to apply
    std::uint64_t MinBits;   // header: the fewest bits a file of this picture can have
    const TJPEGImage::TRowSink* Sink; // decoding: sees the rows as they come, or null
};

// Corrupt progressive files can hold endless scans; a real picture never needs this many.
constexpr int MaxScans = 1000;

void ErrorExit(j_common_ptr c) {
    auto* e = reinterpret_cast<TErrorMgr*>(c->err);
    (*c->err->format_message)(c, e->Message);
    std::longjmp(e->Jump, 1);
}

// Most warnings (a bad marker, stray bytes) are not fatal: the picture is still whole. Data that
// runs out inside a scan would leave the rest of the picture grey: that is refused. So is a file
// that ends early, except for a one-scan file whose data were all there (only the end marker is
// missing); a file of several scans that ends between two of them may lack any of the later
// ones, and we cannot tell which.
void EmitMessage(j_common_ptr c, int Level) {
    if (Level != -1 || !c->is_decompressor) return;
    auto* e = reinterpret_cast<TErrorMgr*>(c->err);
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    const int code = c->err->msg_code;
    const bool oneScan =
        e->Decoding && !d->progressive_mode && d->comps_in_scan == d->num_components;
    if (code == JWRN_HIT_MARKER || (code == JWRN_JPEG_EOF && !oneScan)) {
        std::snprintf(e->Message, sizeof e->Message, "JPEG file ends before the picture does");
        std::longjmp(e->Jump, 1);
    }
}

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

// The fewest bits the compressed data of this picture can take, from the blocks every component
// must code. Sequential Huffman coding spends at least a DC difference and an end-of-block code
// on every block, one bit each at the shortest. A progressive file's first DC scan codes at
// least one symbol per block (its AC scans can cover thousands of blocks with one run).
// Arithmetic coding adapts until a block costs far less than a bit, so the codec gives no
// floor there: a flat picture of 2048 x 2048 fits in 127 bytes. We let such files claim the
// blocks of a 16-megapixel colour picture freely and ask one bit per 64 blocks beyond that,
// which no photograph comes near (a huge picture of one flat colour can, and is refused).
std::uint64_t FewestBits(const jpeg_decompress_struct& ci) {
    std::uint64_t blocks = 0;
    for (int c = 0; c < ci.num_components; ++c)
        blocks += std::uint64_t{ci.comp_info[c].width_in_blocks} * ci.comp_info[c].height_in_blocks;
    if (ci.arith_code) {
        constexpr std::uint64_t FreeBlocks = 3 * (std::uint64_t{1} << 24) / 64;
        return blocks > FreeBlocks ? (blocks - FreeBlocks) / 64 : 0;
    }
    return ci.progressive_mode ? blocks : 2 * blocks;
}

int FindOrientation(const jpeg_decompress_struct& ci) {
    for (jpeg_saved_marker_ptr m = ci.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1)
            if (auto o = tk::ExifOrientation(m->data, m->data_length)) return *o;
    return 1;
}

std::uint16_t Rgb565(const JSAMPLE* Bgr) {
    return static_cast<std::uint16_t>((Bgr[2] >> 3) << 11 | (Bgr[1] >> 2) << 5 | Bgr[0] >> 3);
}

// Puts decoded rows (blue, green, red, top row first, starting at row Y) where the orientation
// sends them in the bottom-up DIB, as three bytes or as one 5-6-5 value each.
void PlaceRows(const TJob& job, JSAMPARRAY Rows, JDIMENSION Count, JDIMENSION Y) {
    const int w = job.OutWidth, h = job.OutHeight, o = job.Orientation;
    const std::int64_t shownHeight = tk::OrientationSwapsSides(o) ? w : h;
    const int bytes = job.Rgb565 ? 2 : 3;
    const auto offset = [&](int x, int y) {
        const tk::TOrientedPoint p = tk::OrientPoint(o, x, y, w, h);
        return (shownHeight - 1 - p.Y) * job.Stride + std::int64_t{p.X} * bytes;
    };
    for (JDIMENSION i = 0; i < Count; ++i) {
        const JSAMPLE* src = Rows[i];
        const int y = static_cast<int>(Y + i);
        // Along a source row the destination moves by one fixed step.
        std::int64_t at = offset(0, y);
        const std::int64_t step = w > 1 ? offset(1, y) - at : 0;
        if (job.Rgb565) {
            for (int x = 0; x < w; ++x, src += 3, at += step) {
                const std::uint16_t v = Rgb565(src);
                std::memcpy(job.Bits + at, &v, 2);
            }
            continue;
        }
        for (int x = 0; x < w; ++x, src += 3, at += step) {
            std::uint8_t* dst = job.Bits + at;
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
}

void Work(TJob& job) {
    jpeg_decompress_struct& ci = job.Info;
    jpeg_create_decompress(&ci);
    job.Progress.progress_monitor = ProgressMonitor;
    ci.progress = &job.Progress;
    jpeg_mem_src(&ci, job.Data, static_cast<unsigned long>(job.Size));
    if (!job.Bits) jpeg_save_markers(&ci, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&ci, TRUE);
    if (!job.Bits) {
        job.Width = static_cast<int>(ci.image_width);
        job.Height = static_cast<int>(ci.image_height);
        job.Orientation = FindOrientation(ci);
        job.MinBits = FewestBits(ci);
        return;
    }
    // The caller's buffer was sized from the header read at loading.
    if (ci.image_width != static_cast<JDIMENSION>(job.Width) ||
        ci.image_height != static_cast<JDIMENSION>(job.Height))
        ERREXIT(&ci, JERR_IMAGE_TOO_BIG);

    job.Error.Decoding = true;
    const bool cmyk = ci.jpeg_color_space == JCS_CMYK || ci.jpeg_color_space == JCS_YCCK;
    ci.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    // Scaled in the inverse transform: smaller blocks, not fewer of them.
    ci.scale_num = static_cast<unsigned>(job.Eighths);
    ci.scale_denom = 8;
    jpeg_start_decompress(&ci);
    if (ci.output_width != static_cast<JDIMENSION>(job.OutWidth) ||
        ci.output_height != static_cast<JDIMENSION>(job.OutHeight))
        ERREXIT(&ci, JERR_IMAGE_TOO_BIG);
    const j_common_ptr common = reinterpret_cast<j_common_ptr>(&ci);
    JSAMPARRAY inks =
        cmyk ? (*ci.mem->alloc_sarray)(common, JPOOL_IMAGE, ci.output_width * 4, 1) : nullptr;
    // Turned or mirrored pictures, and 5-6-5 ones, are decoded a strip at a time and then put
    // in place.
    const bool direct = job.Orientation == 1 && !job.Rgb565;
    constexpr JDIMENSION StripRows = 16;
    JSAMPARRAY strip =
        direct ? nullptr
               : (*ci.mem->alloc_sarray)(common, JPOOL_IMAGE, ci.output_width * 3, StripRows);
    const JDIMENSION h = ci.output_height;
    while (ci.output_scanline < h) {
        const JDIMENSION y = ci.output_scanline;
        // Rows go in bottom-up: several at once, each where it belongs in the DIB.
        JSAMPROW rows[StripRows];
        const JDIMENSION n = cmyk ? 1 : h - y < StripRows ? h - y : StripRows;
        for (JDIMENSION i = 0; i < n; ++i)
            rows[i] = direct ? job.Bits + (h - 1 - y - i) * job.Stride : strip[i];
        JDIMENSION got;
        if (cmyk) {
            got = jpeg_read_scanlines(&ci, inks, 1);
            if (got == 1) CmykToBgr(inks[0], rows[0], ci.output_width, ci.saw_Adobe_marker);
        } else {
            got = jpeg_read_scanlines(&ci, rows, n);
        }
        if (got == 0) break;
        if (!direct) PlaceRows(job, rows, got, y);
        if (job.Sink) {
            const int width = static_cast<int>(ci.output_width);
            // In the bottom-up DIB the strip's rows lie one above the other from its last row
            // on; the turning strip's rows are seen one by one.
            if (direct)
                (*job.Sink)(rows[got - 1], job.Stride, width, static_cast<int>(got));
            else
                for (JDIMENSION i = 0; i < got; ++i) (*job.Sink)(rows[i], 0, width, 1);
        }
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
    job.Orientation = 1;
    return job;
}

} // namespace

void TJPEGImage::SetShownSize() {
    const bool swap = FAutoOrient && tk::OrientationSwapsSides(FOrientation);
    FWidth = swap ? FCodedHeight : FCodedWidth;
    FHeight = swap ? FCodedWidth : FCodedHeight;
}

void TJPEGImage::SetAutoOrient(bool Value) {
    if (Value == FAutoOrient) return;
    FAutoOrient = Value;
    SetShownSize();
    if (!GetEmpty()) Changed(this);
}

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
    // Either side may become the width when the picture is turned.
    const auto fits = [](std::int64_t Width, std::int64_t Height) {
        const std::int64_t stride = (Width * 3 + 3) & ~3LL;
        return tk::CheckedProduct(
                   {static_cast<std::uint64_t>(stride), static_cast<std::uint64_t>(Height)})
            .has_value();
    };
    if (job.Width <= 0 || job.Height <= 0 || !fits(job.Width, job.Height) ||
        !fits(job.Height, job.Width))
        throw EInvalidGraphic("JPEG image is too large");
    // Checked before anyone allocates the picture: a few hundred bytes must not be able to
    // claim gigabytes.
    if (static_cast<std::uint64_t>(data.size()) * 8 < job.MinBits)
        throw EInvalidGraphic("JPEG file is too short for a picture of " +
                              std::to_string(job.Width) + " x " + std::to_string(job.Height) +
                              " pixels");
    FData = std::move(data);
    FCodedWidth = job.Width;
    FCodedHeight = job.Height;
    FOrientation = job.Orientation;
    SetShownSize();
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

TJPEGImage::TSize TJPEGImage::ScaledSize(int Eighths) const {
    if (Eighths < 1 || Eighths > 8) return {};
    const auto side = [&](int Side) {
        return static_cast<int>((static_cast<std::int64_t>(Side) * Eighths + 7) / 8);
    };
    const bool swap = FAutoOrient && tk::OrientationSwapsSides(FOrientation);
    const int w = side(FCodedWidth), h = side(FCodedHeight);
    return swap ? TSize{h, w} : TSize{w, h};
}

void TJPEGImage::DecodeTo24BitDIB(std::uint8_t* Bits, std::int64_t BufferSize, const TRowSink& Sink,
                                  int Eighths) {
    DecodeRows(Bits, BufferSize, Eighths >= 1 && Eighths <= 8 ? ScaledStride(Eighths) : 0, Sink,
               Eighths, true);
}

void TJPEGImage::DecodeTo565DIB(std::uint8_t* Bits, std::int64_t BufferSize, const TRowSink& Sink) {
    DecodeRows(Bits, BufferSize, Stride565(), Sink, 8, true, true);
}

void TJPEGImage::DecodeTo24BitRows(std::uint8_t* Bits, std::int64_t BufferSize,
                                   std::int64_t RowStride, int Eighths) {
    DecodeRows(Bits, BufferSize, RowStride, {}, Eighths, false);
}

void TJPEGImage::DecodeRows(std::uint8_t* Bits, std::int64_t BufferSize, std::int64_t stride,
                            const TRowSink& Sink, int Eighths, bool PaddedLastRow, bool Rgb565) {
    if (Eighths < 1 || Eighths > 8)
        throw EInvalidOperation("TJPEGImage.DecodeTo24BitDIB: invalid scale");
    if (FData.empty()) throw EInvalidGraphic("JPEG image is empty");
    const TSize shown = ScaledSize(Eighths);
    // A DIB of its own holds its last row's padding too; a part of a larger one need not.
    const std::int64_t pixels = std::int64_t{shown.Width} * (Rgb565 ? 2 : 3);
    const std::int64_t row = PaddedLastRow ? stride : pixels;
    if (!Bits || stride < pixels || shown.Height < 1 ||
        BufferSize < stride * (shown.Height - 1) + row)
        throw EInvalidOperation("TJPEGImage.DecodeTo24BitDIB: buffer too small");
    TJob job = NewJob(FData);
    job.Bits = Bits;
    job.Stride = stride;
    job.Rgb565 = Rgb565;
    job.Width = FCodedWidth;
    job.Height = FCodedHeight;
    job.Eighths = Eighths;
    const bool swap = FAutoOrient && tk::OrientationSwapsSides(FOrientation);
    job.OutWidth = swap ? shown.Height : shown.Width;
    job.OutHeight = swap ? shown.Width : shown.Height;
    job.Orientation = FAutoOrient ? FOrientation : 1;
    job.Sink = Sink ? &Sink : nullptr;
    if (!Run(job)) throw EInvalidGraphic(job.Error.Message);
}
