// HEIC fixtures for tests and benchmarks, encoded with libheif's HEVC encoder.
#pragma once

#include <QByteArray>
#include <QImage>
#include <libheif/heif.h>

#include <cstring>
#include <string>

namespace fixture {

// The picture encoded as HEIC; empty when this machine has no HEVC encoder.
// `fast` trades size for encoding time (benchmarks make large files).
inline QByteArray EncodeHeic(const QImage& source, int quality = 90, bool fast = false) {
    QByteArray out;
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) return out;
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == heif_error_Ok) {
        heif_encoder_set_lossy_quality(encoder, quality);
        if (fast) heif_encoder_set_parameter_string(encoder, "preset", "fast");
        heif_image* img = nullptr;
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
        heif_image_add_plane(img, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + size_t(y) * size_t(stride), rgb.constScanLine(y), size_t(rgb.width()) * 3);
        if (heif_context_encode_image(ctx, img, encoder, nullptr, nullptr).code == heif_error_Ok) {
            heif_writer writer{};
            writer.writer_api_version = 1;
            writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
                static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
                return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
            };
            heif_context_write(ctx, &writer, &out);
        }
        heif_image_release(img);
        heif_encoder_release(encoder);
    }
    heif_context_free(ctx);
    return out;
}

// Writes the picture as a HEIC file; false when it could not be encoded or written.
inline bool WriteHeicFile(const QImage& source, const std::string& path, int quality = 90, bool fast = false) {
    QByteArray bytes = EncodeHeic(source, quality, fast);
    if (bytes.isEmpty()) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) == size_t(bytes.size());
    return std::fclose(f) == 0 && ok;
}

} // namespace fixture
