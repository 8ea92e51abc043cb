#include "commands/api_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "commands/cancelled.h"
#include "commands/utf8.h"

namespace lyrvan {
namespace {

struct CurlFree {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    void operator()(char* s) const { curl_free(s); }
};
using EasyPtr = std::unique_ptr<CURL, CurlFree>;
// CURLM and CURL are one type to the compiler: a deleter of its own.
struct MultiFree {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using MultiPtr = std::unique_ptr<CURLM, MultiFree>;
using UrlPtr = std::unique_ptr<CURLU, CurlFree>;
using ListPtr = std::unique_ptr<curl_slist, CurlFree>;
using CurlStr = std::unique_ptr<char, CurlFree>;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string url_part(CURLU* u, CURLUPart part, unsigned flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(u, part, &raw, flags) != CURLUE_OK) return {};
    CurlStr owned(raw);
    return raw ? std::string(raw) : std::string();
}

Error url_error(const char* what, const std::string& url) {
    return make_error(std::string(what) + " for url (" + url + ")");
}

struct Target {
    UrlPtr handle;
    std::string text;  // the URL as it is sent and named in errors
    std::string scheme, host, port;
};

// Schemes whose URLs need a host; any other "scheme:" text still reads as
// a URL, only not one this command sends.
bool is_special_scheme(const std::string& s) {
    return s == "http" || s == "https" || s == "ftp" || s == "ws" || s == "wss" || s == "file";
}

std::string scheme_prefix(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return {};
    for (std::size_t i = 1; i < text.size(); ++i) {
        const unsigned char c = text[i];
        if (c == ':') return lower(text.substr(0, i));
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

// What URL parsers of the web platform do before parsing: leading and
// trailing blanks and C0 controls go, tabs and line breaks inside are dropped,
// and a space is sent as %20 wherever it stands.
std::string prepare_url_text(const std::string& raw) {
    std::size_t begin = 0, end = raw.size();
    while (begin < end && static_cast<unsigned char>(raw[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(raw[end - 1]) <= 0x20) --end;
    std::string out;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = raw[i];
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (c == ' ') {
            out += "%20";
        } else {
            out += c;
        }
    }
    return out;
}

Result<Target> parse_target(const std::string& raw) {
    Target t;
    t.handle.reset(curl_url());
    // A NUL would cut the text short: some other URL.
    if (!t.handle || raw.find('\0') != std::string::npos) return make_error("builder error");
    const std::string text = prepare_url_text(raw);
    if (curl_url_set(t.handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        const std::string scheme = scheme_prefix(text);
        if (!scheme.empty() && !is_special_scheme(scheme)) return url_error("builder error", text);
        return make_error("builder error");
    }
    t.text = url_part(t.handle.get(), CURLUPART_URL);
    t.scheme = lower(url_part(t.handle.get(), CURLUPART_SCHEME));
    t.host = url_part(t.handle.get(), CURLUPART_HOST);
    t.port = url_part(t.handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if ((t.scheme != "http" && t.scheme != "https") || t.host.empty()) return url_error("builder error", t.text);
    return t;
}

using Headers = std::vector<std::pair<std::string, std::string>>;

bool has_header(const Headers& headers, const char* name) {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return h.first == name; });
}

void drop_headers(Headers& headers, std::initializer_list<const char*> names) {
    std::erase_if(headers, [&](const auto& h) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return h.first == n; });
    });
}

struct Transfer {
    std::string body;
    bool head_done = false;  // the final response head has been read
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
    static_cast<Transfer*>(user)->body.append(data, size * n);
    return size * n;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * n);
    if (line.starts_with("HTTP/")) {
        t->head_done = false;
    } else if (line == "\r\n" || line == "\n") {
        t->head_done = true;
    }
    return size * n;
}

void ensure_curl_initialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Hop {
    std::string method;
    Headers headers;  // names in lower case
    std::optional<std::string> body;
};

// Sets every option of one request on a freshly reset handle.
ListPtr configure(CURL* h, Target& target, const Hop& hop, Transfer& transfer) {
    curl_easy_setopt(h, CURLOPT_CURLU, target.handle.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Redirects are followed here, one checked hop at a time.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // No time limits: curl's default of 300 s for connecting is lifted too
    // (0 would mean that default).
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);

    // curl reads the lower-case proxy variables itself, but not HTTP_PROXY
    // (ignored under CGI, where a request header could set it).
    if (target.scheme == "http" && !std::getenv("http_proxy") && !std::getenv("REQUEST_METHOD")) {
        if (const char* proxy = std::getenv("HTTP_PROXY")) curl_easy_setopt(h, CURLOPT_PROXY, proxy);
    }

    if (hop.method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (hop.method == "GET" && !hop.body) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
    if (hop.body && hop.method != "HEAD") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body->size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, hop.body->data());
    }

