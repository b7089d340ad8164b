#pragma once
// Who held the database file: what a wait tells while it goes on
// (db::Waiting) and what a refusal names (db::Fault).

namespace db {

// Who kept the file locked past a wait: another copy of the program (a
// connection that holds its place on the turn file), a program other than
// this one (nothing of ours held it), or nobody can tell (the turn file
// cannot be used).
enum class Holder { Copy, Program, Unknown };

} // namespace db
