#pragma once

// The OpenAL sources of the process, shared by every AudioSource and kept across scenes. A source that
// stops keeps the buffer it played bound, and the next sound of that buffer takes it again: binding a
// buffer to a source allocates inside OpenAL Soft, so a sound started in play allocates nothing once its
// clip has a source of its own. A source is taken in this order: an idle one holding the buffer, an idle
// one holding nothing, a new one (up to kMaxVoices), the idle one used least recently. Main thread only,
// like every OpenAL call of the game.
namespace AudioVoicePool {

inline constexpr int kMaxVoices = 128;

// A stopped source holding buffer (not 0), now in use; 0 without a device or with every source in use.
unsigned Acquire(unsigned buffer);
// Stops source and gives it back, still holding its buffer; 0 and sources of a closed device are ignored.
void Release(unsigned source);
// Binds buffer to idle sources until `voices` sources hold it (taking free sources first), so that its
// first plays bind nothing; a freshly uploaded clip asks for this.
void Prepare(unsigned buffer, int voices);
// Unbinds buffer from every source, so that the buffer can be deleted.
void Forget(unsigned buffer);
// Sources made on the current device (in use or idle), and how many are in use.
int Count();
int InUse();

}  // namespace AudioVoicePool
