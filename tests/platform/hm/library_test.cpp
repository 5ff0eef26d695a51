// Help libraries without the window system: the reader and its errors, the
// index, finding a library by name, help tables and the pages' HTML.
#include "hm/helplib.h"
#include "hm/helptable.h"
#include "hm/pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace pm::hm;
using namespace std::string_view_literals;

namespace {

// Checks the library reader, lookup by name, help tables and page building by calling them
// directly with small texts and arrays. Parse turns a text that must be valid into a HelpLibrary
// and records a test failure with the reader's message if it is not. Tests of errors call
// ParseHelpLibrary or LoadHelpLibrary themselves, because they need the line, message or code.
// TempDir holds the files for cases that read from disk, and HmLocate puts back the process-wide
// state that lookup by name depends on.
HelpLibrary Parse(std::string_view text)
{
    ParseResult r = ParseHelpLibrary(text);
    EXPECT_TRUE(r.library) << r.error.Format();
    return r.library ? *r.library : HelpLibrary{};
}

// A private folder, removed with everything in it.
class TempDir {
public:
    // mkdtemp replaces the XXXXXX in place, so it needs a writable string and not a literal.
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "hmtest.XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path &path() const { return path_; }
    // Binary mode keeps the bytes and the length exactly as given, which the size limit test
    // needs. The temporary stream closes at the end of its statement, so the file is complete when
    // the path is returned.
    fs::path Write(const std::string &name, std::string_view text) const
    {
        fs::path p = path_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

private:
    fs::path path_;
};

} // namespace

TEST(HmLibrary, ReadsPanelsTheirBodiesAndResolvesLinks)
{
    // A byte-order mark and CR LF line ends, as an editor on another system
    // may leave them.
    HelpLibrary lib = Parse("\xef\xbb\xbf@helplibrary 1\r\n"
                            "@contents top\r\n"
                            "@panel 10 top\r\n"
                            "@title Top panel\r\n"
                            "\r\n"
                            "First *em* and **strong**\r\n"
                            "  joined [Next](20), [](next) \\*x\\* \\[y]\r\n"
                            "\r\n"
                            "- one\r\n"
                            "  more\r\n"
                            "- two\r\n"
                            "1. first\r\n"
                            "@panel 20 next\r\n"
                            "@title Second\r\n");
    ASSERT_EQ(lib.panels.size(), 2u);
    EXPECT_EQ(lib.contentsPanel, 10);
    const Panel *top = lib.FindByName("top");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->id, 10);
    EXPECT_EQ(top->title, "Top panel");
    // A paragraph, a bullet list and a numbered list: the change of marker from "- " to "1. "
    // starts a new block without a blank line.
    ASSERT_EQ(top->body.size(), 3u);

    const Block &para = top->body[0];
    EXPECT_EQ(para.kind, BlockKind::Paragraph);
    ASSERT_EQ(para.items.size(), 1u);
    const InlineText &spans = para.items[0];
    // In order: "First ", em, " and ", strong, " joined ", the link Next, ", ", the link with no
    // text, and the rest with its escapes resolved.
    ASSERT_EQ(spans.size(), 9u);
    EXPECT_EQ(spans[0].text, "First ");
    EXPECT_EQ(spans[1].kind, SpanKind::Emphasis);
    EXPECT_EQ(spans[1].text, "em");
    EXPECT_EQ(spans[3].kind, SpanKind::Strong);
    // The line end and the two blanks that begin the next line collapse to one space.
    EXPECT_EQ(spans[4].text, " joined ");
    EXPECT_EQ(spans[5].kind, SpanKind::Link);
    // Panel 20 comes later in the text, so links can be resolved only after all panels have been
    // read.
    EXPECT_EQ(spans[5].target, 20);
    EXPECT_EQ(spans[5].text, "Next");
    EXPECT_EQ(spans[6].text, ", ");
    // An empty link text takes the title of the panel linked to.
    EXPECT_EQ(spans[7].target, 20);
    EXPECT_EQ(spans[7].text, "Second");
    EXPECT_EQ(spans[8].text, " *x* [y]");

    EXPECT_EQ(top->body[1].kind, BlockKind::BulletList);
    ASSERT_EQ(top->body[1].items.size(), 2u);
    // An indented line without a marker continues the item above it.
    EXPECT_EQ(top->body[1].items[0][0].text, "one more");
    EXPECT_EQ(top->body[2].kind, BlockKind::NumberedList);
}

