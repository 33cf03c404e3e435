/*
 * Turns encoded image bytes into a square RGBA image in three stages: a GdkPixbuf loader decodes
 * them, pixman resamples them, and a last loop converts the result to plain RGBA bytes. Between
 * the stages pixels are premultiplied 32-bit words, so the colour of transparent pixels does not
 * bleed into visible edges while filtering. Both libraries are reached through one table of
 * function pointers, filled on first use and shared by later calls. Failures the code detects end
 * in an empty optional.
 */
#include "platform/image/image.hpp"

#include "platform/os/dynlib.hpp"

#include <dlfcn.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <pixman.h>

#include <cstring>
#include <memory>

namespace platform::image {
namespace {

// The few entry points used, looked up at run time.
struct Libs {
    decltype(&gdk_pixbuf_loader_new) loader_new = nullptr;
    decltype(&gdk_pixbuf_loader_write) loader_write = nullptr;
    decltype(&gdk_pixbuf_loader_close) loader_close = nullptr;
    decltype(&gdk_pixbuf_loader_get_pixbuf) loader_get_pixbuf = nullptr;
    decltype(&gdk_pixbuf_get_width) get_width = nullptr;
    decltype(&gdk_pixbuf_get_height) get_height = nullptr;
    decltype(&gdk_pixbuf_get_n_channels) get_n_channels = nullptr;
    decltype(&gdk_pixbuf_get_has_alpha) get_has_alpha = nullptr;
    decltype(&gdk_pixbuf_get_bits_per_sample) get_bits_per_sample = nullptr;
    decltype(&gdk_pixbuf_get_rowstride) get_rowstride = nullptr;
    decltype(&gdk_pixbuf_read_pixels) read_pixels = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;
    decltype(&pixman_image_create_bits) image_create_bits = nullptr;
    decltype(&pixman_image_unref) image_unref = nullptr;
    decltype(&pixman_image_set_transform) image_set_transform = nullptr;
    decltype(&pixman_image_set_filter) image_set_filter = nullptr;
    decltype(&pixman_image_set_repeat) image_set_repeat = nullptr;
    decltype(&pixman_image_composite32) image_composite32 = nullptr;
    decltype(&pixman_filter_create_separable_convolution) create_convolution = nullptr;
    decltype(&pixman_transform_init_scale) transform_init_scale = nullptr;
    bool ok = false;
};

using os::load_symbol;

// Built once, on the first call; a function-local static is initialised by one thread while others
// wait. A failed load is kept too, so it is not tried again in this process.
const Libs& libs() {
    static const Libs l = [] {
        Libs x;
        // The handles are never closed, because the pointers in the table must stay valid until
        // the process ends.
        void* pixbuf = dlopen("libgdk_pixbuf-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        void* pixman = dlopen("libpixman-1.so.0", RTLD_NOW | RTLD_LOCAL);
        // ok is still false here and the pointers are null, so callers test ok before using any of
        // them.
        if (!pixbuf || !pixman) return x;
        // The chain stops at the first missing symbol, so ok means that every pointer is set.
        x.ok = load_symbol(pixbuf, "gdk_pixbuf_loader_new", x.loader_new) &&
               load_symbol(pixbuf, "gdk_pixbuf_loader_write", x.loader_write) &&
               load_symbol(pixbuf, "gdk_pixbuf_loader_close", x.loader_close) &&
               load_symbol(pixbuf, "gdk_pixbuf_loader_get_pixbuf", x.loader_get_pixbuf) &&
               load_symbol(pixbuf, "gdk_pixbuf_get_width", x.get_width) &&
               load_symbol(pixbuf, "gdk_pixbuf_get_height", x.get_height) &&
               load_symbol(pixbuf, "gdk_pixbuf_get_n_channels", x.get_n_channels) &&
               load_symbol(pixbuf, "gdk_pixbuf_get_has_alpha", x.get_has_alpha) &&
               load_symbol(pixbuf, "gdk_pixbuf_get_bits_per_sample", x.get_bits_per_sample) &&
               load_symbol(pixbuf, "gdk_pixbuf_get_rowstride", x.get_rowstride) &&
               load_symbol(pixbuf, "gdk_pixbuf_read_pixels", x.read_pixels) &&
               load_symbol(pixbuf, "g_object_unref", x.object_unref) &&
               load_symbol(pixman, "pixman_image_create_bits", x.image_create_bits) &&
               load_symbol(pixman, "pixman_image_unref", x.image_unref) &&
               load_symbol(pixman, "pixman_image_set_transform", x.image_set_transform) &&
               load_symbol(pixman, "pixman_image_set_filter", x.image_set_filter) &&
               load_symbol(pixman, "pixman_image_set_repeat", x.image_set_repeat) &&
               load_symbol(pixman, "pixman_image_composite32", x.image_composite32) &&
               load_symbol(pixman, "pixman_filter_create_separable_convolution", x.create_convolution) &&
               load_symbol(pixman, "pixman_transform_init_scale", x.transform_init_scale);
        return x;
    }();
    return l;
}

// Decoded pixels as premultiplied ARGB words, the form pixman filters in.
struct Argb {
    int width = 0, height = 0;
    // Rows follow each other without padding, so a row takes width * 4 bytes.
    std::vector<std::uint32_t> px;
};

std::optional<Argb> decode(const Libs& L, std::span<const std::uint8_t> bytes) {
    GdkPixbufLoader* loader = L.loader_new();
    if (!loader) return std::nullopt;
    bool written = L.loader_write(loader, bytes.data(), bytes.size(), nullptr);
    // Closing tells the loader that no more data will come. It runs after a failed write as well,
    // since GdkPixbuf expects a loader to be closed before its last reference goes.
    bool closed = L.loader_close(loader, nullptr);
    GdkPixbuf* pb = written && closed ? L.loader_get_pixbuf(loader) : nullptr;
    std::optional<Argb> out;
    // The loop below reads three or four single bytes per pixel, so other layouts are refused.
    if (pb && L.get_bits_per_sample(pb) == 8 && L.get_n_channels(pb) >= 3) {
        Argb a;
        a.width = L.get_width(pb);
        a.height = L.get_height(pb);
        int channels = L.get_n_channels(pb);
        bool alpha = L.get_has_alpha(pb);
        // Rows in a pixbuf may be padded, so each row start is computed from the stride and not
        // from width * channels.
        int stride = L.get_rowstride(pb);
        const guint8* src = L.read_pixels(pb);
        if (a.width > 0 && a.height > 0 && src) {
            a.px.resize(static_cast<std::size_t>(a.width) * a.height);
            for (int y = 0; y < a.height; ++y) {
                const guint8* row = src + static_cast<std::size_t>(y) * stride;
                for (int x = 0; x < a.width; ++x) {
                    const guint8* p = row + x * channels;
                    // Without alpha there is no fourth byte in the pixel; p[3] would belong to the
                    // next one.
                    std::uint32_t al = alpha ? p[3] : 255;
                    // Rounds to nearest and never exceeds al, as premultiplied colour requires: c
                    // = 200 with al = 128 gives (25600 + 127) / 255 = 100.
                    auto pre = [&](std::uint32_t c) { return (c * al + 127) / 255; };
                    a.px[static_cast<std::size_t>(y) * a.width + x] =
                        (al << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
                }
            }
            out = std::move(a);
        }
    }
    L.object_unref(loader);  // owns the pixbuf
    return out;
}

}  // namespace

// The aspect ratio is not kept: each axis gets its own scale, so a source that is not square is
// stretched.
std::optional<Image> decode_scaled(std::span<const std::uint8_t> bytes, int size) {
    const Libs& L = libs();
    if (!L.ok || size <= 0 || bytes.empty()) return std::nullopt;
    auto src = decode(L, bytes);
    if (!src) return std::nullopt;

    using PixmanImage = std::unique_ptr<pixman_image_t, decltype(L.image_unref)>;
    // pixman works directly on the given buffers without copying them. src and dst are declared
    // before the images that use them and are therefore destroyed after them.
    PixmanImage in(L.image_create_bits(PIXMAN_a8r8g8b8, src->width, src->height, src->px.data(), src->width * 4),
                   L.image_unref);
    std::vector<std::uint32_t> dst(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    PixmanImage out(L.image_create_bits(PIXMAN_a8r8g8b8, static_cast<int>(size), static_cast<int>(size), dst.data(),
                                        static_cast<int>(size) * 4),
                    L.image_unref);
    if (!in || !out) return std::nullopt;

    // pixman maps destination positions back to the source, so the scale is source pixels per
    // output pixel: 256 pixels reduced to 64 give 4.0.
    double sx = static_cast<double>(src->width) / size;
    double sy = static_cast<double>(src->height) / size;
    pixman_transform_t t;
    L.transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    if (!L.image_set_transform(in.get(), &t)) return std::nullopt;
    // Lanczos3 over the destination grid (three lobes of the reduced image), sampled from
    // the source's pixels as points.
    int n = 0;
    pixman_fixed_t* params = L.create_convolution(&n, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy),
                                                  PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE,
                                                  PIXMAN_KERNEL_LANCZOS3, PIXMAN_KERNEL_LANCZOS3, 4, 4);
    if (!params) return std::nullopt;
    // pixman copies the parameters, so the array can be freed whether or not the call succeeded.
    bool set = L.image_set_filter(in.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
    std::free(params);
    if (!set) return std::nullopt;
    // Near the borders the kernel reaches outside the source. Repeating the edge pixels there
    // keeps the borders from fading into transparency.
    L.image_set_repeat(in.get(), PIXMAN_REPEAT_PAD);
    L.image_composite32(PIXMAN_OP_SRC, in.get(), nullptr, out.get(), 0, 0, 0, 0, 0, 0,
                        static_cast<int>(size), static_cast<int>(size));

    Image image;
    image.width = image.height = size;
    image.rgba.resize(dst.size() * 4);
    for (std::size_t i = 0; i < dst.size(); ++i) {
        std::uint32_t w = dst[i];
        std::uint32_t a = w >> 24;
        // Divides the alpha back out, with zero alpha handled first to avoid a division by zero.
        // For a = 128, c = 100 gives (25500 + 64) / 128 = 199. The negative lobes of the filter
        // can leave a colour above its alpha: c = 130 would give 259, hence the cap at 255.
        auto un = [&](std::uint32_t c) -> std::uint8_t {
            if (a == 0) return 0;
            std::uint32_t v = (c * 255 + a / 2) / a;
            return static_cast<std::uint8_t>(v > 255 ? 255 : v);
        };
        image.rgba[i * 4 + 0] = un((w >> 16) & 0xFF);
        image.rgba[i * 4 + 1] = un((w >> 8) & 0xFF);
        image.rgba[i * 4 + 2] = un(w & 0xFF);
        image.rgba[i * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    return image;
}

}  // namespace platform::image
