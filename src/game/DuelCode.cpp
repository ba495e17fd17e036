/*
 * Packs a Replay into bytes and spells them in URL-friendly base64, and turns such text back into
 * a Replay. Encode sends the heading and then the frames through Writer, and Decode reads the same
 * fields in the same order through Reader, so the two must change together. A frame stores just
 * what differs from the one before it, and a run of identical frames is stored once with a count.
 * Decode stops at the first thing that does not fit and gives the reason in error.
 */
#include "game/DuelCode.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace {

// Written as the first byte and compared before anything else is read. A change to the layout
// needs a new number, or older codes would be misread.
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kMaxName = 128;
// A character's place in this string is its 6-bit value, so reordering it would change the meaning
// of existing codes.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Frame flags: the pointer is down; a new frame time follows; a new position follows; a count of further
// identical frames follows.
constexpr std::uint8_t kDown = 1, kNewDt = 2, kNewPosition = 4, kRepeat = 8, kKnownFlags = 15;

class Writer {
public:
    void Byte(std::uint8_t b) { bytes.push_back(b); }
    void Varint(std::uint64_t v) {
        // Seven bits go into each byte, lowest first, and the top bit says that more follow. 300
        // becomes 0xAC 0x02: its low seven bits are 0x2C, marked with 0x80, and the rest is 2.
        while (v >= 0x80) {
            Byte(static_cast<std::uint8_t>(v | 0x80));
            v >>= 7;
        }
        Byte(static_cast<std::uint8_t>(v));
    }
    void Float(float f) {
        std::uint32_t u = 0;
        // Copies the float's bits and writes them low byte first, so the value returns exactly and
        // the byte order of the machine does not matter. 1.0f is written as 00 00 80 3F.
        std::memcpy(&u, &f, sizeof u);
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<std::uint8_t>(u >> (8 * i)));
    }
    void Text(const std::string& s) {
        Varint(s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    std::vector<std::uint8_t> bytes;
};

class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool Byte(std::uint8_t& b) {
        if (pos_ >= bytes_.size())
            return false;
        b = bytes_[pos_++];
        return true;
    }
    bool Varint(std::uint64_t& v, std::uint64_t max) {
        v = 0;
        // Ten bytes at most are read, which keeps the shift below 64. Input that never clears the
        // top bit therefore ends in failure, as does a value above max.
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = 0;
            if (!Byte(b))
                return false;
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0)
                return v <= max;
        }
        return false;
    }
    bool Float(float& f) {
        // pos_ never passes the end, so this unsigned subtraction cannot wrap round.
        if (bytes_.size() - pos_ < 4)
            return false;
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= static_cast<std::uint32_t>(bytes_[pos_++]) << (8 * i);
        std::memcpy(&f, &u, sizeof f);
        return true;
    }
    bool Text(std::string& s) {
        std::uint64_t n = 0;
        // The length is checked against kMaxName and then against the bytes left, before any text
        // is copied.
        if (!Varint(n, kMaxName) || bytes_.size() - pos_ < n)
            return false;
        s.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        // Names of swords, materials and outcomes are printable ASCII; anything else is not one of ours.
        for (char c : s) {
            // Bytes from 0x80 up are refused whether char is signed or not: they are either
            // negative or above 0x7e.
            if (c < 0x20 || c > 0x7e)
                return false;
        }
        return true;
    }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    // A reference, so the byte vector must outlive the Reader.
    const std::vector<std::uint8_t>& bytes_;
    std::size_t pos_ = 0;
};

std::string ToBase64Url(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    // The exact length without padding: 1, 2 and 3 bytes take 2, 3 and 4 characters.
    out.reserve((bytes.size() * 4 + 2) / 3);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        // Missing bytes of the last group count as zero, and n bytes yield n + 1 characters. A
        // lone byte 1 becomes 0x010000, whose first two 6-bit pieces are 0 and 16, giving AQ.
        for (std::size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? bytes[i + k] : 0u);
        for (std::size_t k = 0; k <= n; ++k)
            out += kAlphabet[(v >> (18 - 6 * k)) & 63];
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> FromBase64Url(std::string_view text, std::string& error) {
    std::array<int, 256> value{};
    value.fill(-1);
    for (int i = 0; i < 64; ++i)
        value[static_cast<unsigned char>(kAlphabet[i])] = i;
    // A single character left over carries 6 bits, too few for a byte, so no whole number of bytes
    // produces such a length.
    if (text.size() % 4 == 1) {
        error = "its length cannot be that of a code";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int v = value[static_cast<unsigned char>(text[i])];
        if (v < 0) {
            error = fmt::format("character {} is not one of a code's letters", i + 1);
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        // A byte is taken out as soon as 8 bits are waiting, and the mask keeps the rest for the
        // next one. Two characters bring 12 bits: one byte, and 4 filler bits that are dropped at
        // the end.
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
            bits &= (1u << count) - 1;
        }
    }
    return bytes;
}

bool SameFrame(const Replay::Frame& a, const Replay::Frame& b) {
    // Compares bits rather than values, so 0.0 and -0.0 count as different and a run gives back
    // exactly what was recorded.
    return a.down == b.down && std::memcmp(&a.dt, &b.dt, sizeof a.dt) == 0 &&
           std::memcmp(&a.position, &b.position, sizeof a.position) == 0;
}

}  // namespace

