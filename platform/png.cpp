// PNG reading and writing through libpng's simplified interface.
#include <png.h>

#include <cerrno>
#include <cstring>

#include "platform.h"

namespace plat {

// On success w, h and rgba describe the picture at four bytes a pixel, rows packed without
// padding. On failure error is set and w and h keep their old values, though rgba may already have
// been resized when the pixel data proves damaged.
bool loadPng(const std::string& file, int& w, int& h, std::vector<uint8_t>& rgba, std::string& error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, file.c_str())) {
        error = "cannot read image \"" + file + "\": " + img.message;
        return false;
    }
    // The header alone may promise any size; decoding a picture no texture could hold
    // would only exhaust the memory first.
    if (img.width > uint32_t(maxSide) || img.height > uint32_t(maxSide)) {
        error = "the image is " + std::to_string(img.width) + " x " + std::to_string(img.height) +
                " pixels, larger than any texture can be (" + std::to_string(maxSide) + " x " +
                std::to_string(maxSide) + ")";
        // After a successful begin, libpng holds read state, including the open file, until the
        // read finishes or this call releases it.
        png_image_free(&img);
        return false;
    }
    // Must be read before the next line replaces the file's own format with the one wanted.
    bool hasAlpha = (img.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    img.format = PNG_FORMAT_RGBA;
    // The size follows from width, height and the format just set: 2 x 3 pixels in RGBA take 24
    // bytes.
    rgba.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, rgba.data(), 0, nullptr)) {
        error = "the PNG image is damaged (" + std::string(img.message) + ")";
        png_image_free(&img);
        return false;
    }
    w = int(img.width);
    h = int(img.height);
    // libpng fills in alpha 255 here, so (0, 0, 0) becomes fully transparent while (1, 0, 0) stays
    // opaque.
    if (!hasAlpha) {  // images without alpha use pure black as their transparent colour
        for (size_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i] == 0 && rgba[i + 1] == 0 && rgba[i + 2] == 0) rgba[i + 3] = 0;
    }
    return true;
}

static bool writePng(const std::string& file, int w, int h, png_uint_32 format, const uint8_t* pixels, std::string& error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(w);
    img.height = png_uint_32(h);
    img.format = format;
    std::string why;
    std::FILE* f = openOwnFile(file, true, why);  // never waits on a named pipe
    if (!f) {
        error = "cannot write image \"" + file + "\": " + why;
        return false;
    }
    // The stride of 0 means tightly packed rows, so pixels must hold w * h * 4 bytes for RGBA or w
    // * h * 3 for RGB.
    bool written = png_image_write_to_stdio(&img, f, 0, pixels, 0, nullptr) != 0;
    if (!written) error = "cannot write image \"" + file + "\": " + img.message;
    // Closing flushes what is still buffered, so a full disk may show only here. fclose stands
    // first in the condition to run even after a failed write, whose message is then kept.
    if (std::fclose(f) != 0 && written) error = "cannot write image \"" + file + "\": " + std::strerror(errno), written = false;
    return written;
}

bool savePng(const std::string& file, int w, int h, const uint8_t* rgba, std::string& error) {
    return writePng(file, w, h, PNG_FORMAT_RGBA, rgba, error);
}

bool savePngRgb(const std::string& file, int w, int h, const uint8_t* rgb, std::string& error) {
    return writePng(file, w, h, PNG_FORMAT_RGB, rgb, error);
}

}  // namespace plat
