// A credential store held in memory: for unit tests and benchmarks, and as a
// stand-in where a test needs a store that fails on demand.
#pragma once

#include <map>
#include <mutex>

#include "commands/credential_store.h"

namespace lyrvan {

class MemoryCredentialStore final : public CredentialStore {
public:
    Result<std::optional<std::string>> read(const std::string& target) override;
    Status write(const CredentialRecord& record, const std::string& secret) override;
    Status remove(const std::string& target) override;

    // Test hooks: the next calls fail with this error until cleared; calls
    // counts every store operation, so a test can see none was made.
    void fail_with(std::optional<Error> error);
    int calls() const;
    std::optional<CredentialRecord> record(const std::string& target) const;
    void plant(const std::string& target, const std::string& secret);

private:
    struct Entry {
        CredentialRecord record;
        std::string secret;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::optional<Error> failure_;
    int calls_ = 0;
};

}  // namespace lyrvan
