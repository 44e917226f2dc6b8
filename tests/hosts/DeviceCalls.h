#pragma once
// Counts the calls any library in the test program makes into the sound
// systems the stand-alone program can reach: the JACK client, ALSA's cards,
// controls, PCM devices and sequencer, and PulseAudio. The counting functions
// stand in for the real ones (the program exports its symbols, so the
// libraries bind to these) and pass every call on.

namespace devicecalls {

// Calls made since the program started.
int count();

}  // namespace devicecalls
