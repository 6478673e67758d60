// A batch run file is read before it runs for the files its statements name,
// so that the listing is never written in place over one of them before the
// statement that names it is reached (`kalvenstat job.run >> data.dat`), and
// so that QUORVEX never removes a file a later command reads.
#pragma once

namespace kalv::session {

// Notes (core::note_file_named_by_run) every file the main run file's
// statements name, and those of the run files they include or read from, as
// far as these can be read now (a pipe is not read ahead): the files their
// command lines assign, and the run files themselves. Names relative to the
// data directory follow the SET DP= statements met on the way. What an
// earlier call noted is forgotten first.
void note_files_named_by_run();

}  // namespace kalv::session
