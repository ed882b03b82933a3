/*
 * Wraps SQLite's default file system in a copy that differs only in how files open: each file the
 * real open accepts gets a forwarding method table, and its Write consults process-wide atomics
 * set by FailWrites and KillAtWrite. InstallFaultVfs registers the copy as the default once. After
 * that, every write first bumps the counter, may raise SIGKILL at the chosen count, and then
 * either fails with the chosen code or passes to the real file. The other file methods forward
 * unchanged to the real file's table.
 */
#include "tests/support/fault_vfs.h"

#include <sqlite3.h>

#include <signal.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace vantrel::testing {
namespace {

// Shared by every open file and every thread; FailWrites stores the fault last, after the
// allowance, so a write that sees the new fault also sees its allowance.
std::atomic<WriteFault> fault{WriteFault::kNone};
std::atomic<int> allowedWrites{0};
std::atomic<int> writesSeen{0};
// 0 never matches, because the counter is at least 1 by the time it is compared.
std::atomic<int> killAt{0};
sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;

// Our file: the real one's state follows this header in the same allocation.
struct File {
    // Must stay the first member: SQLite hands back a pointer to it, and Inner casts that pointer
    // to File.
    sqlite3_file base;
    sqlite3_file* inner;
};

sqlite3_file* Inner(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->inner;
}

int Close(sqlite3_file* f) {
    return Inner(f)->pMethods ? Inner(f)->pMethods->xClose(Inner(f)) : SQLITE_OK;
}
int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return Inner(f)->pMethods->xRead(Inner(f), b, n, o);
}
int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    // Failed writes are counted too. Example: FailWrites(kFull, 2) lets the first two writes
    // through (fetch_sub returns 2, then 1) and fails the third, which sees 0, and every write
    // after it.
    if (++writesSeen == killAt.load()) ::raise(SIGKILL);
    const WriteFault now = fault.load();
    if (now != WriteFault::kNone && allowedWrites.fetch_sub(1) <= 0)
        return now == WriteFault::kFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    return Inner(f)->pMethods->xWrite(Inner(f), b, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 s) {
    return Inner(f)->pMethods->xTruncate(Inner(f), s);
}
int Sync(sqlite3_file* f, int flags) {
    return Inner(f)->pMethods->xSync(Inner(f), flags);
}
int FileSize(sqlite3_file* f, sqlite3_int64* s) {
    return Inner(f)->pMethods->xFileSize(Inner(f), s);
}
int Lock(sqlite3_file* f, int l) {
    return Inner(f)->pMethods->xLock(Inner(f), l);
}
int Unlock(sqlite3_file* f, int l) {
    return Inner(f)->pMethods->xUnlock(Inner(f), l);
}
int CheckReservedLock(sqlite3_file* f, int* r) {
    return Inner(f)->pMethods->xCheckReservedLock(Inner(f), r);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Inner(f)->pMethods->xFileControl(Inner(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Inner(f)->pMethods->xSectorSize(Inner(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f));
}
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
    return Inner(f)->pMethods->xShmMap(Inner(f), region, size, extend, p);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Inner(f)->pMethods->xShmLock(Inner(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Inner(f)->pMethods->xShmBarrier(Inner(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Inner(f)->pMethods->xShmUnmap(Inner(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
    return Inner(f)->pMethods->xFetch(Inner(f), o, n, p);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return Inner(f)->pMethods->xUnfetch(Inner(f), o, p);
}

const sqlite3_io_methods kMethods = {
    3,        Close,  Read,      Write,      Truncate,  Sync,       FileSize, Lock,    Unlock,
    CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
    Fetch,    Unfetch,
};

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    // The real file's state sits directly after the header, in the space that the shim's larger
    // szOsFile reserves.
    file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
    file->base.pMethods = nullptr;
    std::memset(file->inner, 0, static_cast<size_t>(real->szOsFile));
    const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    if (file->inner->pMethods) file->base.pMethods = &kMethods; // Close must run even after a failed open
    return rc;
}

} // namespace

void InstallFaultVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        real = sqlite3_vfs_find(nullptr);
        shim = *real;
        shim.zName = "vantrel-fault";
        // Only xOpen and the name change; every other file-system call runs the real functions.
        shim.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        shim.xOpen = Open;
        shim.pNext = nullptr;
        sqlite3_vfs_register(&shim, 1);
    });
}

void FailWrites(WriteFault f, int allowed) {
    writesSeen = 0;
    allowedWrites = allowed;
    fault = f;
}

void StopFailingWrites() {
    fault = WriteFault::kNone;
}

int WritesSeen() {
    return writesSeen;
}

void KillAtWrite(int n) {
    writesSeen = 0;
    killAt = n;
}

} // namespace vantrel::testing
