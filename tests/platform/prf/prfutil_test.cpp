/*
 * Checks the command line tool against the profile calls, with one file as the meeting point. Each
 * test holds that file open through a profile handle while it starts the tool as a separate
 * process, so a change made on one side has to show on the other. A helper turns a run into an
 * exit status and its printed text. The tests expect 0 for success, 1 for a name that is absent
 * and 2 for a file or command the tool cannot use.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/dos/rootfixture.h"
#include "prf/prf.h"

using testroot::ReadFile;
using testroot::WriteFile;

namespace {

struct Output {
    // Stays -1 when the tool could not be started or did not exit normally; a real exit status
    // lies between 0 and 255.
    int status = -1;
    std::string text;
};

// Runs the built prfutil; arguments are quoted for the shell.
Output Prfutil(std::initializer_list<std::string> args)
{
    std::string command = PRFUTIL_PATH;
    for (const auto &arg : args) {
        // Inside single quotes the shell takes blanks and backslashes as they are. A quote in the
        // argument closes the string, is escaped and opens it again, so it's becomes 'it'\''s'.
        std::string quoted = "'";
        for (char c : arg)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += " " + quoted + "'";
    }
    command += " 2>&1";
    Output out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    // Reading to the end before pclose keeps a tool with long output from blocking on a full pipe.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.text.append(buffer, n);
    int status = pclose(pipe);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

class PrfUtil : public testroot::RootTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root.c + "/OS2");
        ini = root.c + "/OS2/Tarnwick.ini";
        hini = PrfOpenProfile(0, "C:\\OS2\\Tarnwick.ini");
        ASSERT_NE(hini, NULLHANDLE);
    }
    void TearDown() override { PrfCloseProfile(hini); }

    std::string ini;
    HINI hini = NULLHANDLE;
};

TEST_F(PrfUtil, ListsWhatTheProgramStored)
{
    ULONG version = 0x00010001;
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "INILoc", "C:\\OS2"));
    ASSERT_TRUE(PrfWriteProfileData(hini, "Tarnwick", "VerRel", &version, sizeof version));
    ASSERT_TRUE(PrfWriteProfileString(hini, "Other", "Text", "two\nlines"));

    Output all = Prfutil({ini});
    EXPECT_EQ(all.status, 0);
    // The ULONG 0x00010001 lies in memory low byte first, hence 01 00 01 00.
    EXPECT_EQ(all.text, "[\"Tarnwick\"]\n"
                        "\"INILoc\" = \"C:\\\\OS2\"\n"
                        "\"VerRel\" = hex 01 00 01 00\n"
                        "[\"Other\"]\n"
                        "\"Text\" = \"two\\nlines\"\n");
    // The DOS path in capitals has to reach the same file as the host path in ini.
    Output one = Prfutil({"C:\\OS2\\TARNWICK.INI", "get", "Tarnwick", "VerRel"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.text, "hex 01 00 01 00\n");
    EXPECT_EQ(Prfutil({ini, "list", "Other"}).text, "[\"Other\"]\n\"Text\" = \"two\\nlines\"\n");
    EXPECT_EQ(Prfutil({ini, "get", "Tarnwick", "Missing"}).status, 1);
    EXPECT_EQ(Prfutil({ini, "list", "Missing"}).status, 1);
    EXPECT_EQ(Prfutil({root.c + "/OS2/none.ini"}).status, 2);
}

TEST_F(PrfUtil, WritesAndDeletesKeysTheProgramThenSees)
{
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "Keep", "kept"));
    ASSERT_EQ(Prfutil({ini, "set", "Tarnwick", "INILoc", "D:\\Settings"}).status, 0);
    // Both arguments are joined into one value of four bytes, with or without a blank between the
    // bytes.
    ASSERT_EQ(Prfutil({ini, "set-hex", "Tarnwick", "VerRel", "01 00", "0100"}).status, 0);

    char buffer[64];
    PrfQueryProfileString(hini, "Tarnwick", "INILoc", "", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "D:\\Settings");
    ULONG version = 0, cb = sizeof version;
    ASSERT_TRUE(PrfQueryProfileData(hini, "Tarnwick", "VerRel", &version, &cb));
    EXPECT_EQ(version, 0x00010001u);

    ASSERT_EQ(Prfutil({ini, "delete", "Tarnwick", "INILoc"}).status, 0);
    ULONG size = 0;
    EXPECT_FALSE(PrfQueryProfileSize(hini, "Tarnwick", "INILoc", &size));
    EXPECT_EQ(Prfutil({ini, "delete", "Tarnwick", "INILoc"}).status, 1);
    // The program's own later writes keep what the tool wrote.
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "After", "x"));
    EXPECT_EQ(Prfutil({ini, "get", "Tarnwick", "VerRel"}).text, "hex 01 00 01 00\n");
    ASSERT_EQ(Prfutil({ini, "delete", "Tarnwick"}).status, 0);
    EXPECT_FALSE(PrfQueryProfileSize(hini, "Tarnwick", nullptr, &size));

    EXPECT_EQ(Prfutil({ini, "set-hex", "Tarnwick", "Bad", "0g"}).status, 2);
    EXPECT_EQ(Prfutil({ini, "frobnicate"}).status, 2);
}

TEST_F(PrfUtil, ReportsWhereAFileCannotBeParsed)
{
    WriteFile(ini, "[\"App\"]\n\"k\" = \"v\"\n\"k\" = \"again\"\n");
    Output out = Prfutil({ini});
    EXPECT_EQ(out.status, 2);
    EXPECT_NE(out.text.find("line 3"), std::string::npos) << out.text;
    EXPECT_EQ(Prfutil({ini, "set", "App", "x", "y"}).status, 2);
    EXPECT_EQ(ReadFile(ini), "[\"App\"]\n\"k\" = \"v\"\n\"k\" = \"again\"\n");
}

} // namespace