    curl_slist* list = nullptr;
    const auto add = [&](const std::string& line) {
        if (curl_slist* next = curl_slist_append(list, line.c_str())) list = next;
    };
    for (const auto& [name, value] : hop.headers) {
        // "name;" is curl's form for a field sent with an empty value.
        add(value.empty() ? name + ";" : name + ": " + value);
    }
    // curl's own additions are replaced or switched off so that only
    // Accept: */* is added, as the page expects of its client.
    if (!has_header(hop.headers, "accept")) add("accept: */*");
    if (hop.body && !has_header(hop.headers, "content-type")) add("Content-Type:");
    if (!has_header(hop.headers, "expect")) add("Expect:");
    ListPtr owned(list);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, owned.get());
    return owned;
}

// curl_easy_perform with a way out: the transfer runs in a multi handle whose
// wait a stop request wakes at once.
CURLcode perform(CURL* easy, const std::stop_token& stop, bool& stopped) {
    MultiPtr multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    {
        std::stop_callback wake(stop, [m = multi.get()] { curl_multi_wakeup(m); });
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                result = CURLE_SEND_ERROR;
                break;
            }
            if (running == 0) {
                int left = 0;
                while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left))
                    if (msg->msg == CURLMSG_DONE) result = msg->data.result;
                break;
            }
            if (stop.stop_requested()) {
                stopped = true;
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) {
                result = CURLE_SEND_ERROR;
                break;
            }
        }
    }
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

Result<nlohmann::ordered_json> api_fetch(const FetchReq& req) { return api_fetch(req, build_host_policy()); }

Result<nlohmann::ordered_json> api_fetch(const FetchReq& req, const HostPolicy& policy, std::stop_token stop) {
    Hop hop;
    hop.method = req.method.value_or("GET");
    if (!is_http_method_token(hop.method)) return make_error("invalid HTTP method");

    auto target = parse_target(req.url);
    if (!target) return make_error(target.error());

    if (req.headers) {
        for (const auto& [name, value] : *req.headers) {
            if (!is_header_name(name) || !is_header_value(value)) return make_error("builder error");
            hop.headers.emplace_back(lower(name), value);
        }
    }
    hop.body = req.body;

    if (!host_admitted(policy, target->scheme, target->host)) return url_error("host not allowed", target->text);

    ensure_curl_initialised();
    EasyPtr easy(curl_easy_init());
    if (!easy) return url_error("error sending request", target->text);

    Target current = std::move(*target);
    for (int redirects = 0;; ++redirects) {
        curl_easy_reset(easy.get());
        Transfer transfer;
        ListPtr header_list = configure(easy.get(), current, hop, transfer);
        bool stopped = false;
        const CURLcode rc = perform(easy.get(), stop, stopped);
        if (stopped) return make_error(kCancelledText);
        if (rc == CURLE_URL_MALFORMAT) return url_error("builder error", current.text);
        if (rc != CURLE_OK) {
            if (transfer.head_done) return make_error("request or response body error");
            return url_error("error sending request", current.text);
        }
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        curl_easy_getinfo(easy.get(), CURLINFO_REDIRECT_URL, &location);
        if (!is_redirect(status) || !location) {
            nlohmann::ordered_json answer;
            answer["status"] = static_cast<std::uint16_t>(status);
            answer["body"] = utf8_lossy(transfer.body);
            return answer;
        }

        if (redirects >= kMaxRedirects) return url_error("error following redirect", current.text);
        auto next = parse_target(location);
        if (!next) return url_error("error following redirect", current.text);
        if (!host_admitted(policy, next->scheme, next->host)) return url_error("host not allowed", next->text);

        // What browsers and common clients do on a redirect: 303 (and 301/302
        // after POST) turn into a body-less GET; credentials stay with their
        // origin.
        if ((status == 303 && hop.method != "HEAD") || ((status == 301 || status == 302) && hop.method == "POST")) {
            hop.method = "GET";
            hop.body.reset();
            drop_headers(hop.headers, {"content-type", "content-length", "content-encoding", "transfer-encoding"});
        }
        if (next->scheme != current.scheme || lower(next->host) != lower(current.host) || next->port != current.port) {
            drop_headers(hop.headers, {"authorization", "cookie", "cookie2", "proxy-authorization", "www-authenticate"});
        }
        current = std::move(*next);
    }
}

}  // namespace lyrvan
