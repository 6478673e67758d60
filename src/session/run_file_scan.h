// A run file is looked over before it runs for the files its statements
// name, so that the listing is never written in place over one of them
// before the statement that names it is reached (`kalvenstat job.run >>
// data.dat`, a session's SPRINT=data.dat(APPEND)), and so that QUORVEX never
// removes a file a later command reads.
#pragma once

namespace kalv::session {

// Notes (core::note_file_named_by_run) every file the statements of the run
// file open on the main unit name, and those of the run files they include
// or read from, as far as these can be read now (a pipe is not read ahead):
// the files their command lines assign, and the run files themselves. The
// statements are read as the run will read them (core::DryReading), each
// command taking its own lines, with the data directory of their place in
// the run. What an earlier call noted is forgotten first.
void note_files_named_by_run();

}  // namespace kalv::session
