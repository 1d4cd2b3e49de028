/*
 * Implements a write lock that its owner may take again, with a record per thread that holds its
 * counts, the place of its last request and one block of private data. main is the mutex that
 * threads contend for; admin guards changes to the record list and the counters and is not held
 * while waiting for main. Locking, releasing and the thread data calls find the caller's record
 * through selfRecord, which adds one on first use. dvkLockFree comes last, after the holds have
 * been released.
 */
#include "runtime/dvkthreads.h"
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

int64_t nowMs() {
  using namespace std::chrono;
  // The steady clock never goes back, so the difference of two readings in order cannot be
  // negative.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

unsigned threadNumber(pthread_t thread) {
  // Shortened for messages: two threads may show the same number, so identity is tested with
  // pthread_equal instead.
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(reinterpret_cast<void*>(thread)));
}

// The calling thread's record, added when missing.
DVKLockThread* selfRecord(DVKLock* lock) { return dvkLockFindThread(lock, pthread_self()); }

}  // namespace

DVKLock* dvkLockCreate(const char* name) {
  DVKLock* lock = static_cast<DVKLock*>(calloc(1, sizeof(DVKLock)));
  if (!lock) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "dvkLockCreate");
    return nullptr;
  }
  if (name) {
    strncpy(lock->name, name, sizeof lock->name - 1);
    lock->name[sizeof lock->name - 1] = 0;
  }
  // Both mutexes are of the default kind, which does not support a second lock by its owner;
  // re-entry rests on the writeHolds counts. On failure, what was made so far is undone.
  if (pthread_mutex_init(&lock->admin, nullptr) != 0) {
    DVKERR(DVK_ERR_LOCK, "Failed to create lock mutex %d", 1);
    free(lock);
    return nullptr;
  }
  if (pthread_mutex_init(&lock->main, nullptr) != 0) {
    DVKERR(DVK_ERR_LOCK, "Failed to create lock mutex %d", 2);
    pthread_mutex_destroy(&lock->admin);
    free(lock);
    return nullptr;
  }
  return lock;
}

void dvkLockClearFlag(DVKLock* lock) {
  if (lock) lock->flags = 0;
}

int dvkLockAdminLock(DVKLock* lock) {
  if (pthread_mutex_lock(&lock->admin) != 0) {
    DVKERR(DVK_ERR_LOCK, "Admin lock");
    return 0;
  }
  return 1;
}

void dvkLockAdminUnlock(DVKLock* lock) { pthread_mutex_unlock(&lock->admin); }

DVKLockThread* dvkLockAddThread(DVKLock* lock, pthread_t identity) {
  DVKLockThread* record = static_cast<DVKLockThread*>(calloc(1, sizeof(DVKLockThread)));
  if (!record) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "dvkLockAddThread");
    return nullptr;
  }
  record->thread = identity;
  if (!dvkLockAdminLock(lock)) {
    free(record);
    return nullptr;
  }
  // The push does not look for an existing record of identity; dvkLockFindThread does that first.
  record->next = lock->threads;
  lock->threads = record;
  lock->threadCount++;
  dvkLockAdminUnlock(lock);
  return record;
}

DVKLockThread* dvkLockFindThread(DVKLock* lock, pthread_t identity) {
  if (!lock) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "Process RW lock not initiated");
    return nullptr;
  }
  DVKLockThread* found = nullptr;
  // The list is walked under the administration mutex: other threads push records at its head.
  if (dvkLockAdminLock(lock)) {
    for (DVKLockThread* record = lock->threads; record; record = record->next) {
      if (pthread_equal(record->thread, identity)) {
        found = record;
        break;
      }
    }
    dvkLockAdminUnlock(lock);
  }
  // The admin mutex is free again here, as dvkLockAddThread locks it itself. The gap cannot give a
  // thread two records as long as identity is the calling thread, as in selfRecord.
  return found ? found : dvkLockAddThread(lock, identity);
}

