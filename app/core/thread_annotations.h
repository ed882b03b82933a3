// Locks that say what they guard: clang checks them at compile time with -Wthread-safety (the
// clang build of scripts/test); other compilers see plain mutexes.
#pragma once

#include <mutex>

#if defined(__clang__)
#define VANTREL_TSA(x) __attribute__((x))
#else
#define VANTREL_TSA(x)
#endif

#define CAPABILITY(name) VANTREL_TSA(capability(name))
#define SCOPED_CAPABILITY VANTREL_TSA(scoped_lockable)
#define GUARDED_BY(m) VANTREL_TSA(guarded_by(m))
#define PT_GUARDED_BY(m) VANTREL_TSA(pt_guarded_by(m))
#define REQUIRES(...) VANTREL_TSA(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) VANTREL_TSA(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) VANTREL_TSA(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VANTREL_TSA(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) VANTREL_TSA(try_acquire_capability(__VA_ARGS__))
#define RETURN_CAPABILITY(m) VANTREL_TSA(lock_returned(m))
#define ASSERT_CAPABILITY(x) VANTREL_TSA(assert_capability(x))

namespace vantrel {

// std::mutex with its capability declared, so that members can name it in GUARDED_BY.
class CAPABILITY("mutex") Mutex {
public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }
    // For std::condition_variable, which waits on the plain mutex.
    std::mutex& native() { return mutex_; }

private:
    std::mutex mutex_;
};

// Holds a Mutex for its scope.
class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~MutexLock() RELEASE() { mutex_.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mutex_;
};

// std::recursive_mutex with its capability declared. The analysis has no notion of re-entry: it
// flags a second acquisition within one function (never wanted), not one made by a function called
// with the lock held, which is what the recursion is for (a batch holds the lock across operations
// that each take it again).
class CAPABILITY("mutex") RecursiveMutex {
public:
    void lock() ACQUIRE() { mutex_.lock(); }
    void unlock() RELEASE() { mutex_.unlock(); }
    bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a RecursiveMutex for its scope.
class SCOPED_CAPABILITY RecursiveMutexLock {
public:
    explicit RecursiveMutexLock(RecursiveMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~RecursiveMutexLock() RELEASE() { mutex_.unlock(); }
    RecursiveMutexLock(const RecursiveMutexLock&) = delete;
    RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

private:
    RecursiveMutex& mutex_;
};

} // namespace vantrel
