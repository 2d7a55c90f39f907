#pragma once
// Which thread calls a store, and whether a thread that used a store has ended. Stores that keep a
// connection per thread (or lend one connection to one thread at a time) key their connections by
// these numbers and give a connection up once its thread is gone.
//
// The numbers are the program's own, never the system's thread ids: the system reuses the id of an
// ended thread, and a new thread must never find the connection (and an unfinished transaction) of an
// ended one.

#include <atomic>
#include <cstdint>
#include <memory>

// The calling thread's number: unique in the process, given on the thread's first call, never 0.
uint32_t CurrentStoreThreadId();

// A flag of the calling thread that turns false when the thread ends.
std::shared_ptr<const std::atomic<bool>> CurrentThreadAliveFlag();
