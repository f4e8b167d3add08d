// player_web.h - the page's show as a player: the "Config" dialog, then the
// show driven by the maker's transport (dev/transport.h, one pass per
// animation frame through dev/transport_pass.h), the page's controls and the
// maker's keys over it (player.js), a paused show while the page is hidden,
// and at its end an offer to play it again.
#pragma once

#include <cstdint>
#include <string>

// Opens the dialog (none with noDialog: Go! at once). After Go! the show
// starts at `start` ms as soon as the data is in and, with music, the track
// has loaded or failed; `note`, when not empty, is said as it starts.
void OpenPlayer(int32_t start, const std::string& note, bool noDialog);
// The page's file system holds the show's data (loader.js).
void PlayerDataArrived();
