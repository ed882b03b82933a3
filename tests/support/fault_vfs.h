// A file system for SQLite that forwards to the real one and, when told, fails writes the way a
// full disk (SQLITE_FULL) or a failing device (SQLITE_IOERR_WRITE) does. Installed as SQLite's
// default, so the store under test uses it without knowing.
#pragma once

namespace vantrel::testing {

enum class WriteFault { kNone, kFull, kIoError };

// Registers the shim as the default file system (once per process).
void InstallFaultVfs();
// From now on, after `allowed` more successful writes, every write fails with `fault`.
void FailWrites(WriteFault fault, int allowed = 0);
// Writes succeed again.
void StopFailingWrites();
// Writes that were let through or failed since the last FailWrites or KillAtWrite.
int WritesSeen();
// The process kills itself (SIGKILL) instead of making its `n`th write from now (1 = the next
// one): a crash aimed at one point of a transaction. 0 turns it off.
void KillAtWrite(int n);

// Fails writes for the life of the object.
class ScopedWriteFault {
public:
    explicit ScopedWriteFault(WriteFault fault, int allowed = 0) { FailWrites(fault, allowed); }
    ~ScopedWriteFault() { StopFailingWrites(); }
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};

} // namespace vantrel::testing
