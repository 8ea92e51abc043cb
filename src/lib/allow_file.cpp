#include "allow_file.h"

#include <set>

namespace lyrvan {

namespace {
bool inside(const std::string& dir, const std::string& canonical) {
    auto d = fw::canonical_existing(dir);
    return d && fw::path_within(*d, canonical) && *d != canonical;
}
}  // namespace

Status allow_file(const FileGrantContext& ctx, const std::string& path) {
    if (path.empty() || path[0] != '/') return make_error("allow_file needs an absolute path: " + path);
    auto canonical = fw::canonical_or_ancestor(path);
    if (!canonical) return make_error("allow_file cannot resolve " + path);
    // The page may only widen access to what the user chose or to the app's
    // own folders; anything else would let any script read any file.
    const bool admitted = (ctx.user_picked && ctx.user_picked(*canonical)) || inside(ctx.data_dir, *canonical) ||
                          inside(ctx.cache_dir, *canonical);
    if (!admitted)
        return make_error("file access not granted: " + path +
                          " was not chosen in a file dialog and is not in the app's data or cache folder");
    // Patterns that each match exactly this path: as given (normalised) and
    // canonical. Reads are checked against the canonical path only.
    std::set<std::string> patterns{fw::escape_glob(fw::normalize_path(path)), fw::escape_glob(*canonical)};
    ctx.scope.allow({patterns.begin(), patterns.end()}, path);
    return ok_status();
}

}  // namespace lyrvan
