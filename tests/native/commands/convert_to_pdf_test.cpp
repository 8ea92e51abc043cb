/*
 * Runs convert_to_pdf against fake converters, which are shell scripts planted in a folder that is
 * the whole PATH, and at the end against the installed LibreOffice. Each script appends its
 * arguments to one log, so a test can tell which converter ran and with what, or that nothing ran.
 * The fake PDF holds the source path the script was given. Answers are paths in a cache folder,
 * named by the SHA-256 of the source's bytes, so a test that needs a real run must use content not
 * yet converted in its data folder.
 */
#include "commands/convert_to_pdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "commands/sha256.h"

namespace fs = std::filesystem;

namespace lyrvan {
namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary, so the file is closed by the end of that statement; a script still
// open for writing could not be executed.
void write_file(const fs::path& p, const std::string& data, bool executable = false) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
    if (executable) ::chmod(p.c_str(), 0755);
}

// The cache name is made from the bytes alone; neither the source's name nor its extension enters
// it.
std::string key_of(const std::string& content) { return hex_encode(sha256(std::string_view(content))); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A temporary folder with a data folder and a bin folder that is the whole
// PATH while the test runs, so only the converters a test plants are found.
class Conversion : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/lyrvan-convert-test-XXXXXX";
        root_ = ::mkdtemp(templ);
        // Only named here, not created: one test checks that a missing source leaves it absent.
        data_ = root_ / "data" / "io.lyrvan.desktop";
        bin_ = root_ / "bin";
        fs::create_directories(bin_);
        log_ = root_ / "args.log";
        // Copied into a string before setenv(), which may invalidate what getenv() returned.
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", bin_.c_str(), 1);
        old_cwd_ = fs::current_path();
    }
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        // A test may have moved into root_, so go back before it is deleted; otherwise the next
        // SetUp() would fail to read the current folder.
        fs::current_path(old_cwd_);
        fs::remove_all(root_);
    }

    fs::path cache() const { return data_ / "convert"; }

    // A converter written with shell built-ins only (PATH holds nothing else).
    // It logs its arguments one per line, then behaves as `body` says.
    void plant(const std::string& name, const std::string& version_exit, const std::string& body) {
        // The loop keeps the previous argument in prev, so out becomes the one after --outdir, and
        // cur ends as the last argument, the source. For /r/docs/-report.final.docx, base is
        // -report.final.docx and stem is -report.final, since % drops only the last suffix. The
        // body can use src, out and stem.
        write_file(bin_ / name,
                   "#!/bin/sh\n"
                   "echo \"== " + name + "\" >> '" + log_.native() + "'\n"
                   "for a in \"$@\"; do echo \"$a\" >> '" + log_.native() + "'; done\n"
                   "if [ \"$1\" = --version ]; then exit " + version_exit + "; fi\n"
                   "for a in \"$@\"; do prev=$cur; cur=$a; [ \"$prev\" = --outdir ] && out=$a; done\n"
                   "src=$cur; base=${src##*/}; stem=${base%.*}\n" + body,
                   true);
    }
    // Writes "%PDF-fake " and the source path as the PDF LibreOffice would name.
    void plant_working(const std::string& name = "soffice") {
        // The shell's printf turns %% into one %, and the path goes in as an argument so that it
        // is not read as a format.
        plant(name, "0", "printf '%%PDF-fake %s' \"$src\" > \"$out/$stem.pdf\"\n");
    }

    Result<nlohmann::ordered_json> convert(const fs::path& p) { return convert_to_pdf(p.native(), data_, any_source()); }

    fs::path root_, data_, bin_, log_;
    std::string old_path_;
    fs::path old_cwd_;
};