TEST(HmLibrary, EscapesStandForTheirCharacter)
{
    // Each doubled backslash in this literal is one in the library. An escaped @ or - at the start
    // of a line is plain text and not a directive or a bullet.
    HelpLibrary lib = Parse("@helplibrary 1\n@panel 1\n@title T\n\\@ not a directive \\*x\\* \\[y] a\\b\n\\- no "
                            "bullet\n");
    ASSERT_EQ(lib.panels.size(), 1u);
    ASSERT_EQ(lib.panels[0].body.size(), 1u);
    const InlineText &spans = lib.panels[0].body[0].items[0];
    ASSERT_EQ(spans.size(), 1u);
    // The backslash in a\b stays, because b is not a character that can be escaped. Both lines run
    // together into one span.
    EXPECT_EQ(spans[0].text, "@ not a directive *x* [y] a\\b - no bullet");
}

TEST(HmLibrary, MalformedLibrariesFailWithTheLineOfTheFault)
{
    struct Case {
        // A view, not a char pointer, so the last case keeps its length past the embedded null.
        std::string_view text;
        unsigned line;
        // Part of the message is enough, so its full wording can change without touching the
        // table.
        const char *message;
    } cases[] = {
        {"", 0, "starts with"},
        {"@panel 1\n@title T\n", 1, "starts with"},
        {"@helplibrary 2\n@panel 1\n@title T\n", 1, "starts with"},
        {"@helplibrary 1\n", 0, "no panels"},
        {"@helplibrary 1\n@helplibrary 1\n@panel 1\n@title T\n", 2, "twice"},
        {"@helplibrary 1\ntext first\n@panel 1\n@title T\n", 2, "before the first"},
        {"@helplibrary 1\n@panel 1\n@title T\n@bogus\n", 4, "unknown directive"},
        {"@helplibrary 1\n@panel 0\n@title T\n", 2, "id"},
        {"@helplibrary 1\n@panel 65536\n@title T\n", 2, "id"},
        {"@helplibrary 1\n@panel x1\n@title T\n", 2, "id"},
        {"@helplibrary 1\n@panel 1\n@title A\n@panel 1\n@title B\n", 4, "twice"},
        {"@helplibrary 1\n@panel 1 a\n@title A\n@panel 2 a\n@title B\n", 4, "used twice"},
        {"@helplibrary 1\n@panel 1 9lives\n@title A\n", 2, "bad panel name"},
        {"@helplibrary 1\n@panel 1\n\nbody\n", 2, "no @title"},
        {"@helplibrary 1\n@panel 1\n@title A\n@title B\n", 4, "two titles"},
        {"@helplibrary 1\n@panel 1\n@title A\n\nan *open\nparagraph\n", 5, "not closed"},
        {"@helplibrary 1\n@panel 1\n@title A\n\na **strong*\n", 5, "not closed"},
        {"@helplibrary 1\n@panel 1\n@title A\n\n[text\n", 5, "not closed"},
        {"@helplibrary 1\n@panel 1\n@title A\n\n[text] alone\n", 5, "followed by"},
        {"@helplibrary 1\n@panel 1\n@title A\n\n[text](1\n", 5, "not closed"},
        {"@helplibrary 1\n@panel 1\n@title A\n\n- [gone](2)\n", 5, "unknown panel"},
        {"@helplibrary 1\n@panel 1\n@title A\n\n[gone](nowhere)\n", 5, "unknown panel"},
        {"@helplibrary 1\n@usinghelp 9\n@panel 1\n@title A\n", 2, "no panel"},
        {"@helplibrary 1\n@panel 1\n@title A\n@contents 1\n", 4, "before the first"},
        {"@helplibrary 1\n@panel 1\n@title A\n\nbad \xc3\x28 byte\n", 5, "UTF-8"},
        {"@helplibrary 1\n@panel 1\n@title A\n\n\xe0\x80\xaf overlong\n", 5, "UTF-8"},
        {"@helplibrary 1\n@panel 1\n@title A\n\n\xed\xa0\x80 surrogate\n", 5, "UTF-8"},
        {"@helplibrary 1\n@panel 1\n@title A\n\ntruncated \xe2\x82", 5, "UTF-8"},
        {"@helplibrary 1\n@panel 1\n@title A\n\nnul \0 byte\n"sv, 5, "control"},
    };
    // The id cases fall on both sides of the valid range: 0 is refused, and so is 65536, one more
    // than a USHORT can hold.
    for (const Case &c : cases) {
        ParseResult r = ParseHelpLibrary(c.text);
        EXPECT_FALSE(r.library) << c.text;
        EXPECT_EQ(r.error.line, c.line) << c.text << " -> " << r.error.Format();
        EXPECT_NE(r.error.message.find(c.message), std::string::npos) << c.text << " -> " << r.error.Format();
    }
}

