// "allow_file": lets the file-system commands reach one more file, but only a
// file the user chose in a file dialog during this run, or one inside the
// app's own data or cache folder. "convert_to_pdf" reads only such files too.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "framework/fs_scope.h"
#include "framework/result.h"

namespace lyrvan {

// What the page may reach: the files the user picked in a dialog during this
// run and everything below the app's own data and cache folders. Every
// decision is made on a canonical path.
struct GrantedFiles {
    std::function<bool(const std::string& canonical)> user_picked;
    std::string data_dir;
    std::string cache_dir;

    bool admits(const std::string& canonical) const;
};

// "file access not granted: PATH was not chosen in a file dialog and is not
// in the app's data or cache folder"
std::string not_granted_text(const std::string& path);

// The canonical path of PATH when GRANTED admits it; otherwise the error the
// page sees ("file access not granted: …").
Result<std::string> granted_canonical(const GrantedFiles& granted, const std::string& path);

// Admits exactly the canonical path that was checked; nothing else is added
// to SCOPE, whatever text the page sent.
Status allow_file(fw::FsScope& scope, const GrantedFiles& granted, const std::string& path);

}  // namespace lyrvan
