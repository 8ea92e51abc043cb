// Runs "convert_to_pdf" on one file with a data folder of the caller's and
// prints its answer as the last line of standard output: {"ok":<answer>} or
// {"error":<text>} (LibreOffice may print lines of its own before it). The
// office-file tests start it on the documents the page's writers make.
//   convert_pdf_tool SOURCE DATA_DIR
#include <cstdio>

#include <nlohmann/json.hpp>

#include "commands/convert_to_pdf.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE DATA_DIR\n", argv[0]);
        return 2;
    }
    const auto r = lyrvan::convert_to_pdf(argv[1], argv[2], lyrvan::any_source());
    nlohmann::ordered_json line;
    if (r.ok()) {
        line["ok"] = *r;
    } else {
        line["error"] = r.error();
    }
    std::fflush(stdout);
    std::printf("\n%s\n", line.dump().c_str());
    return r.ok() ? 0 : 1;
}
