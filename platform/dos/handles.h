// A table of handles to shared objects: the numbers the PM face hands out
// for searches and semaphores. Thread-safe: every member locks the table;
// the objects themselves guard their own state.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "os2def.h"

namespace pm::dos {

template <class T>
class HandleTable {
public:
    // Handles count up from first, skipping those in use; at most limit open.
    HandleTable(ULONG first, size_t limit) : first_(first), next_(first), limit_(limit) {}

    // The new handle, or nothing when the table is full.
    std::optional<ULONG> Add(std::shared_ptr<T> object)
    {
        std::lock_guard lock(mutex_);
        if (objects_.size() >= limit_)
            return std::nullopt;
        for (;; ++next_) {
            // 0xFFFFFFFF is HDIR_CREATE and similar "no handle" values.
            if (next_ < first_ || next_ == 0xFFFFFFFFu)
                next_ = first_;
            if (!objects_.count(next_))
                break;
        }
        ULONG handle = next_++;
        objects_.emplace(handle, std::move(object));
        return handle;
    }

    // Puts an object under a fixed handle, returning the one it replaces.
    std::shared_ptr<T> Put(ULONG handle, std::shared_ptr<T> object)
    {
        std::lock_guard lock(mutex_);
        auto &slot = objects_[handle];
        return std::exchange(slot, std::move(object));
    }

    std::shared_ptr<T> Get(ULONG handle) const
    {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : it->second;
    }

    std::shared_ptr<T> Remove(ULONG handle)
    {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(handle);
        if (it == objects_.end())
            return nullptr;
        auto object = std::move(it->second);
        objects_.erase(it);
        return object;
    }

    // Removes the handle only while pred(object) holds, under the table's lock.
    template <class Pred>
    std::shared_ptr<T> RemoveIf(ULONG handle, Pred pred, bool *found)
    {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(handle);
        *found = it != objects_.end();
        if (!*found || !pred(*it->second))
            return nullptr;
        auto object = std::move(it->second);
        objects_.erase(it);
        return object;
    }

private:
    mutable std::mutex mutex_;
    std::map<ULONG, std::shared_ptr<T>> objects_;
    ULONG first_;
    ULONG next_;
    size_t limit_;
};

} // namespace pm::dos
