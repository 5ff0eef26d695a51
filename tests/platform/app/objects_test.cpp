// Program objects of the Workplace: made, opened (which starts the program)
// and destroyed.
#include "apptest.h"

#include "wp/wp.h"

namespace {

using apptest::StartTest;
using Words = std::vector<std::string>;

// Follows one object through its life: making it starts nothing, OPEN=DEFAULT in a setup string
// starts the program, and destroying it makes the handle useless for every later call.
TEST_F(StartTest, OpeningAProgramObjectStartsItsProgram)
{
    AddHelper("wine");
    // A caret takes the next character literally, so a^;b does not end the PARAMETERS value at its
    // semicolon and c^^d keeps one caret. The program gets the two words a;b and c^d.
    const char *setup = "EXENAME=C:\\BIN\\RECORD.EXE;PARAMETERS=a^;b c^^d;PROGTYPE=ENHSEAMLESSCOMMON";
    HOBJECT hobj = WinCreateObject("WPProgram", "Recorder", setup, "<WP_NOWHERE>", CO_REPLACEIFEXISTS);
    ASSERT_NE(hobj, NULLHANDLE);
    EXPECT_TRUE(recorder::Read(records).empty()) << "made, not opened";
    ASSERT_TRUE(WinSetObjectData(hobj, (std::string(setup) + ";OPEN=DEFAULT").c_str()));
    auto found = recorder::WaitFor(records, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].argv, (Words{helpers + "/wine", root.c + "/BIN/RECORD.EXE", "a;b", "c^d"}));
    EXPECT_TRUE(WinDestroyObject(hobj));
    EXPECT_FALSE(WinDestroyObject(hobj));
    EXPECT_FALSE(WinSetObjectData(hobj, "OPEN=DEFAULT"));
}

TEST_F(StartTest, ObjectsThatCannotBeMadeOrStarted)
{
    // A class other than WPProgram, a folder that does not exist, an unknown PROGTYPE and a setup
    // part without an equals sign each give a null handle.
    EXPECT_EQ(WinCreateObject("WPFolder", "x", "", "<WP_NOWHERE>", 0), NULLHANDLE);
    EXPECT_EQ(WinCreateObject("WPProgram", "x", "EXENAME=C:\\A.EXE", "C:\\NO SUCH FOLDER", 0), NULLHANDLE);
    EXPECT_EQ(WinCreateObject("WPProgram", "x", "PROGTYPE=NONSENSE", "<WP_NOWHERE>", 0), NULLHANDLE);
    EXPECT_EQ(WinCreateObject("WPProgram", "x", "NOEQUALS", "<WP_NOWHERE>", 0), NULLHANDLE);
    // No wine here: the object is made but opening it fails.
    HOBJECT hobj = WinCreateObject("WPProgram", "x", "EXENAME=C:\\BIN\\RECORD.EXE;PROGTYPE=ENHSEAMLESSVDM",
                                   "<WP_NOWHERE>", CO_REPLACEIFEXISTS);
    ASSERT_NE(hobj, NULLHANDLE);
    EXPECT_FALSE(WinSetObjectData(hobj, "OPEN=DEFAULT"));
    EXPECT_TRUE(WinDestroyObject(hobj));
}

TEST_F(StartTest, AnObjectIdIsReplacedOrKeptAsAsked)
{
    const char *setup = "EXENAME=C:\\BIN\\RECORD.EXE;OBJECTID=<REC>";
    HOBJECT first = WinCreateObject("WPProgram", "x", setup, "C:\\", CO_REPLACEIFEXISTS);
    ASSERT_NE(first, NULLHANDLE);
    EXPECT_EQ(WinCreateObject("WPProgram", "x", setup, "C:\\", CO_FAILIFEXISTS), NULLHANDLE);
    // The update returns the same handle and changes only what its setup string names: EXENAME is
    // left out here, yet opening the object still runs RECORD.EXE, now with u.
    EXPECT_EQ(WinCreateObject("WPProgram", "x", "OBJECTID=<REC>;PARAMETERS=u", "C:\\", CO_UPDATEIFEXISTS), first);
    ASSERT_TRUE(WinSetObjectData(first, "OPEN=DEFAULT"));
    auto found = recorder::WaitFor(records, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Args(), Words{"u"});
    // Replacing makes a new object under the same id and ends the old one, so the first handle can
    // no longer be destroyed.
    HOBJECT second = WinCreateObject("WPProgram", "x", setup, "C:\\", CO_REPLACEIFEXISTS);
    EXPECT_NE(second, first);
    EXPECT_FALSE(WinDestroyObject(first));
    EXPECT_TRUE(WinDestroyObject(second));
}

} // namespace
