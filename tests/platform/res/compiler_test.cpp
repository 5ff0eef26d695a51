// The resource compiler: errors as the build reports them (the real pmrc,
// run in a scratch folder), the depfile, and the C-like parts (expressions,
// the header scan) checked in-process.
#include "rc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// A scratch folder removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X's inside tmpl itself, so path_ must be built from tmpl after the
        // call. If no folder could be made, path_ stays empty, and the destructor tests for that.
        std::string tmpl = (fs::temp_directory_path() / "res_compiler_XXXXXX").string();
        path_ = mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
    }
    ~TempDir()
    {
        // The error_code form of remove_all reports a failure instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        if (!path_.empty())
            fs::remove_all(path_, ec);
    }
    // A copy would hold the same path, and the first of the two to be destroyed would delete the
    // folder under the other.
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const fs::path &Path() const { return path_; }

    // Also replaces what an earlier run left there.
    void Write(const std::string &name, const std::string &text) const
    {
        // Lets a test write "inc/ids.h" or "sub/pic.ico" without making the folder first; for a
        // plain name the parent is the scratch folder itself, which already exists.
        fs::create_directories((path_ / name).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before pmrc is started on the file.
        std::ofstream(path_ / name, std::ios::binary) << text;
    }

    // A file that cannot be opened reads as an empty string, so a test that cares whether it
    // exists checks that separately.
    std::string Read(const std::string &name) const
    {
        std::ifstream in(path_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    fs::path path_;
};

// What one run of pmrc left behind. An exitCode of -1 means the process did not exit normally, for
// instance because a signal ended it.
struct RunResult {
    int exitCode = -1;
    std::string stderrText;
};

// Runs pmrc on t.rc in the folder, the way the build does (plus a stale
// out.cpp from an earlier build, which a failed run must not leave behind).
RunResult RunPmrc(const TempDir &dir, const std::string &extraArgs = "")
{
    dir.Write("out.cpp", "// stale output of an earlier build\n");
    // The cd makes pmrc see the script as plain "t.rc", the name the expected messages start with.
    // Paths are quoted for the shell, but extraArgs is not, so "-I lib" arrives as two arguments.
    std::string command = "cd '" + dir.Path().string() + "' && '" PMRC_PATH "' t.rc -o out.cpp --depfile out.d " +
                          extraArgs + " 2> err.txt";
    int status = std::system(command.c_str());
    RunResult r;
    // std::system returns a wait status, not an exit code: the code has to be unpacked, and it is
    // meaningful only after a normal exit.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.stderrText = dir.Read("err.txt");
    return r;
}

const char kDefs[] = R"(
#define MIS_TEXT 0x0001
#define MIS_SEPARATOR 0x0004
#define MIS_SUBMENU 0x0010
#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define WC_FRAME "#1"
#define WS_SAVEBITS 0x04000000L
#define FS_DLGBORDER 0x00000080L
#define BAD 1.5
)";

// One broken script and the message it must produce. The name becomes part of the test's name, so
// it has to be unique and made of letters, digits and underscores.
struct ErrorCase {
    const char *name;
    const char *script;
    const char *expected; // the whole line pmrc prints
};

const ErrorCase kErrorCases[] = {
    {"UnknownName",
     "#include \"defs.h\"\nMENU 1\nBEGIN\n    MENUITEM \"Open\", IDM_NOPE\nEND\n",
     "t.rc:4: unknown name 'IDM_NOPE'"},
    {"UnknownImpliedName",
     "#include \"defs.h\"\nACCELTABLE 1\nBEGIN\n    \"a\", 2, ALT\nEND\n",
     "t.rc:4: unknown name 'AF_ALT' (#include the header that defines it)"},
    {"UnknownStatement", "MENUS 1 BEGIN END\n", "t.rc:1: unknown statement 'MENUS'"},
    {"UnterminatedString",
     "#include \"defs.h\"\nSTRINGTABLE\nBEGIN\n    1, \"abc\nEND\n",
     "t.rc:4: unterminated string"},
    {"UnterminatedComment", "/* never closed\nMENU 1 BEGIN END\n", "t.rc:1: unterminated comment"},
    {"MissingEndAtEndOfFile",
     "#include \"defs.h\"\nMENU 1\nBEGIN\n    SUBMENU \"File\", 10\n    BEGIN\n        MENUITEM \"Open\", 11\n    END\n",
     "t.rc:3: missing END for this BEGIN"},
    {"MissingEndBeforeNextStatement",
     "#include \"defs.h\"\nMENU 1\nBEGIN\n    MENUITEM \"Open\", 11\nSTRINGTABLE\nBEGIN\nEND\n",
     "t.rc:5: expected MENUITEM, SUBMENU or END, found 'STRINGTABLE'"},
    {"BadNumberLetters", "MENU 12ab\nBEGIN\nEND\n", "t.rc:1: bad number '12ab'"},
    {"BadNumberOctal", "\nSTRINGTABLE BEGIN 09, \"x\" END\n", "t.rc:2: bad number '09'"},
    {"BadNumberHex", "MENU 0x BEGIN END\n", "t.rc:1: bad number '0x'"},
    {"BadNumberInHeaderValue", "#include \"defs.h\"\nMENU BAD BEGIN END\n", "defs.h:10: bad number '1.5'"},
    {"DuplicateMenu",
     "#include \"defs.h\"\nMENU 5\nBEGIN\nEND\nMENU 5\nBEGIN\nEND\n",
     "t.rc:5: duplicate MENU id 5 (first at t.rc:2)"},
    {"DuplicateString",
     "STRINGTABLE\nBEGIN\n    1, \"a\"\n    2, \"b\"\nEND\nSTRINGTABLE\nBEGIN\n    1, \"c\"\nEND\n",
     "t.rc:8: duplicate string id 1 (first at t.rc:3)"},
    {"DuplicateDialog",
     "#include \"defs.h\"\nDLGTEMPLATE 9 BEGIN DIALOG \"\", 9, 0, 0, 9, 9 END\n"
     "DLGTEMPLATE 9 BEGIN DIALOG \"\", 9, 0, 0, 9, 9 END\n",
     "t.rc:3: duplicate DLGTEMPLATE id 9 (first at t.rc:2)"},
    {"IconAndPointerShareAnId",
     "ICON 3 \"a.ico\"\nPOINTER 3 \"a.ico\"\n",
     "t.rc:2: duplicate ICON/POINTER id 3 (first at t.rc:1)"},
    {"SameIdOfOtherTypesIsFine_ButMissingFile",
     "ICON 3 \"a.ico\"\nBITMAP 3 \"a.ico\"\nMENU 3 BEGIN END\nBITMAP 4 \"missing.bmp\"\n",
     "t.rc:4: cannot read 'missing.bmp'"},
    {"UnquotedFileName", "ICON 1 app.ico\n", "t.rc:1: expected a file name in quotes, found 'app'"},
    {"MissingInclude", "#include \"nope.h\"\n", "t.rc:1: cannot find include file 'nope.h'"},
    {"UnterminatedIfInHeader", "#include \"unclosed.h\"\n", "unclosed.h:2: #if without #endif"},
    {"ItemIdOutOfRange",
     "#include \"defs.h\"\nMENU 1 BEGIN MENUITEM \"a\", 70000 END\n",
     "t.rc:2: item id out of range: 70000"},
    {"CtlDataWordTooWide",
     "#include \"defs.h\"\nDLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 9, 9\nCTLDATA 70000\nEND\n",
     "t.rc:3: CTLDATA word out of range: 70000 (write a 32-bit value with an L suffix)"},
    {"TwoDialogsInOneTemplate",
     "#include \"defs.h\"\nDLGTEMPLATE 1\nBEGIN\n    DIALOG \"\", 1, 0, 0, 9, 9\n    DIALOG \"\", 2, 0, 0, 9, 9\nEND\n",
     "t.rc:5: a DLGTEMPLATE holds one DIALOG; expected END, found 'DIALOG'"},
    {"DefinedInTermsOfItself", "#define A (B + 1)\n#define B A\nMENU A BEGIN END\n",
     "t.rc:1: 'A' is defined in terms of itself"},
    {"ConflictingRedefinition", "#define A 1\n#define A 2\n", "t.rc:2: 'A' redefined with another value"},
    {"StringWhereNumberBelongs", "#include \"defs.h\"\nMENU WC_FRAME BEGIN END\n",
     "t.rc:2: 'WC_FRAME' is a string, not a number"},
    {"NulInText", "STRINGTABLE BEGIN 1, \"a\\0b\" END\n", "t.rc:1: a text cannot hold a NUL character"},
};

// Names the case in ctest's list instead of dumping its bytes.
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class ResPmrcErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each case gets its own folder with the same helper files, so a script can include defs.h or
// unclosed.h or name a.ico without setting them up.
TEST_P(ResPmrcErrors, StopsWithFileLineAndMessageAndNoOutput)
{
    const ErrorCase &c = GetParam();
    TempDir dir;
    dir.Write("defs.h", kDefs);
    dir.Write("unclosed.h", "// a header with an #if left open\n#ifndef UNCLOSED_H\n#define UNCLOSED_H 1\n");
    // Not a real icon: the cases need only a readable file, so that they get past it to the error
    // they are about.
    dir.Write("a.ico", "icon");
    dir.Write("t.rc", c.script);
    RunResult r = RunPmrc(dir);
    EXPECT_EQ(r.exitCode, 1);
    // The whole of stderr is compared, so a second message or a missing line end fails the test
    // too.
    EXPECT_EQ(r.stderrText, std::string(c.expected) + "\n");
    // RunPmrc wrote this file before the run, so its absence shows that pmrc removed it, not
    // merely that it wrote nothing.
    EXPECT_FALSE(fs::exists(dir.Path() / "out.cpp"));
    EXPECT_FALSE(fs::exists(dir.Path() / "out.d"));
}

// Uses the case's name as the suffix in place of a running number, so one case can be picked with
// a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, ResPmrcErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ResPmrc, DepfileNamesEveryInputItRead)
{
    TempDir dir;
    dir.Write("inc/ids.h", "#define ID_ONE 1\n");
    // kDefs ends with a line break, which puts the appended #include on a line of its own. ids.h
    // is thus reached through defs.h and not from the script directly.
    dir.Write("defs.h", std::string(kDefs) + "#include \"inc/ids.h\"\n");
    // The icon is named relative to sub/, the folder of the script that mentions it, and is
    // expected in the depfile as sub/pic.ico.
    dir.Write("sub/more.rc", "ICON 2 \"pic.ico\"\n");
    dir.Write("sub/pic.ico", "bytes");
    dir.Write("t.rc", "#include \"defs.h\"\nSTRINGTABLE BEGIN ID_ONE, \"one\" END\nRCINCLUDE \"sub/more.rc\"\n");
    RunResult r = RunPmrc(dir);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(r.stderrText, "");

    std::string depfile = dir.Read("out.d");
    // The depfile is searched for resolved absolute paths. The temporary folder may itself be
    // reached through a symbolic link, so the path has to be made canonical before comparing.
    fs::path root = fs::canonical(dir.Path());
    // rfind with position 0 can match only at the start, so this tests that the rule begins with
    // the output file and a colon.
    EXPECT_EQ(depfile.rfind((root / "out.cpp").string() + ":", 0), 0u) << depfile;
    for (const char *input : {"t.rc", "defs.h", "inc/ids.h", "sub/more.rc", "sub/pic.ico"})
        EXPECT_NE(depfile.find((root / input).string()), std::string::npos) << input << " missing in\n" << depfile;
    EXPECT_NE(dir.Read("out.cpp").find("ResRegisterModule(NULLHANDLE, &module)"), std::string::npos);
    // No temporary output may remain beside the finished file after a successful run.
    EXPECT_FALSE(fs::exists(dir.Path() / "out.cpp.tmp"));
}

// ids.h exists in both places with different values: 5 beside t.rc and 4 in lib. defs.h exists
// only in lib, so the compile succeeds only if -I is honoured as well.
TEST(ResPmrc, IncludeFoldersAreSearchedAfterTheNamingFile)
{
    TempDir dir;
    dir.Write("lib/defs.h", kDefs);
    dir.Write("lib/ids.h", "#define ID_X 4\n");
    dir.Write("ids.h", "#define ID_X 5\n"); // beside t.rc: found first
    dir.Write("t.rc", "#include \"defs.h\"\n#include \"ids.h\"\nMENU ID_X BEGIN END\n");
    RunResult r = RunPmrc(dir, "-I lib");
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The empty menu must carry id 5; a 4 here would mean that lib was searched first.
    EXPECT_NE(dir.Read("out.cpp").find("{5, 0, nullptr}"), std::string::npos) << dir.Read("out.cpp");
}

// ---- in-process

pm::rc::CompileResult CompileInMemory(const std::string &script,
                                      const std::vector<std::pair<std::string, std::string>> &files = {})
{
    // Files are served from memory under the names given, so these tests touch no disk and start
    // no process.
    pm::rc::MemoryReader reader;
    reader.Add("t.rc", script);
    for (const auto &[name, text] : files)
        reader.Add(name, text);
    pm::rc::Options options;
    // No caller here supplies a file under "sys", so the includes have to be found without this
    // folder.
    options.includeDirs.push_back("sys");
    return pm::rc::CompileScript("t.rc", options, reader);
}

// The expected value is the 32-bit pattern, so -1 is written as 0xFFFFFFFF.
struct ExprCase {
    const char *expr;
    uint32_t value;
};

void PrintTo(const ExprCase &c, std::ostream *os)
{
    *os << c.expr;
}

class ResExpressions : public ::testing::TestWithParam<ExprCase> {};

// The expression is put in the style position of a DIALOG, where a full 32-bit value is accepted,
// and is read back from flStyle. A is 16 and B is 16 << 2, or 0x40.
TEST_P(ResExpressions, EvaluateAsC)
{
    const ExprCase &c = GetParam();
    auto result = CompileInMemory("#include \"defs.h\"\n#define A 0x10\n#define B (A << 2)\n"
                                  "DLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 0, 0, " +
                                      std::string(c.expr) + "\nEND\n",
                                  {{"defs.h", kDefs}});
    ASSERT_TRUE(result.script) << result.error.Format();
    EXPECT_EQ(result.script->dialogs.at(0).dialog.flStyle, c.value) << c.expr;
}

// Several cases fix precedence: 100 / 7 % 5 is 14 % 5, or 4, and B >> 1 & ~0x10 shifts first,
// giving 0x20. The tests are named by index because the expressions hold characters that a test
// name may not.
INSTANTIATE_TEST_SUITE_P(Cases, ResExpressions,
                         ::testing::Values(ExprCase{"0x10 | 0x01", 0x11}, ExprCase{"1 << 31", 0x80000000u},
                                           ExprCase{"~0", 0xFFFFFFFFu}, ExprCase{"-1", 0xFFFFFFFFu},
                                           ExprCase{"(2 + 3) * 4 - 1", 19}, ExprCase{"2 + 3 * 4", 14},
                                           ExprCase{"010", 8}, ExprCase{"0b101", 5},
                                           ExprCase{"0xFFFFFFFFUL", 0xFFFFFFFFu}, ExprCase{"B + 1", 0x41},
                                           ExprCase{"100 / 7 % 5", 4}, ExprCase{"'a'", 97},
                                           ExprCase{"A > 4 ? 7 : 9", 7}, ExprCase{"B >> 1 & ~0x10", 0x20},
                                           ExprCase{"WS_SAVEBITS | FS_DLGBORDER", 0x04000080u}),
                         [](const auto &info) { return "Expr" + std::to_string(info.index); });

TEST(ResCompileInProcess, OutOfRangeAndBrokenExpressionsAreErrors)
{
    const std::pair<const char *, const char *> cases[] = {
        {"1L << 32", "t.rc:2: style out of range: 4294967296"},
        {"1 / 0", "t.rc:2: division by zero"},
        {"(1 + 2", "t.rc:2: missing ')'"},
        {"1 << 64", "t.rc:2: shift count out of range"},
    };
    for (const auto &[expr, expected] : cases) {
        auto result = CompileInMemory("#include \"defs.h\"\nDLGTEMPLATE 1 BEGIN DIALOG \"\", 1, 0, 0, 0, 0, " +
                                          std::string(expr) + "\nEND\n",
                                      {{"defs.h", kDefs}});
        EXPECT_FALSE(result.script) << expr;
        EXPECT_EQ(result.error.Format(), expected) << expr;
    }
}

// A header is read for its active #define lines only, as the C++ compiler
// would see them.
TEST(ResCompileInProcess, HeaderScanTakesTheDefinesCompilerWouldSee)
{
    // V1 to V9 must come out as 1 to 9, and a branch or comment read wrongly gives another value,
    // mostly one in the 990s. V1 is 1 only if RC_INVOKED counts as defined, and V2 then depends on
    // V1. V4 spans three lines and is 3 + 1. V7 takes its value from sub/inner.h, while <vector>
    // is not supplied and must not stop the compile.
    const char *header = R"(#pragma once
#include <vector>
#include "sub/inner.h"
#ifndef RC_INVOKED
#define V1 999
class Hidden { int x = '"'; };
#else
#define V1 1
#endif
#if 0
#define V2 999
#elif defined(V1) && V1 == 1
#define V2 2
#else
#define V2 998
#endif
#ifdef NOT_DEFINED
#  if 1
#    define V3 997
#  endif
#endif
#define V3 3 /* a comment
#define V3 996
*/
#define V4 \
    (V3 + \
     1)
#define V5 5 // V5 is 5
#define TEMP 99
#undef TEMP
#define TEMP 6
#define FUNC(x) ((x) + 1)
#define V7 INNER
struct S { const char *p = "// #define V8 8"; };
#define V8 8
#ifdef NOT_DEFINED
#define V9 990
#elifdef V1
#define V9 9
#else
#define V9 991
#endif
)";
    // The script starts with a UTF-8 byte order mark, as some editors write.
    auto result = CompileInMemory("\xEF\xBB\xBF#include \"h.h\"\n#include \"h.h\"\nSTRINGTABLE BEGIN\n"
                                  "V1, \"\" V2, \"\" V3, \"\" V4, \"\" V5, \"\" TEMP, \"\" V7, \"\" V8, \"\" "
                                  "V9, \"\"\nEND\n",
                                  {{"h.h", header}, {"sub/inner.h", "#define INNER 7\n"}});
    ASSERT_TRUE(result.script) << result.error.Format();
    std::vector<uint32_t> ids;
    for (const auto &s : result.script->strings)
        ids.push_back(s.id);
    // The strings are expected in script order, so this compares each name's value with its
    // position.
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(ResCompileInProcess, IncludeCycleWithoutGuardIsReported)
{
    auto result = CompileInMemory("#include \"a.h\"\n", {{"a.h", "#include \"b.h\"\n"}, {"b.h", "#include \"a.h\"\n"}});
    ASSERT_FALSE(result.script);
    // Only part of the message is checked, which leaves the reported file, line and depth open.
    EXPECT_NE(result.error.message.find("included too deeply"), std::string::npos) << result.error.Format();
}

} // namespace
