// "allow_file": lets the file-system commands reach one more file, but only a
// file the user chose in a file dialog during this run, or one inside the
// app's own data or cache folder.
#pragma once

#include <functional>
#include <string>

#include "framework/fs_scope.h"
#include "framework/result.h"

namespace lyrvan {

struct FileGrantContext {
    fw::FsScope& scope;
    std::function<bool(const std::string& canonical)> user_picked;
    std::string data_dir;
    std::string cache_dir;
};

Status allow_file(const FileGrantContext& ctx, const std::string& path);

}  // namespace lyrvan
