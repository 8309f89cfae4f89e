// The locks of the base classes: a recursive critical section and its scoped lock.
#pragma once

#include <mutex>

class T_CCritSec {
  public:
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    std::recursive_mutex& Mutex() { return mutex_; }

  private:
    std::recursive_mutex mutex_;
};

class T_CAutoLock {
  public:
    explicit T_CAutoLock(T_CCritSec* lock) : lock_(lock) { lock_->Lock(); }
    ~T_CAutoLock() { lock_->Unlock(); }
    T_CAutoLock(const T_CAutoLock&) = delete;
    T_CAutoLock& operator=(const T_CAutoLock&) = delete;

  private:
    T_CCritSec* lock_;
};