TEST(HmLibrary, IndexHoldsTitlesAndEntriesSortedWithoutRegardToCase)
{
    HelpLibrary lib = Parse("@helplibrary 1\n"
                            "@panel 2\n@title beta\n@index Zebra\n@index alpha\n"
                            "@panel 1\n@title Alpha\n@index alpha\n");
    std::vector<std::pair<std::string, USHORT>> got;
    for (const IndexEntry &e : lib.index)
        got.emplace_back(e.text, e.panel);
    // A plain byte comparison would put "Zebra" before "alpha". Entries that differ at most in
    // case are ordered by panel, so both entries of panel 1 precede the "alpha" of panel 2.
    std::vector<std::pair<std::string, USHORT>> want = {
        {"Alpha", 1}, {"alpha", 1}, {"alpha", 2}, {"beta", 2}, {"Zebra", 2}};
    EXPECT_EQ(got, want);
}

TEST(HmLibrary, LoadingReportsWhyALibraryCannotBeRead)
{
    TempDir dir;
    std::string why;
    EXPECT_EQ(LoadHelpLibrary(dir.path() / "absent.hlp", &why).error(), HMERR_OPEN_LIB_FILE);
    EXPECT_NE(why.find("absent.hlp"), std::string::npos);
    // A folder exists but cannot be read as a file, so it counts as an open failure and not as an
    // invalid library.
    EXPECT_EQ(LoadHelpLibrary(dir.path()).error(), HMERR_OPEN_LIB_FILE);

    auto bad = LoadHelpLibrary(dir.Write("bad.hlp", "@helplibrary 1\n@panel 1\n"), &why);
    EXPECT_EQ(bad.error(), HMERR_INVALID_LIB_FILE);
    // The reason includes the parser's line, here that of the panel without a title.
    EXPECT_NE(why.find("line 2"), std::string::npos) << why;

    // Past the size limit the text is refused unread, however valid.
    std::string big = "@helplibrary 1\n@panel 1\n@title T\n\n";
    // Pads a valid library with text to exactly one byte over the limit, so that size is the sole
    // reason to refuse it.
    big.resize(kMaxLibraryBytes + 1, 'x');
    EXPECT_EQ(LoadHelpLibrary(dir.Write("big.hlp", big)).error(), HMERR_INVALID_LIB_FILE);

    auto good = LoadHelpLibrary(dir.Write("good.hlp", "@helplibrary 1\n@panel 1\n@title T\n"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->library.panels.size(), 1u);
}

// Finding a library by name changes the current directory and HELP, and
// puts a file beside the test program: each case restores them.
class HmLocate : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldCwd = fs::current_path();
        // An optional keeps an unset HELP apart from an empty one, so TearDown can restore either.
        if (const char *h = std::getenv("HELP"))
            oldHelp = h;
        // On Linux this link leads to the running program, whose folder is the first place
        // searched.
        exeDir = fs::read_symlink("/proc/self/exe").parent_path();
        // The process id keeps the file beside the program apart from that of another test run.
        name = "hmlocate-" + std::to_string(getpid()) + ".hlp";
    }
    void TearDown() override
    {
        // Leaves the temporary folder before the TempDir members are destroyed, which happens
        // after TearDown.
        fs::current_path(oldCwd);
        if (oldHelp)
            setenv("HELP", oldHelp->c_str(), 1);
        else
            unsetenv("HELP");
        // Removing a file that was never written is not an error, so cases that put nothing beside
        // the program need no check.
        fs::remove(exeDir / name);
    }

    fs::path oldCwd;
    std::optional<std::string> oldHelp;
    fs::path exeDir;
    std::string name;
    TempDir cwd, onPath, elsewhere;
};

TEST_F(HmLocate, BareNameIsLookedForBesideTheProgramThenHereThenAlongHelp)
{
    fs::current_path(cwd.path());
    // HELP is given with empty entries, both separators and a folder without the file, all of
    // which the search has to pass over to reach onPath.
    setenv("HELP", ("::" + elsewhere.path().string() + ";" + onPath.path().string()).c_str(), 1);
    EXPECT_FALSE(LocateHelpLibrary(name));

    // The files are added from the last place searched to the first, so each new one must take
    // over from the one before.
    onPath.Write(name, "x");
    EXPECT_EQ(LocateHelpLibrary(name), onPath.path() / name);
    cwd.Write(name, "x");
    EXPECT_EQ(LocateHelpLibrary(name), cwd.path() / name);
    std::ofstream(exeDir / name) << "x";
    EXPECT_EQ(LocateHelpLibrary(name), exeDir / name);
}

TEST_F(HmLocate, NameWithASlashIsAPath)
{
    fs::current_path(cwd.path());
    setenv("HELP", onPath.path().c_str(), 1);
    fs::create_directory(cwd.path() / "sub");
    cwd.Write("sub/" + name, "x");
    // The same name lies along HELP too, so the results below show that a name with a slash does
    // not fall back to that search.
    onPath.Write(name, "x");

    EXPECT_EQ(LocateHelpLibrary("sub/" + name), cwd.path() / "sub" / name);
    EXPECT_EQ(LocateHelpLibrary((onPath.path() / name).string()), onPath.path() / name);
    // A path is not searched for along HELP.
    EXPECT_FALSE(LocateHelpLibrary("./missing/" + name));
    EXPECT_FALSE(LocateHelpLibrary(""));
    EXPECT_FALSE(LocateHelpLibrary("sub")); // a folder
}

