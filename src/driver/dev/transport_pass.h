// transport_pass.h - the show driven by the transport (transport.h): its
// clock, its commands carried out on the music, and one pass at its time.
// The maker's mode and the page's player both run on these, so a jump sets
// up the scene that owns the new time in the same way in both.
#pragma once

#include <cstdint>

#include "clock.h"
#include "transport.h"

// The music (music.h), started at `start`; with musicOn false, silent.
ShowClock TransportClock(int32_t start, bool musicOn);

// The music calls for a command of the transport.
void CarryTransportCommand(TransportCommand command);

// Clears the frame, takes the transport's next frame for the music clock's
// reading clockMs and carries out its command, sets demoTime, runs the
// set-up of the block it enters afresh (currentScene cleared first) and
// draws the frame (DrawShowFrame). Overlays go between this and
// EndTransportPass.
TransportFrame BeginTransportPass(Transport* transport, int32_t clockMs);
// Presents the frame, then runs its post callback unless it is held.
void EndTransportPass(const TransportFrame& frame);
