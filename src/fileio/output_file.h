// output_file.h - the one way an output file is written: whole or not at all.
//
// The bytes go to a new file beside the target, named
// ".<name>.<program>-partial-XXXXXX" (hidden, and saying what it is), created
// with O_EXCL and the mode any new file gets (0666 less the umask). Every
// write, the sync that is asked for and the close are checked, and only when
// all of them succeeded is that file renamed over the target. The rename is
// atomic: a reader, a crash or a kill finds the old file or the new one under
// the name, never a mix. On any failure the temporary file is removed and an
// existing target is left exactly as it was.
//
// Targets:
//   missing           created, with the mode any new file gets;
//   a file            replaced; the new file keeps its permission bits; one
//                     the caller may not write is refused, as writing it in
//                     place would be;
//   a symbolic link   followed: the file it ends at is replaced, the link stays;
//   a folder          refused;
//   anything else     (a device, a pipe: /dev/stdout) written in place, as
//                     there is no file to keep.
// A replaced file loses its other hard links (they keep the old bytes), and
// the new file belongs to whoever wrote it.
//
// Signals: SIGINT, SIGTERM, SIGHUP or SIGXFSZ that would end the process (no
// handler of the program's own) remove the temporary files being written
// before it ends, and so does exit(); after SIGKILL a temporary file is all
// that can be left.
//
// Threads: any thread may write, several at once (to different targets).
//
// Errors come back as one short lower-case line that does not name the file
// (the caller adds the name the user gave): "is a directory", "cannot create:
// No such file or directory", "write failed: No space left on device"; empty
// on success.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

struct OutputBytes {
  const void* data;
  size_t size;
};

enum class OutputSync {
  kNone,     // pictures and frames: a power cut may lose the newest, never damage one
  kDurable,  // files people keep (.hwl, .tex): on the disk, name and all, on return
};

// Writes the pieces, in order, as the file `path`.
std::string WriteOutputFile(const std::string& path, std::initializer_list<OutputBytes> pieces,
                            OutputSync sync);

// What WriteOutputFile would refuse before writing anything (a folder, a file
// the caller may not write); empty when `path` can take an output.
std::string CheckOutputTarget(const std::string& path);

// For a file another program wrote beside `path` (the capture's video, which
// ffmpeg writes as `temp`): the same rules, then `temp` renamed over `path`.
// On failure `temp` is left where it is, for the caller to remove.
std::string PlaceOutputFile(const std::string& temp, const std::string& path);
