#include "commands/convert_to_pdf.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "commands/process.h"
#include "commands/sha256.h"
#include "commands/utf8.h"

namespace fs = std::filesystem;

namespace lyrvan {
namespace {

// LibreOffice runs that overlap fight over their output names and profile;
// one conversion at a time, process-wide.
std::mutex g_conversion_lock;

bool path_exists(const fs::path& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads the whole of a regular file, at most kMaxConvertBytes. Opening does
// not wait (a FIFO would block a worker for good) and follows no last link,
// so what is read is the file that was checked.
Result<std::string> read_source(const std::string& canonical, const std::string& as_sent) {
    Fd f;
    f.fd = ::open(canonical.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    if (f.fd < 0) return make_error(std::strerror(errno));
    struct stat st;
    if (::fstat(f.fd, &st) != 0) return make_error(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return make_error(std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode)) return make_error("not a regular file: " + as_sent);
    const std::string too_large = "file too large to convert: " + as_sent + " (more than 256 MiB)";
    if (static_cast<std::uint64_t>(st.st_size) > kMaxConvertBytes) return make_error(too_large);
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n > 0) {
            data.append(buf, static_cast<std::size_t>(n));
            // A file that grows while it is read stops at the cap too.
            if (data.size() > kMaxConvertBytes) return make_error(too_large);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            return make_error(std::strerror(errno));
        }
    }
    return data;
}

std::string text_of(const fs::path& p) { return utf8_lossy(p.native()); }

nlohmann::ordered_json path_answer(const fs::path& p) { return nlohmann::ordered_json(text_of(p)); }

std::optional<std::string> find_soffice(std::stop_token stop) {
    for (const char* name : {"soffice", "libreoffice"}) {
        auto status = run_program(name, {"--version"}, ChildStreams::discard, stop);
        if (status && status->success()) return std::string(name);
    }
    return std::nullopt;
}

std::string file_url(const fs::path& p) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : p.native()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A LibreOffice profile of this run's own, removed afterwards. A profile
// shared with another instance (the user's open office suite, an earlier run
// that crashed) makes a headless run hand its work over or fail.
class PrivateProfile {
public:
    static Result<PrivateProfile> create() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string templ = (base / "lyrvan-office-XXXXXX").native();
        if (!::mkdtemp(templ.data())) return make_error(std::strerror(errno));
        return PrivateProfile(templ);
    }
    PrivateProfile(PrivateProfile&& other) noexcept : dir_(std::move(other.dir_)) { other.dir_.clear(); }
    PrivateProfile(const PrivateProfile&) = delete;
    ~PrivateProfile() {
        if (dir_.empty()) return;
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string argument() const { return "-env:UserInstallation=" + file_url(dir_); }

private:
    explicit PrivateProfile(fs::path dir) : dir_(std::move(dir)) {}
    fs::path dir_;
};

}  // namespace

Result<fs::path> resolve_local_data_dir() {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0]) {
            if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
        }
        if (!home || !home[0]) return make_error("could not find the user's home folder");
        base = fs::path(home) / ".local" / "share";
    }
    return base / kAppIdentifier;
}

SourceCheck any_source() {
    return [](const std::string& path) -> Result<std::string> {
        std::error_code ec;
        fs::path c = fs::canonical(path, ec);
        if (ec) return make_error(ec.message());
        return c.native();
    };
}

Result<nlohmann::ordered_json> convert_to_pdf(const std::string& path, const SourceCheck& check, std::stop_token stop) {
    auto dir = resolve_local_data_dir();
    if (!dir) return make_error(dir.error());
    return convert_to_pdf(path, *dir, check, std::move(stop));
}

Result<nlohmann::ordered_json> convert_to_pdf(const std::string& path, const fs::path& app_data_dir,
                                              const SourceCheck& check, std::stop_token stop) {
    // A NUL would cut the name short at the system call: some other file.
    if (path.find('\0') != std::string::npos || !path_exists(path)) return make_error("no such file: " + path);

    auto canonical = check(path);
    if (!canonical) return make_error(canonical.error());
    auto bytes = read_source(*canonical, path);
    if (!bytes) return make_error(bytes.error());
    const std::string key = hex_encode(sha256(std::string_view(*bytes)));
    bytes->clear();
    bytes->shrink_to_fit();

    std::error_code ec;
    const fs::path cache_dir = fs::absolute(app_data_dir / "convert", ec);
    if (ec) return make_error(ec.message());
    fs::create_directories(cache_dir, ec);
    if (ec) return make_error(ec.message());

    const fs::path cached = cache_dir / (key + ".pdf");
    if (path_exists(cached)) return path_answer(cached);

    std::lock_guard lock(g_conversion_lock);
    // A conversion of the same content may have finished while this one waited.
    if (path_exists(cached)) return path_answer(cached);

    const auto converter = find_soffice(stop);
    if (stop.stop_requested()) return make_error(kCancelledText);
    if (!converter) return make_error(kSofficeNotFound);

    // The source goes to the converter as the canonical path that was
    // checked and read; being absolute, a name beginning with "-" is never
    // read as an option.
    const fs::path source = *canonical;
    const fs::path file_name = source.filename();
    std::string stem = file_name.empty() || file_name == "." || file_name == ".." ? std::string() : file_name.stem().native();
    if (stem.empty() || !is_valid_utf8(stem)) stem = "out";
    const fs::path produced = cache_dir / (stem + ".pdf");

    // A PDF of this stem left by an earlier run must not pass for this run's
    // output (LibreOffice exits 0 when it cannot load a file).
    if (produced != cached) {
        fs::remove(produced, ec);
        if (ec) return make_error(ec.message());
    }

    auto profile = PrivateProfile::create();
    if (!profile) return make_error(profile.error());
    auto status = run_program(*converter,
                              {profile->argument(), "--headless", "--convert-to", "pdf", "--outdir",
                               cache_dir.native(), source.native()},
                              ChildStreams::inherit, stop);
    if (!status) return make_error(status.error());
    if (!status->success()) return make_error("conversion failed");

    if (path_exists(produced) && produced != cached) {
        fs::rename(produced, cached, ec);
        if (ec) return make_error(ec.message());
    }
    if (path_exists(cached)) return path_answer(cached);
    if (path_exists(produced)) return path_answer(produced);
    return make_error("converter produced no output");
}

}  // namespace lyrvan
