// Where the key-value commands keep their records: one secret per entry,
// found by its target name (key + "." + service). Implementations deal in raw
// bytes; limits and text decoding belong to the commands.
#pragma once

#include <optional>
#include <string>

#include "framework/result.h"

namespace lyrvan {

struct CredentialRecord {
    std::string target;  // identity of the record
    std::string user;    // the key as the page sent it
    std::string label;   // shown by keyring browsers; never holds the secret
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The stored bytes, or none when no record has this target.
    virtual Result<std::optional<std::string>> read(const std::string& target) = 0;
    // Creates or replaces the record of this target.
    virtual Status write(const CredentialRecord& record, const std::string& secret) = 0;
    // Deleting a missing record succeeds.
    virtual Status remove(const std::string& target) = 0;
};

// The two error kinds the page can tell apart.
Error storage_access_error(const std::string& detail);   // no bus, no service, locked, dismissed
Error storage_failure_error(const std::string& detail);  // anything else

// The store of this desktop session (the Secret Service through libsecret).
CredentialStore& platform_credential_store();

}  // namespace lyrvan
