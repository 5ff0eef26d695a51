// hmcheck as the build runs it: the exit status and what it says for a
// complete library, missing panels, panels without text, a malformed
// library and a table that names a subtable the script lacks.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the checker as a separate process through the shell and collects its exit status and all it
// prints. Check builds the command, with Quote and Source keeping each path a single shell word,
// and returns an Outcome whose status stays -1 if the process could not be started or did not exit
// normally. The tests expect 0 for a complete library, 1 for panels that are absent or have no
// text, and 2 for other faults. Temporary names contain the process id, so parallel runs do not
// share files.
struct Outcome {
    int status = -1;
    std::string output;
};

// A quote inside the text closes the quoted string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string Quote(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// args goes to the shell as it stands, so callers quote their paths. Error output is merged into
// the same pipe, which lets the tests search both together.
Outcome Check(const std::string &args)
{
    std::string cmd = Quote(HMCHECK_PATH) + " " + args + " 2>&1";
    Outcome run;
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe)
        return run;
    std::array<char, 256> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe.get()))
        run.output.append(buf.data(), n);
    // release() gives up ownership first, so the pipe is closed once and its status can be read
    // here. The deleter covers an exception during reading.
    int raw = pclose(pipe.release());
    // pclose returns a wait status, not the exit code itself.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

std::string Source(const char *name)
{
    return Quote(std::string(TEST_SOURCE_DIR) + "/" + name);
}

} // namespace

TEST(HmCheck, CompleteLibraryPassesAndWritesItsStampAndDependencies)
{
    fs::path dir = fs::temp_directory_path() / ("hmcheck-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path stamp = dir / "s.stamp";
    Outcome run = Check("--table 261 --stamp " + Quote(stamp.string()) + " --depfile " + Quote(stamp.string() + ".d") +
                    " " + Source("help.rc") + " " + Source("testlib.hlp"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::exists(stamp));
    std::ifstream dep(stamp.string() + ".d");
    std::string deps((std::istreambuf_iterator<char>(dep)), std::istreambuf_iterator<char>());
    EXPECT_NE(deps.find("help.rc"), std::string::npos) << deps;
    EXPECT_NE(deps.find("testlib.hlp"), std::string::npos) << deps;
    fs::remove_all(dir);
}

TEST(HmCheck, MissingPanelsFailNamingEachId)
{
    Outcome run = Check(Source("gaps.rc") + " " + Source("testlib.hlp"));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("4242, 4243"), std::string::npos) << run.output;
    // Panel 300 is in the library, so its id must stay out of the report.
    EXPECT_EQ(run.output.find("300"), std::string::npos) << run.output;
}

TEST(HmCheck, PanelsWithoutTextFailNamingEachId)
{
    fs::path lib = fs::temp_directory_path() / ("hmcheck-empty-" + std::to_string(getpid()) + ".hlp");
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/testlib.hlp");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A title alone, then a panel of blanks, and one whose only text is a link.
    std::ofstream(lib) << text << "\n@panel 5001\n@title Nothing\n\n@panel 5002\n@title Blanks\n   \n"
                       << "@panel 5003\n@title Only a link\n\n[](300)\n";
    // The stream above was a temporary, closed at the end of its statement, so the library is
    // complete on disk here. Panel 5003 counts as having text because an empty link takes the
    // title of its target.
    Outcome run = Check(Source("help.rc") + " " + Quote(lib.string()));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("no text in help panels 5001, 5002"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("5003"), std::string::npos) << run.output;
    fs::remove(lib);
}

TEST(HmCheck, OtherFaultsFailWithTheirOwnStatus)
{
    fs::path bad = fs::temp_directory_path() / ("hmcheck-bad-" + std::to_string(getpid()) + ".hlp");
    // The panel has no title, which makes the library malformed and not merely incomplete.
    std::ofstream(bad) << "@helplibrary 1\n@panel 256\n";
    struct Case {
        std::string args;
        const char *says;
    } cases[] = {
        {Source("help.rc") + " " + Quote(bad.string()), "no @title"},
        {Source("nosubtable.rc") + " " + Source("testlib.hlp"), "subtable 77"},
        {"--table 999 " + Source("help.rc") + " " + Source("testlib.hlp"), "no help table 999"},
        {Source("help.rc"), "usage"},
    };
    // The last case passes a script and no library, hence the usage text.
    for (const Case &c : cases) {
        Outcome run = Check(c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
    }
    fs::remove(bad);
}
