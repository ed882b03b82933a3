// The X11 root window as the screen colour mode's picture.
#include "app/lighting/screen_light.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cmath>
#include <numeric>

namespace vantrel {
namespace {

// One colour channel of a pixel scaled to 0..255, whatever the visual's depth.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = __builtin_ctzl(mask);
    const unsigned long max = mask >> shift;
    return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / max);
}

// An image in memory shared with the X server, kept from pass to pass while its size holds.
class ShmImage {
public:
    ShmImage() = default;
    ShmImage(const ShmImage&) = delete;
    ShmImage& operator=(const ShmImage&) = delete;

    // The drawable's pixels from (0, 0), or null when shared memory cannot be used.
    XImage* Grab(Display* display, Drawable drawable, Visual* visual, int depth, int width, int height) {
        if (!image_ || image_->width != width || image_->height != height || image_->depth != depth) {
            Release(display);
            image_ = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm_,
                                     static_cast<unsigned>(width), static_cast<unsigned>(height));
            if (!image_) return nullptr;
            shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * static_cast<size_t>(image_->height),
                                IPC_CREAT | 0600);
            if (shm_.shmid < 0) {
                XDestroyImage(image_);
                image_ = nullptr;
                return nullptr;
            }
            shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
            shm_.readOnly = False;
            attached_ = XShmAttach(display, &shm_);
            XSync(display, False);
            shmctl(shm_.shmid, IPC_RMID, nullptr); // freed when both sides detach
            if (!attached_) {
                Release(display);
                return nullptr;
            }
        }
        return XShmGetImage(display, drawable, image_, 0, 0, AllPlanes) ? image_ : nullptr;
    }
    void Release(Display* display) {
        if (!image_) return;
        if (attached_) XShmDetach(display, &shm_);
        shmdt(shm_.shmaddr);
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        attached_ = false;
    }

private:
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    bool attached_ = false;
};

// An image's pixels as 0x00RRGGBB, row by row. The colour masks are the visual's: an image read
// from a pixmap carries none (a pixmap has no visual).
void Convert(XImage* image, const Visual* visual, int width, int height, std::vector<uint32_t>* pixels) {
    pixels->resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const unsigned long red = visual->red_mask, green = visual->green_mask, blue = visual->blue_mask;
    const bool direct = image->bits_per_pixel == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF;
    for (int y = 0; y < height; ++y) {
        uint32_t* out = pixels->data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (direct) {
            const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<size_t>(y) * static_cast<size_t>(image->bytes_per_line));
            for (int x = 0; x < width; ++x) out[x] = row[x] & 0xFFFFFF;
        } else {
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                out[x] = Channel(p, red) << 16 | Channel(p, green) << 8 | Channel(p, blue);
            }
        }
    }
}

class X11ScreenSource final : public ScreenSource {
public:
    X11ScreenSource() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        shared_ = XShmQueryExtension(display_);
        int event = 0, error = 0;
        render_ = XRenderQueryExtension(display_, &event, &error);
    }
    ~X11ScreenSource() override {
        if (!display_) return;
        screenImage_.Release(display_);
        smallImage_.Release(display_);
        ReleaseScaler();
        XCloseDisplay(display_);
    }
    X11ScreenSource(const X11ScreenSource&) = delete;
    X11ScreenSource& operator=(const X11ScreenSource&) = delete;

    bool Capture(int* width, int* height, std::vector<uint32_t>* pixels) override {
        if (!display_) return false;
        const Window root = DefaultRootWindow(display_);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, root, &attributes)) return false;
        *width = attributes.width;
        *height = attributes.height;
        return Read(root, attributes.visual, attributes.depth, *width, *height, screenImage_, pixels);
    }

    // The server picks the pixels into a small pixmap and only that is read: a pass moves a
    // 480 × 270 picture instead of the whole screen through both processes.
    bool CaptureScaled(int width, int height, std::vector<uint32_t>* pixels) override {
        if (!display_ || width <= 0 || height <= 0) return false;
        if (!render_) return ScreenSource::CaptureScaled(width, height, pixels);
        const Window root = DefaultRootWindow(display_);
        // The screen's size is asked for once a second, not every pass: each ask is a round trip
        // that wakes both processes.
        const auto now = std::chrono::steady_clock::now();
        if (!rootKnown_ || now - rootAsked_ >= kRootCheck) {
            rootKnown_ = XGetWindowAttributes(display_, root, &root_) && root_.width > 0 && root_.height > 0;
            rootAsked_ = now;
        }
        if (!rootKnown_) return false;
        const XWindowAttributes& attributes = root_;
        if (!PrepareScaler(root, attributes, width, height)) return ScreenSource::CaptureScaled(width, height, pixels);
        XRenderComposite(display_, PictOpSrc, rootPicture_, None, smallPicture_, 0, 0, 0, 0, 0, 0,
                         static_cast<unsigned>(width), static_cast<unsigned>(height));
        return Read(smallPixmap_, attributes.visual, attributes.depth, width, height, smallImage_, pixels);
    }

