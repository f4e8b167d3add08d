// transport_pass.h - the show driven by the transport (transport.h): its
// clock, its commands carried out on the music, and one pass at its time.
// The maker's mode and the page's player both run on these, so a jump lands
// on the same moment of the show in both.
#pragma once

#include <cstdint>

#include "clock.h"
#include "transport.h"

// The music (music.h), started at `start`; with musicOn false, silent. With
// checkpointsFirst its start makes all of the show's checkpoints
// (show_moment.h) first, behind the loading screen.
ShowClock TransportClock(int32_t start, bool musicOn, bool checkpointsFirst);

// The music calls for a command of the transport.
void CarryTransportCommand(TransportCommand command);

// Clears the frame, takes the transport's next frame for the music clock's
// reading clockMs and carries out its command, brings the show to its moment
// when the frame lands from a jump, sets demoTime and draws the frame
// (DrawShowFrame). Overlays go between this and EndTransportPass.
TransportFrame BeginTransportPass(Transport* transport, int32_t clockMs);
// Presents the frame, then runs its post callback unless it is held.
void EndTransportPass(const TransportFrame& frame);
