// Standard input, output and error: as the program finds them at its
// start, and when they fail on the way.
#pragma once

#include <string_view>

namespace kestor {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed
// (the program started with `>&-`, say), so that no file the program opens
// later (the log, its lock, the script, data and result files) takes the
// number of a standard stream: the echo meant for a closed standard output
// would otherwise land in that file. What would go to a closed stream is
// lost, as before. Where /dev/null cannot be opened the root folder is,
// read-only, which refuses every read and write in the same way. False
// when neither can be opened; nothing is written then.
bool open_closed_standard_streams();

// A write to standard output or error that fails (its reader has gone, a
// full device, an I/O error) must not end the run: a reader that leaves
// (`| head`) would otherwise kill the process with SIGPIPE, with its log
// cut and its result files unwritten. Called once at the start.
void ignore_lost_readers();

// The two writers of the standard streams. Both keep one rule: once a
// write to a stream has failed, its descriptor goes to /dev/null, as for
// a stream closed from the start. The run then goes on as it would have
// with that stream closed, writing every file the same, and nothing more
// is tried on the stream.

// Writes `text` and a line feed to standard output, at once.
void echo_line(std::string_view text);

// Writes `message` and a line feed on standard error, after what
// standard output holds.
void report_error(std::string_view message);

}  // namespace kestor
