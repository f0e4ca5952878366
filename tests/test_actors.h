// The actors on the recording backend: loaded asset tables, an 800 x 600 screen, a settable
// clock and hand-made patches of ground.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actors.h"
#include "app/app.h"
#include "platform/recorder.h"
#include "world/world.h"

struct ActorsFixture : ::testing::Test {
    plat::Recorder rec;

    void SetUp() override {
        plat::use(&rec);
        resetGame();
        plat::seed(11);
        ScreenWidth = 800;
        ScreenHeight = 600;
        for (size_t n = 0; n < 5; ++n) FigureImages[n] = rec.loadImage("figur" + std::to_string(n + 1) + ".png");
        FigureImages[5] = rec.loadImage("figur1.png");
        const char* shots[] = {"shoot.png", "plasma.png", "laser.png", "letzter.png"};
        for (size_t n = 0; n < 4; ++n) ShotImages[n] = rec.loadImage(shots[n]);
        for (size_t n = 0; n < 8; ++n) ShotImages[n + 4] = rec.loadImage("fire" + std::to_string(n) + ".png");
        for (size_t n = 0; n < 5; ++n) ShotSounds[n] = rec.loadSound("s" + std::to_string(n + 1) + ".ogg");
        const char* items[] = {"firstaid.png", "secaid.png", "shell1.png", "shell3.png", "shell4.png", "shell5.png", "shell2.png"};
        for (size_t n = 0; n < 7; ++n) ItemImages[n] = rec.loadImage(items[n]);
        BloodImage = rec.loadImage("blood.png");
        DeathSound = rec.loadSound("t.ogg");
    }
    void TearDown() override { resetGame(); }

    // The player as the main loop sets it up, with the camera centred on it.
    FigurRef makePlayer(int x, int y) {
        Player = Tfigur::neu(x, y, 0);
        Player->HP = 1000;
        Player->weapons = {1000, -1, -1, -1, -1};
        Player->weapon = 0;
        centreCamera();
        return Player;
    }
    void centreCamera() {
        CameraX = cameraFor(Player->X, ScreenWidth);
        CameraY = cameraFor(Player->Y, ScreenHeight);
    }
    // An enemy of the given kind holding weapon kind 0 with its ammunition.
    static FigurRef makeEnemy(int x, int y, int art, int weapon = 0) {
        FigurRef f = Tfigur::neu(x, y, art);
        f->weapons = {0, 0, 0, 0, 0};
        f->weapons[size_t(weapon)] = 100000;
        f->weapon = weapon;
        return f;
    }
    // Cells [x0, x1] x [y0, y1] become walkable ground.
    static void ground(int x0, int y0, int x1, int y1) {
        for (int x = x0; x <= x1; ++x)
            for (int y = y0; y <= y1; ++y) cellAt(x, y) = 1;
    }
    std::vector<plat::Call> images(const std::string& file) const {
        std::vector<plat::Call> out;
        for (const plat::Call& c : rec.log)
            if (c.op == plat::Call::Image && c.text == file) out.push_back(c);
        return out;
    }
    int plays(const std::string& file) const {
        int n = 0;
        for (const plat::Call& c : rec.log) n += c.op == plat::Call::Play && c.text == file;
        return n;
    }
    // The next number of the shared generator: equal in two runs only if both drew the same
    // count of numbers before, which shows how many random requests a step made.
    static int nextDraw() { return plat::rnd(0, 1 << 30); }
};
