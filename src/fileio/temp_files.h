// temp_files.h - the temporary files being written, removed if the process
// ends before they are renamed into place (output_file.h, "Signals").
#pragma once

// Creates the new file `path` (O_EXCL, mode 0666 less the umask) for writing
// and lists it, with the signals that remove listed files held off in between
// (the first call installs that clean-up). Returns the descriptor and sets
// *ticket, or -1 with errno. *ticket is -1 when the path could not be listed:
// the file is then the writer's alone to remove.
int CreateTempFile(const char* path, int* ticket);
// Once the file is renamed or removed.
void UnlistTempFile(int ticket);
