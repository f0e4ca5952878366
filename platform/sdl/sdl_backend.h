// The backend the program runs on: SDL2 for window, renderer, input and audio,
// libpng for images and libvorbisfile for sounds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace plat {

struct SdlState;  // everything SDL, kept out of this header

// A decoded sound, already in the mixer's format: 16-bit stereo at `mixRate`, interleaved.
struct SdlSound : Sound {
    static constexpr int mixRate = 44100;
    std::vector<int16_t> samples;
};

struct SdlBackend : Backend {
    SdlBackend();
    ~SdlBackend() override;

    bool openGraphics(int w, int h, int depth, int rate, std::string& error) override;
    void closeGraphics() override;
    void present() override;
    void clear() override;
    void setColor(int r, int g, int b) override;
    void setAlpha(double a) override;
    void setBlend(int mode) override;
    void setRotation(double degrees) override;
    void setScale(double sx, double sy) override;
    void drawImage(const Image* img, double x, double y) override;
    void drawRect(double x, double y, double w, double h) override;
    void drawLine(double x1, double y1, double x2, double y2) override;
    void drawText(std::string_view utf8, double x, double y) override;
    Image* loadImage(const std::string& file) override;
    Sound* loadSound(const std::string& file) override;
    void playSound(const Sound* s) override;
    void readDevices(Devices& d) override;
    void movePointer(int x, int y) override;
    void hidePointer() override;
    bool quitRequested() override;
    int32_t millis() override;
    void showError(const std::string& title, const std::string& message) override;
    std::string keyLabel(int vk) override;
    bool canvasesOffered() override;
    Canvas* createCanvas(int w, int h) override;
    bool drawInto(Canvas* c) override;
    void drawCanvas(const Canvas* c, int x, int y) override;
    void releaseCanvas(Canvas* c) override;
    void showPointer() override;
    void holdClock(bool held) override;
    void setVolume(int percent) override;
    bool fullscreen() override;
    void setFullscreen(bool on) override;
    void rumble(double strength, int ms) override;

    // For tests: the frame drawn so far as 8-bit RGBA rows, top row first (before present).
    bool readPixels(std::vector<uint8_t>& rgba);
    // For tests: holds the mixer still, so that plays made meanwhile start on one sample.
    void pauseAudio(bool paused);

    std::unique_ptr<SdlState> st;

  private:
    Image* loadImageFile(const std::string& file);
    Sound* loadSoundFile(const std::string& file);
};

}  // namespace plat
