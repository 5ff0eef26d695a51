// The control-program service's process-wide state, in one system object:
// the root and its drives, the current drive and the current directory of
// each drive, the open files, searches and event semaphores, and the memory
// blocks of DosAllocMem. Thread-safe: each part has its own mutex, so that a
// long directory search never blocks a thread that reads a file.
#pragma once

#include <pthread.h>
#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dos/drives.h"
#include "dos/handles.h"
#include "dos/posix.h"
#include "dos/result.h"
#include "os2def.h"

namespace pm::dos {

// The drive letters, the current drive and each drive's current directory.
// Thread-safe: every member locks.
class DriveState {
public:
    // Shared strings, so that placing a path copies no text.
    using Text = std::shared_ptr<const std::string>;

    struct View {
        char letter; // 'A' ... 'Z'
        Text target; // the folder the letter stands for
        Text curdir; // its current directory in drive form, without a leading '\'
    };

    // The drive of letter ('A' ... 'Z', either case), or of the current drive
    // for 0; nothing when dosdevices/ has no such letter.
    std::optional<View> Get(char letter);

    std::string Root();
    // What went wrong when the root was prepared.
    RootState State();
    std::vector<Drive> List();
    // Drives with the real location of their targets, for the way back.
    std::vector<Drive> ListReal();
    ULONG CurrentDisk();
    ULONG LogicalDrives();
    APIRET SetCurrentDisk(ULONG disk);
    // Stores a directory that the caller found to exist.
    void SetCurrentDir(char letter, std::string rel);
    void Reset();

private:
    struct Letter {
        Text target;
        std::string real; // realpath of the target, "" when it does not exist
        Text curdir;
    };

    void LoadLocked();
    void RevalidateLocked();
    void ReadLinksLocked();
    void PlaceAtWorkingDirectoryLocked();

    std::mutex mutex_;
    bool loaded_ = false;
    std::string root_;
    RootState problem_;
    std::array<std::optional<Letter>, 26> letters_;
    int current_ = 2; // C:
    int64_t checkedMs_ = 0; // coarse monotonic milliseconds
    struct timespec stampMtime_ {};
    struct timespec stampCtime_ {};
    ino_t stampIno_ = 0;
};

// An open file of DosOpen.
struct OpenFile {
    UniqueFd fd;
    ULONG access = 0; // OPEN_ACCESS_*
    ULONG share = 0;  // OPEN_SHARE_*
    dev_t dev = 0;
    ino_t ino = 0;
    std::string name; // the last component, for the hidden attribute
};

// The open files and the share modes between them. Thread-safe.
class FileTable {
public:
    // The handle of a newly opened file, or ERROR_SHARING_VIOLATION when an
    // open handle of the same file and the new one exclude each other.
    Result<HFILE> Add(std::shared_ptr<OpenFile> file);
    std::shared_ptr<OpenFile> Get(HFILE hf);
    std::shared_ptr<OpenFile> Remove(HFILE hf);
    // True when some handle has the file open.
    bool IsOpen(dev_t dev, ino_t ino);
    // True when the open handles of the file let another reader or writer in.
    bool Allows(dev_t dev, ino_t ino, ULONG access);

private:
    std::mutex mutex_;
    std::map<HFILE, std::shared_ptr<OpenFile>> files_;
    HFILE next_ = 3;
};

// The blocks of DosAllocMem, so that DosFreeMem can refuse a foreign pointer.
class MemoryBlocks {
public:
    void *Allocate(size_t cb);
    bool Free(void *p);

private:
    std::mutex mutex_;
    std::unordered_map<void *, std::unique_ptr<std::byte[]>> blocks_;
};

struct FindState; // find.cpp
class EventSem;   // threads.cpp

// The threads of _beginthread, joinable so that DosWaitThread can wait
// until one has wholly ended. Thread-safe.
class ThreadTable {
public:
    // Reserves the id of a thread about to start.
    TID Reserve();
    // The started thread's handle; Forget drops an id whose start failed.
    void Started(TID tid, pthread_t thread);
    void Forget(TID tid);
    // Called by the thread as it ends, by returning or by DosExit.
    void Ended(TID tid);
    // Takes the thread out of the table for the caller to join: nothing
    // when there is no such thread or, with fOnlyEnded, it still runs.
    std::optional<pthread_t> Take(TID tid, bool fOnlyEnded, bool *running);
    // Takes every thread that has ended and was not waited for.
    std::vector<pthread_t> TakeEnded();

private:
    struct Entry {
        std::optional<pthread_t> thread;
        bool ended = false;
    };
    std::mutex mutex_;
    std::map<TID, Entry> threads_;
    TID next_ = 2; // 1 is the main thread
};

class DosSystem {
public:
    static DosSystem &Instance();

    DriveState &Drives() { return drives_; }
    FileTable &Files() { return files_; }
    HandleTable<FindState> &Finds() { return finds_; }
    HandleTable<EventSem> &Sems() { return sems_; }
    MemoryBlocks &Memory() { return memory_; }
    ThreadTable &Threads() { return threads_; }

    // Counts the changes this process makes to files and their EAs, so that
    // a thread's cached reading of EAs knows when it is out of date.
    void NoteChange() { changes_.fetch_add(1, std::memory_order_release); }
    uint64_t Changes() const { return changes_.load(std::memory_order_acquire); }

private:
    DosSystem() = default;

    DriveState drives_;
    FileTable files_;
    HandleTable<FindState> finds_{2, 4096};
    HandleTable<EventSem> sems_{1, 65535};
    MemoryBlocks memory_;
    ThreadTable threads_;
    std::atomic<uint64_t> changes_{0};
};

} // namespace pm::dos
