/*
 * Drives the profile calls against files under the fixture's root and checks both sides of a
 * write: what a handle reads back and what the text on disk parses to. Most tests share one
 * private profile, whose host path serves direct file access and whose DOS path goes to
 * PrfOpenProfile. Later tests damage that file, take away access to it, or let forked processes
 * write it at the same time and die in mid-write. They expect a file to be refused untouched or
 * replaced whole.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/rootfixture.h"
#include "prf/prf.h"
#include "prf/profile.h"

using testroot::ReadFile;
using testroot::WriteFile;

namespace {

class PrfProfiles : public testroot::RootTest {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(root.c + "/OS2");
        // The user profile OS2.INI is kept in this folder, apart from the private profile on the
        // fixture's C: drive; the tests of the predefined handles need it.
        std::filesystem::create_directories(root.root + "/drive_c/OS2");
        ini = root.c + "/OS2/Tarnwick.ini";
    }

    // Uses EXPECT and not ASSERT because a fatal assertion can only stand in a function that
    // returns void. A failed open therefore still returns NULLHANDLE to the test.
    HINI OpenPrivate()
    {
        HINI hini = PrfOpenProfile(0, "C:\\OS2\\Tarnwick.ini");
        EXPECT_NE(hini, NULLHANDLE);
        return hini;
    }

    // What the file on disk holds, read without the profile service.
    pm::prf::ProfileData OnDisk()
    {
        auto parsed = pm::prf::ParseProfile(ReadFile(ini));
        EXPECT_TRUE(parsed.data) << parsed.error.line << ": " << parsed.error.message;
        // A parse failure is already recorded above; the empty profile lets the caller go on
        // without reading an empty optional.
        return parsed.data ? *parsed.data : pm::prf::ProfileData();
    }

    std::string ini;
};

std::string QueryString(HINI hini, PCSZ app, PCSZ key, PCSZ def = "")
{
    // Zero-filled, so that a query that writes nothing yields an empty string. The result is
    // limited to 299 characters and the NUL.
    char buffer[300] = {};
    PrfQueryProfileString(hini, app, key, def, buffer, sizeof buffer);
    return buffer;
}

TEST_F(PrfProfiles, MissingFileIsCreatedByTheFirstWrite)
{
    HINI hini = OpenPrivate();
    // Opening a profile that does not exist succeeds but makes no file, and queries answer with
    // the default until something is written.
    EXPECT_FALSE(std::filesystem::exists(ini));
    EXPECT_EQ(QueryString(hini, "Tarnwick", "INILoc", "none"), "none");
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "PrtTitle", "Quorvane"));
    EXPECT_TRUE(std::filesystem::exists(ini));
    EXPECT_TRUE(PrfCloseProfile(hini));
    // The first close ends the handle, so a second one on the same value has to fail.
    EXPECT_FALSE(PrfCloseProfile(hini));

    // A missing folder, a folder in place of the file and the drive Q: each give NULLHANDLE. The
    // predefined user profile handle cannot be closed by a program.
    EXPECT_EQ(PrfOpenProfile(0, "C:\\NoSuchDir\\Tarnwick.ini"), NULLHANDLE);
    EXPECT_EQ(PrfOpenProfile(0, "C:\\OS2"), NULLHANDLE);
    EXPECT_EQ(PrfOpenProfile(0, "Q:\\Tarnwick.ini"), NULLHANDLE);
    EXPECT_FALSE(PrfCloseProfile(HINI_USERPROFILE));
}

TEST_F(PrfProfiles, ProfileThatIsALinkStaysOne)
{
    std::filesystem::create_directories(root.d + "/dotfiles");
    std::string real = root.d + "/dotfiles/Tarnwick.ini";
    WriteFile(real, "");
    // Writing has to go to the link's target. A new file renamed over the link itself would leave
    // a plain file here and the real one unchanged.
    ASSERT_EQ(symlink(real.c_str(), ini.c_str()), 0);
    HINI hini = OpenPrivate();
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "PrtTitle", "Quorvane"));
    PrfCloseProfile(hini);
    EXPECT_TRUE(std::filesystem::is_symlink(ini));
    auto parsed = pm::prf::ParseProfile(ReadFile(real));
    ASSERT_TRUE(parsed.data);
    EXPECT_NE(parsed.data->Find("Tarnwick", "PrtTitle"), nullptr);
}

TEST_F(PrfProfiles, StringsDataAndNumbersRoundTrip)
{
    HINI hini = OpenPrivate();
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "PrtQueue", "LaserJet"));
    char buffer[64];
    // The returned length counts the closing NUL: eight letters and one NUL make 9.
    EXPECT_EQ(PrfQueryProfileString(hini, "Tarnwick", "PrtQueue", "", buffer, sizeof buffer), 9u);
    EXPECT_STREQ(buffer, "LaserJet");
    // A buffer of 4 takes three letters and the NUL, and the result is the 4 bytes stored, not the
    // 9 of the full value.
    EXPECT_EQ(PrfQueryProfileString(hini, "Tarnwick", "PrtQueue", "", buffer, 4), 4u);
    EXPECT_STREQ(buffer, "Las");
    // Without a default nothing is returned, not even a NUL, so the length is 0; "dflt" counts 5
    // with its NUL.
    EXPECT_EQ(PrfQueryProfileString(hini, "Tarnwick", "Missing", nullptr, buffer, sizeof buffer), 0u);
    EXPECT_EQ(PrfQueryProfileString(hini, "Tarnwick", "Missing", "dflt", buffer, sizeof buffer), 5u);
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(hini, "Tarnwick", "PrtQueue", &size));
    EXPECT_EQ(size, 9u);

    // The version word is stored in binary, so the number reading of it
    // gives the default.
    ULONG version = 0x00010001;
    ASSERT_TRUE(PrfWriteProfileData(hini, "Tarnwick", "VerRel", &version, sizeof version));
    EXPECT_EQ(PrfQueryProfileInt(hini, "Tarnwick", "VerRel", 0), 0);
    ULONG back = 0, cb = sizeof back;
    ASSERT_TRUE(PrfQueryProfileData(hini, "Tarnwick", "VerRel", &back, &cb));
    EXPECT_EQ(back, version);
    EXPECT_EQ(cb, 4u);

    // The whole text has to be a number that fits a LONG, with leading blanks and a sign allowed.
    // Otherwise the default 7 comes back: "12abc" does not give 12, and 2147483648, one above the
    // largest LONG, is not clipped.
    struct Case {
        const char *text;
        LONG value;
    } numbers[] = {{"123", 123}, {"-5", -5}, {"  +42", 42}, {"12abc", 7}, {"", 7}, {"-", 7},
                   {"2147483647", 2147483647}, {"2147483648", 7}, {"99999999999999999999", 7}};
    for (const auto &n : numbers) {
        ASSERT_TRUE(PrfWriteProfileString(hini, "Numbers", "n", n.text));
        EXPECT_EQ(PrfQueryProfileInt(hini, "Numbers", "n", 7), n.value) << n.text;
    }

    // Eight empty history entries: nine NUL bytes.
    char history[9] = {};
    ASSERT_TRUE(PrfWriteProfileData(hini, "Tarnwick", "Hist", history, sizeof history));
    ASSERT_TRUE(PrfQueryProfileSize(hini, "Tarnwick", "Hist", &size));
    EXPECT_EQ(size, 9u);
    // The bytes are compared by length, since as a C string this value would look empty.
    EXPECT_EQ(*OnDisk().Find("Tarnwick", "Hist"), std::string(9, '\0'));
    PrfCloseProfile(hini);
}

TEST_F(PrfProfiles, ValueLargerThanTheBufferIsRefused)
{
    HINI hini = OpenPrivate();
    std::string winfo(400, 'w');
    ASSERT_TRUE(PrfWriteProfileData(hini, "Tarnwick", "Winfo", winfo.data(), ULONG(winfo.size())));
    std::vector<char> buffer(340, 0);
    // On the way in cb is the room in the buffer, on the way out the number of bytes stored, so it
    // is set again before each query.
    ULONG cb = ULONG(buffer.size());
    EXPECT_FALSE(PrfQueryProfileData(hini, "Tarnwick", "Winfo", buffer.data(), &cb));
    // 400 bytes do not fit into 340, and the refused query must not leave a part of them in the
    // buffer.
    EXPECT_EQ(buffer[0], 0);

    // A shorter stored record fills the front of the buffer.
    ASSERT_TRUE(PrfWriteProfileData(hini, "Tarnwick", "Winfo", winfo.data(), 36));
    cb = ULONG(buffer.size());
    EXPECT_TRUE(PrfQueryProfileData(hini, "Tarnwick", "Winfo", buffer.data(), &cb));
    EXPECT_EQ(cb, 36u);
    // With 36 bytes stored, index 35 is the last one filled and index 36 keeps its old zero; no
    // NUL is added to binary data.
    EXPECT_EQ(buffer[35], 'w');
    EXPECT_EQ(buffer[36], 0);
    PrfCloseProfile(hini);
}

TEST_F(PrfProfiles, NullKeyDeletesTheApplicationAndNullValueTheKey)
{
    HINI hini = OpenPrivate();
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "INILoc", "C:\\OS2"));
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "PrtTitle", "Quorvane"));
    ASSERT_TRUE(PrfWriteProfileString(hini, "Other", "Key", "kept"));

    // A null value removes just this key; its neighbour PrtTitle has to survive.
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "INILoc", nullptr));
    ULONG size = 0;
    EXPECT_FALSE(PrfQueryProfileSize(hini, "Tarnwick", "INILoc", &size));
    EXPECT_EQ(QueryString(hini, "Tarnwick", "PrtTitle"), "Quorvane");

    // A null key removes the application with all its keys, through the data call as well as the
    // string call. Only "Other" is then left on disk.
    ASSERT_TRUE(PrfWriteProfileData(hini, "Tarnwick", nullptr, nullptr, 0));
    EXPECT_FALSE(PrfQueryProfileSize(hini, "Tarnwick", "PrtTitle", &size));
    EXPECT_FALSE(PrfQueryProfileSize(hini, "Tarnwick", nullptr, &size));
    EXPECT_EQ(OnDisk().Apps().size(), 1u);
    EXPECT_EQ(QueryString(hini, "Other", "Key"), "kept");

    // An application name is required and must not be empty. An empty key is refused too, and is
    // not taken as the null key that deletes the application.
    EXPECT_FALSE(PrfWriteProfileString(hini, nullptr, "Key", "x"));
    EXPECT_FALSE(PrfWriteProfileString(hini, "", "Key", "x"));
    EXPECT_FALSE(PrfWriteProfileString(hini, "App", "", "x"));
    PrfCloseProfile(hini);
}

TEST_F(PrfProfiles, NullNamesListApplicationsAndKeys)
{
    HINI hini = OpenPrivate();
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "Winfo", "1"));
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "Progs", "2"));
    ASSERT_TRUE(PrfWriteProfileString(hini, "Second", "Key", "3"));

    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(hini, nullptr, nullptr, &size));
    // The size query comes first so that the string can be made exactly as large as the list.
    std::string apps(size, 'x');
    ASSERT_TRUE(PrfQueryProfileData(hini, nullptr, nullptr, apps.data(), &size));
    // Each name ends in a NUL and one more NUL ends the list: 8 + 1 + 6 + 1 + 1 = 17. The explicit
    // length keeps std::string from stopping at the first NUL.
    EXPECT_EQ(apps, std::string("Tarnwick\0Second\0\0", 17));

    char keys[64];
    // The string call lists keys in the same form and counts the final NUL too: 5 + 1 + 5 + 1 + 1
    // = 13. Names come in the order they were first written.
    ULONG length = PrfQueryProfileString(hini, "Tarnwick", nullptr, "", keys, sizeof keys);
    EXPECT_EQ(std::string(keys, length), std::string("Winfo\0Progs\0\0", 13));
    EXPECT_FALSE(PrfQueryProfileSize(hini, "Nothing", nullptr, &size));
    PrfCloseProfile(hini);
}

TEST_F(PrfProfiles, ProfileHandleReadsUserThenSystemAndWritesUser)
{
    // "Both" is stored in the two profiles with different values, so the answer tells which one
    // was read first. "SystemOnly" shows the fall back to the system profile.
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "PM_Shared", "Both", "system"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "PM_Shared", "SystemOnly", "system"));
    ASSERT_TRUE(PrfWriteProfileString(HINI_USERPROFILE, "PM_Shared", "Both", "user"));

    EXPECT_EQ(QueryString(HINI_PROFILE, "PM_Shared", "Both"), "user");
    EXPECT_EQ(QueryString(HINI_PROFILE, "PM_Shared", "SystemOnly"), "system");
    EXPECT_EQ(QueryString(HINI_USERPROFILE, "PM_Shared", "SystemOnly", "-"), "-");

    ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "Tarnwick", "INILoc", "C:\\OS2"));
    // Reading the file itself proves that a write through the combined handle landed in the user
    // profile; the system profile must still give the default.
    auto user = pm::prf::ParseProfile(ReadFile(root.root + "/drive_c/OS2/OS2.INI"));
    ASSERT_TRUE(user.data);
    EXPECT_NE(user.data->Find("Tarnwick", "INILoc"), nullptr);
    EXPECT_EQ(QueryString(HINI_SYSTEMPROFILE, "Tarnwick", "INILoc", "-"), "-");
}

TEST_F(PrfProfiles, SpoolerAnswersTheDefaultQueue)
{
    ASSERT_TRUE(PrfWriteProfileString(HINI_SYSTEMPROFILE, "PM_SPOOLER", "QUEUE", "STORED;"));
    EXPECT_EQ(QueryString(HINI_PROFILE, "PM_SPOOLER", "QUEUE"), "STORED;");

    // While a provider is set, its answer takes the place of the stored queue, for the combined
    // handle and the system handle alike. The stored value is not changed and shows again once the
    // provider is removed.
    pm::prf::SetDefaultQueueProvider([] { return std::optional<std::string>("PDF;"); });
    EXPECT_EQ(QueryString(HINI_PROFILE, "PM_SPOOLER", "QUEUE"), "PDF;");
    EXPECT_EQ(QueryString(HINI_SYSTEMPROFILE, "PM_SPOOLER", "QUEUE"), "PDF;");
    // The provider belongs to no handle, so it has to be removed here or it could answer in later
    // tests of this process.
    pm::prf::SetDefaultQueueProvider(nullptr);
    EXPECT_EQ(QueryString(HINI_PROFILE, "PM_SPOOLER", "QUEUE"), "STORED;");
}

TEST_F(PrfProfiles, AnyBytesRoundTripThroughTheFile)
{
    std::string everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte += char(i);
    // Holds the characters that have a meaning in the file format, as well as control bytes and an
    // \xFF that is not valid UTF-8. It serves as application name and as key.
    std::string oddName = "quote\" back\\slash [x] = ; \t\x01\x7F\xC3\xA4\xFF end";
    std::vector<std::pair<std::string, std::string>> values = {
        {"binary", everyByte},
        {"text", std::string("line 1\r\nline 2\t\xE2\x82\xAC", 18) + '\0'},
        {"empty", ""},
        {"nul inside", std::string("a\0b\0", 4)},
        {oddName, "value"},
    };
    HINI hini = OpenPrivate();
    for (const auto &[key, value] : values)
        ASSERT_TRUE(PrfWriteProfileData(hini, oddName.c_str(), key.c_str(), const_cast<char *>(value.data()),
                                        ULONG(value.size())))
            << key;
    PrfCloseProfile(hini);

    pm::prf::ProfileData disk = OnDisk();
    for (const auto &[key, value] : values) {
        const std::string *stored = disk.Find(oddName, key);
        ASSERT_NE(stored, nullptr) << key;
        EXPECT_EQ(*stored, value) << key;
    }
    // The text form stays readable where the value allows.
    std::string text = ReadFile(ini);
    EXPECT_NE(text.find("\"text\" = \"line 1\\r\\nline 2\\t\xE2\x82\xAC\""), std::string::npos) << text;
    // Quoted text stands for its bytes and a closing NUL. A value of no bytes has no NUL, so it is
    // written as hex with nothing after it.
    EXPECT_NE(text.find("\"empty\" = hex\n"), std::string::npos) << text;
}

TEST_F(PrfProfiles, UnparseableFilesAreRefusedAndLeftAsTheyAre)
{
    // Each text breaks a rule of the format, such as a repeated application or key, an odd number
    // of hex digits, hex bytes without a blank between them, \r\n line ends, or a NUL inside a
    // name.
    const std::string bad[] = {
        "\"key\" = \"before any application\"\n",
        "[\"App\"]\n\"k\" = \"v\"\n[\"App\"]\n\"j\" = \"w\"\n",
        "[\"App\"]\n\"k\" = \"v\"\n\"k\" = \"w\"\n",
        "[\"App\"]\n\"k\" = \"unterminated\n",
        "[\"App\"]\n\"k\" = hex 0\n",
        "[\"App\"]\n\"k\" = hex 0g\n",
        "[\"App\"]\n\"k\" = hex 0102\n",
        "[\"App\"]\n\"k\" = \"v\" trailing\n",
        "[\"App\"]\nk = \"unquoted key\"\n",
        "[App]\n",
        "[\"\"]\n",
        "[\"App\"]\n\"k\" = \"bad \\q escape\"\n",
        "[\"App\"]\n\"k\" = \"raw \x01 control\"\n",
        "[\"App\"]\n\"k\" = \"invalid \xFF utf-8\"\n",
        "[\"App\"]\r\n\"k\" = \"v\"\r\n",
        "[\"App\"]\n\"n\\x00ul\" = \"v\"\n",
        std::string("\x01\x02\x03", 3),
    };
    for (const std::string &text : bad) {
        WriteFile(ini, text);
        struct stat before {};
        ASSERT_EQ(stat(ini.c_str(), &before), 0);
        EXPECT_EQ(PrfOpenProfile(0, "C:\\OS2\\Tarnwick.ini"), NULLHANDLE) << text;
        struct stat after {};
        ASSERT_EQ(stat(ini.c_str(), &after), 0);
        EXPECT_EQ(ReadFile(ini), text);
        // The content alone would not show a rewrite with the same text. A replaced file would
        // have another inode, and one written in place another modification time.
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    }

    // Comments, blank lines and blanks around the parts are fine.
    WriteFile(ini, "# note\n\n  [ \"App\" ]  \n\t\"k\"\t=\t\"v\"  \n; end");
    HINI hini = PrfOpenProfile(0, "C:\\OS2\\Tarnwick.ini");
    ASSERT_NE(hini, NULLHANDLE);
    EXPECT_EQ(QueryString(hini, "App", "k"), "v");

    // Changed behind the program's back into something else: never overwritten.
    WriteFile(ini, "not a profile\n");
    // A write has to look at the file as it is now and not just at what was read on opening, or
    // this text would be lost.
    EXPECT_FALSE(PrfWriteProfileString(hini, "App", "k", "new"));
    EXPECT_EQ(ReadFile(ini), "not a profile\n");
    PrfCloseProfile(hini);
}

// Cut anywhere inside an application or key line, a profile is refused and
// left as it is; cut at the end of a line, it is a shorter sound profile.
TEST_F(PrfProfiles, AFileCutShortIsRefusedAndLeftAsItIs)
{
    HINI hini = OpenPrivate();
    std::vector<BYTE> winfo(40, 0x5A);
    PrfWriteProfileString(hini, "Tarnwick", "INILoc", "C:\\OS2");
    PrfWriteProfileData(hini, "Tarnwick", "Winfo", winfo.data(), ULONG(winfo.size()));
    PrfWriteProfileString(hini, "Other", "Name", "value");
    PrfCloseProfile(hini);
    const std::string whole = ReadFile(ini);

    // The last cut takes away only the final newline. The line "Name" = "value" then looks
    // complete but has to be refused, since a cut value could look just like it.
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        std::string text = whole.substr(0, cut);
        // rfind gives npos when there is no newline, and adding 1 wraps it to 0, the start of the
        // text.
        size_t lineStart = text.rfind('\n') + 1; // 0 when there is none
        // A cut right after a newline leaves lineStart at the end of the text; the '\n' used then
        // marks it as no partial line.
        char first = lineStart < text.size() ? text[lineStart] : '\n';
        bool partialLine = first == '[' || first == '"';
        WriteFile(ini, text);
        HINI cutHini = PrfOpenProfile(0, "C:\\OS2\\Tarnwick.ini");
        EXPECT_EQ(cutHini == NULLHANDLE, partialLine) << "cut after " << cut << " bytes:\n" << text;
        if (cutHini)
            PrfCloseProfile(cutHini);
        EXPECT_EQ(ReadFile(ini), text) << "cut after " << cut << " bytes";
    }
}

// A folder, or a file the user may not read, where the profile should be:
// refused, and left as it is. As root every file is readable, so that case
// runs in a child process that has become nobody.
TEST_F(PrfProfiles, AFolderOrAnUnreadableFileIsRefusedAndLeftAsItIs)
{
    // Makes a folder at the very path of the profile; the file inside shows whether the refused
    // open disturbed it.
    std::filesystem::create_directories(ini);
    WriteFile(ini + "/inside", "kept");
    EXPECT_EQ(PrfOpenProfile(0, "C:\\OS2\\Tarnwick.ini"), NULLHANDLE);
    EXPECT_EQ(ReadFile(ini + "/inside"), "kept");
    std::filesystem::remove_all(ini);

    const std::string text = "[\"App\"]\n\"k\" = \"secret\"\n";
    WriteFile(ini, text);
    ASSERT_EQ(chmod(ini.c_str(), 0), 0);
    if (geteuid() != 0) {
        EXPECT_EQ(PrfOpenProfile(0, "C:\\OS2\\Tarnwick.ini"), NULLHANDLE);
    } else {
        // The child must be able to pass through the base folder, or the open could fail there and
        // say nothing about the file's own mode.
        ASSERT_EQ(chmod(root.base.c_str(), 0755), 0);
        pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // If the open hangs, the alarm ends the child after 60 seconds, so the parent's
            // waitpid returns and the test reports the signal.
            alarm(60);
            const uid_t nobody = 65534;
            // The group has to change first, because after setuid the process no longer has the
            // right to change it.
            if (setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(2);
            // _exit leaves the child without running the exit handlers and stream flushing it
            // inherited from the test program.
            _exit(PrfOpenProfile(0, "C:\\OS2\\Tarnwick.ini") == NULLHANDLE ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the unreadable file was opened; 2: could not become nobody";
    }
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits, which have to be still 0: the
    // refused open must not have changed them.
    EXPECT_EQ(st.st_mode & 07777, 0u);
    EXPECT_EQ(ReadFile(ini), text);
}

TEST_F(PrfProfiles, TwoProcessesWritingDifferentKeysKeepBoth)
{
    // The handle is opened before the forks, so the parent and its children all write through
    // their own copies of the same open profile. If a writer saved just what it had read earlier,
    // it would wipe out keys the others had added since.
    HINI hini = OpenPrivate();
    ASSERT_TRUE(PrfWriteProfileString(hini, "Tarnwick", "Start", "1"));
    constexpr int kWriters = 3;
    constexpr int kKeys = 15;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int k = 0; k < kKeys; ++k) {
                std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
                // After the first failed write the rest are skipped, and the exit status passes
                // the failure on to the parent.
                ok = ok && PrfWriteProfileString(hini, "Tarnwick", key.c_str(), key.c_str());
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // The parent writes its own 15 keys while the three children write 15 each, so four processes
    // compete for the file.
    for (int k = 0; k < kKeys; ++k) {
        std::string key = "parent" + std::to_string(k);
        EXPECT_TRUE(PrfWriteProfileString(hini, "Tarnwick", key.c_str(), "p"));
    }
    // Every child has to be finished before the file is checked.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    pm::prf::ProfileData disk = OnDisk();
    for (int w = 0; w < kWriters; ++w) {
        for (int k = 0; k < kKeys; ++k) {
            std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
            EXPECT_NE(disk.Find("Tarnwick", key), nullptr) << key;
            // What other processes wrote is seen through the open handle.
            EXPECT_EQ(QueryString(hini, "Tarnwick", key.c_str()), key);
        }
    }
    for (int k = 0; k < kKeys; ++k)
        EXPECT_NE(disk.Find("Tarnwick", "parent" + std::to_string(k)), nullptr);
    PrfCloseProfile(hini);
}

TEST_F(PrfProfiles, WriterKilledInMidWriteLeavesOldOrNewContent)
{
    // Each version is 256 KB of one letter, so that a kill often lands
    // while the file is being written.
    auto version = [](int n) { return std::string(256 * 1024, char('a' + n % 26)); };
    HINI hini = OpenPrivate();
    ASSERT_TRUE(PrfWriteProfileString(hini, "App", "Big", version(0).c_str()));
    // The fixed seed repeats the same series of delays, each from 2 to 41 milliseconds.
    std::mt19937 random(7);
    int kills = 0;
    for (int round = 0; round < 15; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The loop has no end, so the child is still writing whenever the kill arrives.
            for (int n = 1;; ++n)
                PrfWriteProfileString(hini, "App", "Big", version(n).c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + random() % 40));
        kill(pid, SIGKILL);
        int status = 0;
        // Once the child has been waited for, nobody else writes the file and it can be read
        // directly.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        kills += WIFSIGNALED(status);

        auto parsed = pm::prf::ParseProfile(ReadFile(ini));
        ASSERT_TRUE(parsed.data) << "round " << round << ": " << parsed.error.message;
        const std::string *big = parsed.data->Find("App", "Big");
        ASSERT_NE(big, nullptr);
        // 262144 letters and the closing NUL.
        ASSERT_EQ(big->size(), 256u * 1024 + 1);
        // The first byte that differs from the first letter has to be the NUL at the very end. A
        // value that began as 'a' and went on as 'b' would give an earlier position.
        EXPECT_EQ(big->find_first_not_of((*big)[0]), big->size() - 1) << "a torn value in round " << round;
    }
    // Each round counts only if the signal ended the child, so a writer that crashed or left early
    // by exiting would not pass as a kill.
    EXPECT_EQ(kills, 15);

    // The lock died with the writer: the next write goes through and
    // leaves no temporary file behind.
    ASSERT_TRUE(PrfWriteProfileString(hini, "App", "Big", "done"));
    EXPECT_EQ(QueryString(hini, "App", "Big"), "done");
    EXPECT_FALSE(std::filesystem::exists(root.c + "/OS2/.Tarnwick.ini.new"));
    PrfCloseProfile(hini);
}

} // namespace
