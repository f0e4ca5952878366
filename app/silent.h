// The backend `--check-replay` plays on (and the map tool): no window, no sound, nothing
// drawn, no input of its own. A checked replay feeds its own input records to the frames, so
// all it has to do is take each call and forget it, as fast as a virtual call goes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

struct SilentBackend : plat::Backend {
    // Any size would do: image sizes only decide what is drawn and where, never play.
    static constexpr int imageSide = 64;

    bool openGraphics(int w, int h, int, int, std::string& error) override {
        if (w > 0 && h > 0) return true;
        error = "cannot open a " + std::to_string(w) + " x " + std::to_string(h) + " window";
        return false;
    }
    void closeGraphics() override {}
    void present() override {}
    void clear() override {}
    void setColor(int, int, int) override {}
    void setAlpha(double) override {}
    void setBlend(int) override {}
    void setRotation(double) override {}
    void setScale(double, double) override {}
    void drawImage(const plat::Image*, double, double) override {}
    void drawRect(double, double, double, double) override {}
    void drawLine(double, double, double, double) override {}
    void drawText(std::string_view, double, double) override {}
    bool shows() override { return false; }
    // Nothing is read from disk: a checked game needs the names of its pictures and sounds,
    // which the replay's asset fingerprint already vouches for, never their bytes.
    plat::Image* loadImage(const std::string& file) override {
        auto img = std::make_unique<plat::Image>();
        img->file = file;
        img->w = img->h = imageSide;
        images.push_back(std::move(img));
        return images.back().get();
    }
    plat::Sound* loadSound(const std::string& file) override {
        auto s = std::make_unique<plat::Sound>();
        s->file = file;
        sounds.push_back(std::move(s));
        return sounds.back().get();
    }
    void playSound(const plat::Sound*) override {}
    // No device: each frame played has its input in its record.
    void readDevices(plat::Devices& d) override { d = plat::Devices{}, d.clock = millis(); }
    void movePointer(int, int) override {}
    void hidePointer() override {}
    bool quitRequested() override { return false; }
    // Before play (loading), time stands: each frame played has its clock in its record.
    int32_t millis() override { return plat::clockStart; }
    void showError(const std::string&, const std::string&) override {}

  private:
    std::vector<std::unique_ptr<plat::Image>> images;
    std::vector<std::unique_ptr<plat::Sound>> sounds;
};
