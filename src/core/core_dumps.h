// The programs hold database and mail passwords in memory from the moment
// the settings are read; a core file would keep them on disk, readable by
// whoever collects crash dumps. Each program turns dumps off first thing.
#pragma once

namespace nota {

// No core file from this process (a zero core size limit) and no dump
// through a crash collector either (the process is marked not dumpable,
// which also keeps other processes of the same user from attaching to it).
// Returns false when either could not be set; the program goes on anyway.
bool DisableCoreDumps();

}  // namespace nota
