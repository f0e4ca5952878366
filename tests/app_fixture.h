// A game shell on the recording backend, in a scratch folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "app/app.h"
#include "drawn.h"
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
        // Empty at the start: a file left by a failed run must not fail the next one.
        std::filesystem::remove_all(scratch);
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
    std::vector<Drawn> drawn() const { return drawnWithState(rec); }
};
