/*
 * Lends out OpenAL sources and records which buffer each one holds, so that a repeated sound can
 * skip the binding. Acquire marks a voice as in use, and Release stops it and leaves it idle with
 * its buffer bound. Each function calls Revalidate before it looks at the voices, which empties
 * the list once the device generation has changed. A running counter stamps the voices, and the
 * lowest stamp is reused first.
 */
#include "platform/audio/AudioVoicePool.h"

#include <AL/al.h>

#include <cstdint>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace {

struct Voice {
    ALuint source = 0;
    ALuint buffer = 0;
    bool inUse = false;
    std::uint64_t lastUsed = 0;
};

struct Pool {
    std::vector<Voice> voices;
    std::uint32_t generation = 0;
    std::uint64_t clock = 0;

    // Make never goes past this size, so the vector does not reallocate and Voice pointers stay
    // good while voices are added.
    Pool() { voices.reserve(AudioVoicePool::kMaxVoices); }

    // Sources of a closed device went with its context: they are dropped, never deleted.
    void Revalidate() {
        if (generation == AudioDevice::generation())
            return;
        voices.clear();
        generation = AudioDevice::generation();
    }

    Voice* Find(ALuint source) {
        for (Voice& v : voices) {
            if (v.source == source)
                return &v;
        }
        return nullptr;
    }

    // Called with 0, it finds an idle voice that holds nothing.
    Voice* IdleHolding(ALuint buffer) {
        for (Voice& v : voices) {
            if (!v.inUse && v.buffer == buffer)
                return &v;
        }
        return nullptr;
    }

    Voice* LeastRecentlyUsedIdle() {
        Voice* oldest = nullptr;
        for (Voice& v : voices) {
            if (!v.inUse && (!oldest || v.lastUsed < oldest->lastUsed))
                oldest = &v;
        }
        return oldest;
    }

    // An idle source for a new buffer: one holding nothing, a new one, or the least recently used.
    Voice* Unbound() {
        if (Voice* v = IdleHolding(0))
            return v;
        if (Voice* v = Make())
            return v;
        return LeastRecentlyUsedIdle();
    }

    Voice* Make() {
        if (static_cast<int>(voices.size()) >= AudioVoicePool::kMaxVoices)
            return nullptr;
        // Clears any older error, so the check below speaks for alGenSources alone.
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR)
            return nullptr;
        voices.push_back(Voice{s, 0, false, 0});
        return &voices.back();
    }
};

// Never destroyed: audio sources and clips freed during exit may still give their sources back.
Pool& ThePool() {
    static Pool* pool = new Pool();
    return *pool;
}

// The voice must be stopped, because OpenAL refuses to change the buffer of a playing source; idle
// voices were stopped by Release or have not played yet.
bool Bind(Voice& v, ALuint buffer) {
    alGetError();
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
    v.buffer = alGetError() == AL_NO_ERROR ? buffer : 0;
    return v.buffer == buffer;
}

}  // namespace

namespace AudioVoicePool {

unsigned Acquire(unsigned buffer) {
    if (buffer == 0 || !AudioDevice::EnsureOpen())
        return 0;
    Pool& pool = ThePool();
    pool.Revalidate();
    Voice* v = pool.IdleHolding(buffer);
    if (!v) {
        v = pool.Unbound();
        if (!v || !Bind(*v, buffer))
            return 0;
    }
    v->inUse = true;
    v->lastUsed = ++pool.clock;
    return v->source;
}

void Prepare(unsigned buffer, int voices) {
    if (buffer == 0 || !AudioDevice::EnsureOpen())
        return;
    Pool& pool = ThePool();
    pool.Revalidate();
    int holding = 0;
    // Voices in use count too: with three wanted, one playing and one idle with this buffer, only
    // one more is bound.
    for (const Voice& v : pool.voices)
        holding += v.buffer == buffer ? 1 : 0;
    for (; holding < voices; ++holding) {
        Voice* v = pool.Unbound();
        if (!v || !Bind(*v, buffer))
            return;
        // The fresh stamp keeps the next turn from taking this voice again while an older idle one
        // is left.
        v->lastUsed = ++pool.clock;
    }
}

void Release(unsigned source) {
    if (source == 0)
        return;
    Pool& pool = ThePool();
    pool.Revalidate();
    Voice* v = pool.Find(source);
    if (!v)
        return;
    alSourceStop(source);
    v->inUse = false;
    v->lastUsed = ++pool.clock;
}

void Forget(unsigned buffer) {
    if (buffer == 0)
        return;
    Pool& pool = ThePool();
    pool.Revalidate();
    for (Voice& v : pool.voices) {
        if (v.buffer != buffer)
            continue;
        // Stopping comes first, as a playing source cannot be unbound. A voice in use stays marked
        // so until its owner releases it.
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        // OpenAL may give the id of a deleted buffer to a new one, and a stale record would then
        // match the wrong sound.
        v.buffer = 0;
    }
}

int Count() {
    Pool& pool = ThePool();
    pool.Revalidate();
    return static_cast<int>(pool.voices.size());
}

int InUse() {
    Pool& pool = ThePool();
    pool.Revalidate();
    int n = 0;
    for (const Voice& v : pool.voices)
        n += v.inUse ? 1 : 0;
    return n;
}

}  // namespace AudioVoicePool