TEST_F(Conversion, RunsTheConverterWithAPrivateProfileAndAnAbsoluteSource) {
    plant_working();
    // The leading dash would make the bare name look like an option, and the two dots check that
    // only .docx is cut from the stem.
    write_file(root_ / "docs" / "-report.final.docx", "doc one");
    fs::current_path(root_ / "docs");

    const auto r = convert_to_pdf("-report.final.docx", data_, any_source());
    ASSERT_TRUE(r.ok()) << r.error();
    const fs::path cached = cache() / (key_of("doc one") + ".pdf");
    EXPECT_EQ(r.value(), nlohmann::ordered_json(cached.native()));
    EXPECT_EQ(read_file(cached), "%PDF-fake " + (root_ / "docs" / "-report.final.docx").native());
    EXPECT_FALSE(fs::exists(cache() / "-report.final.pdf")) << "the stem-named output is renamed to its key";

    const auto log = lines(read_file(log_));
    // Two lines come from the --version probe and eight from the conversion: the name line, the
    // profile, --headless, --convert-to, pdf, --outdir, the folder and the source.
    ASSERT_EQ(log.size(), 10u) << read_file(log_);
    EXPECT_EQ(log[0], "== soffice");
    EXPECT_EQ(log[1], "--version");
    EXPECT_EQ(log[2], "== soffice");
    ASSERT_TRUE(log[3].starts_with("-env:UserInstallation=file:///")) << log[3];
    const std::vector<std::string> rest(log.begin() + 4, log.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"--headless", "--convert-to", "pdf", "--outdir", cache().native(),
                                              (root_ / "docs" / "-report.final.docx").native()}));
    // Cuts only two of the three slashes, so that what remains is an absolute path.
    const fs::path profile = log[3].substr(std::string("-env:UserInstallation=file://").size());
    EXPECT_FALSE(fs::exists(profile)) << "the private profile is removed after the run";
    EXPECT_NE(profile.native().find("lyrvan-office-"), std::string::npos);
}

TEST_F(Conversion, SameBytesShareOnePdfAndAHitNeedsNoConverter) {
    plant_working();
    write_file(root_ / "a" / "one.docx", "same");
    write_file(root_ / "b" / "two.odt", "same");
    const auto first = convert(root_ / "a" / "one.docx");
    ASSERT_TRUE(first.ok()) << first.error();
    // With bin_ empty, the second call can only succeed from the cache.
    fs::remove(bin_ / "soffice");
    const auto log_before = read_file(log_);
    const auto second = convert(root_ / "b" / "two.odt");
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(second.value(), first.value());
    EXPECT_EQ(read_file(log_), log_before) << "nothing runs on a cache hit";

    write_file(root_ / "c" / "new.docx", "different");
    EXPECT_EQ(convert(root_ / "c" / "new.docx").error(), "LibreOffice (soffice) not found on PATH");
}

TEST_F(Conversion, ConverterChoiceAndFailures) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string error;  // empty: succeeds
        std::string used;   // converter that converted
    } cases[] = {
        {"soffice failing --version falls back to libreoffice",
         [&] { plant("soffice", "1", "exit 0\n"); plant_working("libreoffice"); }, "", "== libreoffice"},
        {"a non-zero exit", [&] { plant("soffice", "0", "exit 3\n"); }, "conversion failed", ""},
        {"exit 0 and no file", [&] { plant("soffice", "0", "exit 0\n"); }, "converter produced no output", ""},
        {"neither found", [] {}, "LibreOffice (soffice) not found on PATH", ""},
    };
    for (const auto& c : cases) {
        fs::remove_all(bin_);
        fs::create_directories(bin_);
        fs::remove(log_);
        c.setup();
        // The row's name makes the content, and so the key, its own; with equal bytes the PDF
        // cached by the first row would answer for the failing rows.
        write_file(root_ / "in" / "report.docx", std::string("content for ") + c.what);
        const auto r = convert(root_ / "in" / "report.docx");
        if (c.error.empty()) {
            ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
            const auto log = lines(read_file(log_));
            // The converting run logs eight lines last, so its name line is eighth from the end,
            // however many --version probes came before.
            EXPECT_EQ(log[log.size() - 8], c.used) << c.what;
        } else {
            ASSERT_FALSE(r.ok()) << c.what;
            EXPECT_EQ(r.error(), c.error) << c.what;
        }
    }
}

