// The credential store of a Linux desktop session: the Secret Service
// (gnome-keyring, KWallet's bridge, …) through libsecret's binary API, so a
// value holding NUL or undecodable bytes reaches the commands intact.
#pragma once

#include "commands/credential_store.h"

namespace lyrvan {

// Every record carries the attributes "target", "service" and "user"; it is
// found, replaced and deleted by "target" alone, whoever wrote it.
class SecretCredentialStore final : public CredentialStore {
public:
    Result<std::optional<std::string>> read(const std::string& target) override;
    Status write(const CredentialRecord& record, const std::string& secret) override;
    Status remove(const std::string& target) override;
};

}  // namespace lyrvan