std::string DuelCode::Encode(const Replay& replay) {
    Writer w;
    w.Byte(kVersion);
    // A negative number cast to 64 bits would turn into a huge one that Decode refuses, so it is
    // written as 0.
    w.Varint(static_cast<std::uint64_t>(std::max(0, replay.levelIndex)));
    w.Varint(static_cast<std::uint64_t>(std::max(0, replay.width)));
    w.Varint(static_cast<std::uint64_t>(std::max(0, replay.height)));
    w.Varint(replay.seed);
    w.Float(replay.accumulator);
    // Names are cut to the longest length that Reader::Text accepts.
    w.Text(replay.swordName.substr(0, kMaxName));
    w.Text(replay.bladeMaterialName.substr(0, kMaxName));
    w.Text(replay.outcome.substr(0, kMaxName));
    w.Varint(replay.frames.size());
    Replay::Frame previous;
    for (std::size_t i = 0; i < replay.frames.size();) {
        const Replay::Frame& f = replay.frames[i];
        std::size_t repeat = 0;
        // Counts the frames after this one that match it. Three equal frames with the pointer down
        // at the start take 14 bytes: flags, 4 for the time, 8 for the position and a count of 2.
        // A fourth that differs just by the lifted pointer takes one byte.
        while (i + 1 + repeat < replay.frames.size() && SameFrame(replay.frames[i + 1 + repeat], f))
            ++repeat;
        const bool newDt = i == 0 || std::memcmp(&f.dt, &previous.dt, sizeof f.dt) != 0;
        const bool newPosition =
            i == 0 || std::memcmp(&f.position, &previous.position, sizeof f.position) != 0;
        w.Byte(static_cast<std::uint8_t>((f.down ? kDown : 0) | (newDt ? kNewDt : 0) |
                                         (newPosition ? kNewPosition : 0) | (repeat > 0 ? kRepeat : 0)));
        if (newDt)
            w.Float(f.dt);
        if (newPosition) {
            w.Float(f.position.x);
            w.Float(f.position.y);
        }
        if (repeat > 0)
            w.Varint(repeat);
        // The skipped frames equal f, so f also stands for the last of the run when the next
        // record is compared.
        previous = f;
        i += 1 + repeat;
    }
    return ToBase64Url(w.bytes);
}

std::optional<Replay> DuelCode::Decode(std::string_view code, std::string& error) {
    auto fail = [&](const std::string& what) {
        error = "duel code: " + what;
        return std::nullopt;
    };
    if (code.empty())
        return fail("it is empty");
    // Tested before decoding, so an overlong text costs no work or memory.
    if (code.size() > kMaxLength)
        return fail(fmt::format("it is longer than {} characters", kMaxLength));
    std::string why;
    std::optional<std::vector<std::uint8_t>> bytes = FromBase64Url(code, why);
    if (!bytes)
        return fail(why);
    Reader r(*bytes);
    std::uint8_t version = 0;
    if (!r.Byte(version) || version != kVersion)
        return fail(fmt::format("unknown version (this game reads version {})", kVersion));
    Replay replay;
    std::uint64_t level = 0, width = 0, height = 0, seed = 0, frames = 0;
    if (!r.Varint(level, 100000000) || !r.Varint(width, 8192) || !r.Varint(height, 8192) ||
        !r.Varint(seed, 0xffffffffu) || !r.Float(replay.accumulator) || !r.Text(replay.swordName) ||
        !r.Text(replay.bladeMaterialName) || !r.Text(replay.outcome))
        return fail("its heading is cut short or out of range");
    // The frame count is limited before it is used to reserve memory. That matters because a few
    // bytes with a repeat count can stand for thousands of frames.
    if (!r.Varint(frames, 60 * 60 * 10))
        return fail("it holds more frames than a replay may");
    replay.levelIndex = static_cast<int>(level);
    replay.width = static_cast<int>(width);
    replay.height = static_cast<int>(height);
    replay.seed = static_cast<unsigned>(seed);
    replay.frames.reserve(static_cast<std::size_t>(frames));
    // Carries the time and position from record to record, which is why the first record must
    // bring both.
    Replay::Frame current;
    while (replay.frames.size() < frames) {
        std::uint8_t flags = 0;
        if (!r.Byte(flags) || (flags & ~kKnownFlags) != 0 ||
            (replay.frames.empty() && (flags & kNewDt) == 0) ||
            (replay.frames.empty() && (flags & kNewPosition) == 0))
            return fail(fmt::format("frame {} is malformed", replay.frames.size()));
        current.down = (flags & kDown) != 0;
        std::uint64_t repeat = 0;
        if (((flags & kNewDt) && !r.Float(current.dt)) ||
            ((flags & kNewPosition) && (!r.Float(current.position.x) || !r.Float(current.position.y))) ||
            ((flags & kRepeat) && (!r.Varint(repeat, frames - replay.frames.size() - 1) || repeat == 0)))
            return fail(fmt::format("frame {} is cut short or out of range", replay.frames.size()));
        replay.frames.insert(replay.frames.end(), static_cast<std::size_t>(repeat) + 1, current);
    }
    if (!r.AtEnd())
        return fail("there is more after its last frame");
    // The values go through the same checks as a replay file's.
    std::optional<Replay> checked = Replay::Parse(replay.ToJson(), why);
    if (!checked)
        return fail(why.rfind("replay: ", 0) == 0 ? why.substr(8) : why);
    return replay;
}
