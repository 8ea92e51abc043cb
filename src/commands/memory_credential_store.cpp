/*
 * Keeps credentials in a map behind one mutex, which every method holds for its whole run. Read,
 * write and remove first count the call, then return the planned failure if one is set, and only
 * then touch the map.
 */
#include "commands/memory_credential_store.h"

namespace lyrvan {

Result<std::optional<std::string>> MemoryCredentialStore::read(const std::string& target) {
    std::lock_guard lock(mutex_);
    // Counted before the failure check, so failed calls show up in the total as well.
    ++calls_;
    if (failure_) return *failure_;
    auto it = entries_.find(target);
    if (it == entries_.end()) return std::optional<std::string>{};
    return std::optional<std::string>{it->second.secret};
}

Status MemoryCredentialStore::write(const CredentialRecord& record, const std::string& secret) {
    std::lock_guard lock(mutex_);
    ++calls_;
    if (failure_) return *failure_;
    entries_[record.target] = Entry{record, secret};
    return ok_status();
}

Status MemoryCredentialStore::remove(const std::string& target) {
    std::lock_guard lock(mutex_);
    ++calls_;
    if (failure_) return *failure_;
    // Erasing an absent target does nothing, which gives the success the interface asks for.
    entries_.erase(target);
    return ok_status();
}

void MemoryCredentialStore::fail_with(std::optional<Error> error) {
    std::lock_guard lock(mutex_);
    // An empty optional ends the failures.
    failure_ = std::move(error);
}

int MemoryCredentialStore::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::optional<CredentialRecord> MemoryCredentialStore::record(const std::string& target) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(target);
    if (it == entries_.end()) return std::nullopt;
    return it->second.record;
}

void MemoryCredentialStore::plant(const std::string& target, const std::string& secret) {
    std::lock_guard lock(mutex_);
    // Skips the counter and the planned failure, and leaves the user empty.
    entries_[target] = Entry{CredentialRecord{target, "", target}, secret};
}

}  // namespace lyrvan
