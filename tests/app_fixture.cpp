/*
 * Puts each test on its own recorder and in a scratch folder, undoes that afterwards, and supplies
 * helpers for files and terrain.
 */
#include "app_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

void AppFixture::SetUp() {
    plat::use(&rec);
    resetGame();
    plat::seed(7);
    // Read before the folder changes, since TearDown returns to it.
    home = plat::currentDirectory();
    scratch = std::string(TERVANA_BINARY_DIR) + "/scratch-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Empty at the start: a file left by a failed run must not fail the next one.
    std::filesystem::remove_all(scratch);
    plat::makeDirectory(scratch);
    ASSERT_TRUE(plat::changeDirectory(scratch));
    ScreenWidth = 1024;
    ScreenHeight = 768;
}

void AppFixture::TearDown() {
    plat::changeDirectory(home);
    resetGame();
}

std::string AppFixture::bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void AppFixture::writeBytes(const std::string& file, const std::string& bytes) {
    // The temporary stream closes with this statement, so the bytes are flushed before the caller
    // goes on.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void AppFixture::writeText(const std::string& file, const std::string& text) {
    plat::FileWriter w;
    // A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(w.create(file));
    w.write(text.data(), text.size());
    ASSERT_TRUE(w.close());
}

void AppFixture::allLand() {
    // Index 0 and MapSize - 1 are skipped, so the border keeps its values.
    for (int x = 1; x < MapSize - 1; ++x)
        for (int y = 1; y < MapSize - 1; ++y) cellAt(x, y) = 1;
}
