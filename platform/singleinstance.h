#pragma once
// Keeps a second copy of the program from starting on the same desktop.
//
// The guard is a lock file named after the guard in the user's runtime
// folder (the temporary folder when there is none). The lock is held for
// the life of the object and released when it is destroyed; a copy that
// ended without releasing it (a crash) leaves a stale lock, which the next
// start recognises and takes over.

#include <QString>
#include <memory>

class QLockFile;

namespace platform {

class SingleInstance {
public:
    // Tries to take the guard `name` at once; never waits.
    explicit SingleInstance(const QString &name);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False when another copy holds the guard.
    bool acquired() const { return m_acquired; }
    // Releases the guard early; the destructor does the same.
    void release();

    // Where the lock file of `name` lives.
    static QString lockPath(const QString &name);

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_acquired = false;
};

} // namespace platform