// LibreOffice exits 0 when it cannot load a file; a PDF of the same stem that
// an earlier run left behind must not be taken for this run's output.
TEST_F(Conversion, StaleOutputOfTheSameStemIsNeverTakenForThisRun) {
    // This is the very name LibreOffice would give the output for report.docx, so a bare check
    // that the file exists would be fooled.
    write_file(cache() / "report.pdf", "%PDF- left over from another document");
    plant("soffice", "0", "exit 0\n");
    write_file(root_ / "report.docx", "unloadable");
    const auto r = convert(root_ / "report.docx");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "converter produced no output");
    // The left-over PDF must not be cached under this document's key either, or later calls would
    // return it as a hit.
    EXPECT_FALSE(fs::exists(cache() / (key_of("unloadable") + ".pdf")));
}

TEST_F(Conversion, PathsThatCannotBeConverted) {
    plant_working();
    const auto missing = convert_to_pdf("no/such/file.docx", data_, any_source());
    EXPECT_EQ(missing.error(), "no such file: no/such/file.docx");
    EXPECT_FALSE(fs::exists(data_)) << "no folder is created for a missing source";

    write_file(root_ / "real", "x");
    // The length 6 keeps the NUL, which would otherwise end the literal. Cut at the NUL, the path
    // would name the existing file real, so the refusal shows that the whole string is judged.
    const std::string with_nul = (root_ / "real").native() + std::string("\0.docx", 6);
    EXPECT_EQ(convert_to_pdf(with_nul, data_, any_source()).error(), "no such file: " + with_nul);

    fs::create_directories(root_ / "folder.docx");
    EXPECT_EQ(convert(root_ / "folder.docx").error(), "Is a directory");
}

// Endless and special files are refused at once, before anything is read or
// run: /dev/zero would grow memory without end, a FIFO would block a worker.
TEST_F(Conversion, OnlyRegularFilesUpToTheCapAreRead) {
    plant_working();
    const fs::path fifo = root_ / "pipe.docx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {"/dev/zero", "not a regular file: /dev/zero"},
        {fifo.native(), "not a regular file: " + fifo.native()},
    };
    for (const auto& c : cases) EXPECT_EQ(convert_to_pdf(c.path, data_, any_source()).error(), c.error) << c.path;

    // A sparse file just over the cap: refused by its size, never read.
    const fs::path big = root_ / "big.docx";
    write_file(big, "");
    fs::resize_file(big, kMaxConvertBytes + 1);
    EXPECT_EQ(convert(big).error(), "file too large to convert: " + big.native() + " (more than 256 MiB)");
    EXPECT_FALSE(fs::exists(log_)) << "no converter ran";
}

// The check decides on the path as sent and names the file that is read: a
// refusal is the check's own text, and an admitted link is read and
// converted as its target.
TEST_F(Conversion, TheSourceCheckDecidesAndNamesTheFileRead) {
    plant_working();
    write_file(root_ / "real" / "minutes.docx", "linked content");
    fs::create_directory_symlink(root_ / "real", root_ / "via");
    // Echoes the path it receives; the expected text holds the path through the link, so the check
    // sees it before the link is resolved.
    const SourceCheck refuse = [](const std::string& p) -> Result<std::string> { return make_error("refused: " + p); };
    const std::string linked = (root_ / "via" / "minutes.docx").native();
    EXPECT_EQ(convert_to_pdf(linked, data_, refuse).error(), "refused: " + linked);
    EXPECT_FALSE(fs::exists(log_));

    const auto r = convert_to_pdf(linked, data_, any_source());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(read_file(r->get<std::string>()), "%PDF-fake " + fs::canonical(root_ / "real" / "minutes.docx").native());
}

