/*
 * Tests the extended attribute calls on files in Linux directories that are mapped as drives.
 * SetEas packs names and values with FeaList and stores them; ReadEas goes the other way, from the
 * list size over the names to one query per value, and collects the result in a map. Some tests
 * set or check the attributes from outside, with getfattr, setfattr, setxattr or getxattr, so
 * writing and reading cannot merely agree with each other. There the EA name is the Linux
 * attribute name without its leading "user.". C:\f and root.c + "/f" are the same file.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "platform/dos/rootfixture.h"

using testroot::WriteFile;

namespace {

using DosEas = testroot::RootTest;
using Bytes = std::string;

// An FEA2LIST as the program builds it to write EAs.
std::vector<BYTE> FeaList(const std::vector<std::pair<std::string, Bytes>> &eas)
{
    std::vector<BYTE> list(offsetof(FEA2LIST, list));
    for (size_t i = 0; i < eas.size(); ++i) {
        const auto &[name, value] = eas[i];
        size_t start = list.size();
        size_t size = offsetof(FEA2, szName) + name.size() + 1 + value.size();
        // An entry is the fixed head, the name with its NUL, then the value. All but the last are
        // padded to a multiple of four: .COMMENTS with kComments takes 8 + 9 + 1 + 31 = 49 bytes,
        // and 52 when another entry follows.
        list.resize(start + (i + 1 < eas.size() ? (size + 3) & ~size_t(3) : size));
        FEA2 head {};
        // The offset counts from this entry, not from the start of the list, and includes the
        // padding; 0 marks the last entry.
        head.oNextEntryOffset = i + 1 < eas.size() ? ULONG(list.size() - start) : 0;
        head.cbName = BYTE(name.size());
        head.cbValue = USHORT(value.size());
        memcpy(&list[start], &head, offsetof(FEA2, szName));
        memcpy(&list[start + offsetof(FEA2, szName)], name.c_str(), name.size() + 1);
        memcpy(&list[start + offsetof(FEA2, szName) + name.size() + 1], value.data(), value.size());
    }
    ULONG cbList = ULONG(list.size());
    memcpy(list.data(), &cbList, sizeof cbList);
    return list;
}

// Writes the given EAs in one call and returns its result. EAs that the file has but the list does
// not name stay, so tests can add them one by one.
APIRET SetEas(const std::string &path, const std::vector<std::pair<std::string, Bytes>> &eas)
{
    auto list = FeaList(eas);
    // op points into list, so the vector has to live until the call returns. A write names no EAs
    // to fetch, hence the null.
    EAOP2 op {nullptr, reinterpret_cast<PFEA2LIST>(list.data()), 0};
    return DosSetPathInfo(path.c_str(), FIL_QUERYEASIZE, &op, 12, DSPI_WRTTHRU);
}

// Reads every EA the way the program reads annotations: the list size, the
// names with DosEnumAttribute, then each value through a GEA2LIST.
APIRET ReadEas(const std::string &path, std::map<std::string, Bytes> *out)
{
    FILESTATUS4 fs4 {};
    if (APIRET rc = DosQueryPathInfo(path.c_str(), FIL_QUERYEASIZE, &fs4, sizeof fs4))
        return rc;
    std::vector<BYTE> names(fs4.cbList);
    // Asks for as many entries as fit; the call replaces it with the number it returned. For a
    // file without EAs that is 0, and the loop does not run.
    ULONG count = ULONG(-1);
    if (APIRET rc = DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char *>(path.c_str()), 1, names.data(),
                                     fs4.cbList, &count, ENUMEA_LEVEL_NO_VALUE))
        return rc;
    size_t offset = 0;
    for (ULONG i = 0; i < count; ++i) {
        DENA2 entry {};
        memcpy(&entry, &names[offset], offsetof(FEA2, szName));
        std::string name(reinterpret_cast<const char *>(&names[offset + offsetof(FEA2, szName)]), entry.cbName);

        // A GEA2LIST that asks for one name, 18 bytes for .SUBJECT. The vector starts zeroed, so
        // oNextEntryOffset is 0 and the entry counts as the last.
        std::vector<BYTE> gea(offsetof(GEA2LIST, list) + offsetof(GEA2, szName) + name.size() + 1);
        ULONG cbGea = ULONG(gea.size());
        memcpy(gea.data(), &cbGea, sizeof cbGea);
        gea[offsetof(GEA2LIST, list) + offsetof(GEA2, cbName)] = BYTE(name.size());
        memcpy(&gea[offsetof(GEA2LIST, list) + offsetof(GEA2, szName)], name.c_str(), name.size() + 1);
        // Besides name and value the answer takes 13 bytes: 4 for cbList, 8 for the fixed head, 1
        // for the NUL. The 14th keeps &fea[value] below inside the vector when the value is empty.
        std::vector<BYTE> fea(name.size() + entry.cbValue + 14);
        ULONG cbFea = ULONG(fea.size());
        memcpy(fea.data(), &cbFea, sizeof cbFea);
        EAOP2 op {reinterpret_cast<PGEA2LIST>(gea.data()), reinterpret_cast<PFEA2LIST>(fea.data()), 0};
        if (APIRET rc = DosQueryPathInfo(path.c_str(), FIL_QUERYEASFROMLIST, &op, sizeof op))
            return rc;
        FEA2 head {};
        memcpy(&head, &fea[offsetof(FEA2LIST, list)], offsetof(FEA2, szName));
        size_t value = offsetof(FEA2LIST, list) + offsetof(FEA2, szName) + head.cbName + 1;
        (*out)[name] = Bytes(reinterpret_cast<const char *>(&fea[value]), head.cbValue);
        offset += entry.oNextEntryOffset;
    }
    // Entries are added to *out or replaced there, never removed, so a caller that reads twice has
    // to clear the map in between.
    return NO_ERROR;
}

std::string RunCommand(const std::string &command)
{
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return output;
}

std::string Hex(const Bytes &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "0x";
    // The type has to be unsigned: a byte such as 0xFD in a signed char would give a negative
    // index.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The length is explicit because the bytes contain NULs. The literal is split before Budget, or
// its B would be read as one more hex digit of \x00.
const Bytes kSubject("\xFD\xFF\x0B\x00" "Budget 1994", 15);
// Two lines, the first keeping the CR that stood before its line feed.
const Bytes kComments("\xDF\xFF\x00\x00\x02\x00"
                      "\xFD\xFF\x09\x00" "line one\r"
                      "\xFD\xFF\x08\x00" "line two",
                      31);
// An empty multi-value text: one empty entry.
const Bytes kKeyPhrases("\xDF\xFF\x00\x00\x01\x00\xFD\xFF\x00\x00", 10);

TEST_F(DosEas, AnnotationsAreStoredAsTheirExactBytes)
{
    std::string file = root.c + "/report.txt";
    WriteFile(file, "text");
    // One EA per call, as the annotation dialog writes them.
    ASSERT_EQ(SetEas("C:\\report.txt", {{".SUBJECT", kSubject}}), NO_ERROR);
    // The path differs in case from the file on disk and still has to reach report.txt.
    ASSERT_EQ(SetEas("C:\\REPORT.TXT", {{".COMMENTS", kComments}}), NO_ERROR);
    ASSERT_EQ(SetEas("C:\\report.txt", {{".KEYPHRASES", kKeyPhrases}}), NO_ERROR);

    std::string dump = RunCommand("getfattr -d -e hex '" + file + "'");
    // The dot of "user." is followed by the one that begins the EA name. The newline in the
    // pattern rules out a longer value with the same beginning.
    EXPECT_NE(dump.find("user..SUBJECT=" + Hex(kSubject) + "\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("user..COMMENTS=" + Hex(kComments) + "\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("user..KEYPHRASES=" + Hex(kKeyPhrases) + "\n"), std::string::npos) << dump;

    std::map<std::string, Bytes> eas;
    ASSERT_EQ(ReadEas("C:\\report.txt", &eas), NO_ERROR);
    EXPECT_EQ(eas, (std::map<std::string, Bytes>{
                       {".SUBJECT", kSubject}, {".COMMENTS", kComments}, {".KEYPHRASES", kKeyPhrases}}));
}

TEST_F(DosEas, EasWrittenBySetfattrAreRead)
{
    std::string file = root.c + "/shared.doc";
    WriteFile(file, "");
    RunCommand("setfattr -n user..SUBJECT -v " + Hex(kSubject) + " '" + file + "'");
    RunCommand("setfattr -n user..COMMENTS -v " + Hex(kComments) + " '" + file + "'");
    RunCommand("setfattr -n user.other -v 0x00ff '" + file + "'");

    std::map<std::string, Bytes> eas;
    ASSERT_EQ(ReadEas("C:\\shared.doc", &eas), NO_ERROR);
    EXPECT_EQ(eas, (std::map<std::string, Bytes>{
                       {".SUBJECT", kSubject}, {".COMMENTS", kComments}, {"other", Bytes("\x00\xFF", 2)}}));

    // A file without EAs has an empty list.
    WriteFile(root.c + "/plain", "");
    FILESTATUS4 fs4 {};
    ASSERT_EQ(DosQueryPathInfo("C:\\plain", FIL_QUERYEASIZE, &fs4, sizeof fs4), NO_ERROR);
    EXPECT_EQ(fs4.cbList, ULONG(offsetof(FEA2LIST, list)));
    eas.clear();
    EXPECT_EQ(ReadEas("C:\\plain", &eas), NO_ERROR);
    EXPECT_TRUE(eas.empty());
    // The size query at the start of ReadEas fails, and its code is handed on.
    EXPECT_EQ(ReadEas("C:\\missing", &eas), ERROR_FILE_NOT_FOUND);
}

// Names and values past the first few kilobytes are read whole. ext4
// keeps a file's EAs within a block, so the files are made on a memory
// file system (drive T:).
TEST_F(DosEas, LongNameListsAndValuesAreReadWhole)
{
    std::string dir = "/dev/shm/quorvane-ea-test-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    root.AddDrive('t', dir);
    struct Case {
        const char *what;
        size_t cNames;
        size_t cbValue;
    };
    // The first case has one value of 9000 bytes. The second has 160 names of 34 characters, whose
    // enumeration entries take 44 bytes each with padding, about 7 KB together.
    for (const Case &c : {Case{"a long value", 1, 9000}, Case{"many names", 160, 4}}) {
        SCOPED_TRACE(c.what);
        std::string file = dir + "/big";
        WriteFile(file, "");
        std::map<std::string, Bytes> written;
        for (size_t i = 0; i < c.cNames; ++i) {
            char name[64];
            snprintf(name, sizeof name, "NAME.OF.AN.EXTENDED.ATTRIBUTE.%04zu", i);
            Bytes value(c.cbValue, char('a' + i % 26));
            std::string xattr = std::string("user.") + name;
            if (setxattr(file.c_str(), xattr.c_str(), value.data(), value.size(), 0) != 0) {
                // GTEST_SKIP returns from the test, so the directory has to go first.
                std::filesystem::remove_all(dir);
                GTEST_SKIP() << "the memory file system holds no such EAs: " << strerror(errno);
            }
            written[name] = value;
        }
        std::map<std::string, Bytes> eas;
        ASSERT_EQ(ReadEas("T:\\big", &eas), NO_ERROR);
        EXPECT_EQ(eas, written);
        std::remove(file.c_str());
    }
    std::filesystem::remove_all(dir);
}

// The second and third write each follow a read of the same file, so an answer kept from before
// the write would show as stale.
TEST_F(DosEas, ChangesAreSeenAtOnceThroughThisProcess)
{
    WriteFile(root.c + "/f", "");
    ASSERT_EQ(SetEas("C:\\f", {{".SUBJECT", kSubject}}), NO_ERROR);
    std::map<std::string, Bytes> eas;
    ASSERT_EQ(ReadEas("C:\\f", &eas), NO_ERROR);
    Bytes changed("\xFD\xFF\x03\x00new", 7);
    ASSERT_EQ(SetEas("C:\\f", {{".SUBJECT", changed}, {".KEYPHRASES", kKeyPhrases}}), NO_ERROR);
    eas.clear();
    ASSERT_EQ(ReadEas("C:\\f", &eas), NO_ERROR);
    EXPECT_EQ(eas, (std::map<std::string, Bytes>{{".SUBJECT", changed}, {".KEYPHRASES", kKeyPhrases}}));

    // A value of no bytes removes the EA.
    ASSERT_EQ(SetEas("C:\\f", {{".SUBJECT", ""}}), NO_ERROR);
    eas.clear();
    ASSERT_EQ(ReadEas("C:\\f", &eas), NO_ERROR);
    EXPECT_EQ(eas, (std::map<std::string, Bytes>{{".KEYPHRASES", kKeyPhrases}}));
}

TEST_F(DosEas, EnumerationFillsWhatFits)
{
    std::string file = root.c + "/f";
    WriteFile(file, "");
    ASSERT_EQ(SetEas("C:\\f", {{".SUBJECT", kSubject}, {".COMMENTS", kComments}, {".KEYPHRASES", kKeyPhrases}}),
              NO_ERROR);
    // Room for the longest entry alone, whichever comes first.
    const size_t oneEntry = offsetof(FEA2, szName) + strlen(".KEYPHRASES") + 1;

    std::vector<BYTE> buffer(256);
    ULONG count = ULONG(-1);
    // The 20 bytes hold any one of the three entries but not two, which need at least 35 even
    // without padding. The call succeeds with what fits and sets count to 1.
    ASSERT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char *>("C:\\f"), 1, buffer.data(), ULONG(oneEntry),
                               &count, ENUMEA_LEVEL_NO_VALUE),
              NO_ERROR);
    EXPECT_EQ(count, 1u);
    count = 2;
    ASSERT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char *>("C:\\f"), 2, buffer.data(),
                               ULONG(buffer.size()), &count, ENUMEA_LEVEL_NO_VALUE),
              NO_ERROR);
    EXPECT_EQ(count, 2u);
    // Entries are numbered from 1, so 4 lies past the last. That is no error; count becomes 0.
    count = ULONG(-1);
    ASSERT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char *>("C:\\f"), 4, buffer.data(),
                               ULONG(buffer.size()), &count, ENUMEA_LEVEL_NO_VALUE),
              NO_ERROR);
    EXPECT_EQ(count, 0u);
    // 8 bytes cannot hold even one entry, which is an error, unlike room for some of them.
    count = ULONG(-1);
    EXPECT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_PATH, const_cast<char *>("C:\\f"), 1, buffer.data(), 8, &count,
                               ENUMEA_LEVEL_NO_VALUE),
              ERROR_BUFFER_OVERFLOW);

    // Through a file handle, with the value lengths.
    HFILE hf = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("C:\\f", &hf, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    count = ULONG(-1);
    // With ENUMEA_REFTYPE_FHANDLE the reference is a pointer to the handle, not a path.
    ASSERT_EQ(DosEnumAttribute(ENUMEA_REFTYPE_FHANDLE, &hf, 1, buffer.data(), ULONG(buffer.size()), &count,
                               ENUMEA_LEVEL_NO_VALUE),
              NO_ERROR);
    DosClose(hf);
    ASSERT_EQ(count, 3u);
    std::map<std::string, size_t> sizes;
    size_t offset = 0;
    for (ULONG i = 0; i < count; ++i) {
        DENA2 entry {};
        memcpy(&entry, &buffer[offset], offsetof(FEA2, szName));
        sizes[reinterpret_cast<const char *>(&buffer[offset + offsetof(FEA2, szName)])] = entry.cbValue;
        offset += entry.oNextEntryOffset;
    }
    EXPECT_EQ(sizes, (std::map<std::string, size_t>{
                         {".SUBJECT", kSubject.size()}, {".COMMENTS", kComments.size()}, {".KEYPHRASES", 10}}));
}

TEST_F(DosEas, ListsAreCheckedAgainstTheirSizes)
{
    WriteFile(root.c + "/f", "");
    ASSERT_EQ(SetEas("C:\\f", {{".SUBJECT", kSubject}}), NO_ERROR);

    // A name that runs past cbList.
    auto list = FeaList({{".COMMENTS", kComments}});
    // The entry ends at byte 53 but cbList now says 48, so the last five bytes of its value lie
    // outside.
    ULONG shortList = ULONG(list.size() - 5);
    memcpy(list.data(), &shortList, sizeof shortList);
    EAOP2 op {nullptr, reinterpret_cast<PFEA2LIST>(list.data()), 0};
    EXPECT_EQ(DosSetPathInfo("C:\\f", FIL_QUERYEASIZE, &op, sizeof op, 0), ERROR_EA_LIST_INCONSISTENT);
    // oError is the offset of the entry at fault, here the first one, right behind cbList.
    EXPECT_EQ(op.oError, ULONG(offsetof(FEA2LIST, list)));
    char value[64];
    EXPECT_LT(getxattr((root.c + "/f").c_str(), "user..COMMENTS", value, sizeof value), 0);

    // An answer that does not fit the caller's FEA2LIST.
    std::vector<BYTE> gea(offsetof(GEA2LIST, list) + offsetof(GEA2, szName) + 9);
    ULONG cbGea = ULONG(gea.size());
    memcpy(gea.data(), &cbGea, sizeof cbGea);
    gea[offsetof(GEA2LIST, list) + offsetof(GEA2, cbName)] = 8;
    memcpy(&gea[offsetof(GEA2LIST, list) + offsetof(GEA2, szName)], ".SUBJECT", 9);
    std::vector<BYTE> fea(20);
    ULONG cbFea = ULONG(fea.size());
    memcpy(fea.data(), &cbFea, sizeof cbFea);
    EAOP2 query {reinterpret_cast<PGEA2LIST>(gea.data()), reinterpret_cast<PFEA2LIST>(fea.data()), 0};
    EXPECT_EQ(DosQueryPathInfo("C:\\f", FIL_QUERYEASFROMLIST, &query, sizeof query), ERROR_BUFFER_OVERFLOW);

    // A name the file does not have comes back with no value.
    memcpy(&gea[offsetof(GEA2LIST, list) + offsetof(GEA2, szName)], ".NOTHERE", 9);
    fea.assign(64, 0);
    cbFea = ULONG(fea.size());
    memcpy(fea.data(), &cbFea, sizeof cbFea);
    // assign may have moved the storage of the vector, so the pointer is set again.
    query.fpFEA2List = reinterpret_cast<PFEA2LIST>(fea.data());
    ASSERT_EQ(DosQueryPathInfo("C:\\f", FIL_QUERYEASFROMLIST, &query, sizeof query), NO_ERROR);
    FEA2 head {};
    memcpy(&head, &fea[offsetof(FEA2LIST, list)], offsetof(FEA2, szName));
    EXPECT_EQ(head.cbValue, 0);
    EXPECT_EQ(head.cbName, 8);
}

TEST_F(DosEas, FileSystemWithoutUserXattrsSaysSo)
{
    // procfs keeps no user extended attributes.
    root.AddDrive('p', "/proc/self");
    // Writing is refused with a code of its own, while reading the same file succeeds and finds no
    // EAs.
    EXPECT_EQ(SetEas("P:\\status", {{".SUBJECT", kSubject}}), ERROR_EAS_NOT_SUPPORTED);
    std::map<std::string, Bytes> eas;
    EXPECT_EQ(ReadEas("P:\\status", &eas), NO_ERROR);
    EXPECT_TRUE(eas.empty());
}

} // namespace
