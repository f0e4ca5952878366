// A game shell on the recording backend, in a scratch folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "platform/recorder.h"
#include "world/world.h"

struct AppFixture : ::testing::Test {
    plat::Recorder rec;
    std::string home, scratch;

    void SetUp() override {
        plat::use(&rec);
        resetGame();
        plat::seed(7);
        home = plat::currentDirectory();
        scratch = std::string(TERVANA_BINARY_DIR) + "/scratch-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        plat::makeDirectory(scratch);
        ASSERT_TRUE(plat::changeDirectory(scratch));
        ScreenWidth = 1024;
        ScreenHeight = 768;
    }
    void TearDown() override {
        plat::changeDirectory(home);
        resetGame();
    }
    static void writeText(const std::string& file, const std::string& text) {
        plat::FileWriter w;
        ASSERT_TRUE(w.create(file));
        w.write(text.data(), text.size());
        ASSERT_TRUE(w.close());
    }
    // Land everywhere inside the border ring, so every placement and step finds ground.
    static void allLand() {
        for (int x = 1; x < MapSize - 1; ++x)
            for (int y = 1; y < MapSize - 1; ++y) cellAt(x, y) = 1;
    }
    std::vector<plat::Call> texts() const { return rec.calls(plat::Call::Text); }

    // A draw call with the drawing state in force when it was made, replayed from the log.
    // Whatever was set before the log began counts as the standing state and white.
    struct Drawn {
        plat::Call call;
        int r = 255, g = 255, b = 255, blend = plat::BlendAlpha;
        double alpha = 1, rotation = 0, scaleX = 1, scaleY = 1;
        bool standing() const { return blend == plat::BlendAlpha && alpha == 1 && scaleX == 1 && scaleY == 1; }
        bool white() const { return r == 255 && g == 255 && b == 255; }
    };
    std::vector<Drawn> drawn() const {
        std::vector<Drawn> out;
        Drawn s;
        for (const plat::Call& c : rec.log) {
            switch (c.op) {
                case plat::Call::Color: s.r = int(c.a), s.g = int(c.b), s.b = int(c.c); break;
                case plat::Call::Alpha: s.alpha = c.a; break;
                case plat::Call::Blend: s.blend = int(c.a); break;
                case plat::Call::Rotation: s.rotation = c.a; break;
                case plat::Call::Scale: s.scaleX = c.a, s.scaleY = c.b; break;
                case plat::Call::Image: case plat::Call::Rect: case plat::Call::Line: case plat::Call::Text:
                    s.call = c;
                    out.push_back(s);
                    break;
                default: break;
            }
        }
        return out;
    }
};