TEST_F(Conversion, SourceNamedByItsOwnKeyNeedsNoRename) {
    plant_working();
    // The stem is already the key, so the converter's output and the cached PDF are one and the
    // same path, and clearing or renaming the stem-named file must not lose it.
    const std::string key = key_of("keyed");
    write_file(root_ / (key + ".docx"), "keyed");
    const auto r = convert(root_ / (key + ".docx"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value(), nlohmann::ordered_json((cache() / (key + ".pdf")).native()));
}

TEST_F(Conversion, DataFolderFollowsXdg) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The copy restores the value; old only tells an unset variable from a set one, so that unset
    // goes back to unset.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
    EXPECT_EQ(resolve_local_data_dir().value(), root_ / "io.lyrvan.desktop");
    if (old) ::setenv("XDG_DATA_HOME", saved.c_str(), 1); else ::unsetenv("XDG_DATA_HOME");
}

// The installed LibreOffice, as the project's set-up provides it.
class RealLibreOffice : public Conversion {
protected:
    // The base SetUp() cuts PATH down to bin_, so it is put back for the real programs.
    // GTEST_SKIP() here leaves out the test body, while the inherited TearDown() still cleans up.
    void SetUp() override {
        Conversion::SetUp();
        ::setenv("PATH", old_path_.c_str(), 1);
        if (!fs::exists("/usr/bin/soffice") || !fs::exists("/usr/bin/pdftotext")) {
            GTEST_SKIP() << "LibreOffice or pdftotext is not installed (scripts/install-deps.sh installs them)";
        }
    }
    // The dash sends the text to standard output. If the command cannot start, the result is empty
    // and the caller's search for a phrase fails.
    std::string pdf_text(const std::string& pdf) {
        const std::string cmd = "pdftotext '" + pdf + "' -";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }
};

TEST_F(RealLibreOffice, ConvertsTextAndSameStemRunsKeepTheirOwnPdf) {
    write_file(root_ / "left" / "notes.txt", "Quarterly numbers from the left folder\n");
    write_file(root_ / "right" / "notes.txt", "Meeting minutes from the right folder\n");
    Result<nlohmann::ordered_json> left = make_error("not run"), right = make_error("not run");
    // Both sources would become notes.pdf in the same cache folder, so running them at once shows
    // whether either run takes or overwrites the other's output. Each thread writes its own
    // result, which is read only after join().
    std::thread a([&] { left = convert(root_ / "left" / "notes.txt"); });
    std::thread b([&] { right = convert(root_ / "right" / "notes.txt"); });
    a.join();
    b.join();
    ASSERT_TRUE(left.ok()) << left.error();
    ASSERT_TRUE(right.ok()) << right.error();

    const std::string left_pdf = left->get<std::string>(), right_pdf = right->get<std::string>();
    EXPECT_EQ(fs::path(left_pdf).filename(), key_of("Quarterly numbers from the left folder\n") + ".pdf");
    EXPECT_EQ(fs::path(right_pdf).filename(), key_of("Meeting minutes from the right folder\n") + ".pdf");
    EXPECT_EQ(read_file(left_pdf).substr(0, 5), "%PDF-");
    EXPECT_NE(pdf_text(left_pdf).find("Quarterly numbers from the left folder"), std::string::npos);
    EXPECT_NE(pdf_text(right_pdf).find("Meeting minutes from the right folder"), std::string::npos);

    // A hit with no LibreOffice to be found.
    ::setenv("PATH", bin_.c_str(), 1);
    write_file(root_ / "copy.txt", "Quarterly numbers from the left folder\n");
    const auto hit = convert(root_ / "copy.txt");
    ASSERT_TRUE(hit.ok()) << hit.error();
    EXPECT_EQ(hit->get<std::string>(), left_pdf);
}

}  // namespace
}  // namespace lyrvan
