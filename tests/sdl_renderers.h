// The SDL tests that compare pixels draw through both renderers the game uses: OpenGL, where
// there is a graphics card (here Mesa's, through SDL's offscreen driver), and SDL's own
// software renderer, which the game takes on machines without one.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/sdl/sdl_backend.h"

inline const char* const sdlRenderers[] = {"opengl", "software"};

// Opens `sdl` drawing through `renderer`; false, saying why, where this machine lacks it.
inline bool openThrough(plat::SdlBackend& sdl, const std::string& renderer, int w, int h, std::string& error) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TERVANA_NO_MESSAGEBOX", "1", 1);
    setenv("SDL_VIDEODRIVER", renderer == "opengl" ? "offscreen" : "dummy", 1);
    setenv("SDL_RENDER_DRIVER", renderer.c_str(), 1);
    return sdl.openGraphics(w, h, 0, 0, error);
}

// The running test's name as part of a file's: one test per renderer, the two apart.
inline std::string testFileName() {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// The choice is the player's through the environment, so no test may leave one behind.
inline void forgetRenderer() { unsetenv("SDL_RENDER_DRIVER"); }

#define SDL_TESTS_FOR_EVERY_RENDERER(Suite)                                           \
    INSTANTIATE_TEST_SUITE_P(Sdl, Suite, testing::ValuesIn(sdlRenderers),             \
                             [](const testing::TestParamInfo<const char*>& info) {   \
                                 return std::string(info.param);                      \
                             })
