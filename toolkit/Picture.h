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
struct PictureSource;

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
    // header claims more pixels than the allocation limit allows. A file opened
    // again, unchanged (same inode, size and modification time), while a picture
    // of it lives shares that picture's decode: it is neither read nor decoded
    // again, and a scaled draw at the size drawn last costs nothing.
    static Ref<Picture> Open(const FolderItem& file);
    // The vector-picture opener; for the bitmap files the programs list it gives
    // the same picture as Open.
    static Ref<Picture> OpenVector(const FolderItem& file);
    // A picture of the running program's bundle, Contents/Resources/<name>, with
    // or without its extension (NAME.png). On a screen whose device pixel ratio
    // is above 1 the NAME@2x variant is used when present, with device pixel
    // ratio 2: Width and Height are points (the 1x size) either way.
    // TOOLKIT_RESOURCES_DIR, when set, replaces the Resources folder (tests).
    static Ref<Picture> OpenBundle(std::string_view name);

    // The pixels at full size, decoded on demand: a picture opened from a file
    // keeps its encoded bytes (a PNG over 4 MiB is read again from its file
    // instead), and Width and Height come from the file's header. A file whose
    // header is sound but whose image data turns out not to decode, or that
    // changed since it was opened, gives transparent pixels.
    const QImage& Image() const;
    // Whether the picture's data are all there. A picture of a file not decoded
    // yet is decoded at an eighth of its size to find out (nothing full-size is
    // allocated); one whose data end early or are damaged stays no picture.
    bool Decodes() const;
    // Replaces the content (and the size, in points).
    void SetImage(const QImage& image);

    // Largest picture the openers accept, in pixels (width * height); a side
    // above 32767 is refused too. Checked against the header before decoding.
    static int64_t AllocationLimitPixels();

    // Counters that tests and benchmarks read: files read by the openers, full
    // decodes (full-size pixels, kept for every picture sharing the file) and
    // scaled decodes (a file decoded for one scaled draw of the whole picture).
    struct Stats {
        int64_t filesOpened = 0, fullDecodes = 0, scaledDecodes = 0;
    };
    static Stats& Counters();

private:
    friend class Graphics;
    friend QImage& PixelsForPainting(Picture& p);
    static Ref<Picture> OpenFile(const std::string& path, double devicePixelRatio);
    static Ref<Picture> FromSource(std::shared_ptr<PictureSource> source);
    std::unique_ptr<PictureData> d_;
    std::unique_ptr<Graphics> graphics_;
};

class Graphics {
public:
    explicit Graphics(Picture& target) : target_(target) {}
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;
    ~Graphics();
    // Draws the whole picture at x, y at its own size. Onto a new, never drawn
    // picture of the same size at 0, 0 this shares p's pixels (or its undecoded
    // file) instead of copying; either side copies before it is painted on.
    void DrawPicture(const Picture& p, int64_t x, int64_t y);
    // Draws the source rectangle of p scaled into the destination rectangle.
    // All of p into all of a new, never drawn picture decodes straight to the
    // target's size, or scales p's pixels when they are decoded already.
    void DrawPicture(const Picture& p, int64_t dx, int64_t dy, int64_t dw, int64_t dh, int64_t sx, int64_t sy,
                     int64_t sw, int64_t sh);
    // Native handle by type: type 5 gives the Core Graphics context of native/
    // that paints into the target, the same one for the graphics' life; other
    // types give 0.
    intptr_t Handle(int64_t type);
    Picture& Target() { return target_; }

private:
    Picture& target_;
    void* context_ = nullptr;
};

} // namespace tk
