// Writes the program's icon at the sizes a desktop's icon theme looks for:
//   corvelo-icon-sizes <icon.png> <output folder> <size>...
// makes <output folder>/<size>x<size>/apps/corvelo.png for each size, reduced from the image
// the window's icon is made from, with the same filter (platform/image).
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "platform/image/image.hpp"
#include "platform/os/error.hpp"
#include "platform/os/file.hpp"

namespace fs = std::filesystem;

// Reads the source PNG once, then decodes it afresh for each size, so no icon is reduced from an
// already reduced one. Sizes are handled in argument order and the first failure ends the run with
// 1, leaving icons already written in place; too few arguments give 2.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: corvelo-icon-sizes <icon.png> <output folder> <size>...\n", stderr);
        return 2;
    }
    auto bytes = platform::os::read_file(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "corvelo-icon-sizes: cannot read %s: %s\n", argv[1],
                     platform::os::os_error_text(bytes.error()).c_str());
        return 1;
    }
    // Only a view: bytes has to stay alive through the loop.
    std::span<const std::uint8_t> png(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    for (int i = 3; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        auto image = platform::image::decode_scaled(png, size);
        if (!image) {
            std::fprintf(stderr, "corvelo-icon-sizes: cannot make the %s px icon from %s\n", argv[i], argv[1]);
            return 1;
        }
        fs::path folder = fs::path(argv[2]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        // The error code is not checked here; if the folder is missing, the save below fails and
        // reports it.
        std::error_code ec;
        fs::create_directories(folder, ec);
        fs::path out = folder / "corvelo.png";
        // The pixbuf borrows the pixels without a copy or a free function, so image must outlive
        // it. Rows are packed RGBA, 4 bytes a pixel: size 48 gives a stride of 192.
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(image->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, size, size,
                                                     size * 4, nullptr, nullptr);
        GError* error = nullptr;
        bool saved = gdk_pixbuf_save(pixbuf, out.c_str(), "png", &error, nullptr);
        g_object_unref(pixbuf);
        if (!saved) {
            std::fprintf(stderr, "corvelo-icon-sizes: cannot write %s: %s\n", out.c_str(),
                         error ? error->message : "unknown failure");
            if (error) g_error_free(error);
            return 1;
        }
    }
    return 0;
}