DVKLockThread* dvkLockFindPrevThread(DVKLock* lock, pthread_t identity) {
  // NULL means no lock, no such record, or that the record is the first. The list is walked
  // without the admin mutex, so it must not change meanwhile.
  if (!lock) return nullptr;
  DVKLockThread* previous = nullptr;
  for (DVKLockThread* record = lock->threads; record; record = record->next) {
    if (pthread_equal(record->thread, identity)) return previous;
    previous = record;
  }
  return nullptr;
}

void dvkLockDump(DVKLock* lock) {
  if (dvkErrorGetCode()) dvkTrace(__FILE__, __LINE__, "Error: %s, %s\n", dvkErrorGetMessage(), dvkErrorCodeText(dvkErrorGetCode()));
  if (!lock) return;
  dvkTrace(__FILE__, __LINE__, "Lock info for '%s' :\n", lock->name);
  dvkTrace(__FILE__, __LINE__, "Total Read Locks = %d\n", lock->readHolds);
  dvkTrace(__FILE__, __LINE__, "Total Write Locks = %d\n\n", lock->writeHolds);
  for (DVKLockThread* record = lock->threads; record; record = record->next) {
    dvkTrace(__FILE__, __LINE__, "\tTID: %x\n", threadNumber(record->thread));
    dvkTrace(__FILE__, __LINE__, "\t\tnofReadLocks = %d\n", record->readHolds);
    dvkTrace(__FILE__, __LINE__, "\t\tnofWriteLocks = %d\n", record->writeHolds);
    dvkTrace(__FILE__, __LINE__, "\t\tfile = %s, %d\n\n", record->file ? record->file : "", record->line);
  }
}

int dvkLockWriteX(DVKLock* lock, int wait, const char* file, int line) {
  DVKLockThread* record = selfRecord(lock);
  if (!record) return dvkErrorGetCode();
  // The place is noted before waiting, so a dump also shows where a blocked thread is asking for
  // the lock.
  record->file = file;
  record->line = line;
  // The thread owns main already, and locking it again could block it on itself. Two nested calls
  // raise the count to 2, and the mutex is given back at the second release.
  if (record->writeHolds > 0) {
    if (dvkLockAdminLock(lock)) {
      lock->writeHolds++;
      record->writeHolds++;
      dvkLockAdminUnlock(lock);
    }
    return 0;
  }
  int64_t start = nowMs();
  int result = wait ? pthread_mutex_lock(&lock->main) : pthread_mutex_trylock(&lock->main);
  if (result != 0) {
    // A busy lock is a normal answer to a try, so no error is recorded.
    if (!wait && result == EBUSY) return DVK_ERR_WOULD_BLOCK;
    DVKERR(DVK_ERR_LOCK, "Could not get '%s' write mutex (%s)\n", lock->name, strerror(result));
    dvkLockDump(lock);
    return dvkErrorGetCode();
  }
  if (dvkLockAdminLock(lock)) {
    lock->writeHolds = 1;
    record->writeHolds = 1;
    record->readHolds = 0;
    lock->contentionTime += nowMs() - start;
    dvkLockAdminUnlock(lock);
  }
  return 0;
}

int dvkLockWrite(DVKLock* lock, const char* file, int line) { return dvkLockWriteX(lock, 1, file, line); }

int dvkLockTryWrite(DVKLock* lock, const char* file, int line) { return dvkLockWriteX(lock, 0, file, line); }

int dvkLockRelease(DVKLock* lock) {
  DVKLockThread* record = selfRecord(lock);
  if (!record) return dvkErrorGetCode();
  if (record->writeHolds <= 0) {
    DVKERR(DVK_ERR_LOCK, "Thread %x has no '%s' locks", threadNumber(pthread_self()), lock->name);
    dvkLockDump(lock);
    return dvkErrorGetCode();
  }
  bool last = false;
  if (dvkLockAdminLock(lock)) {
    record->writeHolds--;
    lock->writeHolds--;
    last = record->writeHolds == 0;
    dvkLockAdminUnlock(lock);
  }
  // main is unlocked after the counts have dropped. The other way round, the next owner could set
  // lock->writeHolds to 1 and have this thread lower it to 0.
  if (last) pthread_mutex_unlock(&lock->main);
  return 0;
}

