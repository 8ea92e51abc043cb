#include "allow_file.h"

#include <string_view>

namespace lyrvan {

namespace {
bool has_parent_component(std::string_view path) {
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (path.substr(i, j - i) == "..") return true;
        i = j + 1;
    }
    return false;
}

bool inside(const std::string& dir, const std::string& canonical) {
    auto d = fw::canonical_existing(dir);
    return d && fw::path_within(*d, canonical) && *d != canonical;
}
}  // namespace

bool GrantedFiles::admits(const std::string& canonical) const {
    return (user_picked && user_picked(canonical)) || inside(data_dir, canonical) || inside(cache_dir, canonical);
}

std::string not_granted_text(const std::string& path) {
    return "file access not granted: " + path +
           " was not chosen in a file dialog and is not in the app's data or cache folder";
}

Result<std::string> granted_canonical(const GrantedFiles& granted, const std::string& path) {
    // A NUL would make the system resolve only the text before it, and the
    // check would be made on some other path than the one granted.
    if (path.find('\0') != std::string::npos)
        return make_error("file access not granted: the path holds a NUL character");
    if (path.empty() || path[0] != '/') return make_error("allow_file needs an absolute path: " + path);
    // Through a link, ".." names another folder than it reads as
    // ("DATA/link/../../x" is inside DATA when the link points deep into
    // it); a page that names a file has no need of it.
    if (has_parent_component(path))
        return make_error("file access not granted: " + path + " holds a \"..\" component");
    auto canonical = fw::canonical_or_ancestor(path);
    if (!canonical) return make_error("allow_file cannot resolve " + path);
    // The page may only widen access to what the user chose or to the app's
    // own folders; anything else would let any script read any file.
    if (!granted.admits(*canonical)) return make_error(not_granted_text(path));
    return *canonical;
}

Status allow_file(fw::FsScope& scope, const GrantedFiles& granted, const std::string& path) {
    auto canonical = granted_canonical(granted, path);
    if (!canonical) return make_error(canonical.error());
    // Reads are checked against canonical paths only, so the canonical path
    // is the one pattern that admits anything; the page's own spelling of it
    // (which ".." over a link may make name another file) is never added.
    scope.allow({fw::escape_glob(*canonical)}, path);
    return ok_status();
}

}  // namespace lyrvan
