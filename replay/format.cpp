// Frames as records coded against the one before (REPLAY-FORMAT.txt).
#include "format.h"

// Turns frames of input into short byte records and back, and copies state marks to and from their
// file form. A record is a byte of held controls, a byte of flags, the fields those flags
// announce, the clock's change and a 16-bit check. Pointer and clock are coded against `last`,
// which encode and a successful decode replace with the frame just handled. Records must therefore
// be decoded in the order they were encoded, starting from the same `last`.
const char* const StatePartNames[PartCount] = {"the player", "the figures", "the shots", "the items",
                                               "the number of blood decals", "the score", "the random generator"};

plat::ReplayMark toFile(const StateMark& m) {
    plat::ReplayMark f;
    f.frame = m.frame;
    f.words.assign(m.parts.begin(), m.parts.end());
    return f;
}

// A mark with another number of words is refused before `m` is touched; the copy would otherwise
// overrun `m.parts` or leave old values in it.
bool fromFile(const plat::ReplayMark& f, StateMark& m) {
    if (f.words.size() != m.parts.size()) return false;
    m.frame = f.frame;
    std::copy(f.words.begin(), f.words.end(), m.parts.begin());
    return true;
}

namespace {

// The first byte: what is held in the frame.
enum : uint8_t { Forward = 1, Backward = 2, Left = 4, Right = 8, Fire = 16, AltFire = 32, Pause = 64, Away = 128 };
// The second: which of the rest the frame holds; what it leaves out is 0 (the pointer: as before).
// PointerAims holds nothing more: the pointer aims in this frame.
enum : uint8_t { HasWeapon = 1, HasTurn = 2, HasPresses = 4, HasPointer = 8, PointerAims = 16, AllParts = 31 };

uint8_t heldBits(const FrameInput& in) {
    return uint8_t((in.forward ? Forward : 0) | (in.backward ? Backward : 0) | (in.left ? Left : 0) | (in.right ? Right : 0) |
                   (in.fire ? Fire : 0) | (in.altFire ? AltFire : 0) | (in.pause ? Pause : 0) | (in.away ? Away : 0));
}

void setHeld(uint8_t b, FrameInput& in) {
    in.forward = b & Forward, in.backward = b & Backward, in.left = b & Left, in.right = b & Right;
    in.fire = b & Fire, in.altFire = b & AltFire, in.pause = b & Pause, in.away = b & Away;
}

// Counts the kinds with a nonzero count, not the presses: counts 0, 3, 0, 1 give 2, the number of
// pairs encode writes.
int pressedKinds(const FrameInput& in) {
    int n = 0;
    for (uint8_t p : in.presses) n += p != 0;
    return n;
}

}  // namespace

void FrameCoder::encode(const ReplayFrame& f, std::string& out) {
    const FrameInput& in = f.input;
    bool pointer = in.pointerX != last.pointerX || in.pointerY != last.pointerY;
    // A frame with just a turn and a moved pointer gets 2 + 8 = 10.
    uint8_t parts = uint8_t((in.weapon >= 0 ? HasWeapon : 0) | (in.turn != 0 ? HasTurn : 0) |
                            (pressedKinds(in) ? HasPresses : 0) | (pointer ? HasPointer : 0) |
                            (in.aimAtPointer ? PointerAims : 0));
    out += char(heldBits(in));
    out += char(parts);
    if (parts & HasWeapon) out += char(in.weapon);
    if (parts & HasTurn) plat::putVarint(out, plat::zigzag(in.turn));
    if (parts & HasPresses) {
        plat::putVarint(out, uint32_t(pressedKinds(in)));
        for (size_t p = 0; p < in.presses.size(); ++p)
            if (in.presses[p]) out += char(p), out += char(in.presses[p]);
    }
    if (parts & HasPointer) {
        // Subtracting as unsigned lets a large jump wrap instead of overflowing a signed int;
        // decode's unsigned addition undoes it. From 100 to 97 the difference is -3.
        plat::putVarint(out, plat::zigzag(int32_t(uint32_t(in.pointerX) - uint32_t(last.pointerX))));
        plat::putVarint(out, plat::zigzag(int32_t(uint32_t(in.pointerY) - uint32_t(last.pointerY))));
    }
    plat::putVarint(out, plat::zigzag(int32_t(uint32_t(in.clock) - uint32_t(last.clock))));
    // Low byte first, as decode reads it: 0x1234 goes out as 0x34, 0x12.
    out += char(f.check & 0xff), out += char(f.check >> 8);
    last = in;
}

bool FrameCoder::decode(plat::ByteCursor& c, ReplayFrame& f) {
    FrameInput in;
    setHeld(c.byte(), in);
    uint8_t parts = c.byte();
    // A value above 31 has a flag bit set that no field belongs to.
    bool ok = c.ok && parts <= AllParts;
    if (ok && (parts & HasWeapon)) {
        in.weapon = c.byte();
        ok = in.weapon < 5;
    }
    if (ok && (parts & HasTurn)) in.turn = plat::unzigzag(c.varint());
    if (ok && (parts & HasPresses)) {
        uint32_t n = c.varint();
        ok = c.ok && n >= 1 && n <= in.presses.size();
        for (uint32_t i = 0; ok && i < n; ++i) {
            uint8_t p = c.byte(), count = c.byte();
            // Refuses an unknown kind, a kind given twice and a count of 0, which encode never
            // writes.
            ok = c.ok && p < in.presses.size() && in.presses[p] == 0 && count != 0;
            if (ok) in.presses[p] = count;
        }
    }
    in.aimAtPointer = parts & PointerAims;
    in.pointerX = last.pointerX, in.pointerY = last.pointerY;
    if (ok && (parts & HasPointer)) {
        in.pointerX = int32_t(uint32_t(last.pointerX) + uint32_t(plat::unzigzag(c.varint())));
        in.pointerY = int32_t(uint32_t(last.pointerY) + uint32_t(plat::unzigzag(c.varint())));
    }
    in.clock = int32_t(uint32_t(last.clock) + uint32_t(plat::unzigzag(c.varint())));
    uint8_t lo = c.byte(), hi = c.byte();
    // `f` and `last` change only past this point, so a bad record leaves both as they were.
    if (!ok || !c.ok) return false;
    f.input = in;
    f.check = uint16_t(lo | hi << 8);
    last = in;
    return true;
}
