// The HEIC plug-in: libheif behind the two functions the picture opener needs.
#include "HeifDecode.h"
#include "HeifPlugin.h"

#include <libheif/heif.h>

#include <memory>

namespace tk::heif {

namespace {

struct HeifContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
using HeifContextPtr = std::unique_ptr<heif_context, HeifContextFree>;
using HeifHandlePtr = std::unique_ptr<heif_image_handle, HeifHandleRelease>;

// The primary image of a HEIF file in memory; `bytes` must outlive the context.
HeifHandlePtr OpenHeifPrimary(const QByteArray& bytes, int sideLimit, HeifContextPtr& ctx) {
    ctx.reset(heif_context_alloc());
    if (!ctx) return {};
    // libheif refuses a side at or above this before it allocates anything.
    heif_context_set_maximum_image_size_limit(ctx.get(), sideLimit);
    if (heif_context_read_from_memory_without_copy(ctx.get(), bytes.constData(), size_t(bytes.size()), nullptr).code !=
        heif_error_Ok)
        return {};
    heif_image_handle* h = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &h).code != heif_error_Ok) return {};
    return HeifHandlePtr(h);
}

// From the codec's YCbCr planes where heif::DecodeYCbCr can, straight to
// `scaledTo` when that is smaller. Otherwise interleaved RGBA from libheif,
// wrapped without a copy: the QImage releases the heif image when its last
// reference goes.
QImage Decode(const QByteArray& bytes, int sideLimit, QSize scaledTo) {
    HeifContextPtr ctx;
    HeifHandlePtr handle = OpenHeifPrimary(bytes, sideLimit, ctx);
    if (!handle) return {};
    if (QImage image; DecodeYCbCr(handle.get(), bytes, scaledTo, image)) return image;
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image* img = nullptr;
    if (heif_decode_image(handle.get(), &img, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
            heif_error_Ok ||
        !img)
        return {};
    int stride = 0;
    uint8_t* data = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(img, heif_channel_interleaved);
    const int h = heif_image_get_height(img, heif_channel_interleaved);
    if (!data || w <= 0 || h <= 0 || stride < w * 4 || stride % 4 != 0) {
        heif_image_release(img);
        return {};
    }
    return QImage(
        data, w, h, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888,
        [](void* p) { heif_image_release(static_cast<heif_image*>(p)); }, img);
}

QSize PrimarySize(const QByteArray& bytes, int sideLimit) {
    HeifContextPtr ctx;
    HeifHandlePtr handle = OpenHeifPrimary(bytes, sideLimit, ctx);
    if (!handle) return {};
    return QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
}

const Api kApi{&PrimarySize, &Decode};

} // namespace

} // namespace tk::heif

extern "C" const void* tkHeifPlugin() { return &tk::heif::kApi; }
