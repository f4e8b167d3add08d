// reload.h - live reload of the show's data for the maker's mode.
//
// Watches the folder of each of the show's files (content.h) with inotify: a
// file counts as changed once its writer closes it or once it is renamed into
// place, so a half-written file is never read. Where inotify is missing, the
// files' modification times are compared every 250 ms instead. Only the
// show's own files count, the loading image aside: images and the texture
// program reload into their textures; a changed track needs a restart (the
// music keeps playing the file it opened).
#pragma once

#include <string>
#include <vector>

void StartReload();
// With the GL context current: reloads what changed since the last call and
// returns one line per file saying what happened.
std::vector<std::string> ReloadChangedData();
void StopReload();
