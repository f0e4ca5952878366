// Image atlas of the SDL backend. Under llvmpipe every switch of texture between two draws
// costs about 17 µs of the drawing thread (1000 switches a frame: 17 ms), so the images share
// large textures: a frame of mixed images then draws from one texture.
// Each image is framed by a copy of its own edge pixels, so bilinear filtering at its border
// samples exactly what a texture of its own would (clamped to the edge).
// A page's pixels live in main memory on a software renderer, and the shipped images fill a
// quarter of 512 x 512; so the first page is that small, and each page after a full one is
// twice the side of the one before, up to 2048: 1 MiB for the shipped images instead of 16,
// and a few pages at most for larger ones.
#include <algorithm>

#include "sdl_state.h"

namespace plat {

static constexpr int firstPageSide = 512, pageSide = 2048;

static SDL_Texture* newTexture(SdlState& s, int w, int h) {
    SDL_Texture* tex = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (tex) SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    return tex;
}

// The image with a one-pixel frame repeating its outermost pixels.
static std::vector<uint8_t> framed(const std::vector<uint8_t>& rgba, int w, int h) {
    int fw = w + 2, fh = h + 2;
    std::vector<uint8_t> out(size_t(fw) * size_t(fh) * 4);
    for (int y = 0; y < fh; ++y) {
        int sy = std::clamp(y - 1, 0, h - 1);
        for (int x = 0; x < fw; ++x) {
            int sx = std::clamp(x - 1, 0, w - 1);
            std::copy_n(&rgba[(size_t(sy) * size_t(w) + size_t(sx)) * 4], 4, &out[(size_t(y) * size_t(fw) + size_t(x)) * 4]);
        }
    }
    return out;
}

// Finds room for a fw x fh block on the last page, starting a shelf or a page as needed.
static AtlasPage* roomFor(SdlState& s, int fw, int fh) {
    if (!s.pages.empty()) {
        AtlasPage& p = s.pages.back();
        if (p.x + fw > p.side) p.x = 0, p.y += p.shelfH, p.shelfH = 0;
        if (p.x + fw <= p.side && p.y + fh <= p.side) return &p;
    }
    int side = s.pages.empty() ? firstPageSide : std::min(2 * s.pages.back().side, pageSide);
    while (side < std::max(fw, fh)) side *= 2;
    SDL_Texture* tex = newTexture(s, side, side);
    if (!tex) return nullptr;
    s.pages.push_back(AtlasPage{tex, side});
    return &s.pages.back();
}

bool placeImage(SdlState& s, SdlImage& img, const std::vector<uint8_t>& rgba) {
    int w = img.w, h = img.h;
    if (w + 2 > pageSide || h + 2 > pageSide) {  // too large to share: a texture of its own
        img.tex = newTexture(s, w, h);
        img.src = SDL_Rect{0, 0, w, h};
        return img.tex && SDL_UpdateTexture(img.tex, nullptr, rgba.data(), w * 4) == 0;
    }
    AtlasPage* page = roomFor(s, w + 2, h + 2);
    if (!page) return false;
    SDL_Rect block{page->x, page->y, w + 2, h + 2};
    std::vector<uint8_t> px = framed(rgba, w, h);
    if (SDL_UpdateTexture(page->tex, &block, px.data(), (w + 2) * 4) != 0) return false;
    img.tex = page->tex;
    img.src = SDL_Rect{block.x + 1, block.y + 1, w, h};
    page->x += w + 2;
    page->shelfH = std::max(page->shelfH, h + 2);
    return true;
}

}  // namespace plat
