/*
 * Collects the bodies of inline scripts in one pass from left to right. The scan steps over
 * comments, reads the attributes of each script tag to see whether it has a src, and takes the
 * text up to the next "</script" as the body. An unclosed comment, tag or script ends the scan,
 * and the bodies found before it are still returned. The results are views into the caller's text,
 * which must outlive them.
 */
#include "html_scripts.h"

#include <cctype>

namespace lyrvan::embed {
namespace {

// Only s is lowercased, so word must be given in lower case.
bool iequal_at(std::string_view s, std::size_t pos, std::string_view word) {
    if (pos + word.size() > s.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[pos + i])) != word[i]) return false;
    return true;
}

std::size_t ifind(std::string_view s, std::string_view word, std::size_t from) {
    for (std::size_t i = from; i + word.size() <= s.size(); ++i)
        if (iequal_at(s, i, word)) return i;
    return std::string_view::npos;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

std::vector<std::string_view> inline_scripts(std::string_view html) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < html.size()) {
        std::size_t lt = html.find('<', pos);
        if (lt == std::string_view::npos) break;
        if (html.substr(lt, 4) == "<!--") {
            std::size_t end = html.find("-->", lt + 4);
            if (end == std::string_view::npos) break;
            pos = end + 3;
            continue;
        }
        // The character after the name must end it, so "<scripts>" is not taken for a script.
        if (!iequal_at(html, lt, "<script") || lt + 7 >= html.size() ||
            !(is_space(html[lt + 7]) || html[lt + 7] == '>' || html[lt + 7] == '/')) {
            pos = lt + 1;
            continue;
        }
        // Attributes up to the tag's ">", honouring quoted values.
        std::size_t i = lt + 7;
        bool has_src = false;
        while (i < html.size() && html[i] != '>') {
            if (is_space(html[i]) || html[i] == '/') {
                ++i;
                continue;
            }
            std::size_t name_start = i;
            while (i < html.size() && !is_space(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/') ++i;
            std::string_view name = html.substr(name_start, i - name_start);
            // The length check keeps longer names such as "srcset" from matching by their first
            // three letters.
            if (name.size() == 3 && iequal_at(name, 0, "src")) has_src = true;
            while (i < html.size() && is_space(html[i])) ++i;
            if (i < html.size() && html[i] == '=') {
                ++i;
                while (i < html.size() && is_space(html[i])) ++i;
                if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                    char q = html[i];
                    std::size_t close = html.find(q, i + 1);
                    // A quoted value may hold ">", so jump past its closing quote; without one, i
                    // lands at the end and the scan stops below.
                    i = close == std::string_view::npos ? html.size() : close + 1;
                } else {
                    while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
                }
            }
        }
        if (i >= html.size()) break;
        std::size_t body = i + 1;
        std::size_t end = ifind(html, "</script", body);
        if (end == std::string_view::npos) break;
        // Kept byte for byte, whitespace included, because a policy hash covers the exact text.
        if (!has_src) out.push_back(html.substr(body, end - body));
        pos = end + 8;
    }
    return out;
}

}  // namespace lyrvan::embed
