// The game's replays: a frame is the player's input record of that frame (state/input.h),
// coded against the record before it, and a mark of the state by part every second. The file
// around them (header, chunks, end mark) is platform/replay.h's; REPLAY-FORMAT.txt beside this
// file gives both, byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/replay.h"
#include "state/input.h"

// The parts of the game's state that a mark holds, each as a hash or a plain count.
enum StatePart { PartPlayer, PartFigures, PartShots, PartItems, PartDecals, PartScore, PartRandom, PartCount };
extern const char* const StatePartNames[PartCount];  // "the player", ... for messages

// The state after a frame, by part.
struct StateMark {
    uint32_t frame = 0;  // frames count from 1
    std::array<uint32_t, PartCount> parts{};
};
plat::ReplayMark toFile(const StateMark& m);
// False for a mark of another number of parts: the file is then damaged.
bool fromFile(const plat::ReplayMark& f, StateMark& m);

// One frame of a replay: the record, and a short hash of the state after it.
struct ReplayFrame {
    FrameInput input;
    uint16_t check = 0;
};

// Codes frames one after the other, each against the one before.
struct FrameCoder {
    FrameInput last;
    void encode(const ReplayFrame& f, std::string& out);
    // False when the bytes are no frame; the cursor then stands where decoding stopped.
    bool decode(plat::ByteCursor& c, ReplayFrame& f);
};
