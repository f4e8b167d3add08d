// reload.h - live reload of the show's data for the maker's mode.
//
// Watches the folder of each of the show's files (content.h) with inotify: a
// file written in place counts as changed once its writer closes it, one
// renamed into place (hwl and texgen's outputs, editors that save that way)
// at once, so a half-written file is never read. Each save reloads once: a
// file that is still the one loaded (same inode, size and time) is not read
// again. Where inotify is missing, the files are looked at every 250 ms
// instead, and one counts as changed once it has held still for a look
// (file_stamp.h). Only the show's own names count, the loading image aside
// (temporary files and editors' swap files are other names): images and the
// texture program reload into their textures; a changed track needs a restart
// (the music keeps playing the file it opened).
#pragma once

#include <string>
#include <vector>

void StartReload();
// With the GL context current: reloads what changed since the last call and
// returns one line per file saying what happened.
std::vector<std::string> ReloadChangedData();
void StopReload();
