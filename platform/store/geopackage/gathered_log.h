#pragma once

namespace kovu::sqlite {

/// The name of SQLite's files that are those of the default file system except that the frames appended to a
/// write-ahead log are gathered into writes of up to 128 KiB. SQLite writes each frame as two calls, a header of 24
/// bytes and a page, and a large commit is thousands of them. What is gathered reaches the file before anything else is
/// done with it (a read, a flush, its size, a truncation, a lock, a write elsewhere in it) and before the frame that
/// commits, which, with the frames after it, is written as SQLite writes it, so that its errors are the commit's and no
/// reader can find a committed frame that is not in the file. Every other file is the default's own. They are named at
/// each open rather than made the default, since other libraries in the process (PROJ) expect the default of a file's
/// open to be the default at its close.
const char* LogGatheringFiles();

}  // namespace kovu::sqlite