TEST(HmTable, TablesInMemoryAreCopiedWithTheirSubtables)
{
    // Entries of three words: the third is not ours to read.
    USHORT wide[] = {3, 300, 301, 0xdead, 310, 311, 0xbeef, 0};
    // An entry of one word has no room for both an item and its panel, so the table is refused.
    USHORT narrow[] = {1, 5, 0};
    // A null subtable is allowed: window 1600 then has extended help and no items.
    HELPTABLE table[] = {{256, wide, 256}, {1600, nullptr, 1600}, {0, nullptr, 0}};

    auto t = HelpTableFromInit(table, NULLHANDLE);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->entries.size(), 2u);
    const HelpTableEntry *main = t->Find(256);
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->subitems.size(), 2u);
    EXPECT_EQ(main->subitems[1].idItem, 310);
    EXPECT_EQ(main->subitems[1].idPanel, 311);
    // The list joins the extended panels 256 and 1600 with the item panels 301 and 311, in
    // ascending order.
    EXPECT_EQ(t->PanelIds(), (std::vector<USHORT>{256, 301, 311, 1600}));

    HELPTABLE bad[] = {{256, narrow, 256}, {0, nullptr, 0}};
    EXPECT_EQ(HelpTableFromInit(bad, NULLHANDLE).error(), HMERR_INVALID_HELPSUBITEM_SIZE);
    // No table at all is not an error.
    EXPECT_TRUE(HelpTableFromInit(nullptr, NULLHANDLE));
}

TEST(HmTable, ResourceTableIsFoundInEitherWidthOfItsId)
{
    // help.rc is linked into this test: table 261 of the program's module.
    auto zeroExtended = HelpTableFromInit(HMT_RESOURCE_TABLE(261), NULLHANDLE);
    // Sign extension gives the id all its upper bits set, and the same table must still be found.
    auto signExtended = HelpTableFromInit((PHELPTABLE)(intptr_t)MAKELONG(261, 0xFFFF), NULLHANDLE);
    // Pointers, so that both results go through the same checks without being copied.
    for (auto *t : {&zeroExtended, &signExtended}) {
        ASSERT_TRUE(*t);
        EXPECT_EQ((*t)->PanelIds(), (std::vector<USHORT>{256, 300, 1600, 1601}));
    }
    EXPECT_EQ(HelpTableFromInit(HMT_RESOURCE_TABLE(999), NULLHANDLE).error(), HMERR_HELPTABLE_UNDEFINE);
}

TEST(HmLibrary, MissingPanelsAreListedOnceInOrder)
{
    HelpLibrary lib = Parse("@helplibrary 1\n@panel 1\n@title A\n@panel 3\n@title C\n");
    // Panels 1 and 3 exist. Of the rest, 5 is asked for twice and out of order, yet the answer is
    // 2, 5.
    std::vector<USHORT> ids = {5, 1, 2, 3, 5};
    EXPECT_EQ(MissingPanels(lib, ids), (std::vector<USHORT>{2, 5}));
}

TEST(HmPages, TextIsEscapedAndLinksNamePanels)
{
    HelpLibrary lib = Parse("@helplibrary 1\n@panel 7 seven\n@title A <b> & \"c\"\n\n<i>x</i> [go](seven)\n");
    // The last argument puts the panel id before the heading. The heading stays plain text, while
    // the HTML is escaped.
    Page page = PanelPage(lib, lib.panels[0], false);
    EXPECT_EQ(page.heading, "A <b> & \"c\"");
    EXPECT_NE(page.html.find("&lt;i&gt;x&lt;/i&gt;"), std::string::npos);
    EXPECT_EQ(page.html.find("<i>"), std::string::npos);
    // The source names the panel as "seven", but the link carries its id.
    EXPECT_NE(page.html.find("<a href=\"panel:7\">go</a>"), std::string::npos);
    EXPECT_EQ(PanelPage(lib, lib.panels[0], true).heading, "7: A <b> & \"c\"");

    EXPECT_EQ(PanelOfLink("panel:7"), 7);
    // The number must be all digits and fit a USHORT, so 70000 and 7x fail. 0 can mean "no panel"
    // because the reader refuses a panel with that id.
    for (const char *bad : {"panel:", "panel:70000", "panel:7x", "http://x/", "panel:-1"})
        EXPECT_EQ(PanelOfLink(bad), 0) << bad;
}
