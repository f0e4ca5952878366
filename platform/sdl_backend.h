// The backend the program runs on: SDL2 for window, renderer, input and audio,
// libpng for images and libvorbisfile for sounds.
#pragma once

#include <memory>

#include "platform.h"

namespace plat {

struct SdlState;  // everything SDL, kept out of this header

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
    bool keyDown(int vk) override;
    int keyHits(int vk) override;
    int mouseX() override;
    bool mouseDown(int button) override;
    void movePointer(int x, int y) override;
    void hidePointer() override;
    bool quitRequested() override;
    int32_t millis() override;
    void showError(const std::string& title, const std::string& message) override;

    std::unique_ptr<SdlState> st;
};

}  // namespace plat