private:
    bool Read(Drawable drawable, Visual* visual, int depth, int width, int height, ShmImage& shm,
              std::vector<uint32_t>* pixels) {
        XImage* image = shared_ ? shm.Grab(display_, drawable, visual, depth, width, height) : nullptr;
        const bool sharedImage = image != nullptr;
        if (!image)
            image = XGetImage(display_, drawable, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
        if (!image) return false;
        Convert(image, visual, width, height, pixels);
        if (!sharedImage) XDestroyImage(image);
        return true;
    }

    // The root window as a picture sampled nearest-pixel through a scaling transform, and the
    // small pixmap it is drawn into; made again when the screen or the wanted size changes.
    bool PrepareScaler(Window root, const XWindowAttributes& attributes, int width, int height) {
        if (rootPicture_ && screenWidth_ == attributes.width && screenHeight_ == attributes.height &&
            smallWidth_ == width && smallHeight_ == height)
            return true;
        ReleaseScaler();
        XRenderPictFormat* format = XRenderFindVisualFormat(display_, attributes.visual);
        if (!format) return false;
        XRenderPictureAttributes pa{};
        pa.subwindow_mode = IncludeInferiors; // the windows on the screen, not only the background
        rootPicture_ = XRenderCreatePicture(display_, root, format, CPSubwindowMode, &pa);
        smallPixmap_ = XCreatePixmap(display_, root, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                     static_cast<unsigned>(attributes.depth));
        smallPicture_ = XRenderCreatePicture(display_, smallPixmap_, format, 0, nullptr);
        // The server samples at the pixel's centre, (x + ½) × scale + offset, and takes the pixel
        // it falls in. An offset of −½ × scale lands on x × scale, the picked pixel; half the
        // smallest fraction x × scale can have is added, so that the fixed-point scale's rounding
        // never drops a position that is a whole pixel onto the one before it.
        auto fixed = [](double value) { return static_cast<XFixed>(std::lround(value * 65536)); };
        auto axis = [&](int screen, int small, XFixed* scale, XFixed* offset) {
            const double ratio = static_cast<double>(screen) / small;
            const double step = static_cast<double>(std::gcd(screen, small)) / small;
            *scale = fixed(ratio);
            *offset = fixed(-0.5 * ratio + 0.5 * step);
        };
        XTransform transform{};
        axis(attributes.width, width, &transform.matrix[0][0], &transform.matrix[0][2]);
        axis(attributes.height, height, &transform.matrix[1][1], &transform.matrix[1][2]);
        transform.matrix[2][2] = fixed(1);
        XRenderSetPictureTransform(display_, rootPicture_, &transform);
        XRenderSetPictureFilter(display_, rootPicture_, FilterNearest, nullptr, 0);
        screenWidth_ = attributes.width;
        screenHeight_ = attributes.height;
        smallWidth_ = width;
        smallHeight_ = height;
        return true;
    }
    void ReleaseScaler() {
        if (rootPicture_) XRenderFreePicture(display_, rootPicture_);
        if (smallPicture_) XRenderFreePicture(display_, smallPicture_);
        if (smallPixmap_) XFreePixmap(display_, smallPixmap_);
        rootPicture_ = smallPicture_ = 0;
        smallPixmap_ = 0;
        smallImage_.Release(display_);
    }

    static constexpr std::chrono::seconds kRootCheck{1};
    Display* display_;
    XWindowAttributes root_{};
    bool rootKnown_ = false;
    std::chrono::steady_clock::time_point rootAsked_{};
    bool shared_ = false;
    bool render_ = false;
    ShmImage screenImage_, smallImage_;
    Picture rootPicture_ = 0, smallPicture_ = 0;
    Pixmap smallPixmap_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0, smallWidth_ = 0, smallHeight_ = 0;
};

} // namespace

std::unique_ptr<ScreenSource> MakeX11ScreenSource() {
    return std::make_unique<X11ScreenSource>();
}

} // namespace vantrel
