// Pictures: 32-bit pixel pictures, their graphics, and the one way to open a
// picture from a file or from the application bundle.
#pragma once

#include "Core.h"

class QImage;
class QPainter;

namespace tk {

class FolderItem;
class Graphics;
struct PictureData;

class Picture : public Object {
public:
    // A new, fully transparent picture of this size (32 bits per pixel).
    Picture(int64_t width, int64_t height, int64_t depth = 32);
    ~Picture() override;
    std::string ClassName() const override { return "Picture"; }

    int64_t Width() const;
    int64_t Height() const;
    // Drawing surface of this picture; the same object on every call.
    Graphics& GetGraphics();

    // Opens a picture file: JPEG, PNG and the rest Qt reads, HEIC through libheif.
    // Nil for a missing file, a folder, a file that is not a picture, or one whose
    // header claims more pixels than the allocation limit allows.
    static Ref<Picture> Open(const FolderItem& file);
    // The vector-picture opener; for the bitmap files the programs list it gives
    // the same picture as Open.
    static Ref<Picture> OpenVector(const FolderItem& file);
    // A picture of the running program's bundle, Contents/Resources/<name>, with
    // or without its extension (NAME.png, NAME@2x.png for high resolution).
    static Ref<Picture> OpenBundle(std::string_view name);

    // The pixels, decoded on demand (a file keeps its encoded bytes until then).
    const QImage& Image() const;
    // Replaces the content.
    void SetImage(const QImage& image);

    // Largest picture the openers accept, in pixels (width * height).
    static int64_t AllocationLimitPixels();

    // Counters that tests and benchmarks read: how many times a file was
    // opened and how many full decodes happened.
    struct Stats {
        int64_t filesOpened = 0, fullDecodes = 0, scaledDecodes = 0;
    };
    static Stats& Counters();

private:
    friend class Graphics;
    std::unique_ptr<PictureData> d_;
    std::unique_ptr<Graphics> graphics_;
};

class Graphics {
public:
    explicit Graphics(Picture& target) : target_(target) {}
    // Draws the whole picture at x, y at its own size.
    void DrawPicture(const Picture& p, int64_t x, int64_t y);
    // Draws the source rectangle of p scaled into the destination rectangle.
    void DrawPicture(const Picture& p, int64_t dx, int64_t dy, int64_t dw, int64_t dh, int64_t sx, int64_t sy,
                     int64_t sw, int64_t sh);
    // Native handle by type; type 5 is the drawing context native/ draws through.
    intptr_t Handle(int64_t type);
    Picture& Target() { return target_; }

private:
    Picture& target_;
};

} // namespace tk
