// The program's own commands behind the bridge: the one table of them.
#pragma once

#include "framework/command.h"

namespace lyrvan {

class CredentialStore;

// Handles "kv_get", "kv_set", "kv_delete", "allow_file", "platform_info"
// (at once, on the main thread) and "api_fetch", "convert_to_pdf" (on a
// worker thread each, answered when done). Any other name: false.
bool dispatch_command(fw::CommandCall& call);

// The credential store the key-value commands use; the platform's by default.
void use_credential_store(CredentialStore* store);

}  // namespace lyrvan
