#pragma once
// The waits of the bench's own connections, kept to tell a refusal apart:
// how long the last wait that gave up had lasted, and why it gave up (the
// deadline passed, or a copy it waited for showed no sign of life).

class QString;

namespace db {
class Connection;
}

namespace bench {

// Keeps the waits of `c` from now on (its wait watch).
void watchWaits(db::Connection &c);
// The last wait that gave up since forgetGivenUp(), in words ("" when none
// has).
QString lastGivenUpText();
void forgetGivenUp();

} // namespace bench
