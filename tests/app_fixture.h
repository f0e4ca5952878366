// A game shell on the recording backend, in a scratch folder of its own: the fixture of every
// test that runs the shell (start-up, loading, play, the pause, replays, texts).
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
    // A map.txt of a small island, about 10000 walkable cells: quick to make, and crowded
    // with the 3001 enemies and 5001 items.
    static constexpr const char* smallIsland = "200\n8\n20\n2\n4\n8\n6\n";

    plat::Recorder rec;
    std::string home, scratch;

    // The recording backend in use, everything reset, the dice seeded with 7, a 1024 x 768
    // screen, and the current folder an empty scratch folder named after the test.
    void SetUp() override;
    // Back to the folder before, everything reset.
    void TearDown() override;
    static void writeText(const std::string& file, const std::string& text);
    // A file's bytes as they are (empty when it cannot be read), and bytes put in place as
    // they are, for fixtures the game's own writer would refuse or mend.
    static std::string bytesOf(const std::string& file);
    static void writeBytes(const std::string& file, const std::string& bytes);
    // Land everywhere inside the border ring, so every placement and step finds ground.
    static void allLand();
    std::vector<plat::Call> texts() const { return rec.calls(plat::Call::Text); }
    std::vector<Drawn> drawn() const { return drawnWithState(rec); }
};