void* dvkLockNewThreadData(DVKLock* lock, size_t size, const char* tag) {
  DVKLockThread* record = selfRecord(lock);
  if (!record) return nullptr;
  // The new block is made before the old one is freed, so the old data stays when memory runs out
  // or size is 0.
  void* data = dvkCalloc(size, tag);
  if (!data) return nullptr;
  free(record->data);
  record->data = data;
  return data;
}

void* dvkLockGetThreadData(DVKLock* lock) {
  DVKLockThread* record = selfRecord(lock);
  return record ? record->data : nullptr;
}

void dvkLockFreeThreadData(DVKLock* lock) {
  DVKLockThread* record = selfRecord(lock);
  if (!record) return;
  free(record->data);
  record->data = nullptr;
}

int dvkLockRemoveThread(DVKLock* lock, DVKLockThread* record) {
  if (!lock || !record) return 0;
  // A mutex may be unlocked just by the thread that locked it, so holds are given up when the
  // record is the caller's own.
  if (pthread_equal(record->thread, pthread_self())) {
    while (record->writeHolds > 0)
      if (dvkLockRelease(lock) != 0) break;
  }
  free(record->data);
  record->data = nullptr;
  int code = 0;
  if (dvkLockAdminLock(lock)) {
    DVKLockThread* previous = nullptr;
    DVKLockThread* walk = lock->threads;
    while (walk && walk != record) {
      previous = walk;
      walk = walk->next;
    }
    if (!walk) {
      code = DVK_ERR_DOES_NOT_EXIST;
    } else {
      if (previous) previous->next = record->next;
      else lock->threads = record->next;
      lock->threadCount--;
    }
    dvkLockAdminUnlock(lock);
  }
  if (code) {
    DVKERR(code, "No matching record for thread %x", threadNumber(record->thread));
    dvkLockDump(lock);
    return code;
  }
  free(record);
  // Success wipes the recorded error, including one from before this call.
  dvkErrorClear();
  return 0;
}

int dvkLockRemoveCurrentThread(DVKLock* lock) {
  DVKLockThread* record = selfRecord(lock);
  if (!record) return dvkErrorGetCode();
  return dvkLockRemoveThread(lock, record);
}

int dvkLockFree(DVKLock* lock) {
  if (!lock) return 0;
  // A lock that is still held is refused and left intact.
  if (lock->writeHolds + lock->readHolds > 0) {
    DVKERR(DVK_ERR_LOCK, "'%s' Lock termination: %d read, %d write", lock->name, lock->readHolds, lock->writeHolds);
    dvkLockDump(lock);
    return dvkErrorGetCode();
  }
  for (DVKLockThread* record = lock->threads; record; record = record->next) {
    if (pthread_equal(record->thread, pthread_self())) {
      dvkLockRemoveThread(lock, record);
      // The record is freed by now, so the walk cannot go on to record->next.
      break;
    }
  }
  // The records of other threads go with their data, without the admin mutex: no other thread may
  // use the lock from here on.
  while (lock->threads) {
    DVKLockThread* record = lock->threads;
    lock->threads = record->next;
    free(record->data);
    free(record);
    lock->threadCount--;
  }
  int result = pthread_mutex_destroy(&lock->admin);
  int which = 1;
  if (result == 0) {
    result = pthread_mutex_destroy(&lock->main);
    which = 2;
  }
  if (result != 0) {
    DVKERR(DVK_ERR_LOCK, "Cannot destroy '%s' lock mutex %d (%s)", lock->name, which, strerror(result));
    dvkLockDump(lock);
    return dvkErrorGetCode();
  }
  // contentionTime is in milliseconds: 350 gives 0.35 seconds and a trace line, 200 or less gives
  // none.
  if (lock->contentionTime / 1000.0 > 0.2)
    dvkTrace(__FILE__, __LINE__, "Contention of %02.2f secs for '%s'\n", lock->contentionTime / 1000.0, lock->name);
  free(lock);
  return 0;
}
