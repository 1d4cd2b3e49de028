// Named, re-entrant write locks with per-thread records and per-thread data.
#pragma once
#include <pthread.h>
#include <cstdint>

// One thread's record in a DVKLock. The lock owns both the record and data and releases them with
// free(), so data must not own further blocks.
struct DVKLockThread {
  pthread_t thread;
  int32_t writeHolds;
  int32_t readHolds;
  // The pointer is kept, not a copy, so the text must outlive the record, as a string literal
  // does.
  const char* file;
  int32_t line;
  void* data;
  DVKLockThread* next;
};

struct DVKLock {
  char name[100];
  int32_t flags;
  // Milliseconds spent waiting for main, summed over acquisitions.
  int64_t contentionTime;
  int32_t threadCount;
  int32_t writeHolds;
  int32_t readHolds;
  DVKLockThread* threads;
  // Guards changes to threads and the counters. It must be free when a function that locks it is
  // called.
  pthread_mutex_t admin;
  // The write lock itself, held from a thread's first dvkLockWrite to its last matching
  // dvkLockRelease.
  pthread_mutex_t main;
};

DVKLock* dvkLockCreate(const char* name);
void dvkLockClearFlag(DVKLock* lock);
int dvkLockWrite(DVKLock* lock, const char* file, int line);
int dvkLockTryWrite(DVKLock* lock, const char* file, int line);
int dvkLockWriteX(DVKLock* lock, int wait, const char* file, int line);
int dvkLockRelease(DVKLock* lock);
int dvkLockFree(DVKLock* lock);
void* dvkLockNewThreadData(DVKLock* lock, size_t size, const char* tag);
void* dvkLockGetThreadData(DVKLock* lock);
void dvkLockFreeThreadData(DVKLock* lock);
int dvkLockRemoveCurrentThread(DVKLock* lock);
int dvkLockRemoveThread(DVKLock* lock, DVKLockThread* record);
DVKLockThread* dvkLockFindThread(DVKLock* lock, pthread_t identity);
DVKLockThread* dvkLockFindPrevThread(DVKLock* lock, pthread_t identity);
DVKLockThread* dvkLockAddThread(DVKLock* lock, pthread_t identity);
int dvkLockAdminLock(DVKLock* lock);
void dvkLockAdminUnlock(DVKLock* lock);
void dvkLockDump(DVKLock* lock);
